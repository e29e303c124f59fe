// The FIFO guard of the tests of readers that must not wait on a FIFO: it counts a reader that waits for a
// writer, in the test program or in a program it started, and lets it go; a reader that opens the FIFO
// without waiting is not counted, however long it keeps it open.
#include "common/FifoGuard.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>

TEST(FifoGuardTest, AReaderThatOpensWithoutWaitingIsNotCountedHoweverLongItKeepsTheFifo)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("fifo");
    FifoGuard guard(path, std::chrono::seconds(0));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    guard.waitForALook();
    ::close(fd);
    EXPECT_FALSE(guard.readerWaited());
}

TEST(FifoGuardTest, AThreadOfTheTestThatWaitsIsLetGoAndCounted)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("fifo");
    const FifoGuard guard(path, std::chrono::seconds(0));
    QByteArray read = "not read";
    std::thread reader([&] {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            read = file.readAll();
    });
    reader.join();
    EXPECT_TRUE(read.isEmpty()) << read.constData();
    EXPECT_TRUE(guard.readerWaited());
}

TEST(FifoGuardTest, AProgramTheTestStartedThatWaitsIsLetGoAndCounted)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("fifo");
    const QByteArray name = QFile::encodeName(path);
    const FifoGuard guard(path, std::chrono::seconds(0));
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::open(name.constData(), O_RDONLY) >= 0 ? 0 : 1);
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(guard.readerWaited());
}

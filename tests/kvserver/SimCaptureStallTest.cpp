// The server program recording into a FIFO whose reader stops reading, or reads slowly: the capture
// never holds the answers or the server's end.
#include "SimTestKit.h"
#include "common/CaptureReadBack.h"
#include "common/EventDeadline.h"
#include "common/ServerProgram.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace SimTestKit;
using namespace CaptureReadBack;

namespace {

class CaptureStallServerProgramTest : public SimFixture
{
protected:
    // The server program recording into `capture`, its standard error kept in the test's folder; the
    // client connected to it, patient with its answers, with port 2/1 locked.
    std::unique_ptr<ServerProgram> startRecording(const QString &capture)
    {
        auto program = std::make_unique<ServerProgram>(
            std::vector<std::string>{"--pcap", capture.toStdString(), "--time-scale", "0"}, errorFile());
        Kv_SYS_Init(nullptr, 0xFF);
        KvClient::instance().setServerPort(program->port());
        KvClient::instance().setReplyTimeout(kPatientReplyTimeout);
        const char address[32] = "127.0.0.1";
        EXPECT_EQ(Kv_SYS_ConnectToServer(address), 1);
        EXPECT_EQ(Kv_LockPortStatus({1, {1, 0, 0, 0}}), 1);
        return program;
    }

    std::string errorFile() const { return m_folder.filePath("stderr.txt").toStdString(); }

    // What the server program wrote to its standard error.
    QByteArray told() const
    {
        QFile file(QString::fromStdString(errorFile()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A FIFO in the test's folder.
    QString makeFifo(const char *name) const
    {
        const QString path = m_folder.filePath(name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }

    // A join from the host 2/1, padded to the longest frame it can send (1514 bytes): one recorded frame
    // a call, forwarded nowhere.
    static Bytes longJoin()
    {
        Bytes frame = igmpV2(0x16, portMac(2, 1), ip(10, 0, 0, 1), ip(239, 1, 1, 1));
        frame.resize(1514);
        return frame;
    }

    // Ends the program with the signal; true when it ended of itself, with exit code 0.
    static ::testing::AssertionResult endsCleanlyOn(ServerProgram &program, int signal)
    {
        const std::optional<int> status = program.endOn(signal);
        if (!status)
            return ::testing::AssertionFailure() << "still running after the event deadline";
        if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return ::testing::AssertionFailure() << "wait status " << *status;
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir m_folder;
};

// What reads the FIFO: a reader that holds it open and never reads (a paused live viewer), or one that
// reads a trickle, some 4 KiB a second.
enum class FifoReader
{
    HoldsItOpen,
    ReadsATrickle,
};

struct Stall
{
    const char *name;
    FifoReader reader;
    size_t calls; // each records one frame of 1514 bytes
    int signal;
};

// Every call is answered, the capture is given up and told once on standard error, and the signal ends
// the server.
TEST_F(CaptureStallServerProgramTest, AFifoThatIsNoLongerReadIsGivenUpAndTheServerServesAndEnds)
{
    const Stall stalls[] = {
        {"PastWhatTheFifoHolds", FifoReader::HoldsItOpen, 100, SIGHUP},
        {"PastWhatMayWaitForTheWriter", FifoReader::HoldsItOpen, PcapRecorder::MaxQueuedBytes / 1514 + 1000,
         SIGTERM},
        {"ReadATrickle", FifoReader::ReadsATrickle, 1000, SIGINT},
    };
    const Bytes join = longJoin();
    for (const Stall &stall : stalls) {
        SCOPED_TRACE(stall.name);
        const QString path = makeFifo(stall.name);
        const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        const std::unique_ptr<ServerProgram> program = startRecording(path);
        std::atomic<bool> stopReading = false;
        std::thread trickle;
        if (stall.reader == FifoReader::ReadsATrickle) {
            trickle = std::thread([&] {
                while (!stopReading) {
                    char some[410];
                    [[maybe_unused]] const ssize_t got = ::read(reader, some, sizeof some);
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
        }
        size_t answered = 0;
        while (answered < stall.calls && sendNic({2, 1}, join) == 1)
            ++answered;
        EXPECT_EQ(answered, stall.calls);
        EXPECT_TRUE(endsCleanlyOn(*program, stall.signal));
        stopReading = true;
        if (trickle.joinable())
            trickle.join();
        ::close(reader);
        EXPECT_EQ(told().count(("capture stopped: cannot write " + path + ": ").toUtf8()), 1)
            << told().toStdString();
        Kv_SYS_TerminateProcess();
    }
}

// A reader that reads steadily, if more slowly than the frames come, gets the whole capture, the frames
// still waiting when the server is asked to end among them.
TEST_F(CaptureStallServerProgramTest, ASteadySlowReaderGetsTheWholeCapture)
{
    const QString path = makeFifo("slow.fifo");
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const std::unique_ptr<ServerProgram> program = startRecording(path);
    QByteArray received;
    std::thread slowReader([&] {
        ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
        char chunk[16 * 1024];
        for (ssize_t got; (got = ::read(reader, chunk, sizeof chunk)) != 0;) {
            if (got < 0 && errno != EINTR)
                break;
            if (got > 0)
                received.append(chunk, got);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    constexpr size_t Calls = 2000; // some 3 MB, where the FIFO holds 64 KiB
    const Bytes join = longJoin();
    size_t answered = 0;
    while (answered < Calls && sendNic({2, 1}, join) == 1)
        ++answered;
    EXPECT_EQ(answered, Calls);
    EXPECT_TRUE(endsCleanlyOn(*program, SIGTERM)); // the reader then reads the end of the file
    slowReader.join();
    ::close(reader);
    EXPECT_FALSE(told().contains("capture stopped")) << told().toStdString();
    const QString copy = m_folder.filePath("slow.pcapng");
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(received) == received.size());
    file.close();
    const Capture capture = readCapture(copy);
    EXPECT_TRUE(capture.valid);
    ASSERT_EQ(capture.packets.size(), Calls);
    EXPECT_EQ(capture.packets.back().data, join);
}

} // namespace

// A FIFO for the tests of readers that must never wait on one. While the guard lives, a watchdog thread
// lets a reader that still waits after a few seconds go on: it opens the FIFO for writing and closes it
// again, so that the reader finds an empty file, and notes that it had to. A reader that waits makes its
// test fail (readerWaited) rather than hang the test program; one that does not wait costs no time, as
// the guard's end stops the watchdog at once.
#pragma once

#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class FifoGuard
{
public:
    explicit FifoGuard(const QString &path, std::chrono::seconds patience = std::chrono::seconds(5))
        : m_path(QFile::encodeName(path))
    {
        EXPECT_EQ(::mkfifo(m_path.constData(), 0600), 0) << m_path.constData();
        m_watchdog = std::thread([this, patience] { watch(patience); });
    }
    ~FifoGuard()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_ended = true;
        }
        m_wake.notify_all();
        m_watchdog.join();
    }
    FifoGuard(const FifoGuard &) = delete;
    FifoGuard &operator=(const FifoGuard &) = delete;

    // Whether a reader waited on the FIFO until the watchdog let it go.
    bool readerWaited() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_readerWaited;
    }

private:
    void watch(std::chrono::seconds patience)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, patience, [this] { return m_ended; }))
            return;
        // From now on every reader that opens the FIFO is let go: opening for writing without waiting
        // succeeds only while a reader has it open.
        while (!m_ended) {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                m_readerWaited = true;
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_ended; });
        }
    }

    const QByteArray m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ended = false;
    bool m_readerWaited = false;
    std::thread m_watchdog;
};

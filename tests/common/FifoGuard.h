// A FIFO for the tests of readers that must never wait on one. While the guard lives, a watchdog thread
// lets a reader that waits on it go on: after a few seconds, and then every 20 ms, it looks for a thread
// of the test program, or of a program it started, that sleeps in the kernel until a FIFO's other end
// opens. While one does and this FIFO has a reader, the watchdog opens the FIFO for writing and closes it
// again, so that the reader finds an empty file, and notes that it had to. A reader that waits makes its
// test fail (readerWaited) rather than hang the test program. A reader that opens the FIFO without waiting
// (O_NONBLOCK) is never counted, however long a loaded machine keeps it open; and a guard whose readers do
// not wait costs no time, as the guard's end stops the watchdog at once.
#pragma once

#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

    // Returns once the watchdog has looked at the FIFO's readers from start to end after this call.
    void waitForALook()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const unsigned long seen = m_looks;
        m_looked.wait(lock, [&] { return m_looks >= seen + 2; }); // the look under way may have begun before
    }

    // Whether the thread whose folder under /proc is `task` sleeps in a FIFO's open until the other end
    // opens: the kernel names that wait where the thread sleeps (its wchan).
    static bool waitsForAFifoPeer(const std::filesystem::path &task)
    {
        std::string sleepsIn;
        std::ifstream(task / "wchan") >> sleepsIn;
        return sleepsIn == "wait_for_partner" || sleepsIn == "fifo_open";
    }

private:
    void watch(std::chrono::seconds patience)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, patience, [this] { return m_ended; }))
            return;
        while (!m_ended) {
            // Opening for writing without waiting succeeds only while this FIFO has a reader.
            if (threadWaitsForAFifoPeer()) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ::close(fd);
                    m_readerWaited = true;
                }
            }
            ++m_looks;
            m_looked.notify_all();
            m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_ended; });
        }
    }

    // Whether a thread of this process, or of a process it started at any depth, sleeps in a FIFO's open
    // until the other end opens.
    static bool threadWaitsForAFifoPeer()
    {
        std::vector<std::string> processes = {std::to_string(::getpid())};
        for (size_t i = 0; i < processes.size(); ++i) {
            std::error_code error;
            const std::filesystem::path tasks = "/proc/" + processes[i] + "/task";
            for (auto task = std::filesystem::directory_iterator(tasks, error);
                 !error && task != std::filesystem::directory_iterator(); task.increment(error)) {
                if (waitsForAFifoPeer(task->path()))
                    return true;
                std::ifstream children(task->path() / "children");
                for (std::string child; children >> child;)
                    processes.push_back(child);
            }
        }
        return false;
    }

    const QByteArray m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_looked;
    bool m_ended = false;
    bool m_readerWaited = false;
    unsigned long m_looks = 0;
    std::thread m_watchdog;
};

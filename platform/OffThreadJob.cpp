/*
 * Runs a function on a thread of its own and reports its end two ways: a condition variable for
 * threads that block, and an eventfd that a QSocketNotifier on the constructing thread turns into
 * an event-loop callback. end() sets m_ended under the mutex before it writes the eventfd, so
 * tellEnded sees the flag whether WhenEnded or the notifier calls it.
 */
#include "platform/OffThreadJob.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <utility>

OffThreadJob::OffThreadJob(std::function<void()> work)
    : m_endedEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_endedEvent < 0)
        throw std::runtime_error("no eventfd for a job's end");
    // Created on the constructing thread, so its activated signal, and with it tellEnded, runs on
    // that thread's event loop.
    m_endedWatch = std::make_unique<QSocketNotifier>(m_endedEvent, QSocketNotifier::Read);
    QObject::connect(m_endedWatch.get(), &QSocketNotifier::activated, [this] {
        // Written once, after the work: read, the event is spent and the watch has no more to tell.
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(m_endedEvent, &count, sizeof count);
        m_endedWatch->setEnabled(false);
        tellEnded();
    });
    // Started last, once the eventfd it writes on ending is open.
    m_thread = std::thread([this, work = std::move(work)] {
        work();
        end();
    });
}

OffThreadJob::~OffThreadJob()
{
    Wait();
    m_endedWatch.reset();
    ::close(m_endedEvent);
}

bool OffThreadJob::WaitFor(std::chrono::milliseconds longest)
{
    std::unique_lock lock(m_lock);
    return m_endedChanged.wait_for(lock, longest, [this] { return m_ended; });
}

void OffThreadJob::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void OffThreadJob::WhenEnded(std::function<void()> then)
{
    {
        std::lock_guard lock(m_lock);
        m_then = std::move(then);
    }
    tellEnded();
}

void OffThreadJob::end()
{
    {
        std::lock_guard lock(m_lock);
        m_ended = true;
    }
    m_endedChanged.notify_all();
    const std::uint64_t one = 1;
    // An eventfd's counter takes the write whole; it cannot be full after one write.
    [[maybe_unused]] const ssize_t written = ::write(m_endedEvent, &one, sizeof one);
}

void OffThreadJob::tellEnded()
{
    std::function<void()> then;
    {
        std::lock_guard lock(m_lock);
        if (!m_ended || !m_then)
            return;
        then = std::exchange(m_then, nullptr);
    }
    then();
}

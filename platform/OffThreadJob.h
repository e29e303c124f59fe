// A piece of work run on a thread of its own while the thread that starts it goes on handling its events.
// That thread learns of the work's end from its event loop (WhenEnded), or waits for it without handling
// events (WaitFor, Wait). What the work writes is read once it has ended: after Wait, or in WhenEnded's
// call. The work's end is handed over by a mutex and an eventfd, never by a Qt event posted from the
// work's thread, so that nothing of Qt's is touched there.
#pragma once

#include <QSocketNotifier>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class OffThreadJob
{
public:
    // Starts the work at once.
    explicit OffThreadJob(std::function<void()> work);
    // Waits for the work to end.
    ~OffThreadJob();
    OffThreadJob(const OffThreadJob &) = delete;
    OffThreadJob &operator=(const OffThreadJob &) = delete;

    // Blocks the calling thread, handling no event, until the work has ended or `longest` has passed:
    // true once it has ended.
    bool WaitFor(std::chrono::milliseconds longest);
    // Blocks the calling thread, handling no event, until the work has ended.
    void Wait();
    // `then` runs on the starting thread, from its event loop, once the work has ended; at once when it
    // already has. Replaces what an earlier call gave.
    void WhenEnded(std::function<void()> then);

private:
    void end();
    void tellEnded();

    std::mutex m_lock;
    std::condition_variable m_endedChanged;
    bool m_ended = false;
    // Readable once the work has ended; the starting thread's event loop watches it.
    int m_endedEvent = -1;
    std::unique_ptr<QSocketNotifier> m_endedWatch;
    std::function<void()> m_then;
    std::thread m_thread;
};

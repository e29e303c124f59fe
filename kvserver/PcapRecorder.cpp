#include "kvserver/PcapRecorder.h"

#include <algorithm>

namespace {

// While it makes a long run into frames, the writer looks this often whether its buffer is due in the
// file.
constexpr uint64_t PcapFramesPerFlushCheck = 1024;

// What the capture's bookkeeping of a distinct head takes: its node among the heads held, with the
// allocator's header, and its bucket.
constexpr size_t PcapHeldFrameBytes = 128;

} // namespace

uint64_t PcapRecorder::Run::frames() const
{
    uint64_t total = 0;
    for (const Entry &entry : entries) {
        const uint64_t sent = entry.endPass - entry.firstPass;
        total += sent;
        for (const Copy &copy : entry.copies)
            total += std::min(copy.frames, sent);
    }
    return std::min(total, frameLimit);
}

PcapRecorder::~PcapRecorder()
{
    std::string ignored;
    close(ignored);
}

bool PcapRecorder::open(const std::string &path, const std::vector<std::string> &interfaceNames,
                        std::string &error)
{
    close(error);
    if (!m_writer.open(path, interfaceNames, error))
        return false;
    m_path = path;
    m_failure.clear();
    m_failed = false;
    m_failureTaken = false;
    m_stopped = false;
    m_closing = false;
    m_writerHolds = false;
    m_queuedBytes = 0;
    m_frames.clear();
    m_framesWritten = 0;
    m_framesSinceFlushCheck = 0;
    m_open = true;
    m_thread = std::thread(&PcapRecorder::writeLoop, this);
    return true;
}

void PcapRecorder::record(size_t port, int64_t picoseconds, PcapWriter::Direction direction,
                          SharedFrame frame)
{
    enqueue(Frame{port, picoseconds, direction, std::move(frame)});
}

void PcapRecorder::record(Run run)
{
    enqueue(std::move(run));
}

size_t PcapRecorder::bytesOf(const Item &item)
{
    size_t bytes = sizeof(Item);
    if (const Run *run = std::get_if<Run>(&item)) {
        bytes += run->entries.capacity() * sizeof(Run::Entry);
        for (const Run::Entry &entry : run->entries)
            bytes += entry.copies.capacity() * sizeof(Run::Copy);
    }
    return bytes;
}

void PcapRecorder::hold(const Item &item)
{
    m_queuedBytes += bytesOf(item);
    if (const Frame *frame = std::get_if<Frame>(&item)) {
        holdFrame(frame->frame);
        return;
    }
    for (const Run::Entry &entry : std::get<Run>(item).entries)
        holdFrame(entry.frame);
}

void PcapRecorder::release(const Item &item)
{
    m_queuedBytes -= bytesOf(item);
    if (const Frame *frame = std::get_if<Frame>(&item)) {
        releaseFrame(frame->frame);
        return;
    }
    for (const Run::Entry &entry : std::get<Run>(item).entries)
        releaseFrame(entry.frame);
}

void PcapRecorder::holdFrame(const SharedFrame &frame)
{
    const auto [at, fresh] = m_frames.try_emplace(frame.head.get());
    Held &held = at->second;
    ++held.records;
    if (!fresh)
        return;
    held.footprint = frame.footprint;
    m_queuedBytes += PcapHeldFrameBytes + held.footprint;
}

void PcapRecorder::releaseFrame(const SharedFrame &frame)
{
    const auto at = m_frames.find(frame.head.get());
    Held &held = at->second;
    if (--held.records > 0)
        return;
    m_queuedBytes -= PcapHeldFrameBytes + held.footprint;
    m_frames.erase(at);
}

void PcapRecorder::giveUp()
{
    // Never waited for, nor is what waits dropped here: the answer comes first.
    m_failure = "cannot write " + m_path + ": it fell so far behind that the frames waiting for it took " +
                std::to_string(MaxQueuedBytes / 1024 / 1024) + " MiB of memory";
    m_failed = true;
    m_writer.stop();
}

void PcapRecorder::enqueue(Item item)
{
    if (!m_open || m_failureTaken || m_failed)
        return;
    {
        const std::lock_guard lock(m_mutex);
        if (m_failed)
            return;
        // Past the bound, the item joins what waits all the same: the writer drops it with the rest.
        hold(item);
        m_queue.push_back(std::move(item));
        if (m_queuedBytes > MaxQueuedBytes)
            giveUp();
    }
    m_work.notify_one();
    if (!m_checkDue)
        m_checkDue = Clock::now() + PcapWriter::FlushInterval;
}

bool PcapRecorder::takeFailure(std::string &error)
{
    const Clock::time_point now = Clock::now();
    if (!m_checkDue || now < *m_checkDue)
        return false;
    const std::lock_guard lock(m_mutex);
    if (m_stopped && m_failed) {
        error = m_failure;
        m_failureTaken = true;
        m_checkDue.reset();
        return true;
    }
    if (!m_failed && m_queue.empty() && !m_writerHolds) {
        m_checkDue.reset();
        return false;
    }
    m_checkDue = now + PcapWriter::FlushInterval;
    return false;
}

bool PcapRecorder::close(std::string &error)
{
    if (!m_thread.joinable())
        return true;
    m_writer.startEnding();
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_work.notify_one();
    m_thread.join();
    const bool untold = m_failed && !m_failureTaken;
    if (untold)
        error = m_failure;
    m_open = false;
    m_checkDue.reset();
    return !untold;
}

void PcapRecorder::writeLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_failed) {
        if (m_queue.empty()) {
            if (m_closing)
                break;
            m_writerHolds = m_writer.flushDue().has_value();
            const auto ready = [this] { return !m_queue.empty() || m_closing || m_failed; };
            if (const std::optional<Clock::time_point> due = m_writer.flushDue())
                m_work.wait_until(lock, *due, ready);
            else
                m_work.wait(lock, ready);
            if (!m_queue.empty() || m_failed)
                continue;
        }
        std::optional<Item> item;
        if (!m_queue.empty()) {
            item = std::move(m_queue.front());
            m_queue.pop_front();
            m_writerHolds = true;
        }
        lock.unlock();
        std::string error;
        const bool written = !item || write(*item);
        if (written && !m_writer.flushIfDue(error))
            noteFailure(error);
        lock.lock();
        if (!item)
            continue;
        // Once the capture has stopped, what is held is dropped whole below.
        if (!m_failed)
            release(*item);
        // Freed without the lock, which the thread that hands frames over takes: a long run's heads take a
        // while.
        lock.unlock();
        item.reset();
        lock.lock();
    }
    lock.unlock();
    std::string error;
    if (m_failed)
        m_writer.abandon();
    else if (!m_writer.close(error))
        noteFailure(error);
    lock.lock();
    std::deque<Item> dropped;
    dropped.swap(m_queue);
    std::unordered_map<Key, Held> held;
    held.swap(m_frames);
    m_queuedBytes = 0;
    m_writerHolds = false;
    lock.unlock();
    // Here, not where the frames are handed over: freeing what waited takes a while when much waited. It
    // goes back to this process's heap only: handing the heap back to the system (malloc_trim) holds each
    // of the allocator's arenas for the whole walk, and the thread that serves would wait for it at its
    // next allocation, for seconds when this thread is descheduled on a busy machine.
    dropped.clear();
    held.clear();
    lock.lock();
    m_stopped = true;
    m_framesWritten = m_writer.framesWritten();
}

bool PcapRecorder::write(const Item &item)
{
    if (const Frame *frame = std::get_if<Frame>(&item))
        return writeFrame(frame->port, frame->picoseconds, frame->direction, frame->frame);
    const Run &run = std::get<Run>(item);
    uint64_t left = run.frameLimit;
    for (const Run::Entry &entry : run.entries) {
        for (uint64_t pass = entry.firstPass; pass < entry.endPass && left > 0; ++pass) {
            const int64_t sentAt = simJobFrameTime(run.start, run.cycle, pass, entry.offset);
            if (!writeFrame(run.port, sentAt, PcapWriter::Sent, entry.frame))
                return false;
            --left;
            for (const Run::Copy &copy : entry.copies) {
                const SimSpread spread{entry.endPass - entry.firstPass, copy.frames};
                if (!spread.forwards(pass - entry.firstPass) || left == 0)
                    continue;
                if (!writeFrame(copy.port, sentAt + copy.latency, PcapWriter::Delivered, entry.frame))
                    return false;
                --left;
            }
        }
    }
    return true;
}

bool PcapRecorder::writeFrame(size_t port, int64_t picoseconds, PcapWriter::Direction direction,
                              const SharedFrame &frame)
{
    if (m_failed)
        return false;
    std::string error;
    if (!m_writer.write(port, uint64_t(std::max<int64_t>(picoseconds, 0) / 1000), direction,
                        frame.head->data(), frame.head->size(), frame.length, error) ||
        (++m_framesSinceFlushCheck % PcapFramesPerFlushCheck == 0 && !m_writer.flushIfDue(error))) {
        noteFailure(error);
        return false;
    }
    return true;
}

void PcapRecorder::noteFailure(const std::string &error)
{
    std::lock_guard lock(m_mutex);
    if (!m_failed)
        m_failure = error;
    m_failed = true;
}

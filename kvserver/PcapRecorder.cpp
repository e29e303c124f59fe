#include "kvserver/PcapRecorder.h"

#include <algorithm>
#include <malloc.h>

namespace {

// While it makes a long run into frames, the writer looks this often whether its buffer is due in the
// file.
constexpr uint64_t PcapFramesPerFlushCheck = 1024;

// What the capture's bookkeeping of a distinct frame takes: its node among the frames held and among
// those that others hold, each with the allocator's header.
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
    m_othersHold.clear();
    m_othersHoldBytes = 0;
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
    const auto [at, fresh] = m_frames.try_emplace(frame.bytes.get());
    Held &held = at->second;
    ++held.records;
    if (!fresh)
        return;
    held.bytes = frame.bytes;
    held.footprint = frame.footprint;
    m_queuedBytes += PcapHeldFrameBytes;
    // Its sender holds it still: counted once it lets it go.
    held.othersHoldAt = m_othersHold.size();
    m_othersHold.push_back(&held);
    m_othersHoldBytes += held.footprint;
}

void PcapRecorder::releaseFrame(const SharedFrame &frame)
{
    const auto at = m_frames.find(frame.bytes.get());
    Held &held = at->second;
    if (--held.records > 0)
        return;
    if (held.othersHoldAt != SIZE_MAX)
        unlistOthersHold(held);
    else
        m_queuedBytes -= held.footprint;
    m_queuedBytes -= PcapHeldFrameBytes;
    m_frames.erase(at);
}

void PcapRecorder::unlistOthersHold(Held &held)
{
    Held *const last = m_othersHold.back();
    m_othersHold[held.othersHoldAt] = last;
    last->othersHoldAt = held.othersHoldAt;
    m_othersHold.pop_back();
    held.othersHoldAt = SIZE_MAX;
    m_othersHoldBytes -= held.footprint;
}

bool PcapRecorder::withinBound()
{
    if (m_queuedBytes + m_othersHoldBytes <= MaxQueuedBytes)
        return true;
    for (size_t at = 0; at < m_othersHold.size();) {
        Held &held = *m_othersHold[at];
        // Whoever else held it has let it go for good: nothing takes a frame back from the capture.
        if (held.bytes.use_count() > long(held.records) + 1) {
            ++at;
            continue;
        }
        unlistOthersHold(held); // the last one takes its place
        m_queuedBytes += held.footprint;
    }
    return m_queuedBytes <= MaxQueuedBytes;
}

void PcapRecorder::giveUp(std::unique_lock<std::mutex> &lock)
{
    // Never waited for: the answer comes first.
    m_failure = "cannot write " + m_path + ": it fell so far behind that the frames waiting for it took " +
                std::to_string(MaxQueuedBytes / 1024 / 1024) + " MiB of memory";
    m_failed = true;
    m_writer.stop();
    std::deque<Item> dropped;
    dropped.swap(m_queue);
    for (const Item &item : dropped)
        release(item);
    lock.unlock();
    dropped.clear();
    // What waited goes back to the system, not only to this process's heap.
    ::malloc_trim(0);
}

void PcapRecorder::enqueue(Item item)
{
    if (!m_open || m_failureTaken)
        return;
    {
        std::unique_lock lock(m_mutex);
        if (m_failed)
            return;
        hold(item);
        if (withinBound()) {
            m_queue.push_back(std::move(item));
        } else {
            release(item);
            giveUp(lock);
        }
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
    std::unique_lock lock(m_mutex);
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
    // Frames that their senders have let go since the last hand-over count now.
    if (!m_failed && !withinBound()) {
        giveUp(lock);
        m_work.notify_one();
    }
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
    // A FIFO given up while its reader held it: the frames its reader left in its pipe on closing it
    // since are not written either.
    m_writer.letGoOfGivenUpPipe();
    m_framesWritten = m_writer.framesWritten();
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
        if (item)
            release(*item);
    }
    lock.unlock();
    std::string error;
    if (m_failed)
        m_writer.abandon();
    else if (!m_writer.close(error))
        noteFailure(error);
    lock.lock();
    m_stopped = true;
    m_framesWritten = m_writer.framesWritten();
    m_queue.clear();
    m_queuedBytes = 0;
    m_frames.clear();
    m_othersHold.clear();
    m_othersHoldBytes = 0;
    m_writerHolds = false;
}

bool PcapRecorder::write(const Item &item)
{
    if (const Frame *frame = std::get_if<Frame>(&item))
        return writeFrame(frame->port, frame->picoseconds, frame->direction, *frame->frame.bytes);
    const Run &run = std::get<Run>(item);
    uint64_t left = run.frameLimit;
    for (const Run::Entry &entry : run.entries) {
        for (uint64_t pass = entry.firstPass; pass < entry.endPass && left > 0; ++pass) {
            const int64_t sentAt = simJobFrameTime(run.start, run.cycle, pass, entry.offset);
            if (!writeFrame(run.port, sentAt, PcapWriter::Sent, *entry.frame.bytes))
                return false;
            --left;
            for (const Run::Copy &copy : entry.copies) {
                const SimSpread spread{entry.endPass - entry.firstPass, copy.frames};
                if (!spread.forwards(pass - entry.firstPass) || left == 0)
                    continue;
                if (!writeFrame(copy.port, sentAt + copy.latency, PcapWriter::Delivered, *entry.frame.bytes))
                    return false;
                --left;
            }
        }
    }
    return true;
}

bool PcapRecorder::writeFrame(size_t port, int64_t picoseconds, PcapWriter::Direction direction,
                              const std::vector<uint8_t> &frame)
{
    if (m_failed)
        return false;
    std::string error;
    if (!m_writer.write(port, uint64_t(std::max<int64_t>(picoseconds, 0) / 1000), direction, frame.data(),
                        frame.size(), error) ||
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

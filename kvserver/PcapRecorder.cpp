#include "kvserver/PcapRecorder.h"

#include <algorithm>

namespace {

// While it makes a long run into frames, the writer looks this often whether its buffer is due in the
// file.
constexpr uint64_t PcapFramesPerFlushCheck = 1024;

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
    m_closing = false;
    m_writerHolds = false;
    m_framesSinceFlushCheck = 0;
    m_open = true;
    m_thread = std::thread(&PcapRecorder::writeLoop, this);
    return true;
}

void PcapRecorder::record(size_t port, int64_t picoseconds, PcapWriter::Direction direction,
                          const std::vector<uint8_t> &frame)
{
    enqueue(Frame{port, picoseconds, direction, frame});
}

void PcapRecorder::record(Run run)
{
    enqueue(std::move(run));
}

size_t PcapRecorder::queuedCost(const Item &item)
{
    if (const Frame *frame = std::get_if<Frame>(&item))
        return sizeof(Item) + frame->bytes.size();
    const Run &run = std::get<Run>(item);
    size_t cost = sizeof(Item);
    for (const Run::Entry &entry : run.entries)
        cost += sizeof entry + entry.copies.size() * sizeof(Run::Copy);
    return cost;
}

void PcapRecorder::enqueue(Item item)
{
    if (!m_open)
        return;
    const size_t cost = queuedCost(item);
    {
        std::lock_guard lock(m_mutex);
        if (!m_failure.empty())
            return;
        if (m_queuedBytes + cost > MaxQueuedBytes) {
            // Never waited for: the answer comes first. The writer drops what it still holds.
            m_failure = "cannot write " + m_path + ": it takes the frames more slowly than they are recorded";
            m_failed = true;
            return;
        }
        m_queue.push_back(std::move(item));
        m_queuedBytes += cost;
    }
    m_work.notify_one();
    if (!m_checkDue)
        m_checkDue = Clock::now() + PcapWriter::FlushInterval;
}

bool PcapRecorder::takeFailure(std::string &error)
{
    const Clock::time_point now = Clock::now();
    if (!m_open || !m_checkDue || now < *m_checkDue)
        return false;
    std::lock_guard lock(m_mutex);
    if (!m_failure.empty()) {
        error = m_failure;
        m_open = false;
        m_checkDue.reset();
        return true;
    }
    if (m_queue.empty() && !m_writerHolds)
        m_checkDue.reset();
    else
        m_checkDue = now + PcapWriter::FlushInterval;
    return false;
}

bool PcapRecorder::close(std::string &error)
{
    if (!m_thread.joinable())
        return true;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_work.notify_one();
    m_thread.join();
    const bool untold = m_open && !m_failure.empty();
    if (untold)
        error = m_failure;
    m_open = false;
    m_checkDue.reset();
    return !untold;
}

void PcapRecorder::writeLoop()
{
    for (;;) {
        std::deque<Item> items;
        {
            std::unique_lock lock(m_mutex);
            const auto ready = [this] { return !m_queue.empty() || m_closing; };
            if (const std::optional<Clock::time_point> due = m_writer.flushDue())
                m_work.wait_until(lock, *due, ready);
            else
                m_work.wait(lock, ready);
            if (m_queue.empty() && m_closing)
                break;
            items.swap(m_queue);
            m_queuedBytes = 0;
            m_writerHolds = !items.empty() || m_writer.flushDue().has_value();
        }
        for (const Item &item : items)
            write(item);
        std::string error;
        if (m_failed)
            m_writer.abandon();
        else if (!m_writer.flushIfDue(error))
            noteFailure(error);
        std::lock_guard lock(m_mutex);
        m_writerHolds = m_writer.flushDue().has_value();
    }
    std::string error;
    if (!m_writer.close(error))
        noteFailure(error);
}

void PcapRecorder::write(const Item &item)
{
    if (const Frame *frame = std::get_if<Frame>(&item)) {
        writeFrame(frame->port, frame->picoseconds, frame->direction, frame->bytes);
        return;
    }
    const Run &run = std::get<Run>(item);
    uint64_t left = run.frameLimit;
    for (const Run::Entry &entry : run.entries) {
        for (uint64_t pass = entry.firstPass; pass < entry.endPass && left > 0; ++pass) {
            const int64_t sentAt = simJobFrameTime(run.start, run.cycle, pass, entry.offset);
            if (!writeFrame(run.port, sentAt, PcapWriter::Sent, *entry.frame))
                return;
            --left;
            for (const Run::Copy &copy : entry.copies) {
                if (pass - entry.firstPass >= copy.frames || left == 0)
                    continue;
                if (!writeFrame(copy.port, sentAt + copy.latency, PcapWriter::Delivered, *entry.frame))
                    return;
                --left;
            }
        }
    }
}

bool PcapRecorder::writeFrame(size_t port, int64_t picoseconds, PcapWriter::Direction direction,
                              const std::vector<uint8_t> &frame)
{
    if (!m_writer.isOpen() || m_failed)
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
    if (m_failure.empty())
        m_failure = error;
    m_failed = true;
}

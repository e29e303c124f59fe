// Records frames to a capture file on a writer thread of its own: the thread that serves the clients
// only hands the frames over and never waits for the writer, so that it answers at once however many
// frames a request makes due (a counted job's frames are handed over as one run and made into frames by
// the writer) and however slowly the file takes them.
//
// All calls come from the one thread that owns the recorder. The writer writes the frames in the order
// they were handed over and has them in the file within PcapWriter::FlushInterval of making them. It makes
// them at its own pace: while a run's frames come faster than it makes them (millions of frames, a busy
// machine), it falls behind the handing over, a minute and more, and what it has not made yet is only in
// memory: a killed server loses it. Three rules stop the capture, after its last whole frame written:
// - the file can no longer be written, or takes nothing for PcapWriter::StallLimit while frames wait for
//   it (a file that takes something, however slowly, is waited for);
// - what waits for the writer would take more than MaxQueuedBytes of memory: the writer then drops it, so
//   that the thread that hands the frames over only notes the give-up;
// - close gives the writer PcapWriter::EndLimit to write what it still holds.
// The owner learns of the first two from takeFailure, of the last from close. Frames handed over once the
// capture has stopped are dropped.
#pragma once

#include "kvserver/PcapWriter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

// The send time of an entry's frame in pass `pass` of a job that makes a pass over its entries every
// `cycle` from `start`, the entry at `offset` into each pass; INT64_MAX beyond the range of the clock.
// Picoseconds.
inline int64_t simJobFrameTime(int64_t start, int64_t cycle, uint64_t pass, int64_t offset)
{
    if (pass > uint64_t((INT64_MAX - start - cycle) / cycle))
        return INT64_MAX;
    return start + int64_t(pass) * cycle + offset;
}

// Which frames of a run of `frames` an egress forwards when it can forward only `forwarded` of them: it
// drops frames spread through the run, not at its end. It forwards frame `index` (from 0) when
// floor((index + 1) * forwarded / frames) passes floor(index * forwarded / frames), so exactly `forwarded`
// frames evenly apart, the run's last among them.
struct SimSpread
{
    uint64_t frames = 0;
    uint64_t forwarded = 0; // at most frames

    bool forwards(uint64_t index) const
    {
        using Wide = unsigned __int128; // the products overflow 64 bits in a long run
        return Wide(index + 1) * forwarded / frames > Wide(index) * forwarded / frames;
    }
    // The first and the last frame forwarded, when forwarded > 0.
    uint64_t first() const { return (frames - 1) / forwarded; }
    uint64_t last() const { return frames - 1; }
};

class PcapRecorder
{
public:
    using Clock = PcapWriter::Clock;
    using Head = std::shared_ptr<const std::vector<uint8_t>>;
    // What may wait for the writer at most, in bytes of memory, until the writer is done with it: each
    // record, a run's entries, and each distinct head once however many records share it, from when it
    // is handed over. Checking it costs the same whatever waits.
    static constexpr size_t MaxQueuedBytes = 16 * 1024 * 1024;

    // A frame as its head, shared with whoever else holds it, and its length: zeros make up the rest. The
    // head's footprint is what it keeps in memory.
    struct SharedFrame
    {
        Head head;
        size_t length = 0; // at least the head's size
        size_t footprint = 0;
    };

    // A counted job's frames: entry by entry, each frame the entry sends, then its copies delivered.
    struct Run
    {
        // `frames` frames of the entry's run, spread through it as SimSpread picks them, reach port `port`,
        // each `latency` after it was sent.
        struct Copy
        {
            size_t port = 0;
            uint64_t frames = 0;
            int64_t latency = 0;
        };
        struct Entry
        {
            SharedFrame frame;
            int64_t offset = 0;                  // into each pass
            uint64_t firstPass = 0, endPass = 0; // the passes sent in this run
            std::vector<Copy> copies;
        };
        size_t port = 0; // the sending port
        int64_t start = 0;
        int64_t cycle = 1;
        std::vector<Entry> entries;
        uint64_t frameLimit = UINT64_MAX; // frames written at most, sent and delivered alike

        // The frames the run holds, sent and delivered, before frameLimit.
        uint64_t frames() const;
    };

    PcapRecorder() = default;
    ~PcapRecorder();
    PcapRecorder(const PcapRecorder &) = delete;
    PcapRecorder &operator=(const PcapRecorder &) = delete;

    // Opens the file as PcapWriter::open does, here, and starts the writer.
    bool open(const std::string &path, const std::vector<std::string> &interfaceNames, std::string &error);
    // From open to close, also once the capture has stopped.
    bool isOpen() const { return m_open; }
    // Hands one frame over, its bytes shared; `picoseconds` before 0 are written as 0.
    void record(size_t port, int64_t picoseconds, PcapWriter::Direction direction, SharedFrame frame);
    void record(Run run);
    // When takeFailure is next due: about a second after frames were handed over, and each second after
    // while the writer still holds frames. None when nothing is left to learn.
    std::optional<Clock::time_point> checkDue() const { return m_checkDue; }
    // Once it is due: true, once, with the reason, when the capture has stopped.
    bool takeFailure(std::string &error);
    // Has the writer write what it holds within PcapWriter::EndLimit, closes the file and ends the writer.
    // False with the reason the capture stopped when takeFailure has not told it. True when nothing is
    // open.
    bool close(std::string &error);
    // The frames in the file once it is closed.
    uint64_t framesWritten() const { return m_framesWritten; }

private:
    struct Frame
    {
        size_t port;
        int64_t picoseconds;
        PcapWriter::Direction direction;
        SharedFrame frame;
    };
    using Item = std::variant<Frame, Run>;
    // A distinct head that records hold, counted once however many share it.
    struct Held
    {
        size_t records = 0;
        size_t footprint = 0;
    };
    using Key = const std::vector<uint8_t> *;

    // What a record takes beside its frames: its place in the queue, and a run's entries.
    static size_t bytesOf(const Item &item);
    // The queue takes the item in, or the writer or a give-up is done with it: what it costs is counted,
    // or no longer.
    void hold(const Item &item);
    void release(const Item &item);
    void holdFrame(const SharedFrame &frame);
    void releaseFrame(const SharedFrame &frame);
    // Stops the capture for its memory: the writer stops at its next look and drops what waits.
    void giveUp();
    void enqueue(Item item);
    void writeLoop();
    // Writes one item's frames; false once the capture has stopped.
    bool write(const Item &item);
    // Writes one frame; false once the capture has stopped.
    bool writeFrame(size_t port, int64_t picoseconds, PcapWriter::Direction direction,
                    const SharedFrame &frame);
    // The writer notes why the capture stops, unless a reason is noted already.
    void noteFailure(const std::string &error);

    // The owner's.
    bool m_open = false;
    bool m_failureTaken = false;
    std::string m_path;
    std::optional<Clock::time_point> m_checkDue;
    std::thread m_thread;

    // The writer's once it runs.
    PcapWriter m_writer;
    uint64_t m_framesSinceFlushCheck = 0;

    std::mutex m_mutex; // what follows
    std::condition_variable m_work;
    std::deque<Item> m_queue;
    // Of the queue and of the item the writer works on: the records, and their heads. The records hold
    // the heads: a head leaves m_frames once no record holds it.
    size_t m_queuedBytes = 0;
    std::unordered_map<Key, Held> m_frames; // that the queue and the writer's item hold
    bool m_writerHolds = false;             // frames taken by the writer and not yet in the file
    bool m_closing = false;
    std::string m_failure;              // why the capture stopped
    bool m_stopped = false;             // the writer has stopped: m_framesWritten is final
    uint64_t m_framesWritten = 0;       // once it has stopped
    std::atomic<bool> m_failed = false; // m_failure is set: the writer drops what it holds
};

// Records frames to a capture file in the pcapng format: one interface per tester port, nanosecond
// time stamps, and the direction of each frame (sent by the port or delivered to it).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class PcapWriter
{
public:
    enum Direction
    {
        Delivered = 1, // inbound at the tester port
        Sent = 2,      // outbound from the tester port
    };

    using Clock = std::chrono::steady_clock;
    // Frames reach the file at the latest this long after they were written here when flushIfDue is
    // called: in the system's hands, so that a server killed then keeps them. Only a flush by the time
    // (the frames came slowly, or stopped) also has the system put the file on its disk: what the system
    // has not put there yet is lost to a power cut.
    static constexpr std::chrono::seconds FlushInterval{1};
    // A file that takes nothing for this long while the writer waits to write to it (no byte of a write,
    // and for a FIFO no byte read by its reader either: one that holds it open and stops reading) can no
    // longer be written, as a full disk cannot. A file that takes something, however slowly, is waited for
    // as long as it goes on taking: a slow reader keeps every frame.
    static constexpr std::chrono::seconds StallLimit{5};
    // What the file is given once the server ends (startEnding): a server ends within about this long
    // whatever the pace of its capture file.
    static constexpr std::chrono::seconds EndLimit{5};
    static_assert(StallLimit <= EndLimit);

    PcapWriter() = default;
    ~PcapWriter();
    PcapWriter(const PcapWriter &) = delete;
    PcapWriter &operator=(const PcapWriter &) = delete;

    // Creates or empties the file and writes its header, one interface per name; false with a reason
    // ("cannot write <path>: <why>") when it cannot be written. The file stays locked (flock) while it is
    // open: one that another process holds open here is refused and left as it is.
    bool open(const std::string &path, const std::vector<std::string> &interfaceNames, std::string &error);
    bool isOpen() const { return m_fd >= 0; }
    // One frame (without its check sequence) at a time in nanoseconds: its first `headSize` bytes, then
    // zeros to its `length`. False with a reason when the file can no longer be written (it failed, took
    // nothing for StallLimit, or the end's limit passed): it then ends on its last whole block and is
    // closed.
    bool write(size_t interfaceIndex, uint64_t nanoseconds, Direction direction, const uint8_t *head,
               size_t headSize, size_t length, std::string &error);
    // When the frames buffered are due in the file; none while nothing is buffered.
    std::optional<Clock::time_point> flushDue() const;
    // Writes what is buffered once it is due; false with a reason when that fails, as write, or once the
    // end's limit has passed (the file then keeps the whole blocks written by then).
    bool flushIfDue(std::string &error);
    // Writes what is buffered and closes; false with a reason when that fails, as flushIfDue. True when
    // nothing is open.
    bool close(std::string &error);
    // Closes without writing what is buffered: the file keeps the whole blocks written so far, and a FIFO's
    // pipe what it holds for the processes that hold the FIFO.
    void abandon();
    // The server ends: from now on the file is given at most EndLimit. No write waits past it, and once
    // it has passed, flushIfDue stops. May be called from any thread; a wait under way when it is
    // called ends within StallLimit, so within EndLimit.
    void startEnding();
    // The file is given up: as startEnding, with no time given. A wait under way for a pipe ends within
    // PipeLookInterval.
    void stop();
    // The frames wholly in the file. For a FIFO, those still in its pipe when the writer closes it, at its
    // end or given up, count among them while a reader holds it then (they are its to read), and not when
    // none does.
    uint64_t framesWritten() const { return m_framesWritten; }
    // The slots of its pipe that the writer counts as holding bytes not read yet: at most the pipe's.
    size_t pipeSlotsCounted() const { return m_slots.ends.size(); }
    // While it waits for room in a pipe, the writer looks this often whether its reader read something:
    // a reader idle for StallLimit is given up within this much more.
    static constexpr std::chrono::milliseconds PipeLookInterval{100};

private:
    void block(uint32_t type, const std::vector<uint8_t> &body);
    // Writes the buffer out; on a failure ends the file on its last whole block and closes it.
    bool flush(std::string &error);
    // Where the next write from `done` ends: the rest of the buffer, or for a pipe whole blocks of at most
    // PIPE_BUF bytes (a pipe takes those whole or not at all), or one longer block alone.
    size_t pieceEnd(size_t done) const;

    // A pipe is a ring of page slots. A write goes on in the last slot when the pipe is not empty and the
    // write's last `size % page` bytes fit there, and fills new pages with the rest; a slot is freed once
    // its reader has read all of it; the pipe is full when no slot is free. The writer, the pipe's only
    // writer, counts the slots its writes take as if each began a slot of its own: never fewer than the
    // system's way takes, and never more than the pipe's slots (the pipe holds no more). How much of it the
    // reader has read is what the writer put in less what the pipe still holds (FIONREAD).
    struct PipeSlots
    {
        size_t total = 0;          // slots in the pipe, as last seen
        uint64_t written = 0;      // bytes the writer put in the pipe
        uint64_t read = 0;         // of them read, as last seen
        std::deque<uint64_t> ends; // where each slot that may hold bytes not read yet ends, in order
        // Where each frame that may not be read yet ends, in order: at most the pipe's bytes back.
        std::deque<uint64_t> frameEnds;
        // False while the pipe holds bytes the writer did not put there (before it opened the pipe, or
        // from another writer): then only an empty pipe surely has room.
        bool known = true;
    };
    struct PipeRoom
    {
        size_t total; // slots in the pipe
        size_t free;  // slots surely free now
    };
    // Looks at the pipe: the slots the reader has freed, and whether it read anything since the last look
    // (which counts as the file taking something).
    PipeRoom lookAtPipe();
    // The frames written to the pipe that may not be read yet.
    uint64_t framesInPipe() const;
    // Closes the file, counting the frames left in a FIFO's pipe as not written when no reader holds it;
    // what ::close returns.
    int closeFile();
    // The slots a write of `size` bytes takes at most.
    size_t slotsFor(size_t size) const { return (size + m_page - 1) / m_page; }
    // Notes the buffer's bytes from `from` to `to` written: the file took something.
    void took(size_t from, size_t to);
    // The end is due no later than `time`.
    void endNoLaterThan(Clock::time_point time);
    // Waits for the file to take more: for room in a full file, or, with a `nap`, that long (a pipe that
    // is not full tells nothing of its reader). False with a reason when the file has taken nothing for
    // StallLimit or the end's limit has come.
    bool waitForRoom(std::chrono::microseconds nap, std::string &error);
    Clock::time_point endBy() const { return Clock::time_point(Clock::duration(m_endBy.load())); }
    std::string endError() const;

    int m_fd = -1;
    bool m_pipe = false;
    std::string m_path;
    std::vector<uint8_t> m_buffer;     // whole blocks not yet written
    std::vector<size_t> m_blockEnds;   // the end of each block in the buffer
    uint64_t m_written = 0;            // bytes in the file, all of them whole blocks
    uint64_t m_framesWritten = 0;      // frames in the file
    Clock::time_point m_bufferedSince; // when the oldest block in the buffer was made
    Clock::time_point m_tookAt;        // when the file last took something, or the flush began
    size_t m_page = 4096;              // the size of a pipe's page slot
    PipeSlots m_slots;
    std::atomic<Clock::rep> m_endBy{Clock::time_point::max().time_since_epoch().count()};
};

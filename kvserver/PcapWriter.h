// Records frames to a capture file in the pcapng format: one interface per tester port, nanosecond
// time stamps, and the direction of each frame (sent by the port or delivered to it).
#pragma once

#include <chrono>
#include <cstdint>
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
    // Frames reach the file, and the disk, at the latest this long after they were written here when
    // flushIfDue is called, so that a server killed at any moment (or a power cut) keeps what was
    // written here up to a second before.
    static constexpr std::chrono::seconds FlushInterval{1};
    // A file that does not take the frames buffered for it (some 64 KiB) within this long (a FIFO whose
    // reader holds it open and stops reading, or reads a trickle) can no longer be written, as a full disk
    // cannot: no write waits longer.
    static constexpr std::chrono::seconds StallLimit{5};

    PcapWriter() = default;
    ~PcapWriter();
    PcapWriter(const PcapWriter &) = delete;
    PcapWriter &operator=(const PcapWriter &) = delete;

    // Creates or empties the file and writes its header, one interface per name; false with a reason
    // ("cannot write <path>: <why>") when it cannot be written. The file stays locked (flock) while it is
    // open: one that another process holds open here is refused and left as it is.
    bool open(const std::string &path, const std::vector<std::string> &interfaceNames, std::string &error);
    bool isOpen() const { return m_fd >= 0; }
    // One frame (without its check sequence) at a time in nanoseconds. False with a reason when the
    // file can no longer be written (it failed, or took too little within StallLimit): it is then cut after
    // its last whole block and closed.
    bool write(size_t interfaceIndex, uint64_t nanoseconds, Direction direction, const uint8_t *frame,
               size_t size, std::string &error);
    // When the frames buffered are due in the file; none while nothing is buffered.
    std::optional<Clock::time_point> flushDue() const;
    // Writes what is buffered once it is due; false with a reason when that fails, as write.
    bool flushIfDue(std::string &error);
    // Writes what is buffered and closes; false with a reason when that fails (the file is then cut
    // after its last whole block). True when nothing is open.
    bool close(std::string &error);
    // Closes without writing what is buffered: the file keeps the whole blocks written so far.
    void abandon();

private:
    void block(uint32_t type, const std::vector<uint8_t> &body);
    // Writes the buffer out; on a failure cuts the file after its last whole block and closes it.
    bool flush(std::string &error);

    int m_fd = -1;
    std::string m_path;
    std::vector<uint8_t> m_buffer;     // whole blocks not yet written
    std::vector<size_t> m_blockEnds;   // the end of each block in the buffer
    uint64_t m_written = 0;            // bytes in the file, all of them whole blocks
    Clock::time_point m_bufferedSince; // when the oldest block in the buffer was made
};

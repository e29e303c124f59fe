#include "kvserver/PcapWriter.h"

#include "platform/kvapi/KvProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using KvProtocol::Writer;

namespace {

// Frames are written out in pieces of about this many bytes.
constexpr size_t PcapBufferBytes = 64 * 1024;

void pcapOption(std::vector<uint8_t> &body, uint16_t code, const void *value, size_t size)
{
    Writer out(body);
    out.u16(code).u16(static_cast<uint16_t>(size)).bytes(value, size);
    while (body.size() % 4)
        out.u8(0);
}

void pcapEndOfOptions(std::vector<uint8_t> &body)
{
    Writer(body).u32(0);
}

} // namespace

PcapWriter::~PcapWriter()
{
    std::string ignored;
    close(ignored);
}

bool PcapWriter::open(const std::string &path, const std::vector<std::string> &interfaceNames,
                      std::string &error)
{
    close(error);
    m_path = path;
    // Not emptied yet: a file another process records to is refused whole. O_NONBLOCK makes a FIFO that
    // nobody reads fail at once instead of waiting for a reader, and it stays: a write waits for room in
    // poll, where it can give up.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        error = "cannot write " + path + ": " +
                (errno == ENXIO ? std::string("a FIFO that no process reads") : std::strerror(errno));
        return false;
    }
    // The lock lasts as long as the file is open.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        error = "cannot write " + path + ": " +
                (errno == EWOULDBLOCK ? std::string("another process records to it") : std::strerror(errno));
        abandon();
        return false;
    }
    struct stat status = {};
    const bool emptied =
        ::fstat(m_fd, &status) == 0 && (!S_ISREG(status.st_mode) || ::ftruncate(m_fd, 0) == 0);
    if (!emptied) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        abandon();
        return false;
    }
    m_written = 0;
    std::vector<uint8_t> section;
    Writer(section).u32(0x1A2B3C4D).u16(1).u16(0).u32(0xFFFFFFFF).u32(0xFFFFFFFF); // length unknown
    block(0x0A0D0D0A, section);
    for (const std::string &name : interfaceNames) {
        std::vector<uint8_t> interface;
        Writer(interface).u16(1).u16(0).u32(0); // Ethernet, no snapshot limit
        pcapOption(interface, 2, name.data(), name.size());
        const uint8_t nanoseconds = 9;
        pcapOption(interface, 9, &nanoseconds, 1);
        pcapEndOfOptions(interface);
        block(1, interface);
    }
    // The header is written at once, so that a file that takes nothing is told before any frame.
    return flush(error);
}

bool PcapWriter::write(size_t interfaceIndex, uint64_t nanoseconds, Direction direction, const uint8_t *frame,
                       size_t size, std::string &error)
{
    if (!isOpen())
        return true;
    std::vector<uint8_t> packet;
    Writer out(packet);
    out.u32(static_cast<uint32_t>(interfaceIndex))
        .u32(static_cast<uint32_t>(nanoseconds >> 32))
        .u32(static_cast<uint32_t>(nanoseconds))
        .u32(static_cast<uint32_t>(size))
        .u32(static_cast<uint32_t>(size))
        .bytes(frame, size);
    while (packet.size() % 4)
        out.u8(0);
    const uint8_t flags[4] = {static_cast<uint8_t>(direction), 0, 0, 0}; // little-endian u32
    pcapOption(packet, 2, flags, 4);
    pcapEndOfOptions(packet);
    block(6, packet);
    return m_buffer.size() < PcapBufferBytes || flush(error);
}

void PcapWriter::block(uint32_t type, const std::vector<uint8_t> &body)
{
    const uint32_t total = static_cast<uint32_t>(12 + body.size());
    if (m_buffer.empty())
        m_bufferedSince = Clock::now();
    Writer(m_buffer).u32(type).u32(total).bytes(body.data(), body.size()).u32(total);
    m_blockEnds.push_back(m_buffer.size());
}

std::optional<PcapWriter::Clock::time_point> PcapWriter::flushDue() const
{
    if (!isOpen() || m_buffer.empty())
        return std::nullopt;
    return m_bufferedSince + FlushInterval;
}

bool PcapWriter::flushIfDue(std::string &error)
{
    const std::optional<Clock::time_point> due = flushDue();
    if (!due || Clock::now() < *due)
        return true;
    if (!flush(error))
        return false;
    // Down to the disk, so that a power cut too loses at most the last second. A file that cannot be
    // synced (a FIFO, a device) has its frames with the system already; a disk that fails shows in the
    // next write.
    [[maybe_unused]] const int synced = ::fdatasync(m_fd);
    return true;
}

bool PcapWriter::flush(std::string &error)
{
    size_t done = 0;
    // The whole buffer, and not just some of it, is due within the limit: a reader that takes a trickle
    // holds the writer no longer than one that takes nothing.
    const Clock::time_point deadline = Clock::now() + StallLimit;
    while (done < m_buffer.size()) {
        const ssize_t written = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (written > 0) {
            done += size_t(written);
            continue;
        }
        const int why = written < 0 ? errno : EIO;
        if (why == EINTR)
            continue;
        const bool full = why == EAGAIN || why == EWOULDBLOCK;
        const auto patience = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (full && patience > 0) {
            pollfd room = {m_fd, POLLOUT, 0};
            ::poll(&room, 1, int(patience)); // the next write tells what came of it
            continue;
        }
        error = "cannot write " + m_path + ": " +
                (full ? "it did not take the frames waiting for it within " +
                            std::to_string(StallLimit.count()) + " s"
                      : std::string(std::strerror(why)));
        // What reached the file ends within a block or at its end: the file keeps the whole blocks.
        const auto whole = std::upper_bound(m_blockEnds.begin(), m_blockEnds.end(), done);
        const size_t kept = whole == m_blockEnds.begin() ? 0 : *std::prev(whole);
        if (kept < done) // a device such as /dev/full cannot be cut, nor does it need to be
            [[maybe_unused]]
            const int cut = ::ftruncate(m_fd, off_t(m_written + kept));
        abandon();
        return false;
    }
    m_written += done;
    m_buffer.clear();
    m_blockEnds.clear();
    return true;
}

void PcapWriter::abandon()
{
    ::close(m_fd);
    m_fd = -1;
    m_buffer.clear();
    m_blockEnds.clear();
}

bool PcapWriter::close(std::string &error)
{
    if (!isOpen())
        return true;
    if (!flush(error))
        return false;
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0) {
        error = "cannot write " + m_path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

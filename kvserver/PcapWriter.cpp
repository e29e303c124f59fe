#include "kvserver/PcapWriter.h"

#include "platform/kvapi/KvProtocol.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using KvProtocol::Writer;

namespace {

// Frames are written out in pieces of about this many bytes.
constexpr size_t PcapBufferBytes = 64 * 1024;

// While a block longer than PIPE_BUF waits for room in a pipe that is not full, the writer looks again
// after a nap that doubles from the first to the last and stays there.
constexpr std::chrono::microseconds FirstPipeNap{100};
constexpr std::chrono::microseconds LastPipeNap{10'000};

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

// A pipe's writer is told of an error once the pipe has no reader; what it holds stays until its last
// descriptor is closed.
bool pcapPipeHasNoReader(int fd)
{
    pollfd reader = {fd, 0, 0};
    return ::poll(&reader, 1, 0) == 1 && (reader.revents & POLLERR);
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
    m_pipe = false;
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
    m_pipe = S_ISFIFO(status.st_mode);
    m_written = 0;
    m_endBy = Clock::time_point::max().time_since_epoch().count();
    m_page = size_t(std::max(::sysconf(_SC_PAGESIZE), 1L));
    m_slots = {};
    if (m_pipe)
        m_slots.total = size_t(std::max(::fcntl(m_fd, F_GETPIPE_SZ), 0)) / m_page;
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
    const bool written = flush(error);
    m_framesWritten = 0;
    m_slots.frameEnds.clear();
    return written;
}

bool PcapWriter::write(size_t interfaceIndex, uint64_t nanoseconds, Direction direction, const uint8_t *head,
                       size_t headSize, size_t length, std::string &error)
{
    if (!isOpen())
        return true;
    std::vector<uint8_t> packet;
    Writer out(packet);
    out.u32(static_cast<uint32_t>(interfaceIndex))
        .u32(static_cast<uint32_t>(nanoseconds >> 32))
        .u32(static_cast<uint32_t>(nanoseconds))
        .u32(static_cast<uint32_t>(length))
        .u32(static_cast<uint32_t>(length))
        .bytes(head, headSize);
    packet.resize(packet.size() + (length - headSize), 0);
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
    if (isOpen() && Clock::now() >= endBy()) {
        error = endError();
        abandon();
        return false;
    }
    const std::optional<Clock::time_point> due = flushDue();
    if (!due || Clock::now() < *due)
        return true;
    if (!flush(error))
        return false;
    // Frames flushed by the time came slowly or stopped: the capture at rest goes to the disk too. A file
    // that cannot be synced (a FIFO, a device) has its frames with the system already; a disk that fails
    // shows in the next write.
    [[maybe_unused]] const int synced = ::fdatasync(m_fd);
    return true;
}

void PcapWriter::startEnding()
{
    endNoLaterThan(Clock::now() + EndLimit);
}

void PcapWriter::stop()
{
    endNoLaterThan(Clock::now());
}

void PcapWriter::endNoLaterThan(Clock::time_point time)
{
    const Clock::rep by = time.time_since_epoch().count();
    Clock::rep was = m_endBy.load();
    while (by < was && !m_endBy.compare_exchange_weak(was, by)) {
    }
}

std::string PcapWriter::endError() const
{
    return "cannot write " + m_path + ": the frames waiting for it were not written within the " +
           std::to_string(EndLimit.count()) + " s it is given at the end";
}

size_t PcapWriter::pieceEnd(size_t done) const
{
    if (!m_pipe)
        return m_buffer.size();
    auto next = std::upper_bound(m_blockEnds.begin(), m_blockEnds.end(), done);
    size_t end = *next;
    while (++next != m_blockEnds.end() && *next - done <= PIPE_BUF)
        end = *next;
    return end;
}

PcapWriter::PipeRoom PcapWriter::lookAtPipe()
{
    const int size = ::fcntl(m_fd, F_GETPIPE_SZ);
    int held = 0;
    if (size < 0 || ::ioctl(m_fd, FIONREAD, &held) != 0 || held < 0)
        return {SIZE_MAX, SIZE_MAX}; // cannot tell: written as a file is
    PipeSlots &pipe = m_slots;
    const size_t total = size_t(size) / m_page;
    if (total > pipe.total)
        pipe.known = false; // slots dropped as beyond a smaller pipe may hold bytes not read yet
    pipe.total = total;
    if (held == 0) {
        pipe.known = true; // all of it read, whoever wrote it
        pipe.ends.clear();
    } else if (uint64_t(held) > pipe.written - pipe.read) {
        pipe.known = false; // more than the writer's bytes not read yet
    }
    const uint64_t read = pipe.written - std::min<uint64_t>(uint64_t(held), pipe.written);
    if (read > pipe.read) {
        pipe.read = read;
        m_tookAt = Clock::now();
    }
    while (!pipe.ends.empty() && pipe.ends.front() <= pipe.read)
        pipe.ends.pop_front();
    // The pipe holds no more than its slots: beyond them, the oldest slots counted are surely read by
    // the time a newer one is, and the room left is the same.
    while (pipe.ends.size() > total)
        pipe.ends.pop_front();
    const uint64_t surelyRead =
        std::max(pipe.read, pipe.written - std::min<uint64_t>(pipe.written, uint64_t(size)));
    while (!pipe.frameEnds.empty() && pipe.frameEnds.front() <= surelyRead)
        pipe.frameEnds.pop_front();
    const size_t used = pipe.known ? pipe.ends.size() : total;
    return {total, used < total ? total - used : 0};
}

uint64_t PcapWriter::framesInPipe() const
{
    int held = 0;
    if (::ioctl(m_fd, FIONREAD, &held) != 0 || held <= 0)
        return 0;
    const PipeSlots &pipe = m_slots;
    const uint64_t read = pipe.written - std::min<uint64_t>(uint64_t(held), pipe.written);
    return uint64_t(pipe.frameEnds.end() -
                    std::upper_bound(pipe.frameEnds.begin(), pipe.frameEnds.end(), read));
}

void PcapWriter::took(size_t from, size_t to)
{
    m_tookAt = Clock::now();
    if (!m_pipe)
        return;
    PipeSlots &pipe = m_slots;
    const uint64_t start = pipe.written;
    for (size_t at = m_page; at < to - from; at += m_page)
        pipe.ends.push_back(start + at);
    pipe.written += to - from;
    pipe.ends.push_back(pipe.written);
    for (auto end = std::upper_bound(m_blockEnds.begin(), m_blockEnds.end(), from);
         end != m_blockEnds.end() && *end <= to; ++end)
        pipe.frameEnds.push_back(start + (*end - from));
    // Past the pipe's slots or its bytes, what the reader has read is looked at, and what it surely read
    // is let go.
    const uint64_t pipeBytes = uint64_t(pipe.total) * m_page;
    if (pipe.ends.size() > pipe.total ||
        (!pipe.frameEnds.empty() && pipe.written - pipe.frameEnds.front() >= pipeBytes))
        lookAtPipe();
}

bool PcapWriter::waitForRoom(std::chrono::microseconds nap, std::string &error)
{
    const Clock::time_point now = Clock::now();
    const Clock::time_point stalled = m_tookAt + StallLimit, end = endBy();
    const Clock::time_point until = std::min(stalled, end);
    if (now >= until) {
        error = end <= stalled ? endError()
                               : "cannot write " + m_path + ": it took nothing for " +
                                     std::to_string(StallLimit.count()) + " s while frames waited for it";
        return false;
    }
    pollfd room = {m_fd, POLLOUT, 0};
    if (nap.count() > 0 && ::poll(&room, 1, 0) > 0) {
        std::this_thread::sleep_for(std::min<Clock::duration>(nap, until - now));
        return true;
    }
    // A pipe's reader that reads less than a page frees no room: it is looked at again meanwhile.
    const Clock::duration wait =
        m_pipe ? std::min<Clock::duration>(until - now, PipeLookInterval) : until - now;
    const auto patience = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    ::poll(&room, 1, int(patience)); // the next write tells what came of it
    return true;
}

bool PcapWriter::flush(std::string &error)
{
    size_t done = 0;
    m_tookAt = Clock::now(); // nothing waited for the file before
    std::chrono::microseconds nap = FirstPipeNap;
    while (done < m_buffer.size()) {
        const size_t end = pieceEnd(done);
        if (m_pipe && end - done > PIPE_BUF) {
            // Longer than a pipe takes whole or not at all: written once the pipe surely has room for it.
            const PipeRoom room = lookAtPipe();
            const size_t needed = slotsFor(end - done);
            if (room.total < needed) {
                error = "cannot write " + m_path + ": a frame of " + std::to_string(end - done) +
                        " bytes does not fit in its pipe of " + std::to_string(room.total * m_page) +
                        " bytes";
                break;
            }
            if (room.free < needed) {
                if (!waitForRoom(nap, error))
                    break;
                nap = std::min(2 * nap, LastPipeNap);
                continue;
            }
            nap = FirstPipeNap;
        }
        const ssize_t written = ::write(m_fd, m_buffer.data() + done, end - done);
        if (written > 0) {
            took(done, done + size_t(written));
            done += size_t(written);
            continue;
        }
        const int why = written < 0 ? errno : EIO;
        if (why == EINTR)
            continue;
        if (why != EAGAIN && why != EWOULDBLOCK) {
            error = "cannot write " + m_path + ": " + std::strerror(why);
            break;
        }
        if (m_pipe)
            lookAtPipe(); // notes what its reader read meanwhile
        if (!waitForRoom({}, error))
            break;
    }
    // What reached the file ends within a block or at its end: the file keeps the whole blocks.
    const auto whole = std::upper_bound(m_blockEnds.begin(), m_blockEnds.end(), done);
    m_framesWritten += uint64_t(whole - m_blockEnds.begin());
    if (done == m_buffer.size()) {
        m_written += done;
        m_buffer.clear();
        m_blockEnds.clear();
        return true;
    }
    const size_t kept = whole == m_blockEnds.begin() ? 0 : *std::prev(whole);
    if (kept < done) // a device such as /dev/full cannot be cut, nor does it need to be
        [[maybe_unused]]
        const int cut = ::ftruncate(m_fd, off_t(m_written + kept));
    abandon();
    return false;
}

void PcapWriter::abandon()
{
    if (m_fd >= 0)
        closeFile();
    m_buffer.clear();
    m_blockEnds.clear();
}

bool PcapWriter::close(std::string &error)
{
    if (!isOpen())
        return true;
    if (!flush(error))
        return false;
    if (closeFile() != 0) {
        error = "cannot write " + m_path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

int PcapWriter::closeFile()
{
    // The system keeps what a FIFO's pipe holds for the processes that hold the FIFO open and drops it once
    // none does: the frames there are a reader's to read, or nobody's. The writer holds no end of the FIFO
    // after this, whether it ends or gives the FIFO up, so that it neither keeps the pipe for a reader
    // that opens the FIFO later, nor lets in one that waits in its open for a writer, nor takes what
    // another process writes there.
    if (m_pipe && pcapPipeHasNoReader(m_fd))
        m_framesWritten -= framesInPipe();
    const int closed = ::close(m_fd);
    m_fd = -1;
    return closed;
}

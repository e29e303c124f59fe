#include "kvserver/PcapWriter.h"

#include "platform/kvapi/KvProtocol.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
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

// The path that opens the file `fd` is a descriptor of again.
std::string pcapPathOf(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// A reading descriptor of the pipe that `fd` is an end of.
int pcapReadEndOf(int fd)
{
    return ::open(pcapPathOf(fd).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// What the watch of a given-up FIFO is told of: a reader closing it, and another writer writing to it (the
// writer itself writes nothing more to it).
constexpr uint32_t PcapGivenUpEvents = IN_CLOSE_NOWRITE | IN_MODIFY;
// Events that tell that another writer may have written to it: a write, or events lost.
constexpr uint32_t PcapOtherWrites = IN_MODIFY | IN_Q_OVERFLOW;

// Has the inotify instance `watch` tell `events` of the FIFO that `fd` is an end of, and only those; false
// when it cannot.
bool pcapWatchPipe(int watch, int fd, uint32_t events)
{
    return ::inotify_add_watch(watch, pcapPathOf(fd).c_str(), events) >= 0;
}

// A descriptor that becomes readable once a reader of the FIFO that `fd` is an end of closes it or another
// writer writes to it (inotify); -1 when none can be made.
int pcapWatchGivenUpPipe(int fd)
{
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch >= 0 && !pcapWatchPipe(watch, fd, PcapGivenUpEvents)) {
        ::close(watch);
        return -1;
    }
    return watch;
}

// The events that the watch has told of since they were last taken.
uint32_t pcapTakeEvents(int watch)
{
    char events[4096]; // room for one event of the longest name at least
    uint32_t told = 0;
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
        for (size_t at = 0; at + sizeof(inotify_event) <= size_t(got);) {
            inotify_event event;
            std::memcpy(&event, events + at, sizeof event);
            told |= event.mask;
            at += sizeof event + event.len;
        }
    }
    return told;
}

// Reads what the pipe that `writing` is a writing end of holds now, while it has no reader and so nobody
// can write to it, and no more: bytes that another writer adds once this reading end opens stay there.
void pcapTakeWhatThePipeHolds(int writing)
{
    int held = 0;
    if (::ioctl(writing, FIONREAD, &held) != 0 || held <= 0)
        return;
    const int reading = pcapReadEndOf(writing);
    std::vector<uint8_t> taken(static_cast<size_t>(held));
    for (size_t done = 0; reading >= 0 && done < taken.size();) {
        const ssize_t got = ::read(reading, taken.data() + done, taken.size() - done);
        if (got <= 0)
            break;
        done += size_t(got);
    }
    if (reading >= 0)
        ::close(reading);
}

} // namespace

PcapWriter::~PcapWriter()
{
    std::string ignored;
    close(ignored);
    letGoOfGivenUpPipe();
    if (m_endWake >= 0)
        ::close(m_endWake);
}

bool PcapWriter::open(const std::string &path, const std::vector<std::string> &interfaceNames,
                      std::string &error)
{
    close(error);
    letGoOfGivenUpPipe();
    if (m_endWake >= 0)
        ::close(m_endWake);
    m_endWake = -1;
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
    if (m_pipe) {
        m_slots.total = size_t(std::max(::fcntl(m_fd, F_GETPIPE_SZ), 0)) / m_page;
        m_endWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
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
    if (m_endWake >= 0) {
        const uint64_t once = 1;
        [[maybe_unused]] const ssize_t woken = ::write(m_endWake, &once, sizeof once);
    }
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

uint64_t PcapWriter::framesInPipe(int fd) const
{
    int held = 0;
    if (::ioctl(fd, FIONREAD, &held) != 0 || held <= 0)
        return 0;
    const PipeSlots &pipe = m_slots;
    const uint64_t read = pipe.written - std::min<uint64_t>(uint64_t(held), pipe.written);
    return uint64_t(pipe.frameEnds.end() -
                    std::upper_bound(pipe.frameEnds.begin(), pipe.frameEnds.end(), read));
}

void PcapWriter::lookAtGivenUpPipe()
{
    if (m_givenUpPipe < 0)
        return;
    const uint32_t told = pcapTakeEvents(m_givenUpWatch);
    if (told & PcapOtherWrites) {
        // Another writer has written to it: what is left there comes before that writer's bytes and is
        // left to the readers as it is.
        closeGivenUpPipe();
        return;
    }
    if (!(told & IN_CLOSE_NOWRITE))
        return;
    const int writing = givenUpPipeWithoutReaders();
    if (writing >= 0) {
        // What the pipe holds is nobody's to read now: the frames there, and the rest of one its reader
        // read a part of, count among those not written and are dropped, unless another writer wrote there
        // before its last reader left.
        if (!(pcapTakeEvents(m_givenUpWatch) & PcapOtherWrites)) {
            m_framesWritten -= framesInPipe(writing);
            pcapTakeWhatThePipeHolds(writing);
        }
        ::close(writing);
    }
    if (m_givenUpPipe < 0)
        closeGivenUpPipe();
}

int PcapWriter::givenUpPipeWithoutReaders()
{
    // Its own reading end is a reader too: it is closed while a writing end keeps the pipe and what it
    // holds. The watch is not told of that close, and is told of readers' closes again once it is done.
    const int writing =
        ::open(pcapPathOf(m_givenUpPipe).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const bool closeUnseen = writing >= 0 && pcapWatchPipe(m_givenUpWatch, writing, IN_MODIFY);
    ::close(m_givenUpPipe);
    m_givenUpPipe = -1;
    if (!closeUnseen) {
        if (writing >= 0)
            ::close(writing);
        return -1; // cannot tell: let go of
    }
    const bool watched = pcapWatchPipe(m_givenUpWatch, writing, PcapGivenUpEvents);
    if (pcapPipeHasNoReader(writing))
        return writing;
    if (watched)
        m_givenUpPipe = pcapReadEndOf(writing);
    ::close(writing);
    return -1;
}

void PcapWriter::closeGivenUpPipe()
{
    if (m_givenUpPipe >= 0)
        ::close(m_givenUpPipe);
    if (m_givenUpWatch >= 0)
        ::close(m_givenUpWatch);
    m_givenUpPipe = m_givenUpWatch = -1;
}

void PcapWriter::waitOutGivenUpPipe()
{
    while (m_givenUpPipe >= 0 && m_endWake >= 0) {
        pollfd waits[2] = {{m_givenUpWatch, POLLIN, 0}, {m_endWake, POLLIN, 0}};
        if (::poll(waits, 2, -1) > 0 && waits[1].revents != 0)
            return;
        lookAtGivenUpPipe();
    }
}

void PcapWriter::letGoOfGivenUpPipe()
{
    lookAtGivenUpPipe();
    // A reader still holds it: the frames in its pipe are its to read, and it finds the pipe's end after
    // them as before.
    closeGivenUpPipe();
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
    if (m_fd >= 0 && m_pipe) {
        // Watched before its reader is looked for, so that a reader that closes it after the look is told.
        const int watch = pcapWatchGivenUpPipe(m_fd);
        if (pcapPipeHasNoReader(m_fd)) {
            m_framesWritten -= framesInPipe(m_fd);
        } else if (framesInPipe(m_fd) > 0 && watch >= 0) {
            // Its readers may still close it without reading them: a read end keeps the pipe and the
            // frames in it until then. It reads nothing while a reader is there. Where no watch can be
            // made, the frames are left to the reader, and count as written.
            m_givenUpPipe = pcapReadEndOf(m_fd);
        }
        if (m_givenUpPipe >= 0)
            m_givenUpWatch = watch;
        else if (watch >= 0)
            ::close(watch);
    }
    if (m_fd >= 0)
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
    if (m_pipe && pcapPipeHasNoReader(m_fd))
        m_framesWritten -= framesInPipe(m_fd);
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0) {
        error = "cannot write " + m_path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

/*
 * Drives the simulated traffic of all tester ports over picosecond time and passes frames through
 * the SimDevice. The tester adds entries, then starts them: buildJob turns the chosen entries into
 * a Job with a cumulative time for each frame, and beginJob makes it the port's running job,
 * either at once or later through startArmed. advanceTo moves m_now forward step by step, stopping
 * at each device change, each frame of a frame-by-frame job and each job's end, integrating before
 * time moves and applying device changes before the frames due at that moment are sent. Setters
 * that change forwarding integrate up to m_now first. Counters, captures, ARP tables and
 * timestamps are kept per Port and returned as messages, and frames may be written to a capture
 * file up to a frame limit.
 */
#include "kvserver/SimTraffic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int64_t Second = 1'000'000'000'000;
// Replaces the whole slot of a frame whose gap alone is longer than one second.
constexpr int64_t SanePacing = Second / 1000; // an absurd gap is replaced by 1 ms between frames

// Picoseconds per bit of a link code's speed; 0 when the link is down.
int64_t psPerBitOf(uint16_t linkCode)
{
    // Only the whole value 255 means down; other codes are judged by their low byte.
    if (linkCode == 255)
        return 0;
    switch (linkCode & 0xFF) {
    case 2:
    case 3:
    case 6:
    case 7:
        // 10'000 ps per bit is 100 Mbit/s, 1'000 is 1 Gbit/s, 100 is 10 Gbit/s, and any other code
        // gets 100'000, which is 10 Mbit/s.
        return 10'000;
    case 8:
    case 9:
    case 10:
    case 11:
        return 1'000;
    case 12:
    case 13:
        return 100;
    default:
        return 100'000;
    }
}

// The fixed latency the receiving test module adds, by module type, link speed and port.
int64_t moduleOffsetPs(uint8_t type, uint16_t linkCode, uint8_t portNumber)
{
    const unsigned speed = linkCode & 0xFF;
    const bool slow = speed <= 1 || speed == 4 || speed == 5;
    const bool fast = speed == 2 || speed == 3 || speed == 6 || speed == 7;
    const bool gigabit = speed >= 8 && speed <= 11;
    // Speeds not slow, fast or gigabit give no offset.
    const auto bySpeed = [&] { return slow ? 2.24 : fast ? 0.48 : gigabit ? 0.2 : 0.0; };
    double us = 0;
    switch (type) {
    case 52:
    case 66:
    case 67:
        us = 0.2;
        break;
    case 53:
        us = bySpeed();
        break;
    case 54:
        us = portNumber == 3 || portNumber == 4 ? bySpeed() : 0.32;
        break;
    case 55:
        // A link code whose top four bits are 0x8 takes the fixed 0.32 us instead of the
        // speed-based value.
        us = (linkCode & 0xF000) == 0x8000 ? 0.32 : bySpeed();
        break;
    case 68:
        us = slow ? 3.12 : fast ? 0.32 : 0.0;
        break;
    case 84:
    case 88:
    case 147:
    case 148:
        us = 0.36;
        break;
    case 89:
        us = 0.44;
        break;
    default:
        break;
    }
    // Microseconds to picoseconds, rounded: 0.2 us gives 200'000 ps, and unlisted module types
    // give 0.
    return std::llround(us * 1'000'000);
}

// A port's card and port in a printf format with two %u.
std::string portLabel(const char *format, const SimPortInfo &port)
{
    // snprintf truncates a label longer than the buffer and always ends it with a terminator.
    char text[32];
    std::snprintf(text, sizeof text, format, unsigned(port.card), unsigned(port.port));
    return text;
}

} // namespace

SimTraffic::SimTraffic(const SimConfig &config, std::vector<SimPortInfo> ports, Log logSink, Log warningSink)
    : m_config(config), m_log(std::move(logSink)), m_warn(std::move(warningSink)),
      m_device(
          config.device,
          [&] {
              // The names are built from the constructor argument because m_ports is only filled
              // in the body below.
              std::vector<std::string> names;
              for (const SimPortInfo &port : ports)
                  names.push_back(portLabel("(%u,%u)", port));
              return names;
          }(),
          m_log)
{
    for (const SimPortInfo &info : ports) {
        Port port;
        port.info = info;
        m_ports.push_back(std::move(port));
    }
    // One egress list per port, sized once here.
    m_egress.resize(m_ports.size());
}

bool SimTraffic::startRecording(std::string &error)
{
    // With no capture file configured, or one already open, recording counts as started.
    if (m_config.pcapFile.empty() || m_pcap.isOpen())
        return true;
    std::vector<std::string> names;
    for (const Port &port : m_ports)
        names.push_back(portLabel("port %u/%u", port.info));
    if (!m_pcap.open(m_config.pcapFile, names, m_recordingError)) {
        error = m_recordingError;
        return false;
    }
    // A limit of 0 can never be reached by record, so its warning is given here.
    if (m_config.pcapFrameLimit == 0)
        warnFrameLimitReached();
    return true;
}

void SimTraffic::warnFrameLimitReached() const
{
    warn("capture file limit of " + std::to_string(m_config.pcapFrameLimit) +
         " frames reached: later frames are not recorded (PcapFrameLimit in the --config file sets it)");
}

void SimTraffic::log(const std::string &line) const
{
    if (m_log)
        m_log(line);
}

void SimTraffic::warn(const std::string &line) const
{
    // Without a warning sink the warning goes to the normal log.
    if (m_warn)
        m_warn(line);
    else
        log(line);
}

std::string SimTraffic::portName(size_t port) const
{
    return portLabel("port (%u,%u)", m_ports[port].info);
}

uint32_t SimTraffic::ticks(const Port &port, int64_t t) const
{
    // Times before the port's clock zero give 0; the tick count is cut to 32 bits, wrapping modulo
    // 2^32.
    return t <= port.clockZero ? 0 : static_cast<uint32_t>(uint64_t((t - port.clockZero) / TickPs));
}

void SimTraffic::setSourceDropped(uint32_t source, bool dropped)
{
    // Integrates up to now before the device changes, so the time already passed is taken under
    // the forwarding that held then.
    integrate(m_now);
    m_device.setSourceDropped(source, dropped);
}

void SimTraffic::setMembershipDelays(int64_t join, int64_t leave)
{
    integrate(m_now);
    m_device.setMembershipDelays(join, leave);
}

void SimTraffic::setLink(size_t port, uint16_t linkCode)
{
    m_ports[port].linkCode = linkCode;
    // A link code of 255 makes psPerBit 0, which later refuses a start on this port.
    m_ports[port].psPerBit = psPerBitOf(linkCode);
    m_ports[port].moduleOffset = moduleOffsetPs(m_ports[port].info.type, linkCode, m_ports[port].info.port);
    // m_linkVersion is bumped so anything keyed on link state sees the change.
    ++m_linkVersion;
}

bool SimTraffic::addEntry(size_t port, const UtTxEntry &entry)
{
    Port &p = m_ports[port];
    // A frame must hold at least the 14-byte Ethernet header and at most MaxFrameLength bytes.
    if (entry.FrameLength < 14 || entry.FrameLength > MaxFrameLength) {
        log(portName(port) + ": entry with frame length " + std::to_string(entry.FrameLength) + " refused");
        return false;
    }
    if (p.pending.size() >= MaxPendingEntries) {
        log(portName(port) + ": more than " + std::to_string(MaxPendingEntries) + " pending entries refused");
        return false;
    }
    // The entry holds the head of a longer frame; the module fills the rest with zeros.
    std::vector<uint8_t> bytes(entry.Frame,
                               entry.Frame + std::min<size_t>(entry.FrameLength, sizeof entry.Frame));
    // Bytes beyond those copied from the entry are zero, up to FrameLength.
    bytes.resize(entry.FrameLength, 0);
    const std::shared_ptr<TxFrame> frame =
        makeTxFrame(std::move(bytes), p.pending.empty() ? nullptr : p.pending.back()->head);
    frame->stream = entry.StreamNumber;
    frame->gap = entry.Gap;
    p.pending.push_back(std::move(frame));
    return true;
}

void SimTraffic::dropTransmitTable(size_t port)
{
    // Only entries not yet started are dropped; a running job keeps its own copies.
    m_ports[port].pending.clear();
    m_ports[port].armed.reset();
}

std::optional<SimTraffic::Job> SimTraffic::buildJob(size_t port, const UtTxStartBlock &start)
{
    Port &p = m_ports[port];
    // The entry range must be ordered and LastEntry must fall within the entries added.
    if (start.FirstEntry > start.LastEntry || start.LastEntry >= p.pending.size()) {
        log(portName(port) + ": start of entries " + std::to_string(start.FirstEntry) + ".." +
            std::to_string(start.LastEntry) + " with " + std::to_string(p.pending.size()) +
            " entries added refused");
        return std::nullopt;
    }
    if (p.psPerBit == 0) {
        log(portName(port) + ": start refused, link down");
        return std::nullopt;
    }
    Job job;
    job.firstSlot = start.FirstEntry;
    job.count = start.FrameCount;
    // The start takes the most recent entries; older leftovers are dropped.
    const size_t from = p.pending.size() - (size_t(start.LastEntry) + 1) + start.FirstEntry;
    job.entries.assign(p.pending.begin() + long(from), p.pending.end());
    // Entries left over are dropped even when the job is not started at once.
    p.pending.clear();
    job.offsets.push_back(0);
    for (const TxFramePtr &frame : job.entries) {
        // A frame's slot is its wire bytes plus 8, in bits, plus its gap in bit times: 64 bytes
        // with a gap of 96 at 1'000 ps per bit give (72 * 8 + 96) * 1'000 = 672'000 ps.
        int64_t wire = (int64_t(frame->wireBytes()) + 8) * 8 * p.psPerBit + int64_t(frame->gap) * p.psPerBit;
        if (int64_t(frame->gap) * p.psPerBit > Second) {
            log(portName(port) + ": gap of " + std::to_string(frame->gap) + " bit times paced at 1 ms");
            wire = SanePacing;
        }
        // offsets[i] is where entry i starts within one cycle, and the last element is the cycle
        // length.
        job.offsets.push_back(job.offsets.back() + wire);
    }
    job.cycle = job.offsets.back();
    // Jobs up to FrameByFrameLimit frames are sent one frame at a time in advanceTo; longer ones
    // are counted instead.
    job.frameByFrame = job.count <= FrameByFrameLimit;
    return job;
}

bool SimTraffic::startTxPkt(size_t port, const UtTxStartBlock &start)
{
    std::optional<Job> job = buildJob(port, start);
    if (!job)
        return false;
    // A count of 0 is accepted but starts nothing, while the pending entries have already been
    // consumed.
    if (job->count == 0)
        return true;
    if (start.Final) {
        beginJob(port, *job);
    } else {
        // A non-final start only arms the job; startArmed begins it later, replacing any earlier
        // armed one.
        m_ports[port].armed = std::move(job);
    }
    return true;
}

void SimTraffic::beginJob(size_t port, Job &job)
{
    // Integrates up to now before the new job's load starts.
    integrate(m_now);
    ++m_jobsChanged;
    job.start = m_now;
    job.sent = 0;
    if (!job.frameByFrame) {
        // A long job's frames are counted; the device learns from (and takes in) each entry once.
        std::vector<size_t> ignored;
        for (const TxFramePtr &frame : job.entries) {
            // The link may have gone down since the job was built, and then the device takes
            // nothing in.
            if (m_ports[port].psPerBit > 0)
                m_device.receive(frame->frame, frame->error, port, m_now, ignored);
            if (frame->frame.igmp || frame->frame.arp)
                log(portName(port) + ": control frame in a job of " + std::to_string(job.count) +
                    " frames taken in once");
        }
    }
    // A job started on a busy port replaces the running one.
    m_ports[port].running = std::move(job);
}

void SimTraffic::startArmed(size_t port)
{
    Port &p = m_ports[port];
    if (!p.armed)
        return;
    Job job = std::move(*p.armed);
    p.armed.reset();
    beginJob(port, job);
}

void SimTraffic::stopTx(size_t port)
{
    integrate(m_now);
    // m_jobsChanged only moves when a job was actually running.
    if (m_ports[port].running)
        ++m_jobsChanged;
    m_ports[port].running.reset();
    m_ports[port].armed.reset();
}

void SimTraffic::clearTimestamps(size_t port)
{
    // Later ticks for this port count from now.
    m_ports[port].clockZero = m_now;
}

void SimTraffic::advanceTo(int64_t t)
{
    while (t > m_now) {
        int64_t next = t;
        // A device change already due is clamped to m_now so that time never goes backwards.
        next = std::min(next, std::max(m_now, m_device.nextChangeTime()));
        for (const Port &port : m_ports) {
            if (!port.running)
                continue;
            const Job &job = *port.running;
            // A job's next frame sent one by one, or the end of its last frame: its load stands until then.
            const int64_t due =
                job.frameByFrame && job.sent < job.count ? job.frameTime(job.sent) : job.endTime();
            next = std::min(next, std::max(m_now, due));
        }
        // Events due exactly at t are not handled in this call; they are still due when a later
        // call moves past t.
        if (next >= t)
            break;
        integrate(next);
        m_now = next;
        // Device changes due now are applied before any frame sent at this moment, so those frames
        // see the new forwarding.
        m_device.applyChanges(next);
        for (size_t i = 0; i < m_ports.size(); ++i) {
            std::optional<Job> &job = m_ports[i].running;
            if (job && job->frameByFrame) {
                // Several frames may fall on the same moment; all of them are sent before time
                // moves on.
                while (job && job->sent < job->count && job->frameTime(job->sent) == next) {
                    // The entries repeat in cycles, so frame number sent uses entry sent modulo
                    // the entry count.
                    const size_t entry = job->sent % job->entries.size();
                    const TxFramePtr frame = job->entries[entry];
                    sendOne(i, frame, next, &*job, entry);
                    ++job->sent;
                }
            }
            // A job is ended only once its last frame has finished, not when it is handed out.
            if (job && job->sent >= job->count && job->endTime() <= next) {
                job.reset();
                ++m_jobsChanged;
            }
        }
    }
    integrate(t);
    m_now = std::max(m_now, t);
}

int64_t SimTraffic::transmitsUntil() const
{
    // INT64_MIN stands for no job with frames still to send.
    int64_t until = INT64_MIN;
    for (const Port &port : m_ports) {
        if (port.running && port.running->sent < port.running->count)
            until = std::max(until, port.running->endTime());
    }
    return until;
}

bool SimTraffic::nicSend(size_t port, const UtNicSendBlock &block)
{
    // Unlike addEntry, the frame must fit entirely in the block; no zero filling is done.
    if (block.FrameLength < 14 || block.FrameLength > sizeof block.Frame) {
        log(portName(port) + ": single frame of length " + std::to_string(block.FrameLength) + " refused");
        return false;
    }
    Port &p = m_ports[port];
    const TxFramePtr frame = makeTxFrame({block.Frame, block.Frame + block.FrameLength}, nullptr);
    // Each armed stamp is used by one send; the stamp of the last send overwrites the earlier
    // ones.
    if (p.txStampsArmed > 0) {
        p.txStamp = ticks(p, m_now);
        --p.txStampsArmed;
    }
    sendOne(port, frame, m_now);
    return true;
}

void SimTraffic::armTxStamps(size_t port, uint32_t count)
{
    m_ports[port].txStampsArmed = count;
}

std::vector<uint8_t> SimTraffic::txStampMessage(size_t port, KvPortId id) const
{
    return SimMessages::txTimestamp(m_ports[port].info.type, id, m_ports[port].txStamp);
}

bool SimTraffic::setArpTable(size_t port, const KvArpReplyTable &table)
{
    Port &p = m_ports[port];
    // Mode 0xFFFF clears the table; any other mode must be one of the two accepted ones with one
    // or two entries.
    if (table.ReplyMode == 0xFFFF) {
        p.arpEntries.clear();
        return true;
    }
    if ((table.ReplyMode != 0x8801 && table.ReplyMode != 0x8081) || table.EntryCount < 1 ||
        table.EntryCount > 2) {
        log(portName(port) + ": ARP reply table refused");
        return false;
    }
    p.arpEntries = {table.Entry1};
    if (table.EntryCount == 2)
        p.arpEntries.push_back(table.Entry2);
    return true;
}

void SimTraffic::startCapture(size_t port, const UtRxCaptureBlock &block)
{
    Port &p = m_ports[port];
    p.captureActive = true;
    // The top bit of the flags picks the latest matching frame rather than the first.
    p.captureLatest = (block.Flags & 0x80000000u) != 0;
    p.captureFilter = block.MacFilter;
    p.captured = false;
    p.captureStamp = 0;
}

std::vector<uint8_t> SimTraffic::stopCapture(size_t port, KvPortId id)
{
    Port &p = m_ports[port];
    p.captureActive = false;
    // A capture that matched nothing reports a stamp of 0.
    return SimMessages::rxTimestamp(p.info.type, id, p.captured, p.captured ? p.captureStamp : 0);
}

void SimTraffic::clearPortCounters(size_t port)
{
    m_ports[port].counters = {};
}

void SimTraffic::clearStreamCounters(size_t port)
{
    std::fill(m_ports[port].txSlots.begin(), m_ports[port].txSlots.end(), 0);
    m_ports[port].txSlotEnd = 0;
    // rxItemEnd is reset too, so the next report lists only enabled items until new frames are
    // counted.
    std::fill(m_ports[port].rxItems.begin(), m_ports[port].rxItems.end(), RxItem{});
    m_ports[port].rxItemEnd = 0;
}

void SimTraffic::setStreamTable(const KvStreamCounterTable &table)
{
    m_streamBase = table.BaseStream;
    std::memcpy(m_enableBits, table.EnableBits, sizeof m_enableBits);
    m_enabledEnd = 0;
    for (unsigned item = 0; item < CounterItems; ++item) {
        // Bit item % 8 of byte item / 8 enables an item; m_enabledEnd ends up one past the highest
        // enabled one, for example only item 9 set (byte 1, bit 1) gives 10.
        if (m_enableBits[item / 8] & (1u << (item % 8)))
            m_enabledEnd = item + 1;
    }
}

std::vector<uint8_t> SimTraffic::portCounterMessage(size_t port, KvPortId id) const
{
    return SimMessages::portCounters(m_ports[port].info.type, id, m_ports[port].counters);
}

std::vector<uint8_t> SimTraffic::streamMessage(size_t port, KvPortId id)
{
    Port &p = m_ports[port];
    std::vector<SimMessages::TxStreamItem> tx;
    // Slots 0 and 1 are always reported; higher slots only when they counted frames.
    for (size_t slot = 0; slot < std::max<size_t>(2, p.txSlotEnd); ++slot) {
        if (slot < 2 || p.txSlots[slot] > 0)
            tx.push_back({uint16_t(slot), p.txSlots[slot]});
    }
    std::vector<SimMessages::RxStreamItem> rx;
    for (unsigned item = 0; item < std::max(m_enabledEnd, p.rxItemEnd); ++item) {
        RxItem &counted = p.rxItems[item];
        const bool enabled = m_enableBits[item / 8] & (1u << (item % 8));
        // An item is reported when it is enabled or has counted frames, even if it is no longer
        // enabled.
        if (counted.frames == 0 && !enabled)
            continue;
        rx.push_back({uint16_t(item), counted.frames, counted.latencyTicks});
        counted.latencyTicks = 0; // the next report gives the next interval's largest
    }
    return SimMessages::streamStatistics(p.info.type, id, tx, rx);
}

uint64_t SimTraffic::rxItemFrames(size_t port, unsigned item) const
{
    // Items beyond CounterItems count nothing.
    return item < CounterItems ? m_ports[port].rxItems[item].frames : 0;
}

std::shared_ptr<SimTraffic::TxFrame> SimTraffic::makeTxFrame(std::vector<uint8_t> bytes, const Head &like)
{
    auto frame = std::make_shared<TxFrame>();
    // length keeps the full size; only the stored head is trimmed below.
    frame->length = bytes.size();
    // The frame is parsed from all its bytes before trailing zeros are trimmed.
    frame->error = SimFrame::parse(bytes.data(), bytes.size(), frame->frame);
    // Trailing zeros are dropped from the stored head, so a 1518-byte frame with 60 non-zero
    // leading bytes keeps 60 bytes.
    bytes.erase(std::find_if(bytes.rbegin(), bytes.rend(), [](uint8_t byte) { return byte != 0; }).base(),
                bytes.end());
    // An equal previous head is shared instead of being stored again.
    if (like && *like == bytes) {
        frame->head = like;
    } else {
        bytes.shrink_to_fit();
        frame->head = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    }
    return frame;
}

PcapRecorder::SharedFrame SimTraffic::capturedFrame(const TxFramePtr &frame)
{
    // The head, and the vector with its shared count in one block, each with the allocator's header.
    constexpr size_t HeadBlockBytes = sizeof(std::vector<uint8_t>) + 2 * sizeof(void *) + 2 * 16;
    // The cost given to the recorder is this estimate of the head's block plus its capacity, not
    // the frame length.
    return {frame->head, frame->length, HeadBlockBytes + frame->head->capacity()};
}

void SimTraffic::record(size_t port, int64_t t, PcapWriter::Direction direction, const TxFramePtr &frame)
{
    // Recording stops silently at the limit; the warning was given when it was reached.
    if (!m_pcap.isOpen() || m_pcapRecorded >= m_config.pcapFrameLimit)
        return;
    m_pcap.record(port, t, direction, capturedFrame(frame));
    // The equality test warns exactly once, on the frame that reaches the limit.
    if (++m_pcapRecorded == m_config.pcapFrameLimit)
        warnFrameLimitReached();
}

void SimTraffic::checkRecording()
{
    // takeFailure reports a failure that happened since the last check and fills m_recordingError
    // with its text.
    if (m_pcap.takeFailure(m_recordingError))
        recordingFailed();
}

void SimTraffic::closeRecording()
{
    if (!m_pcap.isOpen())
        return;
    if (!m_pcap.close(m_recordingError))
        recordingFailed();
    // Frames handed to the recorder but not written by the time it closed are reported as lacking.
    const uint64_t lacking = m_pcapRecorded - m_pcap.framesWritten();
    if (lacking > 0)
        warn("capture " + m_config.pcapFile + ": " + std::to_string(lacking) + " of the " +
             std::to_string(m_pcapRecorded) + " frames recorded not written");
}

void SimTraffic::recordingFailed() const
{
    // The message is whatever the last failing call left in m_recordingError.
    warn("capture stopped: " + m_recordingError);
}

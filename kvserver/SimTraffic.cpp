#include "kvserver/SimTraffic.h"

#include "platform/kvapi/KvProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

using KvProtocol::readBigEndian32;

namespace {

constexpr int64_t Second = 1'000'000'000'000;
constexpr int64_t SanePacing = Second / 1000; // an absurd gap is replaced by 1 ms between frames

// Picoseconds per bit of a link code's speed; 0 when the link is down.
int64_t psPerBitOf(uint16_t linkCode)
{
    if (linkCode == 255)
        return 0;
    switch (linkCode & 0xFF) {
    case 2:
    case 3:
    case 6:
    case 7:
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
    return std::llround(us * 1'000'000);
}

// A port's card and port in a printf format with two %u.
std::string portLabel(const char *format, const SimPortInfo &port)
{
    char text[32];
    std::snprintf(text, sizeof text, format, unsigned(port.card), unsigned(port.port));
    return text;
}

// The four bytes of a frame from `at` (the rest of its head being zeros).
uint32_t headBe32(const std::vector<uint8_t> &head, size_t at)
{
    uint32_t value = 0;
    for (size_t i = at; i < at + 4; ++i)
        value = value << 8 | (i < head.size() ? head[i] : 0);
    return value;
}

} // namespace

int64_t SimTraffic::Job::frameTime(uint64_t index) const
{
    const uint64_t n = entries.size();
    return simJobFrameTime(start, cycle, index / n, offsets[index % n]);
}

uint64_t SimTraffic::Job::sentBefore(int64_t t) const
{
    if (t <= start)
        return 0;
    const uint64_t n = entries.size();
    const uint64_t elapsed = uint64_t(t - start);
    const uint64_t passes = elapsed / uint64_t(cycle);
    if (passes > count / n)
        return count;
    const int64_t rest = int64_t(elapsed % uint64_t(cycle));
    const auto within =
        uint64_t(std::lower_bound(offsets.begin(), offsets.begin() + long(n), rest) - offsets.begin());
    return std::min(count, passes * n + within);
}

int64_t SimTraffic::Job::endTime() const
{
    const uint64_t last = count - 1;
    const int64_t sentAt = frameTime(last);
    const size_t slot = last % entries.size();
    const int64_t wire = offsets[slot + 1] - offsets[slot];
    return sentAt > INT64_MAX - wire ? INT64_MAX : sentAt + wire;
}

uint64_t SimTraffic::Job::ofSlot(uint64_t total, size_t slot) const
{
    const uint64_t n = entries.size();
    return total / n + (slot < total % n ? 1 : 0);
}

uint64_t SimTraffic::Job::ofFlow(uint64_t total, const Flow &flow) const
{
    const uint64_t n = entries.size();
    const auto partial = std::lower_bound(flow.entries.begin(), flow.entries.end(), uint32_t(total % n));
    return flow.entries.size() * (total / n) + uint64_t(partial - flow.entries.begin());
}

SimTraffic::Wide SimTraffic::Job::Delivery::offeredDue() const
{
    const Wide offeredShare = Wide(offered) * share.num;
    const Wide fraction = (offeredShare % share.den << FractionBits) / share.den;
    return (offeredShare / share.den << FractionBits) + fraction;
}

SimTraffic::Wide SimTraffic::Job::Delivery::carried() const
{
    if (!started)
        return owed;
    const Wide due = owed + offeredDue();
    const Wide done = Wide(forwarded) << FractionBits;
    return due > done ? due - done : 0;
}

uint64_t SimTraffic::Job::Delivery::take(uint64_t frames, Share newShare, uint64_t lossPpm)
{
    // The frames due are counted afresh from each change of the share, so that a share that stays gives
    // exactly what one step over all its frames gives: its whole frames in whole numbers.
    if (!started || newShare != share) {
        owed = carried();
        share = newShare;
        started = true;
        offered = forwarded = 0;
    }
    offered += frames;
    const auto due = static_cast<uint64_t>((owed + offeredDue()) >> FractionBits);
    const uint64_t now = due > forwarded ? std::min(due - forwarded, frames) : 0;
    forwarded += now;
    // Frames times a million overflow 64 bits in a long run.
    const Wide lossDue = Wide(lossOwed) + Wide(now) * lossPpm;
    const auto lost = static_cast<uint64_t>(std::min<Wide>(lossDue / 1'000'000, now));
    lossOwed = static_cast<uint64_t>(lossDue - Wide(lost) * 1'000'000);
    return now - lost;
}

SimTraffic::Wide SimTraffic::Egress::heldAt(int64_t t) const
{
    const Wide elapsed = Wide(uint64_t(t - since));
    if (overloaded())
        return t >= fullAt ? std::max(held, capacity) : held + (load - rate) * elapsed;
    const Wide drained = (rate - load) * elapsed;
    return held > drained ? held - drained : 0;
}

void SimTraffic::Egress::reload(int64_t t, Wide newLoad, Wide newBytes, Wide newRate, uint64_t queueBytes)
{
    held = heldAt(t);
    since = t;
    load = newLoad;
    bytes = newBytes;
    rate = newRate;
    // The queue holds bytes: in work, as many as the frames offered now bring.
    capacity = bytes == 0 ? 0 : Wide(queueBytes) * load * LoadScale / bytes;
    fullAt = INT64_MAX;
    if (!overloaded())
        return;
    if (held >= capacity) {
        fullAt = t;
        return;
    }
    const Wide growth = load - rate;
    const Wide until = (capacity - held + growth - 1) / growth;
    if (until < Wide(INT64_MAX - t))
        fullAt = t + int64_t(until);
}

SimTraffic::SimTraffic(const SimConfig &config, std::vector<SimPortInfo> ports, Log logSink, Log warningSink)
    : m_config(config), m_log(std::move(logSink)), m_warn(std::move(warningSink)),
      m_device(
          config.device,
          [&] {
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
    m_egress.resize(m_ports.size());
}

bool SimTraffic::startRecording(std::string &error)
{
    if (m_config.pcapFile.empty() || m_pcap.isOpen())
        return true;
    std::vector<std::string> names;
    for (const Port &port : m_ports)
        names.push_back(portLabel("port %u/%u", port.info));
    if (!m_pcap.open(m_config.pcapFile, names, m_recordingError)) {
        error = m_recordingError;
        return false;
    }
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
    return t <= port.clockZero ? 0 : static_cast<uint32_t>(uint64_t((t - port.clockZero) / TickPs));
}

void SimTraffic::setSourceDropped(uint32_t source, bool dropped)
{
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
    m_ports[port].psPerBit = psPerBitOf(linkCode);
    m_ports[port].moduleOffset = moduleOffsetPs(m_ports[port].info.type, linkCode, m_ports[port].info.port);
    ++m_linkVersion;
}

bool SimTraffic::addEntry(size_t port, const UtTxEntry &entry)
{
    Port &p = m_ports[port];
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
    m_ports[port].pending.clear();
    m_ports[port].armed.reset();
}

std::optional<SimTraffic::Job> SimTraffic::buildJob(size_t port, const UtTxStartBlock &start)
{
    Port &p = m_ports[port];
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
    p.pending.clear();
    job.offsets.push_back(0);
    for (const TxFramePtr &frame : job.entries) {
        int64_t wire = (int64_t(frame->wireBytes()) + 8) * 8 * p.psPerBit + int64_t(frame->gap) * p.psPerBit;
        if (int64_t(frame->gap) * p.psPerBit > Second) {
            log(portName(port) + ": gap of " + std::to_string(frame->gap) + " bit times paced at 1 ms");
            wire = SanePacing;
        }
        job.offsets.push_back(job.offsets.back() + wire);
    }
    job.cycle = job.offsets.back();
    job.frameByFrame = job.count <= FrameByFrameLimit;
    return job;
}

bool SimTraffic::startTxPkt(size_t port, const UtTxStartBlock &start)
{
    std::optional<Job> job = buildJob(port, start);
    if (!job)
        return false;
    if (job->count == 0)
        return true;
    if (start.Final) {
        beginJob(port, *job);
    } else {
        m_ports[port].armed = std::move(job);
    }
    return true;
}

void SimTraffic::beginJob(size_t port, Job &job)
{
    integrate(m_now);
    ++m_jobsChanged;
    job.start = m_now;
    job.sent = 0;
    if (!job.frameByFrame) {
        // A long job's frames are counted; the device learns from (and takes in) each entry once.
        std::vector<size_t> ignored;
        for (const TxFramePtr &frame : job.entries) {
            if (m_ports[port].psPerBit > 0)
                m_device.receive(frame->frame, frame->error, port, m_now, ignored);
            if (frame->frame.igmp || frame->frame.arp)
                log(portName(port) + ": control frame in a job of " + std::to_string(job.count) +
                    " frames taken in once");
        }
    }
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
    if (m_ports[port].running)
        ++m_jobsChanged;
    m_ports[port].running.reset();
    m_ports[port].armed.reset();
}

void SimTraffic::clearTimestamps(size_t port)
{
    m_ports[port].clockZero = m_now;
}

void SimTraffic::advanceTo(int64_t t)
{
    while (t > m_now) {
        int64_t next = t;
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
        if (next >= t)
            break;
        integrate(next);
        m_now = next;
        m_device.applyChanges(next);
        for (size_t i = 0; i < m_ports.size(); ++i) {
            std::optional<Job> &job = m_ports[i].running;
            if (job && job->frameByFrame) {
                while (job && job->sent < job->count && job->frameTime(job->sent) == next) {
                    const size_t entry = job->sent % job->entries.size();
                    const TxFramePtr frame = job->entries[entry];
                    sendOne(i, frame, next, &*job, entry);
                    ++job->sent;
                }
            }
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
    int64_t until = INT64_MIN;
    for (const Port &port : m_ports) {
        if (port.running && port.running->sent < port.running->count)
            until = std::max(until, port.running->endTime());
    }
    return until;
}

uint64_t SimTraffic::forwardingVersion() const
{
    return m_device.version() * 0x10000 + (m_linkVersion & 0xFFFF);
}

void SimTraffic::refreshForwarding(size_t port, Job &job)
{
    const uint64_t version = forwardingVersion();
    if (job.cacheVersion == version)
        return;
    job.cacheVersion = version;
    // What the counters tell a frame by. What an egress has delivered of the frames of a kind goes on
    // whole, whichever flows they now make, so that frames that keep their share count as if the
    // forwarding had not changed, however it parts or joins the flows that reach the egress.
    using FrameKind = std::tuple<int, size_t, bool, bool, uint16_t>;
    const auto kindOf = [](const TxFrame &frame) {
        return FrameKind{frame.stream, frame.length, frame.frame.isMulticast(), frame.frame.tagged,
                         frame.frame.etherType};
    };
    using DeliveryKey = std::pair<size_t, FrameKind>;
    std::map<DeliveryKey, Job::Delivery> carried;
    for (const Job::Flow &flow : job.flows) {
        const FrameKind kind = kindOf(*job.entries[flow.entries.front()]);
        for (size_t k = 0; k < flow.targets.size(); ++k)
            carried.try_emplace({flow.targets[k], kind}, job.deliveries[flow.deliveries[k]]);
    }
    job.flows.clear();
    job.deliveries.clear();
    job.flowOf.assign(job.entries.size(), -1);
    job.egressWork.assign(m_ports.size(), 0);
    job.egressBytes.assign(m_ports.size(), 0);
    if (m_ports[port].psPerBit == 0)
        return;
    std::map<std::pair<std::vector<size_t>, FrameKind>, int> flowIndex;
    std::map<DeliveryKey, size_t> deliveryIndex;
    const uint64_t percent = m_config.device.smallFrameForwardingPercent;
    for (size_t s = 0; s < job.entries.size(); ++s) {
        const TxFrame &frame = *job.entries[s];
        if (!frame.error.empty() || frame.frame.igmp)
            continue;
        m_device.forwardTargets(frame.frame, port, m_integrated, m_scratchTargets);
        std::vector<size_t> targets;
        const uint64_t weight = frame.wireBytes() <= 64 && frame.frame.isMulticast() ? 100 : percent;
        for (size_t egress : m_scratchTargets) {
            if (m_ports[egress].psPerBit == 0)
                continue;
            targets.push_back(egress);
            job.egressWork[egress] +=
                Wide(weight) * uint64_t((frame.wireBytes() + 20) * 8) * uint64_t(m_ports[egress].psPerBit);
            job.egressBytes[egress] += frame.wireBytes();
        }
        if (targets.empty())
            continue;
        const FrameKind kind = kindOf(frame);
        const auto [found, added] = flowIndex.emplace(std::pair{targets, kind}, int(job.flows.size()));
        if (added) {
            std::vector<size_t> deliveries;
            for (size_t egress : targets) {
                const auto [index, first] = deliveryIndex.try_emplace({egress, kind}, job.deliveries.size());
                if (first) {
                    const auto before = carried.find({egress, kind});
                    job.deliveries.push_back(before == carried.end() ? Job::Delivery{} : before->second);
                }
                deliveries.push_back(index->second);
            }
            job.flows.push_back({{}, std::move(targets), std::move(deliveries)});
        }
        job.flows[size_t(found->second)].entries.push_back(uint32_t(s));
        job.flowOf[s] = found->second;
    }
}

void SimTraffic::refreshLoads()
{
    const uint64_t version = forwardingVersion();
    if (m_loadsJobs == m_jobsChanged && m_loadsVersion == version)
        return;
    m_loadsJobs = m_jobsChanged;
    m_loadsVersion = version;
    std::vector<Wide> load(m_ports.size(), 0), bytes(m_ports.size(), 0);
    for (size_t i = 0; i < m_ports.size(); ++i) {
        std::optional<Job> &job = m_ports[i].running;
        if (!job)
            continue;
        refreshForwarding(i, *job);
        const Wide cycle = Wide(uint64_t(job->cycle));
        // The bytes rounded up, so that the queue holds no more than its bytes where the load is whole:
        // a queue that fills just as a frame is sent is full for that frame.
        for (size_t e = 0; e < load.size(); ++e) {
            load[e] += job->egressWork[e] * LoadScale / cycle;
            bytes[e] += (Wide(job->egressBytes[e]) * LoadScale + cycle - 1) / cycle;
        }
    }
    const Wide rate = Wide(m_config.device.smallFrameForwardingPercent) * LoadScale;
    for (size_t e = 0; e < m_egress.size(); ++e)
        m_egress[e].reload(m_integrated, load[e], bytes[e], rate, m_config.device.egressQueueBytes);
}

void SimTraffic::integrate(int64_t t)
{
    refreshLoads();
    while (t > m_integrated) {
        // A step ends where an egress's queue fills: from then on its frames meet its share.
        int64_t end = t;
        for (const Egress &egress : m_egress) {
            if (egress.overloaded() && egress.fullAt > m_integrated)
                end = std::min(end, egress.fullAt);
        }
        integrateStep(end);
    }
}

void SimTraffic::integrateStep(int64_t t)
{
    const uint64_t lossPpm = m_config.device.lossPpm;
    for (size_t i = 0; i < m_ports.size(); ++i) {
        std::optional<Job> &job = m_ports[i].running;
        if (!job || job->frameByFrame || job->sent >= job->count)
            continue;
        const uint64_t total = job->sentBefore(t);
        if (total <= job->sent)
            continue;
        const size_t n = job->entries.size();
        for (size_t s = 0; s < n; ++s) {
            const uint64_t frames = job->ofSlot(total, s) - job->ofSlot(job->sent, s);
            if (frames > 0)
                countTx(m_ports[i], *job->entries[s], frames, int(job->firstSlot + s));
        }
        // The copies of each entry delivered, for the capture file.
        const bool recording = m_pcap.isOpen() && m_pcapRecorded < m_config.pcapFrameLimit;
        std::vector<std::vector<PcapRecorder::Run::Copy>> copies(recording ? n : 0);
        for (Job::Flow &flow : job->flows) {
            const uint64_t frames = job->ofFlow(total, flow) - job->ofFlow(job->sent, flow);
            if (frames == 0)
                continue;
            const TxFrame &frame = *job->entries[flow.entries.front()];
            for (size_t k = 0; k < flow.targets.size(); ++k) {
                const size_t egress = flow.targets[k];
                const uint64_t delivered = job->deliveries[flow.deliveries[k]].take(
                    frames, m_egress[egress].shareAt(m_integrated), lossPpm);
                if (delivered == 0)
                    continue;
                const int64_t latencyPs = latency(egress, frame, m_egress[egress].lineShare());
                deliver(egress, frame, delivered, latencyPs);
                const bool capturing = m_ports[egress].captureActive;
                if (!capturing && !recording)
                    continue;
                // The delivered frames are parted among the flow's entries in proportion to the frames
                // each sent in the step; each entry's are spread through its frames. The capture file and
                // the capture's first or last frame take the same frames.
                uint64_t sentUpTo = 0, deliveredBefore = 0;
                for (uint32_t s : flow.entries) {
                    const uint64_t before = job->ofSlot(job->sent, s), after = job->ofSlot(total, s);
                    sentUpTo += after - before;
                    const auto deliveredUpTo = static_cast<uint64_t>(Wide(delivered) * sentUpTo / frames);
                    const SimSpread spread{after - before, deliveredUpTo - deliveredBefore};
                    deliveredBefore = deliveredUpTo;
                    if (spread.forwarded == 0)
                        continue;
                    if (capturing)
                        capture(egress, *job->entries[s],
                                job->frameTime((before + spread.first()) * n + s) + latencyPs,
                                job->frameTime((before + spread.last()) * n + s) + latencyPs);
                    if (recording)
                        copies[s].push_back({egress, spread.forwarded, latencyPs});
                }
            }
        }
        if (recording)
            recordJob(i, *job, total, std::move(copies));
        job->sent = total;
    }
    m_integrated = t;
}

void SimTraffic::recordJob(size_t port, const Job &job, uint64_t total,
                           std::vector<std::vector<PcapRecorder::Run::Copy>> copies)
{
    // Handed to the capture's writer as one run, which it makes into frames: each sent frame, then its
    // copies.
    const size_t n = job.entries.size();
    PcapRecorder::Run run;
    run.port = port;
    run.start = job.start;
    run.cycle = job.cycle;
    run.frameLimit = m_config.pcapFrameLimit - m_pcapRecorded;
    for (size_t s = 0; s < n; ++s) {
        const TxFramePtr &frame = job.entries[s];
        PcapRecorder::Run::Entry entry;
        entry.firstPass = job.ofSlot(job.sent, s);
        entry.endPass = job.ofSlot(total, s);
        if (entry.endPass == entry.firstPass)
            continue;
        entry.frame = capturedFrame(frame);
        entry.offset = job.offsets[s];
        entry.copies = std::move(copies[s]);
        run.entries.push_back(std::move(entry));
    }
    const uint64_t frames = run.frames();
    if (frames == 0)
        return;
    m_pcap.record(std::move(run));
    m_pcapRecorded += frames;
    if (m_pcapRecorded == m_config.pcapFrameLimit)
        warnFrameLimitReached();
}

int64_t SimTraffic::latency(size_t egress, const TxFrame &frame, double load) const
{
    const Port &port = m_ports[egress];
    const double busy = std::min(load, 1.0);
    return m_config.device.baseLatency + int64_t(frame.wireBytes() * 8) * port.psPerBit +
           int64_t(double(m_config.device.queueingLatency) * busy * busy) + port.moduleOffset;
}

void SimTraffic::countTx(Port &port, const TxFrame &frame, uint64_t frames, int slot)
{
    port.counters.txPackets += frames;
    port.counters.txBytes += frames * frame.wireBytes();
    if (slot >= 0 && size_t(slot) < port.txSlots.size()) {
        port.txSlots[size_t(slot)] += frames;
        port.txSlotEnd = std::max(port.txSlotEnd, size_t(slot) + 1);
    }
}

void SimTraffic::sendOne(size_t port, const TxFramePtr &sent, int64_t t, Job *job, size_t entry)
{
    const TxFrame &frame = *sent;
    countTx(m_ports[port], frame, 1, job ? int(job->firstSlot + entry) : -1);
    record(port, t, PcapWriter::Sent, sent);
    if (m_ports[port].psPerBit == 0)
        return;
    // Counted frames are accounted up to now before the device takes this one in and perhaps learns.
    if (t == m_now)
        integrate(t);
    std::vector<size_t> targets;
    m_device.receive(frame.frame, frame.error, port, t, targets);
    if (!job) {
        for (size_t egress : targets) {
            if (m_ports[egress].psPerBit > 0)
                deliverOne(egress, sent, t, 0);
        }
        return;
    }
    // A job's frame goes where its flow goes, looked up with what the frame taught the device, and each
    // egress passes it whole while its queue has room and forwards it at its share once the queue is
    // full, and loses it, as it does counted frames.
    refreshLoads();
    if (job->flowOf[entry] < 0)
        return;
    Job::Flow &flow = job->flows[size_t(job->flowOf[entry])];
    for (size_t k = 0; k < flow.targets.size(); ++k) {
        const size_t egress = flow.targets[k];
        const Egress &queue = m_egress[egress];
        if (job->deliveries[flow.deliveries[k]].take(1, queue.shareAt(t), m_config.device.lossPpm) > 0)
            deliverOne(egress, sent, t, queue.lineShare());
    }
}

void SimTraffic::deliverOne(size_t egress, const TxFramePtr &sent, int64_t t, double load)
{
    const TxFrame &frame = *sent;
    const int64_t latencyPs = latency(egress, frame, load);
    const int64_t arrival = t + latencyPs;
    deliver(egress, frame, 1, latencyPs);
    capture(egress, frame, arrival, arrival);
    record(egress, arrival, PcapWriter::Delivered, sent);
    if (frame.frame.arp && frame.frame.arpOperation == 1)
        answerArp(egress, frame.frame, arrival);
}

void SimTraffic::deliver(size_t egress, const TxFrame &frame, uint64_t frames, int64_t latencyPs)
{
    Port &port = m_ports[egress];
    SimMessages::PortCounters &c = port.counters;
    const size_t size = frame.wireBytes();
    c.rxPackets += frames;
    c.rxBytes += frames * size;
    (frame.frame.isMulticast() ? c.rxMulticast : c.rxUnicast) += frames;
    if (frame.frame.tagged)
        c.rxVlan += frames;
    if (frame.frame.etherType == 0x0800)
        c.rxIpv4 += frames;
    if (size < 64)
        c.undersize += frames;
    else if (size > (frame.frame.tagged ? 1522u : 1518u))
        c.oversize += frames;
    else
        c.normalSize += frames;
    if (size <= 1522) {
        static constexpr size_t Limits[] = {64, 127, 255, 511, 1023};
        const size_t bucket =
            size_t(std::lower_bound(std::begin(Limits), std::end(Limits), size) - std::begin(Limits));
        c.buckets[bucket] += frames;
    }
    if (frame.stream >= int(m_streamBase) && unsigned(frame.stream) - m_streamBase < CounterItems) {
        const unsigned item = unsigned(frame.stream) - m_streamBase;
        RxItem &counted = port.rxItems[item];
        counted.frames += frames;
        port.rxItemEnd = std::max(port.rxItemEnd, item + 1);
        counted.latencyTicks =
            std::max(counted.latencyTicks, uint32_t(std::min<int64_t>(latencyPs / TickPs, UINT32_MAX)));
        if (!(m_enableBits[item / 8] & (1u << (item % 8))) && !m_warnedItems[item]) {
            m_warnedItems[item] = true;
            log("counter item " + std::to_string(item) + " counted but not enabled");
        }
    }
}

void SimTraffic::capture(size_t egress, const TxFrame &frame, int64_t firstArrival, int64_t lastArrival)
{
    Port &port = m_ports[egress];
    if (port.captureActive && frame.length >= 6 && headBe32(*frame.head, 2) == port.captureFilter) {
        if (port.captureLatest) {
            port.captureStamp = ticks(port, lastArrival);
            port.captured = true;
        } else if (!port.captured) {
            port.captureStamp = ticks(port, firstArrival);
            port.captured = true;
        }
    }
}

void SimTraffic::answerArp(size_t egress, const SimFrame &request, int64_t t)
{
    for (const KvArpAddressEntry &entry : m_ports[egress].arpEntries) {
        if (readBigEndian32(entry.IPAddress) != request.arpTargetIp)
            continue;
        const bool tagged = entry.VlanTag[0] != 0xFF;
        const uint16_t vlan = uint16_t(((entry.VlanTag[2] << 8) | entry.VlanTag[3]) & 0x0FFF);
        if (tagged != request.tagged || (tagged && vlan != request.vlan))
            continue;
        std::vector<uint8_t> b;
        b.insert(b.end(), request.arpSenderMac.begin(), request.arpSenderMac.end());
        b.insert(b.end(), entry.MAC, entry.MAC + 6);
        if (tagged)
            b.insert(b.end(), entry.VlanTag, entry.VlanTag + 4);
        const uint8_t head[] = {0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x02};
        b.insert(b.end(), std::begin(head), std::end(head));
        b.insert(b.end(), entry.MAC, entry.MAC + 6);
        b.insert(b.end(), entry.IPAddress, entry.IPAddress + 4);
        b.insert(b.end(), request.arpSenderMac.begin(), request.arpSenderMac.end());
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(uint8_t(request.arpSenderIp >> shift));
        b.resize(std::max<size_t>(b.size(), 60), 0);
        sendOne(egress, makeTxFrame(std::move(b), nullptr), t);
        return;
    }
}

bool SimTraffic::nicSend(size_t port, const UtNicSendBlock &block)
{
    if (block.FrameLength < 14 || block.FrameLength > sizeof block.Frame) {
        log(portName(port) + ": single frame of length " + std::to_string(block.FrameLength) + " refused");
        return false;
    }
    Port &p = m_ports[port];
    const TxFramePtr frame = makeTxFrame({block.Frame, block.Frame + block.FrameLength}, nullptr);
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
    p.captureLatest = (block.Flags & 0x80000000u) != 0;
    p.captureFilter = block.MacFilter;
    p.captured = false;
    p.captureStamp = 0;
}

std::vector<uint8_t> SimTraffic::stopCapture(size_t port, KvPortId id)
{
    Port &p = m_ports[port];
    p.captureActive = false;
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
    std::fill(m_ports[port].rxItems.begin(), m_ports[port].rxItems.end(), RxItem{});
    m_ports[port].rxItemEnd = 0;
}

void SimTraffic::setStreamTable(const KvStreamCounterTable &table)
{
    m_streamBase = table.BaseStream;
    std::memcpy(m_enableBits, table.EnableBits, sizeof m_enableBits);
    m_enabledEnd = 0;
    for (unsigned item = 0; item < CounterItems; ++item) {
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
    for (size_t slot = 0; slot < std::max<size_t>(2, p.txSlotEnd); ++slot) {
        if (slot < 2 || p.txSlots[slot] > 0)
            tx.push_back({uint16_t(slot), p.txSlots[slot]});
    }
    std::vector<SimMessages::RxStreamItem> rx;
    for (unsigned item = 0; item < std::max(m_enabledEnd, p.rxItemEnd); ++item) {
        RxItem &counted = p.rxItems[item];
        const bool enabled = m_enableBits[item / 8] & (1u << (item % 8));
        if (counted.frames == 0 && !enabled)
            continue;
        rx.push_back({uint16_t(item), counted.frames, counted.latencyTicks});
        counted.latencyTicks = 0; // the next report gives the next interval's largest
    }
    return SimMessages::streamStatistics(p.info.type, id, tx, rx);
}

uint64_t SimTraffic::rxItemFrames(size_t port, unsigned item) const
{
    return item < CounterItems ? m_ports[port].rxItems[item].frames : 0;
}

std::shared_ptr<SimTraffic::TxFrame> SimTraffic::makeTxFrame(std::vector<uint8_t> bytes, const Head &like)
{
    auto frame = std::make_shared<TxFrame>();
    frame->length = bytes.size();
    frame->error = SimFrame::parse(bytes.data(), bytes.size(), frame->frame);
    bytes.erase(std::find_if(bytes.rbegin(), bytes.rend(), [](uint8_t byte) { return byte != 0; }).base(),
                bytes.end());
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
    return {frame->head, frame->length, HeadBlockBytes + frame->head->capacity()};
}

void SimTraffic::record(size_t port, int64_t t, PcapWriter::Direction direction, const TxFramePtr &frame)
{
    if (!m_pcap.isOpen() || m_pcapRecorded >= m_config.pcapFrameLimit)
        return;
    m_pcap.record(port, t, direction, capturedFrame(frame));
    if (++m_pcapRecorded == m_config.pcapFrameLimit)
        warnFrameLimitReached();
}

void SimTraffic::checkRecording()
{
    if (m_pcap.takeFailure(m_recordingError))
        recordingFailed();
}

void SimTraffic::closeRecording()
{
    if (!m_pcap.isOpen())
        return;
    if (!m_pcap.close(m_recordingError))
        recordingFailed();
    const uint64_t lacking = m_pcapRecorded - m_pcap.framesWritten();
    if (lacking > 0)
        warn("capture " + m_config.pcapFile + ": " + std::to_string(lacking) + " of the " +
             std::to_string(m_pcapRecorded) + " frames recorded not written");
}

void SimTraffic::recordingFailed() const
{
    warn("capture stopped: " + m_recordingError);
}

// How the device delivers the tester ports' jobs: the flows of each job's entries, the load they put on
// each egress, its queue and the share it forwards, and the frames each egress delivers, counted by
// arithmetic between the moments at which forwarding changes or sent one by one.
#include "kvserver/SimTraffic.h"

#include "platform/kvapi/KvProtocol.h"

#include <algorithm>
#include <map>
#include <tuple>

using KvProtocol::readBigEndian32;

namespace {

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

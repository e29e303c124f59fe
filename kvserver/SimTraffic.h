// The tester ports' traffic: transmit tables and jobs, single frames, automatic ARP replies, port and
// stream counters, receive capture and time stamps, with the simulated device between the ports.
// Frames of long jobs are counted by arithmetic between the moments at which forwarding changes, so a
// minute at line rate costs a handful of steps. Times in picoseconds.
#pragma once

#include "kvserver/PcapRecorder.h"
#include "kvserver/SimConfig.h"
#include "kvserver/SimDevice.h"
#include "kvserver/SimMessages.h"
#include "platform/kvapi/KvAPI.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SimPortInfo
{
    uint8_t card;
    uint8_t port;
    uint8_t type; // module type code
};

class SimTraffic
{
public:
    using Log = std::function<void(const std::string &)>;

    // Stream numbers count for counter item (number - base) below this.
    static constexpr unsigned CounterItems = 512;
    // A job of at most this many frames is sent frame by frame, so that the device takes in each frame at
    // its own time (a report, a leave, an ARP request, a source to learn); longer ones are counted. Either
    // way each egress takes the job's frames by one rule, its queue and then its share, and loses them
    // alike.
    static constexpr uint64_t FrameByFrameLimit = 4096;
    static constexpr size_t MaxPendingEntries = 4096;
    // The longest frame of a transmit entry without its check sequence: 16,100 bytes on the wire.
    static constexpr uint16_t MaxFrameLength = 16'096;
    static constexpr int64_t TickPs = 40'000; // time stamps count 40 ns ticks

    // Lines of what the simulation does go to logSink; the faults of the simulator itself (a capture
    // file that can no longer be written) to warningSink, or to logSink when it is empty.
    SimTraffic(const SimConfig &config, std::vector<SimPortInfo> ports, Log logSink, Log warningSink = {});

    // Opens the configured capture file, if any; false with the reason when it cannot be written. The
    // server calls it once it listens, so that a server that cannot start leaves the file alone.
    bool startRecording(std::string &error);
    // Why the configured capture file could not be created or stopped being written; empty when it
    // records or none was asked for.
    const std::string &recordingError() const { return m_recordingError; }
    // When checkRecording is next due; none while the capture's writer holds no frames.
    std::optional<PcapRecorder::Clock::time_point> recordingCheckDue() const { return m_pcap.checkDue(); }
    // Once it is due, warns of a capture file that could no longer be written.
    void checkRecording();
    // Writes the rest of the capture, what the file takes within PcapWriter::EndLimit, and closes it; a
    // failure not told yet is warned of, and then how many of the frames recorded the file lacks (those
    // recorded once the capture had stopped among them).
    void closeRecording();

    // Moves the simulation to t (never back).
    void advanceTo(int64_t t);
    // When the last frame of the jobs running now leaves its port; INT64_MIN when no port transmits.
    int64_t transmitsUntil() const;

    void setLink(size_t port, uint16_t linkCode); // 255: link down

    bool addEntry(size_t port, const UtTxEntry &entry);
    // Drops the port's entries not started yet and its armed job, whose client has left; a running job
    // runs on to its end.
    void dropTransmitTable(size_t port);
    bool startTxPkt(size_t port, const UtTxStartBlock &start);
    void startArmed(size_t port); // the global start
    void stopTx(size_t port);     // the global stop
    void clearTimestamps(size_t port);

    bool nicSend(size_t port, const UtNicSendBlock &block);
    void armTxStamps(size_t port, uint32_t count);
    std::vector<uint8_t> txStampMessage(size_t port, KvPortId id) const;

    bool setArpTable(size_t port, const KvArpReplyTable &table);

    void startCapture(size_t port, const UtRxCaptureBlock &block);
    std::vector<uint8_t> stopCapture(size_t port, KvPortId id); // its 0x0200, also when nothing matched

    void clearPortCounters(size_t port);
    void clearStreamCounters(size_t port);
    void setStreamTable(const KvStreamCounterTable &table);
    std::vector<uint8_t> portCounterMessage(size_t port, KvPortId id) const;
    // Starts a new latency interval of the port's items.
    std::vector<uint8_t> streamMessage(size_t port, KvPortId id);

    // Test control: the device drops multicast from the source address (host order) from now on, or
    // forwards it again; what was sent before counts as it was forwarded then.
    void setSourceDropped(uint32_t source, bool dropped);
    // Test control: the device's join and leave delays (picoseconds) for what arrives from now on; what was
    // sent before is taken in with the delays it met.
    void setMembershipDelays(int64_t join, int64_t leave);

    // Frames counted so far for a counter item of a port.
    uint64_t rxItemFrames(size_t port, unsigned item) const;

private:
    // A frame's head: its bytes up to the last that is not zero; zeros make up the rest of its length. A
    // long entry holds only so much of its frame, and the module fills the rest with zeros: a frame costs
    // its head, not its length, here and while it waits for the capture's writer.
    using Head = PcapRecorder::Head;
    struct TxFrame
    {
        Head head;
        size_t length = 0; // bytes without the frame check sequence
        SimFrame frame;
        std::string error; // the device's verdict on the frame
        int stream = -1;   // none for single frames
        uint32_t gap = 96; // bit times after the frame

        size_t wireBytes() const { return length + 4; } // with the frame check sequence
    };
    using TxFramePtr = std::shared_ptr<const TxFrame>;

    using Wide = unsigned __int128;
    // Loads are counted in work units a picosecond, scaled by this so that they are whole numbers: a
    // frame costs an egress its wire time times the forwarding percent, or times 100 for the 64-byte
    // multicast frames the limit holds to that percent, and an egress forwards `percent` units a
    // picosecond.
    static constexpr Wide LoadScale = Wide(1) << 40;
    // Of the frames offered to an egress, those it forwards: num / den.
    struct Share
    {
        Wide num = 1;
        Wide den = 1;

        bool operator==(const Share &) const = default;
    };
    // An egress's load from the running jobs and its queue. While more work is offered than it forwards,
    // the queue fills, and each frame passes whole until it is full; from then on the egress forwards its
    // share of what is offered. Otherwise the queue drains. The state is kept from the moment the load
    // last changed, and each later one is worked out from it, so that it is the same however the time
    // is cut.
    struct Egress
    {
        Wide load = 0;     // work offered a picosecond, times LoadScale
        Wide bytes = 0;    // frame bytes offered a picosecond, times LoadScale
        Wide rate = 0;     // work forwarded a picosecond, times LoadScale
        Wide capacity = 0; // work units the queue's bytes hold of frames offered in this mix, times LoadScale
        int64_t since = 0;
        Wide held = 0;              // work units queued at `since`, times LoadScale
        int64_t fullAt = INT64_MAX; // from when the queue is full: never while the load lasts

        bool overloaded() const { return load > rate; }
        Share shareAt(int64_t t) const { return overloaded() && t >= fullAt ? Share{rate, load} : Share{}; }
        // The load in shares of the egress's line rate.
        double lineShare() const { return rate == 0 ? 0.0 : double(load) / double(rate); }
        Wide heldAt(int64_t t) const;
        // The new load from t on; what is queued stays.
        void reload(int64_t t, Wide newLoad, Wide newBytes, Wide newRate, uint64_t queueBytes);
    };

    struct Job
    {
        std::vector<TxFramePtr> entries;
        uint16_t firstSlot = 0; // table entry of entries[0]
        uint64_t count = 0;
        int64_t start = 0;
        int64_t cycle = 0;            // wire time of one pass over the entries
        std::vector<int64_t> offsets; // send time of each slot within a pass
        uint64_t sent = 0;            // frames accounted for
        bool frameByFrame = false;
        // What one egress has delivered of the job's frames of a kind. The frames it forwards at the share it
        // gets and those of them it loses are running totals: each step takes the whole frames due and
        // carries the fraction on, so that the count is the same however the time is cut.
        struct Delivery
        {
            static constexpr int FractionBits = 32;
            bool started = false; // a share taken yet
            Share share;          // the share the frames since `owed` were offered at
            Wide owed = 0;        // frames due and not forwarded when that share took effect, << FractionBits
            uint64_t offered = 0; // frames offered at that share
            uint64_t forwarded = 0; // of them forwarded
            uint64_t lossOwed = 0;  // frames forwarded times the loss in ppm, not yet a whole frame lost

            // The frames due of those offered at the share, << FractionBits.
            Wide offeredDue() const;
            // The frames due and not forwarded yet, << FractionBits.
            Wide carried() const;
            // Of `frames` offered at `share`, those delivered: at most `frames`.
            uint64_t take(uint64_t frames, Share newShare, uint64_t lossPpm);
        };
        // Entries that go to the same ports and count alike, counted together.
        struct Flow
        {
            std::vector<uint32_t> entries; // ascending
            std::vector<size_t> targets;
            std::vector<size_t> deliveries; // by target: its delivery in the job's
        };
        // Forwarding of the entries and what a pass over them offers each egress, valid for cacheVersion.
        uint64_t cacheVersion = UINT64_MAX;
        std::vector<Flow> flows;
        // One for each egress and kind of frame the flows reach: the frames an egress cannot tell apart
        // are delivered by one count, whichever flows they make.
        std::vector<Delivery> deliveries;
        std::vector<int> flowOf;           // of each entry, -1 when it reaches no port
        std::vector<Wide> egressWork;      // work units of a pass, by egress
        std::vector<uint64_t> egressBytes; // frame bytes of a pass, by egress

        int64_t frameTime(uint64_t index) const;
        uint64_t sentBefore(int64_t t) const;
        int64_t endTime() const;
        uint64_t ofSlot(uint64_t total, size_t slot) const;
        uint64_t ofFlow(uint64_t total, const Flow &flow) const;
    };

    struct RxItem
    {
        uint64_t frames = 0;
        uint32_t latencyTicks = 0;
    };

    struct Port
    {
        SimPortInfo info;
        uint16_t linkCode = 255;
        int64_t psPerBit = 0;     // 0 link down
        int64_t moduleOffset = 0; // latency the receiving module adds
        std::vector<TxFramePtr> pending;
        std::optional<Job> armed;
        std::optional<Job> running;
        SimMessages::PortCounters counters;
        std::vector<uint64_t> txSlots = std::vector<uint64_t>(MaxPendingEntries); // frames by table entry
        size_t txSlotEnd = 0;                                                     // past the last counted
        std::vector<RxItem> rxItems = std::vector<RxItem>(CounterItems);
        unsigned rxItemEnd = 0; // past the last counted
        int64_t clockZero = 0;
        uint32_t txStampsArmed = 0;
        uint32_t txStamp = 0;
        bool captureActive = false;
        bool captureLatest = false;
        uint32_t captureFilter = 0;
        bool captured = false;
        uint32_t captureStamp = 0;
        std::vector<KvArpAddressEntry> arpEntries; // empty: no replies
    };

    std::string portName(size_t port) const;
    uint32_t ticks(const Port &port, int64_t t) const;
    std::optional<Job> buildJob(size_t port, const UtTxStartBlock &start);
    void beginJob(size_t port, Job &job);
    uint64_t forwardingVersion() const;
    void refreshForwarding(size_t port, Job &job);
    // Sums the running jobs' loads on each egress anew when a job has started or ended or the forwarding
    // has changed since they were last summed; the change counts from m_integrated.
    void refreshLoads();
    void integrate(int64_t t);
    // Counts the counted jobs' frames up to t, no egress's queue filling before then.
    void integrateStep(int64_t t);
    // Sends one frame at t: the job's entry `entry`, or a single frame when no job is given. The device
    // takes it in; a single frame reaches every port it forwards it to.
    void sendOne(size_t port, const TxFramePtr &sent, int64_t t, Job *job = nullptr, size_t entry = 0);
    // One copy of a frame sent at t reaches the egress under `load` (in shares of its line rate).
    void deliverOne(size_t egress, const TxFramePtr &sent, int64_t t, double load);
    void countTx(Port &port, const TxFrame &frame, uint64_t frames, int slot);
    int64_t latency(size_t egress, const TxFrame &frame, double load) const;
    void deliver(size_t egress, const TxFrame &frame, uint64_t frames, int64_t latencyPs);
    void capture(size_t egress, const TxFrame &frame, int64_t firstArrival, int64_t lastArrival);
    // Hands the frames of the job's entries from job.sent to `total` to the capture, and the copies of each
    // entry (by slot) delivered.
    void recordJob(size_t port, const Job &job, uint64_t total,
                   std::vector<std::vector<PcapRecorder::Run::Copy>> copies);
    void answerArp(size_t egress, const SimFrame &request, int64_t t);
    // The frame of `bytes` (without the frame check sequence), as the device reads it; its head is `like`
    // when they are the same (a table of one frame over and over holds its head once).
    static std::shared_ptr<TxFrame> makeTxFrame(std::vector<uint8_t> bytes, const Head &like);
    // The frame as the capture holds it: its head shared, its length, and what the head keeps in memory.
    static PcapRecorder::SharedFrame capturedFrame(const TxFramePtr &frame);
    // Hands a frame to the capture, its head shared.
    void record(size_t port, int64_t t, PcapWriter::Direction direction, const TxFramePtr &frame);
    void recordingFailed() const;
    // Told once, as a warning: the capture then stops taking frames.
    void warnFrameLimitReached() const;
    void log(const std::string &line) const;
    void warn(const std::string &line) const;

    SimConfig m_config;
    Log m_log;
    Log m_warn;
    std::vector<Port> m_ports;
    SimDevice m_device;
    int64_t m_now = 0;
    int64_t m_integrated = 0; // arithmetic jobs are accounted up to here
    uint64_t m_linkVersion = 0;
    std::vector<Egress> m_egress;                                   // by port
    uint64_t m_jobsChanged = 0;                                     // grows as a job starts or ends
    uint64_t m_loadsJobs = UINT64_MAX, m_loadsVersion = UINT64_MAX; // what m_egress's loads were summed for
    uint32_t m_streamBase = 100;
    uint8_t m_enableBits[64] = {};
    unsigned m_enabledEnd = 0; // past the last enabled item
    std::vector<bool> m_warnedItems = std::vector<bool>(CounterItems);
    PcapRecorder m_pcap;
    std::string m_recordingError;
    uint64_t m_pcapRecorded = 0; // frames handed to the capture, also once it has stopped
    std::vector<size_t> m_scratchTargets;
};

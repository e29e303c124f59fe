// What a Join/Leave capture tells of one port's report: the delay from the report's send stamp to the
// frame the capture kept (the first after a join, the last after a leave), or why it tells none.
#pragma once

#include <chrono>
#include <cstdint>

namespace DelayCapture {

// The frame the capture keeps: the first one after a join, the last one after a leave.
enum class Kept
{
    FirstFrame,
    LastFrame
};

// When the steps of one measurement happened, on the waits' clock (whole milliseconds).
struct Steps
{
    // The capture start asked, the first report asked, the last report sent.
    std::chrono::milliseconds captureStarting{0};
    std::chrono::milliseconds reportsSending{0};
    std::chrono::milliseconds reportsSent{0};
    // The capture stop asked, and answered.
    std::chrono::milliseconds captureStopping{0};
    std::chrono::milliseconds captureStopped{0};
    // The traffic's end at the earliest: its start asked and its duration.
    std::chrono::milliseconds trafficEnd{0};
};

enum class Reading
{
    Delay,
    // The report has no send stamp, or the capture kept no frame.
    NoReportStamp,
    NoFrame,
    // The frame may have come before the report went out (a group forwarded already).
    AheadOfReport,
    // The frame may be the last one before the capture stopped, or the traffic's own last one: the
    // forwarding had not ended when they did.
    CaptureEndedFirst,
    TrafficEndedFirst,
};

struct Result
{
    Reading reading = Reading::NoFrame;
    // The delay in 40 ns ticks when the reading is a delay.
    std::int64_t ticks = 0;
};

// The reading of a port's stamps: the report's send stamp and the kept frame's capture stamp (0: none),
// on the chassis' 32-bit counter of 40 ns ticks, which wraps every 171.8 s. The delay is their difference
// modulo the wrap; each reading of it within the capture's reach (the difference give or take whole wraps)
// must tell the same, and of readings that are all delays the shortest is taken. A capture that kept no
// frame tells that the traffic ended first when the reports went out after its end; otherwise, after a
// join, that the traffic or the capture (whichever ended first) ended before the device forwarded, and
// after a leave that no frame came at all.
Result read(Kept kept, const Steps &steps, std::uint32_t txStamp, std::uint32_t rxStamp);

// Whether the last report may have gone out after the traffic had ended: the traffic surely flowed past it
// for less than a frame gap, so that no frame of it could follow the report even through a device with no
// delay.
bool reportsAfterTraffic(const Steps &steps);

// How long the traffic and the capture both surely ran after the last report.
std::chrono::milliseconds surelyRanAfterReports(const Steps &steps);

// What a device that had not forwarded when the traffic or its capture ended (a join), or still forwarded
// then (a leave), is slower than, in whole milliseconds: the time both surely ran after the last join, and
// the longest leave delay the capture surely reads.
std::chrono::milliseconds slowerThan(Kept kept, const Steps &steps);

} // namespace DelayCapture

#include "engine/DelayCapture.h"

#include <algorithm>

namespace DelayCapture {

namespace {

// The waits' clock counts whole milliseconds: a span read on it may have lasted up to a step more or less.
constexpr std::chrono::milliseconds kClockStep{1};
// Traffic that still flows reaches a capture within this of its end: the test's 64-byte frames at full
// load follow one another within 67.2 us even at 10 Mbit/s.
constexpr std::chrono::milliseconds kFrameGapBound{1};
// A delay of whole milliseconds reaches the capture a little past them (the last frame's own way to the
// port): the whole milliseconds below a span read are the last that surely fall within it.
constexpr std::chrono::milliseconds kPastWholeMilliseconds{1};

constexpr std::int64_t kStampWrap = std::int64_t(1) << 32;
constexpr std::int64_t kNanosecondsPerTick = 40;

std::int64_t ticksOf(std::chrono::milliseconds span)
{
    return std::chrono::nanoseconds(span).count() / kNanosecondsPerTick;
}

} // namespace

bool reportsAfterTraffic(const Steps &steps)
{
    return steps.trafficEnd - steps.reportsSent - kClockStep < kFrameGapBound;
}

std::chrono::milliseconds surelyRanAfterReports(const Steps &steps)
{
    return std::min(steps.trafficEnd, steps.captureStopping) - steps.reportsSent - kClockStep;
}

std::chrono::milliseconds slowerThan(Kept kept, const Steps &steps)
{
    const std::chrono::milliseconds ran = surelyRanAfterReports(steps);
    // A leave's last frame is a delay up to a frame gap short of that span (read).
    return kept == Kept::FirstFrame ? ran : ran - kFrameGapBound - kPastWholeMilliseconds;
}

Result read(Kept kept, const Steps &steps, std::uint32_t txStamp, std::uint32_t rxStamp)
{
    if (txStamp == 0)
        return {Reading::NoReportStamp};
    if (rxStamp == 0) {
        if (reportsAfterTraffic(steps))
            return {Reading::TrafficEndedFirst};
        // A join's first frame had all the traffic after the join to come in; a leave's last frame, all
        // the traffic before the leave as well.
        if (kept == Kept::LastFrame)
            return {Reading::NoFrame};
        return {steps.trafficEnd < steps.captureStopping ? Reading::TrafficEndedFirst
                                                         : Reading::CaptureEndedFirst};
    }
    // A frame the capture kept came at most `before` ahead of a report's send stamp (the capture ran from
    // its start) and at most `after` behind it (to its stop).
    const std::int64_t before = ticksOf(steps.reportsSent - steps.captureStarting + kClockStep);
    const std::int64_t after = ticksOf(steps.captureStopped - steps.reportsSending + kClockStep);
    // The longest delay the kept frame tells. A first frame is a delay wherever the capture kept it. A
    // last frame at the capture's end tells only that the traffic still flowed when it stopped, and one
    // at the traffic's own end only that the traffic ran out first: a delay is one that ends a frame gap
    // before the least time both the capture and the traffic surely ran after the reports.
    std::int64_t longest = after;
    Reading beyondLongest = Reading::CaptureEndedFirst;
    if (kept == Kept::LastFrame) {
        const std::chrono::milliseconds surelyRan = steps.captureStopping - steps.reportsSent - kClockStep;
        const std::chrono::milliseconds surelyFlowed = steps.trafficEnd - steps.reportsSent - kClockStep;
        longest = ticksOf(std::min(surelyRan, surelyFlowed) - kFrameGapBound);
        if (surelyFlowed < surelyRan)
            beyondLongest = Reading::TrafficEndedFirst;
    }
    const std::int64_t ticks = std::uint32_t(rxStamp - txStamp);
    // One ahead of the report (a group forwarded before the report went out) or one past the longest
    // delay the capture tells is no delay.
    if (ticks == 0 || ticks - kStampWrap > -before)
        return {Reading::AheadOfReport};
    if (ticks > longest)
        return {beyondLongest};
    for (std::int64_t reading = ticks + kStampWrap; reading <= after; reading += kStampWrap) {
        if (reading > longest)
            return {beyondLongest};
    }
    return {Reading::Delay, ticks};
}

} // namespace DelayCapture

// What a Join/Leave capture's kept frame tells of a port's report: a delay, or why none.
#include "engine/DelayCapture.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using DelayCapture::Kept;
using DelayCapture::Reading;

namespace {

constexpr std::int64_t kTicksPerMs = 25'000; // 40 ns ticks
constexpr std::int64_t kWrap = std::int64_t(1) << 32;

// A measurement on the waits' clock: the capture starts at 1 s, the reports go out 300 ms later, the
// capture stops 3 s after them, and the traffic ends at 10 s.
constexpr DelayCapture::Steps kSteps{.captureStarting = 1000ms,
                                     .reportsSending = 1300ms,
                                     .reportsSent = 1300ms,
                                     .captureStopping = 4300ms,
                                     .captureStopped = 4300ms,
                                     .trafficEnd = 10'000ms};

DelayCapture::Steps withTrafficEnd(std::chrono::milliseconds end)
{
    DelayCapture::Steps steps = kSteps;
    steps.trafficEnd = end;
    return steps;
}

// The capture stops 200 s after the reports: longer than the stamp counter takes to wrap (171.8 s).
DelayCapture::Steps withLongCapture(std::chrono::milliseconds trafficEnd)
{
    DelayCapture::Steps steps = withTrafficEnd(trafficEnd);
    steps.captureStopping = steps.captureStopped = 201'300ms;
    return steps;
}

const char *nameOf(Reading reading)
{
    switch (reading) {
    case Reading::Delay:
        return "delay";
    case Reading::NoReportStamp:
        return "no report stamp";
    case Reading::NoFrame:
        return "no frame";
    case Reading::AheadOfReport:
        return "ahead of the report";
    case Reading::CaptureEndedFirst:
        return "capture ended first";
    case Reading::TrafficEndedFirst:
        return "traffic ended first";
    }
    return "?";
}

} // namespace

TEST(DelayCaptureTest, ReadsADelayOrTellsWhyNone)
{
    const std::uint32_t tx = 1'000'000;
    const auto after = [](std::int64_t ticks) { return std::uint32_t(std::int64_t(tx) + ticks); };
    struct Case
    {
        const char *name;
        Kept kept;
        DelayCapture::Steps steps;
        std::uint32_t tx, rx;
        Reading reading;
        std::int64_t ticks; // of a delay
    };
    const Case cases[] = {
        {"a join's first frame 7 ms after it", Kept::FirstFrame, kSteps, tx, after(7 * kTicksPerMs),
         Reading::Delay, 7 * kTicksPerMs},
        {"a leave's last frame 11 ms after it", Kept::LastFrame, kSteps, tx, after(11 * kTicksPerMs),
         Reading::Delay, 11 * kTicksPerMs},
        {"a report without a send stamp", Kept::FirstFrame, kSteps, 0, after(kTicksPerMs),
         Reading::NoReportStamp, 0},
        {"no frame kept after a join, the traffic still flowing as the capture stopped", Kept::FirstFrame,
         kSteps, tx, 0, Reading::CaptureEndedFirst, 0},
        {"no frame kept after a join, the traffic ended before the capture", Kept::FirstFrame,
         withTrafficEnd(3000ms), tx, 0, Reading::TrafficEndedFirst, 0},
        {"no frame kept after a join a few ms before the traffic's end", Kept::FirstFrame,
         withTrafficEnd(1305ms), tx, 0, Reading::TrafficEndedFirst, 0},
        {"no frame kept across a leave: none came at all", Kept::LastFrame, kSteps, tx, 0, Reading::NoFrame,
         0},
        {"no frame kept, the joins out after the traffic's end", Kept::FirstFrame, withTrafficEnd(1299ms), tx,
         0, Reading::TrafficEndedFirst, 0},
        {"no frame kept, the leaves out after the traffic's end", Kept::LastFrame, withTrafficEnd(1299ms), tx,
         0, Reading::TrafficEndedFirst, 0},
        {"no frame kept, the leaves out at the traffic's earliest end", Kept::LastFrame,
         withTrafficEnd(1300ms), tx, 0, Reading::TrafficEndedFirst, 0},
        {"a frame at the report's own tick", Kept::FirstFrame, kSteps, tx, tx, Reading::AheadOfReport, 0},
        {"a group forwarded before its join", Kept::FirstFrame, kSteps, tx, after(-200 * kTicksPerMs),
         Reading::AheadOfReport, 0},
        {"a frame ahead by more than the capture reached back", Kept::FirstFrame, kSteps, tx,
         after(-400 * kTicksPerMs), Reading::CaptureEndedFirst, 0},
        {"a join's first frame just before the capture stopped", Kept::FirstFrame, kSteps, tx,
         after(3000 * kTicksPerMs), Reading::Delay, 3000 * kTicksPerMs},
        {"a leave's last frame at the capture's end", Kept::LastFrame, kSteps, tx, after(2999 * kTicksPerMs),
         Reading::CaptureEndedFirst, 0},
        {"a leave's last frame a frame gap before what the capture surely saw", Kept::LastFrame, kSteps, tx,
         after(2997 * kTicksPerMs), Reading::Delay, 2997 * kTicksPerMs},
        {"a leave's last frame at the traffic's own end", Kept::LastFrame, withTrafficEnd(3000ms), tx,
         after(1699 * kTicksPerMs), Reading::TrafficEndedFirst, 0},
        {"a leave's last frame before the traffic's end", Kept::LastFrame, withTrafficEnd(3000ms), tx,
         after(1697 * kTicksPerMs), Reading::Delay, 1697 * kTicksPerMs},
        {"a delay across the stamp counter's wrap", Kept::LastFrame, kSteps,
         std::uint32_t(kWrap - kTicksPerMs), std::uint32_t(kTicksPerMs), Reading::Delay, 2 * kTicksPerMs},
        {"a join in a capture longer than the wrap: the shortest reading", Kept::FirstFrame,
         withLongCapture(300'000ms), tx, after(kTicksPerMs), Reading::Delay, kTicksPerMs},
        {"a leave whose traffic outlasts a reading a wrap longer", Kept::LastFrame,
         withLongCapture(300'000ms), tx, after(kTicksPerMs), Reading::Delay, kTicksPerMs},
        {"a leave whose reading a wrap longer may be the traffic's end", Kept::LastFrame,
         withLongCapture(100'000ms), tx, after(kTicksPerMs), Reading::TrafficEndedFirst, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DelayCapture::Result result = DelayCapture::read(c.kept, c.steps, c.tx, c.rx);
        EXPECT_STREQ(nameOf(result.reading), nameOf(c.reading));
        EXPECT_EQ(result.ticks, c.ticks);
    }
}

// The reports went out after the traffic when it may have ended before the last of them: it surely flowed
// past the last report for less than a frame gap (the waits' clock counts whole milliseconds), so that no
// frame of it could follow, even through a device with no delay.
TEST(DelayCaptureTest, TellsReportsSentAsTheTrafficEndedFromReportsBeforeIt)
{
    struct Case
    {
        std::chrono::milliseconds trafficEnd; // the last report went out at 1,300 ms
        bool after;
    };
    for (const Case c : {Case{1299ms, true}, Case{1300ms, true}, Case{1301ms, true}, Case{1302ms, false},
                         Case{1305ms, false}}) {
        SCOPED_TRACE(c.trafficEnd.count());
        EXPECT_EQ(DelayCapture::reportsAfterTraffic(withTrafficEnd(c.trafficEnd)), c.after);
    }
}

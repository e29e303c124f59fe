// The reason that decides a Join/Leave reading of n/a: the first that holds, those no traffic mends first,
// and every cause that fits where the run cannot tell a slower device from one that ignored the reports, or
// where the program's record alone has the leaves ignored.
#include "engine/DelayReasons.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using DelayCapture::Kept;
using DelayCapture::Reading;

namespace {

// The capture starts at 1 s, the reports go out 300 ms later, the capture stops 3 s after them; the traffic
// ends at 10 s, or, for reports sent late, at 1 s, before them.
constexpr DelayCapture::Steps kInTime{.captureStarting = 1000ms,
                                      .reportsSending = 1300ms,
                                      .reportsSent = 1300ms,
                                      .captureStopping = 4300ms,
                                      .captureStopped = 4300ms,
                                      .trafficEnd = 10'000ms};
// The traffic ends at 1,000 ms, 300 ms before the reports go out at 1,300 ms, so each case built
// on kLate has its reports sent after the traffic. The constexpr lambda copies kInTime, so
// trafficEnd is the only step that differs between the two.
constexpr DelayCapture::Steps kLate = [] {
    DelayCapture::Steps steps = kInTime;
    steps.trafficEnd = 1000ms;
    return steps;
}();

} // namespace

// The cases show which reason wins when several could apply. A join whose record held the group
// before it reads ForwardedAhead even without a send stamp. A missing stamp reads NoReportStamp
// even when the reports went out late, and only a reading of TrafficEndedFirst on kLate reads
// ReportsAfterTraffic. An IGMPv1 leave reads IgmpV1HasNoLeave even though it went out late.
TEST(DelayReasonsTest, TheFirstReasonThatHolds)
{
    // Each case holds a kept frame, the capture's reading and the steps, and names the reason
    // DelayReasonOf must return for them.
    struct Case
    {
        const char *name;
        Kept kept;
        Reading reading;
        DelayCapture::Steps steps;
        // Built with designated initializers, so a case sets only the record's flags that it
        // names, and {} names none.
        UtRecordedReport recorded;
        UtDelayReason reason;
    };
    // The ignored-leave cases run in this order. A leave the record has as ignored reads
    // LeaveIgnored only once the device was also seen holding the group, whether or not the group
    // was measured. With HoldMeasuredAway added, it reads DeviceSlower. On the record alone, it
    // reads RecordedHoldOrSlower in time, RecordedHoldOrLate on kLate, and NoFrame when no frame
    // came. Without any record, a frameless reading is DeviceSlowerOrIgnored, or DeviceSlower once
    // another port's report of the group was measured.
    const Case cases[] = {
        {"a join without a send stamp, sent after the traffic",
         Kept::FirstFrame,
         Reading::NoReportStamp,
         kLate,
         {},
         UtDelayReason::NoReportStamp},
        {"a leave without a send stamp, sent after the traffic",
         Kept::LastFrame,
         Reading::NoReportStamp,
         kLate,
         {},
         UtDelayReason::NoReportStamp},
        {"a join with no frame, sent after the traffic",
         Kept::FirstFrame,
         Reading::TrafficEndedFirst,
         kLate,
         {},
         UtDelayReason::ReportsAfterTraffic},
        {"a join without a send stamp whose membership the record held",
         Kept::FirstFrame,
         Reading::NoReportStamp,
         kLate,
         {.HeldBeforeJoin = true},
         UtDelayReason::ForwardedAhead},
        {"a leave of an IGMPv1 run, sent after the traffic",
         Kept::LastFrame,
         Reading::TrafficEndedFirst,
         kLate,
         {.IgmpV1 = true},
         UtDelayReason::IgmpV1HasNoLeave},
        {"a leave the device ignored as it went out, seen holding the group",
         Kept::LastFrame,
         Reading::TrafficEndedFirst,
         kInTime,
         {.LeaveIgnored = true, .GroupHeldSeen = true},
         UtDelayReason::LeaveIgnored},
        {"a leave ignored as it went out, the device seen holding the group, one sent after the hold "
         "measured",
         Kept::LastFrame,
         Reading::TrafficEndedFirst,
         kInTime,
         {.LeaveIgnored = true, .GroupHeldSeen = true, .GroupMeasured = true},
         UtDelayReason::LeaveIgnored},
        {"a leave ignored as it went out by the record alone, still forwarded as the traffic ended",
         Kept::LastFrame,
         Reading::TrafficEndedFirst,
         kInTime,
         {.LeaveIgnored = true},
         UtDelayReason::RecordedHoldOrSlower},
        {"a leave ignored as it went out by the record alone, one sent after the hold measured",
         Kept::LastFrame,
         Reading::CaptureEndedFirst,
         kInTime,
         {.LeaveIgnored = true, .GroupMeasured = true},
         UtDelayReason::RecordedHoldOrSlower},
        {"a leave ignored as it went out by the record alone, sent after the traffic",
         Kept::LastFrame,
         Reading::TrafficEndedFirst,
         kLate,
         {.LeaveIgnored = true},
         UtDelayReason::RecordedHoldOrLate},
        {"a leave ignored as it went out by the record alone, no frame of the group come",
         Kept::LastFrame,
         Reading::NoFrame,
         kInTime,
         {.LeaveIgnored = true},
         UtDelayReason::NoFrame},
        {"a leave recorded as ignored where another leave of the group sent well within the hold measured",
         Kept::LastFrame,
         Reading::TrafficEndedFirst,
         kInTime,
         {.LeaveIgnored = true, .GroupHeldSeen = true, .GroupMeasured = true, .HoldMeasuredAway = true},
         UtDelayReason::DeviceSlower},
        {"a leave still forwarded as the traffic ended",
         Kept::LastFrame,
         Reading::TrafficEndedFirst,
         kInTime,
         {},
         UtDelayReason::DeviceSlowerOrIgnored},
        {"a leave still forwarded as the capture ended, another port's leave of the group measured",
         Kept::LastFrame,
         Reading::CaptureEndedFirst,
         kInTime,
         {.GroupMeasured = true},
         UtDelayReason::DeviceSlower},
        {"a join with no frame in the traffic after it",
         Kept::FirstFrame,
         Reading::CaptureEndedFirst,
         kInTime,
         {},
         UtDelayReason::DeviceSlowerOrIgnored},
        {"a join with no frame, another port's join of the group measured",
         Kept::FirstFrame,
         Reading::TrafficEndedFirst,
         kInTime,
         {.GroupMeasured = true},
         UtDelayReason::DeviceSlower},
        {"a join whose group came before it",
         Kept::FirstFrame,
         Reading::AheadOfReport,
         kInTime,
         {.GroupMeasured = true},
         UtDelayReason::ForwardedAhead},
        {"a leave whose group stopped before it",
         Kept::LastFrame,
         Reading::AheadOfReport,
         kInTime,
         {},
         UtDelayReason::StoppedAhead},
        {"a leave whose group never came",
         Kept::LastFrame,
         Reading::NoFrame,
         kInTime,
         {},
         UtDelayReason::NoFrame},
    };
    // SCOPED_TRACE puts the case's name on any failure inside this iteration.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both reasons are compared as ints, so a failing case prints the two enumerators as
        // numbers.
        EXPECT_EQ(int(DelayReasonOf(c.kept, c.reading, c.steps, c.recorded)), int(c.reason));
    }
}

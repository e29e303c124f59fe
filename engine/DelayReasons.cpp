#include "engine/DelayReasons.h"

#include "engine/IGMPTestPlan.h"
#include "engine/LanguageText.h"
#include "engine/MembershipRecord.h"
#include "engine/WaitClock.h"

#include <QDateTime>
#include <optional>

namespace {

using std::chrono::milliseconds;

// Seconds on the waits' clock, as the notes tell them.
QString delaySecondsText(milliseconds span)
{
    return QString::number(double(span.count()) / 1000, 'f', 2);
}

// A range of the trials' figures, one figure when they agree.
QString delayRangeText(const QString &least, const QString &most)
{
    return least == most ? least : least + QLatin1Char('-') + most;
}

QString delayReportsOutText(const UtReportsAfterTraffic &late)
{
    return delayRangeText(delaySecondsText(late.FirstOut), delaySecondsText(late.LastOut));
}

QString delaySlowerSpanText(const UtUnmeasuredDelays &unmeasured)
{
    return delayRangeText(QString::number(unmeasured.SlowerLeast.count()),
                          QString::number(unmeasured.SlowerMost.count()));
}

// The least Test Duration that sends reports that went out `lastOut` after the traffic's start within its
// traffic, and how long before its end they then go out (its margin at least): for leaves, the longest
// delay a run at that duration, its leaves as late, surely reads, as it then tells a slower device. The
// seconds and the milliseconds, as the texts tell them.
std::pair<QString, QString> delayDurationSendingInTime(bool join, milliseconds lastOut)
{
    const std::uint32_t seconds = CIGMPTestPlan::DurationOutlasting(lastOut);
    const milliseconds trafficEnd = std::chrono::seconds(seconds);
    const milliseconds margin =
        join ? trafficEnd - lastOut
             : DelayCapture::slowerThan(
                   DelayCapture::Kept::LastFrame,
                   {.reportsSent = lastOut, .captureStopping = trafficEnd, .trafficEnd = trafficEnd});
    return {QString::number(seconds), QString::number(margin.count())};
}

// The latest time the memberships held stay as the record had them when they mattered: the time-out of
// what the device held before the joins (the groups that came ahead of them), or the end of the IGMPv1
// report's hold on their group as the leaves went out (the leaves ignored), as the local clock tells it;
// nothing where that time has passed or the record no longer holds them (or the hold).
std::optional<QString> delayHeldUntilText(bool leavesIgnored, const std::vector<UtHeldMembership> &held,
                                          MembershipRecord &record)
{
    const milliseconds now = WaitClock::timeLine();
    std::optional<milliseconds> until;
    for (const UtHeldMembership &membership : held) {
        const bool stillHeld = (leavesIgnored ? record.LeavesIgnoredUntil(membership.Port, membership.Group)
                                              : record.HeldUntil(membership.Port, membership.Group))
                                   .has_value();
        if (stillHeld && membership.Until > now && (!until || membership.Until > *until))
            until = membership.Until;
    }
    if (!until)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(MembershipRecord::ClockTimeOf(*until).count())
        .toLocalTime()
        .toString(QStringLiteral("HH:mm:ss"));
}

// A text with the time the memberships held stay, or its form for a time the record cannot tell.
QString delayReasonWithHeldUntil(bool leavesIgnored, const UtUnmeasuredDelays &unmeasured,
                                 MembershipRecord &record, const char *timedKey, const char *untimedKey)
{
    const std::optional<QString> until = delayHeldUntilText(leavesIgnored, unmeasured.Held, record);
    return until ? languageText(timedKey).arg(*until) : languageText(untimedKey);
}

// How a reason is told: in full, as the status line's phrase, or as its phrase without the figures of the
// traffic, where the status line tells both measurements; the reports sent after the traffic of only one of
// them then name in their phrase the duration that sends them within it.
enum class DelayReasonForm
{
    Full,
    Status,
    BriefStatus,
    BriefStatusInTime
};

// The note of one reason in the form asked.
QString delayReasonText(bool join, UtDelayReason reason, const UtUnmeasuredDelays &unmeasured,
                        MembershipRecord &record, DelayReasonForm form)
{
    const bool full = form == DelayReasonForm::Full;
    const bool brief = form == DelayReasonForm::BriefStatus || form == DelayReasonForm::BriefStatusInTime;
    switch (reason) {
    case UtDelayReason::IgmpV1HasNoLeave:
        return languageText(full ? "Note_Leaves_IgmpV1" : "Stat_NA_IgmpV1");
    case UtDelayReason::LeaveIgnored:
        return full ? delayReasonWithHeldUntil(true, unmeasured, record, "Note_Leaves_Ignored",
                                               "Note_Leaves_Ignored_Held")
                    : delayReasonWithHeldUntil(true, unmeasured, record, "Stat_NA_Leaves_Ignored",
                                               "Stat_NA_Leaves_Ignored_Held");
    case UtDelayReason::RecordedHoldOrLate:
    case UtDelayReason::RecordedHoldOrSlower: {
        // The record's hold, and the cause the capture tells.
        const UtDelayReason capture = reason == UtDelayReason::RecordedHoldOrLate
                                          ? UtDelayReason::ReportsAfterTraffic
                                          : UtDelayReason::DeviceSlower;
        // The status line names the other cause without its figures, which the closing message tells, and
        // where it tells both measurements, both in one short phrase.
        const bool orLate = reason == UtDelayReason::RecordedHoldOrLate;
        if (form == DelayReasonForm::BriefStatusInTime && orLate)
            return languageText("Stat_NA_Recorded_Hold_Or_Late_In_Time")
                .arg(delayDurationSendingInTime(join, unmeasured.AfterTraffic.LastOut).first);
        if (brief)
            return languageText(orLate ? "Stat_NA_Recorded_Hold_Or_Late_Brief"
                                       : "Stat_NA_Recorded_Hold_Or_Slower_Brief");
        if (!full)
            return languageText("Stat_NA_Either")
                .arg(delayReasonWithHeldUntil(true, unmeasured, record, "Stat_NA_Recorded_Hold",
                                              "Stat_NA_Recorded_Hold_Held"),
                     delayReasonText(join, capture, unmeasured, record, DelayReasonForm::BriefStatus));
        const QString hold = delayReasonWithHeldUntil(true, unmeasured, record, "Note_Leaves_Recorded_Hold",
                                                      "Note_Leaves_Recorded_Hold_Held");
        if (capture == UtDelayReason::DeviceSlower)
            return joinSentences(
                hold, languageText("Note_Leaves_Recorded_Hold_Slower").arg(delaySlowerSpanText(unmeasured)));
        const UtReportsAfterTraffic &late = unmeasured.AfterTraffic;
        const auto [seconds, beforeEnd] = delayDurationSendingInTime(join, late.LastOut);
        return joinSentences(
            hold, languageText("Note_Leaves_Recorded_Hold_Late")
                      .arg(delayReportsOutText(late), QString::number(late.Duration), seconds, beforeEnd));
    }
    case UtDelayReason::ForwardedAhead:
        return full ? delayReasonWithHeldUntil(false, unmeasured, record, "Note_Joins_Forwarded_Ahead",
                                               "Note_Joins_Forwarded_Ahead_Held")
                    : delayReasonWithHeldUntil(false, unmeasured, record, "Stat_NA_Forwarded_Ahead",
                                               "Stat_NA_Forwarded_Ahead_Held");
    case UtDelayReason::NoReportStamp:
        return languageText(full ? (join ? "Note_Joins_No_Send_Stamp" : "Note_Leaves_No_Send_Stamp")
                                 : "Stat_NA_No_Send_Stamp");
    case UtDelayReason::ReportsAfterTraffic: {
        const UtReportsAfterTraffic &late = unmeasured.AfterTraffic;
        const auto [seconds, beforeEnd] = delayDurationSendingInTime(join, late.LastOut);
        if (form == DelayReasonForm::BriefStatusInTime)
            return languageText("Stat_NA_After_Traffic_In_Time").arg(seconds);
        if (brief)
            return languageText("Stat_NA_After_Traffic_Brief");
        if (!full)
            return languageText("Stat_NA_After_Traffic")
                .arg(delayReportsOutText(late), QString::number(late.Duration));
        return languageText(join ? "Note_Joins_After_Traffic" : "Note_Leaves_After_Traffic")
            .arg(delayReportsOutText(late), QString::number(late.Duration), seconds, beforeEnd);
    }
    case UtDelayReason::DeviceSlower:
        if (brief)
            return languageText("Stat_NA_Device_Slower_Brief");
        return languageText(full ? (join ? "Note_Joins_Device_Slower" : "Note_Leaves_Device_Slower")
                                 : "Stat_NA_Device_Slower")
            .arg(delaySlowerSpanText(unmeasured));
    case UtDelayReason::DeviceSlowerOrIgnored:
        if (brief)
            return languageText("Stat_NA_Device_Slower_Or_Ignored_Brief");
        return languageText(full ? (join ? "Note_Joins_Device_Slower_Or_Ignored"
                                         : "Note_Leaves_Device_Slower_Or_Ignored")
                                 : "Stat_NA_Device_Slower_Or_Ignored")
            .arg(delaySlowerSpanText(unmeasured));
    case UtDelayReason::NoFrame:
        return languageText(full ? "Note_Leaves_No_Frame" : "Stat_NA_No_Frame");
    case UtDelayReason::StoppedAhead:
        return languageText(full ? "Note_Leaves_Stopped_Ahead" : "Stat_NA_Stopped_Ahead");
    }
    return QString();
}

QStringList delayReasonTexts(bool join, const UtUnmeasuredDelays &unmeasured, MembershipRecord &record,
                             DelayReasonForm form)
{
    QStringList texts;
    for (std::size_t reason = 0; reason < kDelayReasons; ++reason) {
        if (unmeasured.Readings[reason] != 0)
            texts << delayReasonText(join, UtDelayReason(reason), unmeasured, record, form);
    }
    return texts;
}

} // namespace

namespace {

// The reason the capture's reading tells: no send stamp, reports sent after the traffic, or what the frames
// the capture kept (or did not) tell.
UtDelayReason delayReasonOfCapture(DelayCapture::Reading reading, const DelayCapture::Steps &steps,
                                   bool groupMeasured)
{
    using DelayCapture::Reading;
    if (reading == Reading::NoReportStamp)
        return UtDelayReason::NoReportStamp;
    if (DelayCapture::reportsAfterTraffic(steps))
        return UtDelayReason::ReportsAfterTraffic;
    switch (reading) {
    case Reading::NoFrame:
        return UtDelayReason::NoFrame;
    case Reading::AheadOfReport:
        return UtDelayReason::StoppedAhead;
    default:
        return groupMeasured ? UtDelayReason::DeviceSlower : UtDelayReason::DeviceSlowerOrIgnored;
    }
}

} // namespace

UtDelayReason DelayReasonOf(DelayCapture::Kept kept, DelayCapture::Reading reading,
                            const DelayCapture::Steps &steps, const UtRecordedReport &recorded)
{
    const UtDelayReason capture = delayReasonOfCapture(reading, steps, recorded.GroupMeasured);
    if (kept == DelayCapture::Kept::LastFrame) {
        if (recorded.IgmpV1)
            return UtDelayReason::IgmpV1HasNoLeave;
        if (recorded.LeaveIgnored && !recorded.HoldMeasuredAway) {
            if (recorded.GroupHeldSeen)
                return UtDelayReason::LeaveIgnored;
            switch (capture) {
            case UtDelayReason::ReportsAfterTraffic:
                return UtDelayReason::RecordedHoldOrLate;
            case UtDelayReason::DeviceSlower:
            case UtDelayReason::DeviceSlowerOrIgnored:
                return UtDelayReason::RecordedHoldOrSlower;
            default:
                return capture;
            }
        }
    } else if (recorded.HeldBeforeJoin || reading == DelayCapture::Reading::AheadOfReport) {
        return UtDelayReason::ForwardedAhead;
    }
    return capture;
}

bool UtUnmeasuredDelays::Any() const
{
    return std::any_of(Readings.begin(), Readings.end(), [](std::uint32_t count) { return count != 0; });
}

std::uint32_t UtUnmeasuredDelays::Slower() const
{
    return count(UtDelayReason::DeviceSlower) + count(UtDelayReason::DeviceSlowerOrIgnored) +
           count(UtDelayReason::RecordedHoldOrSlower);
}

std::uint32_t UtUnmeasuredDelays::Late() const
{
    return count(UtDelayReason::ReportsAfterTraffic) + count(UtDelayReason::RecordedHoldOrLate);
}

void UtUnmeasuredDelays::Add(const UtUnmeasuredDelays &trial)
{
    if (trial.Slower() != 0) {
        const bool first = Slower() == 0;
        SlowerLeast = first ? trial.SlowerLeast : std::min(SlowerLeast, trial.SlowerLeast);
        SlowerMost = first ? trial.SlowerMost : std::max(SlowerMost, trial.SlowerMost);
    }
    for (std::size_t reason = 0; reason < kDelayReasons; ++reason)
        Readings[reason] += trial.Readings[reason];
    if (trial.AfterTraffic.Trials != 0)
        AfterTraffic.Add(trial.AfterTraffic);
    for (const UtHeldMembership &held : trial.Held) {
        const auto found = std::find_if(Held.begin(), Held.end(), [&held](const UtHeldMembership &kept) {
            return kept.Port == held.Port && kept.Group == held.Group;
        });
        if (found == Held.end())
            Held.push_back(held);
        else
            found->Until = std::max(found->Until, held.Until);
    }
}

QStringList UnmeasuredDelayNotes(bool join, const UtUnmeasuredDelays &unmeasured, MembershipRecord &record)
{
    return delayReasonTexts(join, unmeasured, record, DelayReasonForm::Full);
}

QString UnmeasuredDelaysStatus(const UtUnmeasuredDelays &joins, const UtUnmeasuredDelays &leaves,
                               MembershipRecord &record)
{
    const bool joinsLate = joins.Late() != 0;
    const bool leavesLate = leaves.Late() != 0;
    // Where both measurements read n/a, a duration that sends only one of them in time is named in its
    // phrase.
    const bool both = joins.Any() && leaves.Any();
    const DelayReasonForm form = !both                     ? DelayReasonForm::Status
                                 : joinsLate && leavesLate ? DelayReasonForm::BriefStatus
                                                           : DelayReasonForm::BriefStatusInTime;
    QString status;
    // The reports sent after the traffic that went out latest: the duration that sends them in time sends
    // the others too.
    std::optional<milliseconds> latestOut;
    for (const bool join : {true, false}) {
        const UtUnmeasuredDelays &unmeasured = join ? joins : leaves;
        if (!unmeasured.Any())
            continue;
        status = joinSentences(status, languageText(join ? "Stat_Joins_NA" : "Stat_Leaves_NA")
                                           .arg(joinNames(delayReasonTexts(join, unmeasured, record, form))));
        if (join ? joinsLate : leavesLate)
            latestOut = std::max(latestOut.value_or(unmeasured.AfterTraffic.LastOut),
                                 unmeasured.AfterTraffic.LastOut);
    }
    if (!latestOut || form == DelayReasonForm::BriefStatusInTime)
        return status;
    return joinSentences(
        status,
        languageText("Stat_Duration_Reports_In_Time").arg(CIGMPTestPlan::DurationOutlasting(*latestOut)));
}

#include "engine/DelayReasons.h"

#include "engine/IGMPTestPlan.h"
#include "engine/LanguageText.h"
#include "engine/MembershipRecord.h"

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
// traffic, and how long before its end they then go out (its margin at least): the seconds and the
// milliseconds, as the texts tell them.
std::pair<QString, QString> delayDurationSendingInTime(milliseconds lastOut)
{
    const std::uint32_t seconds = CIGMPTestPlan::DurationOutlasting(lastOut);
    return {QString::number(seconds), QString::number((std::chrono::seconds(seconds) - lastOut).count())};
}

// The latest time the memberships held stay as the record has them: their time-out (the groups that came
// ahead of the joins) or the end of the IGMPv1 report's hold on their group (the leaves ignored), as the
// local clock tells it; nothing when the record holds none of them.
std::optional<QString> delayHeldUntilText(bool leavesIgnored, const std::vector<UtPortGroup> &held,
                                          MembershipRecord &record)
{
    std::optional<milliseconds> until;
    for (const MembershipRecord::Membership &membership : record.Memberships()) {
        const bool concerned =
            std::any_of(held.begin(), held.end(), [&membership](const UtPortGroup &portGroup) {
                return portGroup.first == membership.Port && portGroup.second == membership.Group;
            });
        if (!concerned)
            continue;
        const std::optional<milliseconds> end =
            leavesIgnored ? record.LeavesIgnoredUntil(membership.Port, membership.Group)
                          : record.HeldUntil(membership.Port, membership.Group);
        if (end && (!until || *end > *until))
            until = end;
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
        const auto [seconds, beforeEnd] = delayDurationSendingInTime(late.LastOut);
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

UtDelayReason DelayReasonOf(DelayCapture::Kept kept, DelayCapture::Reading reading,
                            const DelayCapture::Steps &steps, const UtRecordedReport &recorded)
{
    using DelayCapture::Reading;
    if (kept == DelayCapture::Kept::LastFrame) {
        if (recorded.IgmpV1)
            return UtDelayReason::IgmpV1HasNoLeave;
        if (recorded.LeaveIgnored && !recorded.GroupMeasured)
            return UtDelayReason::LeaveIgnored;
    } else if (recorded.HeldBeforeJoin || reading == Reading::AheadOfReport) {
        return UtDelayReason::ForwardedAhead;
    }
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
        return recorded.GroupMeasured ? UtDelayReason::DeviceSlower : UtDelayReason::DeviceSlowerOrIgnored;
    }
}

bool UtUnmeasuredDelays::Any() const
{
    return std::any_of(Readings.begin(), Readings.end(), [](std::uint32_t count) { return count != 0; });
}

std::uint32_t UtUnmeasuredDelays::Slower() const
{
    return count(UtDelayReason::DeviceSlower) + count(UtDelayReason::DeviceSlowerOrIgnored);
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
    for (const UtPortGroup &held : trial.Held) {
        if (std::find(Held.begin(), Held.end(), held) == Held.end())
            Held.push_back(held);
    }
}

QStringList UnmeasuredDelayNotes(bool join, const UtUnmeasuredDelays &unmeasured, MembershipRecord &record)
{
    return delayReasonTexts(join, unmeasured, record, DelayReasonForm::Full);
}

QString UnmeasuredDelaysStatus(const UtUnmeasuredDelays &joins, const UtUnmeasuredDelays &leaves,
                               MembershipRecord &record)
{
    const bool joinsLate = joins.count(UtDelayReason::ReportsAfterTraffic) != 0;
    const bool leavesLate = leaves.count(UtDelayReason::ReportsAfterTraffic) != 0;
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

/*
 * Turns a MembershipsLeft tally into the texts shown when a run ends: a full note in the current
 * language and a short tail for the status line. Both are built from language keys filled in with
 * arg, and both add nothing when no membership is left.
 */
#include "engine/MembershipsLeft.h"

#include "engine/LanguageText.h"
#include "engine/MembershipRecord.h"

QString MembershipsLeftText(const MembershipsLeft &left)
{
    if (left.IsEmpty())
        return QString();
    const QString ports = left.Ports.join(QStringLiteral(", "));
    // Picks the key by the kind of count: exact, an upper bound, or an upper bound that includes
    // reports or leaves the chassis did not answer for.
    const char *key = !left.IsUpperBound()  ? "Note_Memberships_Left"
                      : left.Unanswered > 0 ? "Note_Memberships_Left_Up_To_Unanswered"
                                            : "Note_Memberships_Left_Up_To";
    QString text = languageText(key).arg(left.Count).arg(ports);
    // The sure count is told only beside an upper bound, since for an exact count it equals Count.
    if (left.IsUpperBound() && left.Sure > 0)
        text = joinSentences(text, languageText("Note_Memberships_Sure").arg(left.Sure));
    if (left.WithoutLeave > 0)
        text = joinSentences(text, languageText("Note_Memberships_Without_Leave")
                                       .arg(left.WithoutLeave)
                                       .arg(qint64(MembershipRecord::kMembershipInterval.count())));
    return text;
}

QString StatusWithMembershipsLeft(const QString &status, const MembershipsLeft &left, bool keptPastRestart)
{
    if (left.IsEmpty())
        return status;
    const QString count =
        left.IsUpperBound() ? languageText("Stat_Up_To").arg(left.Count) : QString::number(left.Count);
    // One of four keys: whether an IGMPv1 report holds some memberships, crossed with whether the
    // record is kept past a restart.
    const char *key = left.WithoutLeave > 0
                          ? (keptPastRestart ? "Stat_Memberships_Left_Without_Leave"
                                             : "Stat_Memberships_Left_Without_Leave_Not_Saved")
                          : (keptPastRestart ? "Stat_Memberships_Left" : "Stat_Memberships_Left_Not_Saved");
    // The status fills the first placeholder and the count the second.
    return languageText(key).arg(status, count);
}

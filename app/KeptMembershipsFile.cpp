#include "app/KeptMembershipsFile.h"

#include "app/MainFrame.h"
#include "engine/EngineHost.h"
#include "engine/MembershipFile.h"
#include "engine/MembershipRecord.h"
#include "engine/Session.h"
#include "platform/OffThreadJob.h"

#include <QFileInfo>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// How long the window may stand still for the file before it shows what it does.
constexpr auto kMoment = 200ms;

// The seconds the busy dialog's bar takes to fill for the file at `path`: at the largest layout's 5.3 MB
// the read took 2-4 s on a busy machine, the save less.
std::uint32_t busySeconds(const QString &path)
{
    constexpr qint64 kBytesASecond = 1024 * 1024;
    return std::uint32_t(std::clamp<qint64>(1 + QFileInfo(path).size() / kBytesASecond, 1, 60));
}

// Runs a step of the file off the window's thread, as the header tells; its text.
QString offTheWindowThread(const char *busyKey, const QString &path, const std::function<QString()> &step)
{
    QString told;
    OffThreadJob job([&told, &step] { told = step(); });
    if (!job.WaitFor(kMoment)) {
        const EngineHost &host = EngineHost::instance();
        // The dialog's loop ends as the step does (or as the program quits, and the step is then waited for).
        host.runBusyDialog(host.text(QString::fromLatin1(busyKey)), busySeconds(path),
                           [&job, &host] { job.WhenEnded([&host] { host.closeBusyDialog(); }); });
    }
    job.Wait();
    return told;
}

} // namespace

QString keptMembershipsPath()
{
    return g_MainFrame ? MembershipFilePath(g_MainFrame->AppDirectory()) : QString();
}

QString readKeptMemberships(const KeptMembershipsFileSteps &steps, MembershipRecord &record, bool &taken)
{
    const QString path = keptMembershipsPath();
    const QString chassis = ChassisIdentity(g_Session);
    if (path.isEmpty() || chassis.isEmpty() || EngineHost::instance().isDemoMode() ||
        (record.Chassis == chassis && taken))
        return QString();
    return offTheWindowThread("Busy_Reading_Memberships", path, [&] {
        return steps.read ? steps.read(path, chassis, record, taken)
                          : ReadKeptMemberships(path, chassis, record, taken);
    });
}

QString saveKeptMemberships(const KeptMembershipsFileSteps &steps, const QString &path,
                            MembershipRecord &record, bool &taken)
{
    return offTheWindowThread("Busy_Saving_Memberships", path, [&] {
        return steps.save ? steps.save(path, record, taken) : SaveKeptMemberships(path, record, taken);
    });
}

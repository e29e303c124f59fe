/*
 * Finds the kept-memberships file and runs its read or save inside the engine host's off-thread
 * runner, under a busy message and a busy time taken from the file's size. The steps struct lets a
 * caller supply its own read and save; when a step is empty, the file's own function is called.
 * Results reach the caller through variables that the job captures by reference.
 */
#include "app/KeptMembershipsFile.h"

#include "app/MainFrame.h"
#include "engine/EngineHost.h"
#include "engine/MembershipFile.h"
#include "engine/MembershipRecord.h"
#include "engine/Session.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The seconds the busy dialog's bar takes to fill for the file at `path`: at the largest layout's 5.3 MB
// the read took 2-4 s on a busy machine, the save less.
std::uint32_t busySeconds(const QString &path)
{
    constexpr qint64 kBytesASecond = 1024 * 1024;
    // 1 second plus 1 per whole MiB, kept within 1..60. A 5.3 MB file of about 5,557,000 bytes
    // gives 1 + 5 = 6 seconds, and a 200 MiB file gives 201, which is held to 60.
    return std::uint32_t(std::clamp<qint64>(1 + QFileInfo(path).size() / kBytesASecond, 1, 60));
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
    // Nothing is read without a path or a chassis, in demo mode, or when the record already
    // belongs to this chassis and has taken its file.
    if (path.isEmpty() || chassis.isEmpty() || EngineHost::instance().isDemoMode() ||
        (record.Chassis == chassis && taken))
        return QString();
    QString unread;
    // The job writes unread by reference, and the function returns it once the runner has
    // returned.
    EngineHost::instance().runOffTheWindowThread("Busy_Reading_Memberships", busySeconds(path), [&] {
        unread = steps.read ? steps.read(path, chassis, record, taken)
                            : ReadKeptMemberships(path, chassis, record, taken);
    });
    return unread;
}

QString saveKeptMemberships(const KeptMembershipsFileSteps &steps, const QString &path,
                            MembershipRecord &record, bool &taken, MembershipsLeft &left)
{
    QString notKept;
    EngineHost::instance().runOffTheWindowThread("Busy_Saving_Memberships", busySeconds(path), [&] {
        notKept = steps.save ? steps.save(path, record, taken) : SaveKeptMemberships(path, record, taken);
        // The leftover count is taken inside the same job, right after the save, so it reflects
        // what the save did to the record.
        left = record.Left();
    });
    return notKept;
}

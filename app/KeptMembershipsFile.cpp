#include "app/KeptMembershipsFile.h"

#include "app/MainFrame.h"
#include "engine/EngineHost.h"
#include "engine/MembershipFile.h"
#include "engine/MembershipRecord.h"
#include "engine/Session.h"

QString keptMembershipsPath()
{
    return g_MainFrame ? MembershipFilePath(g_MainFrame->AppDirectory()) : QString();
}

QString readKeptMemberships(MembershipRecord &record)
{
    const QString path = keptMembershipsPath();
    const QString chassis = ChassisIdentity(g_Session);
    if (path.isEmpty() || chassis.isEmpty() || EngineHost::instance().isDemoMode() ||
        record.Chassis == chassis)
        return QString();
    return ReadKeptMemberships(path, chassis, record);
}

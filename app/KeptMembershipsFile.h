// The file that keeps what runs left joined on the device past the program's end, as the main view reads
// it before a run and saves it at a run's end. Both run off the window's thread: the window waits for
// them a moment, and when they take longer the busy dialog names the step until it ends, while the window
// goes on answering (it repaints, its timers run) and the dialog holds its input, so that no Run, Stop,
// Reconnect or close of the window reaches it before the step has ended. A program ended meanwhile (a
// termination signal) waits for the step to end.
#pragma once

#include "engine/MembershipsLeft.h"

#include <QString>
#include <functional>

class MembershipRecord;

// The file's own read and save (ReadKeptMemberships and SaveKeptMemberships when empty); tests put doubles
// here.
struct KeptMembershipsFileSteps
{
    std::function<QString(const QString &path, const QString &chassis, MembershipRecord &record, bool &taken)>
        read;
    std::function<QString(const QString &path, MembershipRecord &record, bool &taken)> save;
};

// The file in the program folder that keeps what runs left joined on the device past the program's end;
// none for a view without its frame.
QString keptMembershipsPath();

// Before a run on a chassis the record is not of yet (the first run, or one after a Reconnect to another
// chassis), or whose file it has not taken (`taken`): what the file keeps of earlier runs on this
// chassis's device goes into it. The text of a file that cannot be taken, else empty.
QString readKeptMemberships(const KeptMembershipsFileSteps &steps, MembershipRecord &record, bool &taken);

// What the record holds kept in the file at `path` for its chassis, the file taken first when it has not
// been (`taken`), and then what stays on the device counted (`left`), the file taken in: empty when done,
// else why nothing was written.
QString saveKeptMemberships(const KeptMembershipsFileSteps &steps, const QString &path,
                            MembershipRecord &record, bool &taken, MembershipsLeft &left);

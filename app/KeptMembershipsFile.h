// The file that keeps what runs left joined on the device past the program's end, as the main view reads
// it before a run and saves it at a run's end.
#pragma once

#include <QString>

class MembershipRecord;

// The file in the program folder that keeps what runs left joined on the device past the program's end;
// none for a view without its frame.
QString keptMembershipsPath();

// Before a run on a chassis the record is not of yet (the first run, or one after a Reconnect to another
// chassis): what the file keeps of earlier runs on this chassis's device replaces it. The text of a file
// that cannot be taken, else empty.
QString readKeptMemberships(MembershipRecord &record);

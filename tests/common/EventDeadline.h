// The deadline of a test's wait for something sure to come (a server message, a child program's start,
// announcement or end): a wait ends at the event, and the deadline is long enough that only a hung test
// reaches it, however loaded the machine.
#pragma once

constexpr int kEventDeadlineMs = 120'000;

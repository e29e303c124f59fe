// The deadline of a test's wait for something sure to come (a server message, a child program's start,
// announcement or end): a wait ends at the event, and the deadline is long enough that only a hung test
// reaches it, however loaded the machine.
#pragma once

#include <chrono>

constexpr int kEventDeadlineMs = 120'000;

// The hardware library's reply timeout in the tests against a chassis server that are not about the
// timeout: far longer than the library's own, so that an answer that a machine with many times more work
// than cores delays is still an answer. The tests of the timeout set theirs.
constexpr std::chrono::milliseconds kPatientReplyTimeout{60'000};

// Whether the tests of this build start the programs built beside them (the server program KvServerAP).
// The ThreadSanitizer build's tests do not (KV_TESTS_START_NO_PROGRAMS): they test the threads of the test's
// own process, the client's and the simulator's served on a thread of its own. ThreadSanitizer loses track of
// the test's locks once Qt's QProcess has spawned a child (a correctly locked counter shared with a thread is
// reported as a race as soon as a QProcess starts; plain fork and exec is clean), and a program of that build
// is many times slower than its test waits are worth; the programs are tested as programs in the test build.
#pragma once

#ifdef KV_TESTS_START_NO_PROGRAMS
#include <gtest/gtest.h>
#endif

// Called before a test starts a program: in a build whose tests start none, the test is skipped and ends
// here (by GoogleTest's exception for a result it has already been told), from within any helper.
inline void skipWhereTestsStartNoPrograms()
{
#ifdef KV_TESTS_START_NO_PROGRAMS
    constexpr const char *reason = "the tests of this build start no programs";
    [reason] { GTEST_SKIP() << reason; }();
    throw testing::AssertionException(
        testing::TestPartResult(testing::TestPartResult::kSkip, __FILE__, __LINE__, reason));
#endif
}

// A GoogleTest program for the launcher's own test (TestLauncherTest.sh): what a test program prints and
// returns when its test passes, fails, is skipped, ends the program early, or checks a child that exits.
#include <cstdlib>
#include <gtest/gtest.h>

TEST(LauncherProbe, Passes) {}

TEST(LauncherProbe, Fails)
{
    ADD_FAILURE() << "fails as the launcher's test asks";
}

TEST(LauncherProbe, IsSkipped)
{
    GTEST_SKIP() << "skipped as the launcher's test asks";
}

TEST(LauncherProbe, ExitsWithZeroEarly)
{
    std::exit(0);
}

TEST(LauncherProbe, SeesAChildExitWithZero)
{
    EXPECT_EXIT(std::exit(0), testing::ExitedWithCode(0), "");
}

// The main of every test program: widgets are tested for real on Qt's offscreen platform.
#include "common/TestEnvironment.h"
#include <QApplication>
#include <clocale>
#include <cstring>
#include <gmock/gmock.h>

namespace {

// CTest's test discovery lists the tests without the tests' environment.
bool listsTestsOnly(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (!listsTestsOnly(argc, argv) && !kvTestEnvironmentInForce())
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

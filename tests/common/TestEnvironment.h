// The environment CTest gives every test (KV_TEST_ENVIRONMENT in tests/CMakeLists.txt), checked as a test
// program starts. The sanitizers read their options once, at the start of the program, so a sanitized test
// program started without them runs with the runtime's defaults: no leak suppressions, no
// intercept_tls_get_addr=0 (without it GCC 12's leak checker crashes now and then at exit), no
// abort_on_error or halt_on_error. The build lists the entries only when it is sanitized.
#pragma once

#include "KvTestEnvironment.h" // generated: kvRequiredTestEnvironment, NAME=VALUE entries
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// True when every entry is in the environment with its value; otherwise names each one that is not on
// standard error.
inline bool kvTestEnvironmentInForce()
{
    bool inForce = true;
    for (const std::string_view entry : kvRequiredTestEnvironment) {
        const std::size_t equals = entry.find('=');
        const std::string name(entry.substr(0, equals));
        const char *value = std::getenv(name.c_str());
        if (value != nullptr && entry.substr(equals + 1) == value)
            continue;
        const std::string found = value ? name + "=" + value : "no " + name;
        std::fprintf(
            stderr,
            "This test program needs %.*s in its environment and has %s. CTest sets it: run the program "
            "through ctest, or with the environment that ctest -V shows.\n",
            static_cast<int>(entry.size()), entry.data(), found.c_str());
        inForce = false;
    }
    return inForce;
}

// Runs one test command (CTest starts every test program through it) and gives its verdict as its exit code:
//   kv_test_launcher [--googletest] COMMAND [ARGUMENT...]
// The command's exit code is the verdict (128 + the signal's number when a signal ended it). With
// --googletest the command is a GoogleTest program, and a pass also needs GoogleTest's closing summary of at
// least one test that ran ("[==========] N tests from M test suites ran."): a program that exits with 0
// before it (an exit(0) in a test body or a fixture) or whose filter matched no test has checked nothing,
// and fails. Listing the tests (--gtest_list_tests, as CTest's test discovery does) prints no summary, and
// its exit code alone counts.
//
// Every command runs once, and its failure stands, a crash of the leak checker's own tracer at exit among
// them: with the options of the tests' environment (intercept_tls_get_addr=0 above all) GCC 12's leak
// checker no longer crashes there, and a crash that came back is to be seen, not run again until it passes.
//
// CTest marks a test skipped when its output matches GoogleTest's skip line, whatever the exit code and
// even past a sanitizer's report. So the launcher writes that line as "[  skipped ]" and prints a line of
// its own, which CTest looks for instead, only when the test passed: a skipped test whose program then
// failed (a failed suite tear-down, a leak found at exit) fails.
//
// It is a small program of its own, built without the sanitizers, because it runs once for each of the
// thousand-odd tests: as a shell script with its helper programs it cost each run about 20 ms of processor
// time.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::string_view kSkipLine = "[  SKIPPED ]";
constexpr std::string_view kSkipShown = "[  skipped ]";

void writeAll(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // nobody reads the output any more; the verdict still counts
        text.remove_prefix(std::size_t(written));
    }
}

// A line without the colour codes GoogleTest puts in it when GTEST_COLOR asks for them.
std::string withoutColour(std::string_view line)
{
    std::string plain;
    plain.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < line.size() &&
                   (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == ';'))
                ++end;
            if (end < line.size() && line[end] == 'm') {
                i = end;
                continue;
            }
        }
        plain += line[i];
    }
    return plain;
}

// Reads an unsigned number at `at`; false when none stands there.
bool skipNumber(std::string_view text, std::size_t &at, bool nonZero)
{
    const std::size_t from = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    return at > from && !(nonZero && text[from] == '0');
}

bool skipWord(std::string_view text, std::size_t &at, std::string_view word)
{
    if (text.substr(at, word.size()) != word)
        return false;
    at += word.size();
    return true;
}

// " test" or " tests", " test suite" or " test suites".
bool skipNoun(std::string_view text, std::size_t &at, std::string_view noun)
{
    if (!skipWord(text, at, noun))
        return false;
    skipWord(text, at, "s");
    return true;
}

// GoogleTest's closing summary of at least one test that ran:
// "[==========] N test(s) from M test suite(s) ran.", N > 0.
bool isSummaryOfTestsThatRan(std::string_view line)
{
    constexpr std::string_view kBanner = "[==========] ";
    for (std::size_t start = line.find(kBanner); start != std::string_view::npos;
         start = line.find(kBanner, start + 1)) {
        std::size_t at = start + kBanner.size();
        if (skipNumber(line, at, true) && skipNoun(line, at, " test") && skipWord(line, at, " from ") &&
            skipNumber(line, at, false) && skipNoun(line, at, " test suite") && skipWord(line, at, " ran."))
            return true;
    }
    return false;
}

struct OutputScan
{
    bool ran = false;
    bool skipped = false;

    // Shows one line (with its line feed, if it had one) with GoogleTest's skip line rewritten.
    void line(std::string text)
    {
        for (std::size_t at = text.find(kSkipLine); at != std::string::npos; at = text.find(kSkipLine, at))
            text.replace(at, kSkipLine.size(), kSkipShown);
        const std::string plain = withoutColour(text);
        ran = ran || isSummaryOfTestsThatRan(plain);
        skipped = skipped || plain.find(kSkipShown) != std::string::npos;
        writeAll(text);
    }
};

int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    int first = 1;
    bool googletest = false;
    if (argc > 1 && std::strcmp(argv[1], "--googletest") == 0) {
        googletest = true;
        first = 2;
        for (int i = first; i < argc; ++i) {
            if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
                googletest = false;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--googletest] COMMAND [ARGUMENT...]\n", argv[0]);
        return 2;
    }

    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        std::perror("kv_test_launcher: pipe");
        return 1;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("kv_test_launcher: fork");
        return 1;
    }
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execvp(argv[first], argv + first);
        const int error = errno;
        std::fprintf(stderr, "kv_test_launcher: %s: %s\n", argv[first], std::strerror(error));
        ::_exit(error == ENOENT ? 127 : 126);
    }
    ::close(pipeEnds[1]);

    // Everything the command and whatever it started print, to the end of the last of them.
    OutputScan scan;
    std::string pending;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(buffer, std::size_t(got));
        std::size_t start = 0;
        for (std::size_t end = pending.find('\n'); end != std::string::npos;
             end = pending.find('\n', start)) {
            scan.line(pending.substr(start, end + 1 - start));
            start = end + 1;
        }
        pending.erase(0, start);
    }
    if (!pending.empty())
        scan.line(pending);
    ::close(pipeEnds[0]);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("kv_test_launcher: waitpid");
            return 1;
        }
    }
    int code = exitCodeOf(status);
    if (code == 0 && googletest && !scan.ran) {
        writeAll(
            "The test program exited with 0 without GoogleTest's summary of a test it ran: it ended before "
            "its tests did, or ran none.\n");
        code = 1;
    }
    if (code == 0 && scan.skipped)
        writeAll("Test skipped, exit code 0.\n");
    return code;
}

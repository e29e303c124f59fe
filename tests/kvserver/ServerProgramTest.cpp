// The server program: bad arguments, environment and configuration are refused with a reason and exit
// code 2, and running out of descriptors does not make it spin.
#include "common/ServerProgram.h"
#include "common/EncodedText.h"
#include "common/EventDeadline.h"
#include "common/FifoGuard.h"
#include "common/KvWireClient.h"
#include "common/NumberedLines.h"
#include "common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// One refusal: the arguments, the environment's KV_SERVER_PORT and the configuration file of a server that
// must refuse to start with exit code 2 and a message holding the reason. "{dir}" in the arguments, the
// configuration and the reason stands for the case's own folder, where the server runs.
struct Refusal
{
    const char *name; // the case's name among the tests
    QStringList arguments;
    QByteArray config;         // written to {dir}/sim.ini and given with --config when not null
    QByteArray reason;         // part of the message
    QString portVariable = {}; // KV_SERVER_PORT when not empty
};

void PrintTo(const Refusal &refusal, std::ostream *out)
{
    *out << refusal.name;
}

// The bytes of a literal, a NUL inside it among them.
template <size_t Size> QByteArray withNul(const char (&text)[Size])
{
    return QByteArray(text, Size - 1);
}

Refusal configRefused(const char *name, const QString &path, const char *why)
{
    return {name, {"--port", "0", "--config", path}, nullptr, "cannot read " + path.toUtf8() + ": " + why};
}

Refusal captureRefused(const char *name, const QString &path, const char *why)
{
    return {name, {"--port", "0", "--pcap", path}, nullptr, "cannot write " + path.toUtf8() + ": " + why};
}

// A capture that names the configuration file, under any of its names, would empty it.
Refusal captureIsTheConfig(const char *name, const QStringList &arguments, const QByteArray &config,
                           const QByteArray &capture)
{
    return {name, arguments, config,
            "cannot write " + capture + ": it is the configuration file {dir}/sim.ini"};
}

// Files that are no INI file, each refused with its own reason; the FIFO must not hold the server.
const Refusal kConfigFileRefusals[] = {
    configRefused("AFifo", "{dir}/fifo.ini", "is a FIFO, not a regular file"),
    configRefused("AFolder", "{dir}", "is a folder"),
    configRefused("ADevice", "/dev/null", "is a device, not a regular file"),
    configRefused("ALoopOfLinks", "{dir}/loop.ini", "Too many levels of symbolic links"),
    configRefused("AMissingFile", "{dir}/missing.ini", "No such file or directory"),
    configRefused("PastTheSizeLimit", "{dir}/large.ini", "File too large (more than 16777216 bytes)"),
    // Text in another encoding is named as such, whether a byte-order mark or its NUL bytes tell it.
    {"Utf16WithItsMark",
     {},
     encodedText(u"[Chassis]\nNumber=3\n", QStringConverter::Utf16LE, true),
     "cannot read {dir}/sim.ini: the file is in UTF-16, and only UTF-8 text is read"},
    {"Utf16WithoutAMark",
     {},
     encodedText(u"[Chassis]\nNumber=3\n", QStringConverter::Utf16BE, false),
     "cannot read {dir}/sim.ini: the file is in UTF-16, and only UTF-8 text is read"},
    {"Utf32WithItsMark",
     {},
     encodedText(u"[Chassis]\nNumber=3\n", QStringConverter::Utf32BE, true),
     "cannot read {dir}/sim.ini: the file is in UTF-32, and only UTF-8 text is read"},
    {"Utf32WithoutAMark",
     {},
     encodedText(u"[Chassis]\nNumber=3\n", QStringConverter::Utf32LE, false),
     "cannot read {dir}/sim.ini: the file is in UTF-32, and only UTF-8 text is read"},
};

const Refusal kCaptureFileRefusals[] = {
    captureRefused("AFolder", "{dir}", "Is a directory"),
    captureRefused("ALoopOfLinks", "{dir}/loop.ini", "Too many levels of symbolic links"),
    // The capture is opened once the server listens.
    captureRefused("InAMissingFolder", "/no/such/dir/x.pcapng", "No such file or directory"),
    // Opened, but its header cannot be written.
    captureRefused("AFullDevice", "/dev/full", "No space left on device"),
    {"InAMissingFolderFromTheConfig",
     {},
     "[Chassis]\nPcapFile=/no/such/dir/x.pcapng\n",
     "cannot write /no/such/dir/x.pcapng"},
    // The configuration file under every name it has: the capture is refused before anything is opened.
    captureIsTheConfig("TheConfig", {"--pcap", "{dir}/sim.ini"}, "[Chassis]\nNumber=1\n", "{dir}/sim.ini"),
    captureIsTheConfig("TheConfigByARelativeName", {"--pcap", "sim.ini"}, "[Chassis]\n", "sim.ini"),
    captureIsTheConfig("TheConfigThroughALink", {"--pcap", "{dir}/link.ini"}, "[Chassis]\n",
                       "{dir}/link.ini"),
    captureIsTheConfig("TheConfigThroughAHardLink", {"--pcap", "{dir}/hard.ini"}, "[Chassis]\n",
                       "{dir}/hard.ini"),
    captureIsTheConfig("TheConfigThroughDotDot", {"--pcap", "{dir}/sub/../sim.ini"}, "[Chassis]\n",
                       "{dir}/sub/../sim.ini"),
    captureIsTheConfig("TheConfigFromItsOwnPcapFile", {}, "[Chassis]\nPcapFile={dir}/sim.ini\n",
                       "{dir}/sim.ini"),
    captureIsTheConfig("TheConfigFromItsOwnPcapFileThroughALink", {}, "[Chassis]\nPcapFile=\"link.ini\"\n",
                       "link.ini"),
    // The command line's capture wins over the file's, and is refused all the same.
    captureIsTheConfig("TheConfigOverAnotherPcapFile", {"--pcap", "{dir}/hard.ini"},
                       "[Chassis]\nPcapFile={dir}/other.pcapng\n", "{dir}/hard.ini"),
};

const Refusal kArgumentRefusals[] = {
    {"PortNotANumber", {"--port", "abc"}, nullptr, "bad port: abc"},
    {"PortNegative", {"--port", "-1"}, nullptr, "bad port: -1"},
    {"PortPastTheLast", {"--port", "65536"}, nullptr, "bad port: 65536"},
    {"PortVariableNotANumber", {}, nullptr, "KV_SERVER_PORT is not a port number: notanumber", "notanumber"},
    {"ListenNotAnAddress", {"--listen", "999.1.1.1"}, nullptr, "not an IPv4 address: 999.1.1.1"},
    {"TimeScaleNotANumber", {"--time-scale", "nan"}, nullptr, "bad time scale: nan"},
    // Below 1 the program's real-time waits would end before the simulated traffic.
    {"TimeScaleAHalf", {"--time-scale", "0.5"}, nullptr, "bad time scale: 0.5 (0, or 1 to 1000000)"},
    {"TimeScaleJustBelowOne", {"--time-scale", "0.999"}, nullptr, "bad time scale: 0.999"},
    // An empty path would record nothing; an option given twice would lose one of its values.
    {"CaptureNamesNoFile", {"--port", "0", "--pcap", ""}, nullptr, "--pcap names no file"},
    {"CaptureTwice",
     {"--port", "0", "--pcap", "a.pcapng", "--pcap", "b.pcapng"},
     nullptr,
     "--pcap given twice"},
    {"VerboseTwice", {"--verbose", "--port", "0", "--verbose"}, nullptr, "--verbose given twice"},
};

// Many sections, or many keys, are refused at the first by line (the reader's time over the file's size
// is measured by bench_SimConfigRead).
constexpr int kManyLines = 10'000;

const Refusal kConfigValueRefusals[] = {
    {"EmptyPcapFile", {}, "[Chassis]\nPcapFile=\"\"\n", "bad value of PcapFile at line 2 (names no file)"},
    {"TimeScaleNotANumber", {}, "[Chassis]\nTimeScale=nan\n", "bad value of TimeScale"},
    {"TimeScaleAHalf",
     {},
     "[Chassis]\nTimeScale=0.5\n",
     "bad value of TimeScale at line 2 (0, or 1 to 1000000)"},
    {"ManySections", {}, numberedLines({}, "[S", "]\n", kManyLines), "section [S0] at line 1 is unknown"},
    {"ManyKeys",
     {},
     numberedLines("[Chassis]\n", "K", "=1\n", kManyLines),
     "key K0 in [Chassis] at line 2 is unknown"},
    // Values the chassis would serve otherwise than written, or a slot taken twice.
    {"ChassisNumberZero", {}, "[Chassis]\nNumber=0\n", "bad value of Number at line 2 (1 to 255)"},
    {"ControllerCardZero",
     {},
     "[Chassis]\nControllerCard=0\n",
     "bad value of ControllerCard at line 2 (1 to 16)"},
    {"ControllerPortZero",
     {},
     "[Chassis]\nControllerPort=0\n",
     "bad value of ControllerPort at line 2 (1 to 4)"},
    {"ControllerOnADefaultModule",
     {},
     "[Chassis]\nControllerCard=2\n",
     "bad value of ControllerCard at line 2 (slot 2 holds a module of the default inventory"},
    {"ModuleOnTheController",
     {},
     "[Chassis]\nControllerCard=3\n[Modules]\nCard3=53\n",
     "bad module entry Card3 at line 4 (slot 3 holds the controller"},
    {"VersionTooLong",
     {},
     "[Chassis]\nVersion=1234567890ABCDEF\n",
     "bad value of Version at line 2 (16 bytes; the field holds at most 10)"},
    {"ModelNameTooLong",
     {},
     "[Chassis]\nModelName=QM-H4 sixteen ch\n",
     "bad value of ModelName at line 2 (16 bytes; the field holds at most 15)"},
    {"NulInANumber",
     {},
     withNul("[Chassis]\nNumber=5\0\n"),
     "bad value of Number at line 2: 5\\x00 holds a control character"},
    {"NulInAText",
     {},
     withNul("[Chassis]\nVersion=1.0\0evil\n"),
     "bad value of Version at line 2: 1.0\\x00evil holds a control character"},
    {"NoUtf8", {}, "[Chassis]\nModelName=QM\xFF\xFEH4\n", "line 2 is no UTF-8 text"},
    // A carriage return inside a value of a file whose lines end in LF starts no key of its own: the line is
    // refused.
    {"CarriageReturnInAValue",
     {},
     "[Chassis]\nVersion=1.0\rRequireLock=0\n",
     "line 2 holds a carriage return that does not end it: it may be lines run together"},
    // The reason quotes the file whole, its control bytes escaped.
    {"NulInAKey",
     {},
     withNul("[Chassis]\nVer\0sion=9.9.9\n"),
     "key Ver\\x00sion in [Chassis] at line 2 is unknown"},
    {"SlotListedTwice",
     {},
     "[Modules]\nCard2=53\nCard02=55\n",
     "card slot 2 listed twice (Card02 at line 3)"},
    {"KeyWrittenTwice",
     {},
     "[Modules]\nCard2=53,4\nCard3=55\nCard2=53,2\n",
     "Card2 written twice in [Modules]"},
    {"KeyWrittenTwiceInASectionTakenUpAgain",
     {},
     "[Chassis]\nNumber=2\n[Device]\nSeed=1\n[Chassis]\nNumber=3\n",
     "Number written twice in [Chassis]"},
    {"SectionInAnotherCaseAfterIt",
     {},
     "[Modules]\nCard2=53\n[modules]\nCard3=55\n",
     "section [modules] at line 3 must be written [Modules]"},
    {"SectionInAnotherCase",
     {},
     "[DEVICE]\nProfile=faulty\n",
     "section [DEVICE] at line 1 must be written [Device]"},
    // Misspelt, in another case, outside any section: none of them may leave a default in place.
    {"KeyInAnotherCase",
     {},
     "[Chassis]\nversion=9.9.9\n",
     "key version in [Chassis] at line 2 must be written Version"},
    {"KeyMisspelt", {}, "[Chassis]\nVersoin=9.9.9\n", "key Versoin in [Chassis] at line 2 is unknown"},
    {"ModuleKeyInAnotherCase",
     {},
     "[Modules]\ncard2=53\n",
     "key card2 in [Modules] at line 2 must be written Card2"},
    {"ModuleKeyUnknown", {}, "[Modules]\nSlot2=53\n", "key Slot2 in [Modules] at line 2 is unknown"},
    {"SectionMisspelt", {}, "[Chasis]\nNumber=3\n", "section [Chasis] at line 1 is unknown"},
    {"KeyOutsideAnySection",
     {},
     "Version=9.9.9\n[Chassis]\n",
     "key Version at line 1 is outside any section"},
    {"CommentAfterASectionHeader",
     {},
     "[Modules] ; slots\nCard2=53\n",
     "bad section header at line 1: [Modules] ; slots"},
    {"NoKeyValueOrComment", {}, "[Chassis]\nVersion 9.9.9\n", "line 2 is no [Section], Key=Value or comment"},
    // An escape that another reader would decode into the key already given.
    {"EscapedKey",
     {},
     "[Chassis]\nVersion=1.1.1\nVers%69on=9.9.9\n",
     "key Vers%69on in [Chassis] at line 3 is unknown"},
    // The first fault by line, whichever section it is in.
    {"FirstFaultByLine",
     {},
     "[Device]\nSeed=1\nSeeed=2\n[Chassis]\nNumbr=3\n",
     "key Seeed in [Device] at line 3 is unknown"},
};

// Each case in a folder of its own, holding every file a case may name: fifo.ini, a FIFO that no process
// writes; loop.ini, a symbolic link to itself; large.ini, past the 16 MiB a configuration file may hold
// (sparse, so that it costs no disk); and, for a case with a configuration, sim.ini holding it, link.ini a
// symbolic link to it, hard.ini a hard link to it and sub/, a folder beside it. missing.ini is not there.
class ServerProgramRefusalTest : public testing::TestWithParam<Refusal>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QFile::link("loop.ini", folder.filePath("loop.ini")));
        QFile large(folder.filePath("large.ini"));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.resize(16 * 1024 * 1024 + 1));
        ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    }

    // The text with "{dir}" replaced by the case's folder.
    QString inFolder(QString text) const { return text.replace("{dir}", folder.path()); }
    QByteArray inFolder(QByteArray text) const
    {
        return text.replace("{dir}", QFile::encodeName(folder.path()));
    }

    QTemporaryDir folder;
    const FifoGuard fifoGuard{folder.filePath("fifo.ini")};
};

std::string refusalName(const testing::TestParamInfo<Refusal> &info)
{
    return info.param.name;
}

} // namespace

TEST_P(ServerProgramRefusalTest, RefusesWithItsReasonAndExitCodeTwo)
{
    const Refusal &refusal = GetParam();
    QStringList arguments;
    for (const QString &argument : refusal.arguments)
        arguments << inFolder(argument);
    const QString config = folder.filePath("sim.ini");
    const QByteArray configBytes = inFolder(refusal.config);
    if (!refusal.config.isNull()) {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(configBytes), configBytes.size());
        file.close();
        ASSERT_TRUE(QFile::link("sim.ini", folder.filePath("link.ini")));
        ASSERT_EQ(
            ::link(QFile::encodeName(config).constData(), QFile::encodeName(folder.filePath("hard.ini"))), 0);
        // A file taken by mistake starts a server on a port of its own, never on the default one.
        arguments << "--port"
                  << "0"
                  << "--config" << config;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("KV_SERVER_PORT");
    if (!refusal.portVariable.isEmpty())
        environment.insert("KV_SERVER_PORT", refusal.portVariable);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    program.start(besideTestProgram(QStringLiteral("KvServerAP")), arguments);
    // A server that refuses ends without a word on its standard output; one that starts says it listens.
    if (program.waitForReadyRead(kEventDeadlineMs)) {
        ADD_FAILURE() << "started: " << program.readAllStandardOutput().constData();
        program.terminate();
    }
    ASSERT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(kEventDeadlineMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    const QByteArray reason = inFolder(refusal.reason);
    const QByteArray said = program.readAllStandardError();
    EXPECT_TRUE(said.contains(reason)) << reason.constData() << " not in: " << said.constData();
    EXPECT_FALSE(fifoGuard.readerWaited());
    // No file the server reads is changed.
    if (!refusal.config.isNull()) {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), configBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(ConfigFiles, ServerProgramRefusalTest, testing::ValuesIn(kConfigFileRefusals),
                         refusalName);
INSTANTIATE_TEST_SUITE_P(CaptureFiles, ServerProgramRefusalTest, testing::ValuesIn(kCaptureFileRefusals),
                         refusalName);
INSTANTIATE_TEST_SUITE_P(Arguments, ServerProgramRefusalTest, testing::ValuesIn(kArgumentRefusals),
                         refusalName);
INSTANTIATE_TEST_SUITE_P(ConfigValues, ServerProgramRefusalTest, testing::ValuesIn(kConfigValueRefusals),
                         refusalName);

// The capture file is the one the command line names: over the configuration file's PcapFile whatever
// the order of the arguments, and by its bytes when they are no UTF-8 text.
TEST(ServerProgramTest, RecordsToTheCaptureFileItsCommandLineNames)
{
    QTemporaryDir folder;
    const std::string fromFile = folder.filePath("file.pcapng").toStdString();
    const std::string config = folder.filePath("sim.ini").toStdString();
    std::ofstream(config) << "[Chassis]\nPcapFile=" << fromFile << "\n";
    const std::string named = folder.filePath("line.pcapng").toStdString();
    const std::string notUtf8 = folder.path().toStdString() + "/\xFF\xFE.pcapng";
    struct Case
    {
        std::vector<std::string> arguments;
        std::string recorded;
    };
    const Case cases[] = {
        {{"--config", config, "--pcap", named}, named},
        {{"--pcap", named, "--config", config}, named},
        {{"--pcap", notUtf8}, notUtf8},
    };
    for (const Case &run : cases) {
        SCOPED_TRACE(run.recorded);
        {
            const ServerProgram server(run.arguments);
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(run.recorded));
        EXPECT_FALSE(std::filesystem::exists(fromFile));
        std::filesystem::remove(run.recorded);
    }
}

namespace {

// Processor time a process has used, in clock ticks.
long processorTicks(qint64 pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            user = std::stol(field);
        if (index == 15) {
            system = std::stol(field);
            break;
        }
    }
    return user + system;
}

} // namespace

TEST(ServerProgramTest, OutOfDescriptorsTheServerRestsInsteadOfSpinning)
{
    QProcess program;
    program.setChildProcessModifier([] {
        const rlimit few{16, 16};
        ::setrlimit(RLIMIT_NOFILE, &few);
    });
    program.start(besideTestProgram(QStringLiteral("KvServerAP")), {"--port", "0", "--verbose"});
    ASSERT_TRUE(program.waitForReadyRead(kEventDeadlineMs));
    const QByteArray announced = program.readAllStandardOutput().trimmed();
    const uint16_t port = uint16_t(announced.mid(announced.lastIndexOf(':') + 1).toUInt());
    ASSERT_NE(port, 0) << announced.toStdString();

    // More connections than the server has descriptors for; the rest wait in its listen queue.
    std::vector<std::unique_ptr<KvWireClient>> clients;
    for (int i = 0; i < 20; ++i)
        clients.push_back(std::make_unique<KvWireClient>(port));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long before = processorTicks(program.processId());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long used = processorTicks(program.processId()) - before;
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << "a second of waiting costs next to no processor time";

    // Once descriptors are free again, a new client is served.
    clients.clear();
    KvWireClient late(port);
    EXPECT_EQ(late.hello(), 1);
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(kEventDeadlineMs));
    EXPECT_TRUE(program.readAllStandardError().contains("cannot accept a client: Too many open files"));
}

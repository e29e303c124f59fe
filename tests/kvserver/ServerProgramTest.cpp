// The server program: bad arguments, environment and configuration are refused with a reason and exit
// code 2, and running out of descriptors does not make it spin.
#include "common/ServerProgram.h"
#include "common/EventDeadline.h"
#include "common/FifoGuard.h"
#include "common/KvWireClient.h"

#include <QCoreApplication>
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

struct Refusal
{
    QStringList arguments;
    QString portVariable; // KV_SERVER_PORT when not empty
    QByteArray config;    // an INI file given with --config when not null
    QByteArray reason;    // part of the message
};

// The bytes of a literal, a NUL inside it among them.
template <size_t Size> QByteArray withNul(const char (&text)[Size])
{
    return QByteArray(text, Size - 1);
}

} // namespace

TEST(ServerProgramTest, RefusesBadValuesWithAReasonAndExitCodeTwo)
{
    QTemporaryDir folder;
    // Files that are no INI file, each refused with its own reason; the FIFO must not hold the server.
    const QString fifo = folder.filePath("fifo.ini");
    const FifoGuard fifoGuard(fifo);
    const QString loop = folder.filePath("loop.ini");
    ASSERT_EQ(::symlink("loop.ini", QFile::encodeName(loop).constData()), 0);
    const QString missing = folder.filePath("missing.ini");
    // Past the 16 MiB a configuration file may hold; sparse, so that it costs no disk.
    const QString large = folder.filePath("large.ini");
    QFile largeFile(large);
    ASSERT_TRUE(largeFile.open(QIODevice::WriteOnly) && largeFile.resize(16 * 1024 * 1024 + 1));
    largeFile.close();
    // A million sections, and a million keys: read in time that grows with the size, they are refused
    // within seconds rather than hours.
    QByteArray manySections, manyKeys = "[Chassis]\n";
    for (int i = 0; i < 1'000'000; ++i) {
        manySections += "[S" + QByteArray::number(i) + "]\n";
        manyKeys += "K" + QByteArray::number(i) + "=1\n";
    }
    const auto configRefused = [](const QString &path, const char *why) {
        return Refusal{
            {"--port", "0", "--config", path}, {}, nullptr, "cannot read " + path.toUtf8() + ": " + why};
    };
    const auto captureRefused = [](const QString &path, const char *why) {
        return Refusal{
            {"--port", "0", "--pcap", path}, {}, nullptr, "cannot write " + path.toUtf8() + ": " + why};
    };
    const Refusal refusals[] = {
        configRefused(fifo, "is a FIFO, not a regular file"),
        configRefused(folder.path(), "is a folder"),
        configRefused("/dev/null", "is a device, not a regular file"),
        configRefused(loop, "Too many levels of symbolic links"),
        configRefused(missing, "No such file or directory"),
        configRefused(large, "File too large (more than 16777216 bytes)"),
        captureRefused(folder.path(), "Is a directory"),
        captureRefused(loop, "Too many levels of symbolic links"),
        {{"--port", "abc"}, {}, nullptr, "bad port: abc"},
        {{"--port", "-1"}, {}, nullptr, "bad port: -1"},
        {{"--port", "65536"}, {}, nullptr, "bad port: 65536"},
        {{}, "notanumber", nullptr, "KV_SERVER_PORT is not a port number: notanumber"},
        {{"--listen", "999.1.1.1"}, {}, nullptr, "not an IPv4 address: 999.1.1.1"},
        {{"--time-scale", "nan"}, {}, nullptr, "bad time scale: nan"},
        // Below 1 the program's real-time waits would end before the simulated traffic.
        {{"--time-scale", "0.5"}, {}, nullptr, "bad time scale: 0.5 (0, or 1 to 1000000)"},
        {{"--time-scale", "0.999"}, {}, nullptr, "bad time scale: 0.999"},
        // An empty path would record nothing; an option given twice would lose one of its values.
        {{"--port", "0", "--pcap", ""}, {}, nullptr, "--pcap names no file"},
        {{"--port", "0", "--pcap", "a.pcapng", "--pcap", "b.pcapng"}, {}, nullptr, "--pcap given twice"},
        {{"--verbose", "--port", "0", "--verbose"}, {}, nullptr, "--verbose given twice"},
        // The capture is opened once the server listens.
        {{"--port", "0", "--pcap", "/no/such/dir/x.pcapng"},
         {},
         nullptr,
         "cannot write /no/such/dir/x.pcapng"},
        // Opened, but its header cannot be written.
        {{"--port", "0", "--pcap", "/dev/full"},
         {},
         nullptr,
         "cannot write /dev/full: No space left on device"},
        {{}, {}, "[Chassis]\nPcapFile=/no/such/dir/x.pcapng\n", "cannot write /no/such/dir/x.pcapng"},
        {{}, {}, "[Chassis]\nPcapFile=\"\"\n", "bad value of PcapFile at line 2 (names no file)"},
        {{}, {}, "[Chassis]\nTimeScale=nan\n", "bad value of TimeScale"},
        {{}, {}, "[Chassis]\nTimeScale=0.5\n", "bad value of TimeScale at line 2 (0, or 1 to 1000000)"},
        {{}, {}, manySections, "section [S0] at line 1 is unknown"},
        {{}, {}, manyKeys, "key K0 in [Chassis] at line 2 is unknown"},
        // Values the chassis would serve otherwise than written, or a slot taken twice.
        {{}, {}, "[Chassis]\nNumber=0\n", "bad value of Number at line 2 (1 to 255)"},
        {{}, {}, "[Chassis]\nControllerCard=0\n", "bad value of ControllerCard at line 2 (1 to 16)"},
        {{}, {}, "[Chassis]\nControllerPort=0\n", "bad value of ControllerPort at line 2 (1 to 4)"},
        {{},
         {},
         "[Chassis]\nControllerCard=2\n",
         "bad value of ControllerCard at line 2 (slot 2 holds a module of the default inventory"},
        {{},
         {},
         "[Chassis]\nControllerCard=3\n[Modules]\nCard3=53\n",
         "bad module entry Card3 at line 4 (slot 3 holds the controller"},
        {{},
         {},
         "[Chassis]\nVersion=1234567890ABCDEF\n",
         "bad value of Version at line 2 (16 bytes; the field holds at most 10)"},
        {{},
         {},
         "[Chassis]\nModelName=QM-H4 sixteen ch\n",
         "bad value of ModelName at line 2 (16 bytes; the field holds at most 15)"},
        {{},
         {},
         withNul("[Chassis]\nNumber=5\0\n"),
         "bad value of Number at line 2: 5\\x00 holds a control character"},
        {{},
         {},
         withNul("[Chassis]\nVersion=1.0\0evil\n"),
         "bad value of Version at line 2: 1.0\\x00evil holds a control character"},
        {{}, {}, "[Chassis]\nModelName=QM\xFF\xFEH4\n", "line 2 is no UTF-8 text"},
        // The reason quotes the file whole, its control bytes escaped.
        {{},
         {},
         withNul("[Chassis]\nVer\0sion=9.9.9\n"),
         "key Ver\\x00sion in [Chassis] at line 2 is unknown"},
        {{}, {}, "[Modules]\nCard2=53\nCard02=55\n", "card slot 2 listed twice (Card02 at line 3)"},
        {{}, {}, "[Modules]\nCard2=53,4\nCard3=55\nCard2=53,2\n", "Card2 written twice in [Modules]"},
        {{},
         {},
         "[Chassis]\nNumber=2\n[Device]\nSeed=1\n[Chassis]\nNumber=3\n",
         "Number written twice in [Chassis]"},
        {{},
         {},
         "[Modules]\nCard2=53\n[modules]\nCard3=55\n",
         "section [modules] at line 3 must be written [Modules]"},
        {{}, {}, "[DEVICE]\nProfile=faulty\n", "section [DEVICE] at line 1 must be written [Device]"},
        // Misspelt, in another case, outside any section: none of them may leave a default in place.
        {{}, {}, "[Chassis]\nversion=9.9.9\n", "key version in [Chassis] at line 2 must be written Version"},
        {{}, {}, "[Chassis]\nVersoin=9.9.9\n", "key Versoin in [Chassis] at line 2 is unknown"},
        {{}, {}, "[Modules]\ncard2=53\n", "key card2 in [Modules] at line 2 must be written Card2"},
        {{}, {}, "[Modules]\nSlot2=53\n", "key Slot2 in [Modules] at line 2 is unknown"},
        {{}, {}, "[Chasis]\nNumber=3\n", "section [Chasis] at line 1 is unknown"},
        {{}, {}, "Version=9.9.9\n[Chassis]\n", "key Version at line 1 is outside any section"},
        {{}, {}, "[Modules] ; slots\nCard2=53\n", "bad section header at line 1: [Modules] ; slots"},
        {{}, {}, "[Chassis]\nVersion 9.9.9\n", "line 2 is no [Section], Key=Value or comment"},
        // An escape that another reader would decode into the key already given.
        {{},
         {},
         "[Chassis]\nVersion=1.1.1\nVers%69on=9.9.9\n",
         "key Vers%69on in [Chassis] at line 3 is unknown"},
        // The first fault by line, whichever section it is in.
        {{},
         {},
         "[Device]\nSeed=1\nSeeed=2\n[Chassis]\nNumbr=3\n",
         "key Seeed in [Device] at line 3 is unknown"},
    };
    for (const Refusal &refusal : refusals) {
        QStringList arguments = refusal.arguments;
        if (!refusal.config.isNull()) {
            const QString path = folder.filePath("sim.ini");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(refusal.config), refusal.config.size());
            file.close();
            // A file taken by mistake starts a server on a port of its own, never on the default one.
            arguments << "--port"
                      << "0"
                      << "--config" << path;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("KV_SERVER_PORT");
        if (!refusal.portVariable.isEmpty())
            environment.insert("KV_SERVER_PORT", refusal.portVariable);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationDirPath() + "/KvServerAP", arguments);
        ASSERT_TRUE(program.waitForFinished(kEventDeadlineMs)) << refusal.reason.constData();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << refusal.reason.constData();
        EXPECT_EQ(program.exitCode(), 2) << refusal.reason.constData();
        const QByteArray said = program.readAllStandardError();
        EXPECT_TRUE(said.contains(refusal.reason))
            << refusal.reason.constData() << " not in: " << said.constData();
    }
    EXPECT_FALSE(fifoGuard.readerWaited());
}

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
    program.start(QCoreApplication::applicationDirPath() + "/KvServerAP", {"--port", "0", "--verbose"});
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

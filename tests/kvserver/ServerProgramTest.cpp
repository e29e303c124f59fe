// The server program: bad arguments, environment and configuration are refused with a reason and exit
// code 2, and running out of descriptors does not make it spin.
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
    const char *config;   // an INI file given with --config when not null
    QByteArray reason;    // part of the message
};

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
        {{}, {}, "[Chassis]\nTimeScale=nan\n", "bad value of TimeScale"},
        {{}, {}, "[Chassis]\nTimeScale=0.5\n", "bad value of TimeScale at line 2 (0, or 1 to 1000000)"},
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
        if (refusal.config) {
            const QString path = folder.filePath("sim.ini");
            std::ofstream(path.toStdString(), std::ios::trunc) << refusal.config;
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
        EXPECT_TRUE(said.contains(refusal.reason)) << said.constData();
    }
    EXPECT_FALSE(fifoGuard.readerWaited());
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

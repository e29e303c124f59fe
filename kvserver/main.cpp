// KvServerAP: the chassis simulator's server program.
//   KvServerAP [--port N] [--listen ADDRESS] [--config FILE] [--pcap FILE] [--time-scale X] [--verbose]
// It listens on loopback unless --listen names another address, on KV_SERVER_PORT or the default port.
#include "kvserver/KvServer.h"

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

std::atomic<KvServer *> runningServer = nullptr;

// A signal that would end the server ends it as a terminate request does, so that the recording gets
// what its file takes within PcapWriter::EndLimit and ends on a whole frame.
void stopOnSignal(int)
{
    if (KvServer *server = runningServer)
        server->stop();
}

// Every signal whose default action ends the process stops the server instead, apart from those that
// tell of a fault of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT) and
// SIGQUIT, which asks for a core dump: they keep their default, and the capture loses what its writer
// had not yet written (its last second, and while it is behind on a run of millions of frames, a minute
// and more). SIGPIPE and SIGXFSZ are ignored from the start.
void stopOnEndingSignals()
{
    for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
                             SIGPWR, SIGSTKFLT, SIGXCPU})
        std::signal(signal, stopOnSignal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        std::signal(signal, stopOnSignal);
}

// The exit code of a bad argument, environment value or configuration.
constexpr int BadUsage = 2;

// Writes a line to standard error with its control bytes shown as \xNN: a reason that quotes a file
// (a key holding a NUL) is printed whole, and cannot break the line.
void tell(const std::string &text)
{
    std::string line = "KvServerAP: ";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(byte));
            line += escaped;
        } else {
            line += c;
        }
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

int refuse(const std::string &reason)
{
    tell(reason);
    return BadUsage;
}

// Whether the two paths name one file, through links, hard links and other names of it alike; false when
// either names no file (a capture not made yet).
bool isSameFile(const std::string &first, const std::string &second)
{
    struct stat firstStatus = {}, secondStatus = {};
    return ::stat(first.c_str(), &firstStatus) == 0 && ::stat(second.c_str(), &secondStatus) == 0 &&
           firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
}

int usage()
{
    const SimConfig defaults;
    std::fprintf(
        stderr,
        "usage: KvServerAP [--port N] [--listen ADDRESS] [--config FILE] [--pcap FILE] "
        "[--time-scale X] [--verbose]\n"
        "  Each option is given at most once. --pcap and --time-scale win over the --config file's\n"
        "    PcapFile and TimeScale, whatever the order of the arguments.\n"
        "  --pcap FILE records at most %llu frames and says so on standard error when it stops;\n"
        "    PcapFrameLimit in the [Chassis] section of a --config file sets the limit, up to %llu.\n"
        "    The file is opened once the server listens, and refused while another process records "
        "to it.\n",
        static_cast<unsigned long long>(defaults.pcapFrameLimit),
        static_cast<unsigned long long>(MaxPcapFrameLimit));
    return BadUsage;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN); // a capture past the file size limit fails its write, not the server
    // The arguments as their bytes: a path that is no UTF-8 text names the file it names.
    std::map<std::string, std::string> options;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--verbose") {
            if (verbose)
                return refuse("--verbose given twice");
            verbose = true;
        } else if ((argument == "--port" || argument == "--listen" || argument == "--config" ||
                    argument == "--pcap" || argument == "--time-scale") &&
                   i + 1 < argc) {
            if (!options.emplace(argument, argv[++i]).second)
                return refuse(argument + " given twice");
        } else {
            return usage();
        }
    }
    const auto option = [&](const char *name) -> std::optional<std::string> {
        const auto found = options.find(name);
        return found == options.end() ? std::nullopt : std::optional(found->second);
    };

    uint16_t port = KvProtocol::DefaultPort;
    if (const char *fromEnvironment = std::getenv("KV_SERVER_PORT")) {
        const auto named = KvProtocol::portFromText(fromEnvironment);
        if (!named)
            return refuse(std::string("KV_SERVER_PORT is not a port number: ") + fromEnvironment);
        port = *named;
    }
    if (const auto text = option("--port")) {
        const auto named = KvProtocol::portFromText(*text);
        if (!named)
            return refuse("bad port: " + *text);
        port = *named;
    }
    const std::string address = option("--listen").value_or("127.0.0.1");
    if (!KvServer::ipv4Address(address))
        return refuse("not an IPv4 address: " + address);
    SimConfig config;
    if (const auto path = option("--config")) {
        std::string error;
        if (!loadSimConfig(*path, config, error))
            return refuse(error);
    }
    // The command line wins over the configuration file.
    if (const auto path = option("--pcap")) {
        if (path->empty())
            return refuse("--pcap names no file");
        config.pcapFile = *path;
    }
    // A capture into the configuration file would empty it: refused before any file is opened for writing.
    if (const auto path = option("--config");
        path && !config.pcapFile.empty() && isSameFile(config.pcapFile, *path))
        return refuse("cannot write " + config.pcapFile + ": it is the configuration file " + *path);
    if (const auto text = option("--time-scale")) {
        bool ok = false;
        config.timeScale = QString::fromStdString(*text).toDouble(&ok);
        if (!ok || !isValidTimeScale(config.timeScale))
            return refuse("bad time scale: " + *text + " (" + TimeScaleRange + ")");
    }

    KvServer server(config);
    server.setLogStream(stderr, verbose ? KvServer::LogLines::All : KvServer::LogLines::Warnings);
    std::string error;
    if (!server.listen(port, address, error)) {
        if (!server.recordingError().empty())
            return refuse(error);
        tell(error);
        return 1;
    }
    runningServer = &server;
    stopOnEndingSignals();
    std::printf("KvServerAP listening on %s:%u\n", address.c_str(), unsigned(server.port()));
    std::fflush(stdout);
    const int exitCode = server.exec();
    // The server closes its capture as it goes; a signal meanwhile is let pass, so that it closes whole.
    runningServer = nullptr;
    return exitCode;
}

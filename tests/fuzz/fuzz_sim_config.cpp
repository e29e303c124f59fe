// Reads the simulator's configuration files: the input is the whole file. Nothing may crash or hang, and
// the same file after a byte-order mark and a line of blanks, ended by either line end, is taken or
// refused alike, and when taken sets the same: neither decides how the file's lines end.
#include "kvserver/SimConfig.h"
#include "platform/kvapi/TextBytes.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <sstream>

namespace {

std::string writeSimConfigFile(const QTemporaryDir &folder, const char *name, const QByteArray &bytes)
{
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    return path.toStdString();
}

// What a configuration sets, as text to compare.
std::string simConfigSummary(const SimConfig &config)
{
    std::ostringstream summary;
    summary << config.chassis << ' ' << config.controller << ' ' << int(config.controllerCard) << ' '
            << int(config.controllerPort) << ' ' << config.versionText << ' ' << config.chassisModelName
            << ' ' << config.outdatedFirmware << config.requireLock << config.releaseLocksOnDisconnect
            << config.familyMustMatch << ' ' << config.timeScale << ' ' << config.pcapFile << ' '
            << config.pcapFrameLimit << ' ' << config.device.name << ' ' << config.device.joinDelay << ' '
            << config.device.lossPpm << ' ' << config.device.seed;
    for (const SimModule &module : config.modules)
        summary << ' ' << int(module.card) << ':' << int(module.type) << ':' << int(module.ports) << ':'
                << module.outdated;
    return summary.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    SimConfig config;
    std::string error;
    const bool taken = loadSimConfig(writeSimConfigFile(folder, "sim.ini", text), config, error);

    // A mark or NUL bytes of UTF-16 or UTF-32 would no longer stand where they did.
    if (textEncodingOf(text) != TextEncoding::Utf8)
        return 0;
    const QByteArray shifted = QByteArray("\xEF\xBB\xBF \t\v\f\xC2\xA0\xE3\x80\x80") +
                               (size % 2 ? '\r' : '\n') + text.sliced(textStartAfterByteOrderMark(text));
    SimConfig shiftedConfig;
    std::string shiftedError;
    if (loadSimConfig(writeSimConfigFile(folder, "shifted.ini", shifted), shiftedConfig, shiftedError) !=
            taken ||
        (taken && simConfigSummary(shiftedConfig) != simConfigSummary(config)))
        std::abort();
    return 0;
}

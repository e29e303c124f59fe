#include "kvserver/SimConfig.h"

#include "platform/kvapi/KvProtocol.h"
#include "platform/kvapi/TextBytes.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isValidTimeScale(double scale)
{
    return scale == 0 || (scale >= 1 && scale <= 1e6); // false for NaN
}

bool isSimulatedModuleType(uint8_t type)
{
    static constexpr uint8_t Types[] = {52, 53, 54, 55, 57,  58,  59,  66,  67,  68,
                                        84, 87, 88, 89, 100, 101, 102, 103, 147, 148};
    return std::find(std::begin(Types), std::end(Types), type) != std::end(Types);
}

bool simDeviceProfile(const std::string &name, SimDeviceProfile &profile)
{
    constexpr int64_t Us = 1'000'000, Ms = 1000 * Us, S = 1000 * Ms;
    SimDeviceProfile chosen;
    chosen.name = name;
    if (name == "realistic") {
        chosen.joinDelay = 5 * Ms;
        chosen.joinJitter = 2 * Ms;
        chosen.fastLeave = false;
        chosen.lastMemberQueryInterval = S;
        chosen.lastMemberQueryCount = 2;
        chosen.baseLatency = 3 * Us;
        chosen.queueingLatency = 20 * Us;
        chosen.groupTableSize = 512;
        chosen.smallFrameForwardingPercent = 90;
    } else if (name == "faulty") {
        chosen.floodUnregistered = true;
        chosen.sourceFiltering = false;
        chosen.groupTableSize = 128;
        chosen.lossPpm = 10;
    } else if (name != "ideal") {
        return false;
    }
    profile = chosen;
    return true;
}

namespace {

// One key as the file writes it: its value (trimmed, one pair of enclosing quotes taken off) and its line.
struct SimIniEntry
{
    QString key;
    QString value;
    int line = 0;
};

// The configuration file's sections and keys, read line by line as written: no escapes, no value lists,
// no line continuations. The reader looks sections and keys up by their exact names, and afterwards
// refuses what it never looked for, so a misspelt key or section cannot leave a default in place.
// Sections and keys are found through hashes, so reading takes time in proportion to the file's size.
class SimIniFile
{
public:
    // False with a reason naming the line for a line that may be lines run together (a line end of the
    // other kind inside its text), that is no UTF-8 text, no "[Section]", "Key=Value" or comment, a key
    // before any section, a key written twice in a section and a value holding a control character.
    bool parse(const QByteArray &bytes, std::string &error);
    // The key of the section, spelled exactly so; null when the file does not give it.
    const SimIniEntry *find(const QString &section, const QString &key);
    // Every key of the section, in the order written, all of them taken as known.
    std::vector<SimIniEntry> keysOf(const QString &section);
    // False naming the first section or key, by line, that the reader never looked for: in another case
    // than a known one ("section [modules] at line 4 must be written [Modules]"), or unknown.
    bool checkAllKnown(std::string &error) const;

private:
    struct Section
    {
        QString name;
        int line = 0; // of its first header
        std::vector<SimIniEntry> entries;
        QHash<QString, size_t> entryIndex; // of each key in entries
        bool allKnown = false;
    };
    Section *section(const QString &name);
    bool parseLine(QStringView line, int lineNumber, Section *&current, std::string &error);

    std::vector<Section> m_sections; // a section taken up again adds to its first header's
    QHash<QString, size_t> m_sectionIndex;
    QSet<QString> m_knownSections;
    QSet<QString> m_knownKeys; // "section/key"
};

// "key <key> in [<section>] at line <n>", as the reasons name a key.
std::string simIniKeyAt(const QString &section, const SimIniEntry &entry)
{
    return "key " + entry.key.toStdString() + " in [" + section.toStdString() + "] at line " +
           std::to_string(entry.line);
}

SimIniFile::Section *SimIniFile::section(const QString &name)
{
    const auto found = m_sectionIndex.constFind(name);
    return found == m_sectionIndex.cend() ? nullptr : &m_sections[*found];
}

bool SimIniFile::parse(const QByteArray &bytes, std::string &error)
{
    const QByteArrayView text(bytes);
    const bool carriageReturnLines = linesEndInCarriageReturn(text);
    Section *current = nullptr;
    int lineNumber = 1;
    // Each line on its own: only the file's first bytes can be its byte-order mark, the same bytes at the
    // start of a line are text, as the program's own reader takes them.
    QStringDecoder decodeLine(QStringDecoder::Utf8,
                              QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // After a byte order mark, as some editors write one.
    for (qsizetype start = textStartAfterByteOrderMark(text); start < text.size(); ++lineNumber) {
        const TextLineSpan span = textLineAt(text, start, carriageReturnLines);
        const QByteArrayView line = text.sliced(start, span.end - start);
        start = span.next;
        if (line.isEmpty())
            continue;
        // As the program's own reader takes nothing from such a line (IniFile), this one takes no file
        // holding one: a comment too may hide a key that another reader would take.
        if (lineRunsLinesTogether(line, carriageReturnLines)) {
            error = "line " + std::to_string(lineNumber) + " holds a " +
                    (carriageReturnLines ? "line feed" : "carriage return") +
                    " that does not end it: it may be lines run together";
            return false;
        }
        if (!line.isValidUtf8()) {
            error = "line " + std::to_string(lineNumber) + " is no UTF-8 text";
            return false;
        }
        if (!parseLine(QString(decodeLine(line)), lineNumber, current, error))
            return false;
    }
    return true;
}

bool SimIniFile::parseLine(QStringView rawLine, int lineNumber, Section *&current, std::string &error)
{
    const QStringView line = rawLine.trimmed();
    // Made only for a reason: a file may hold millions of lines.
    const auto at = [lineNumber] { return " at line " + std::to_string(lineNumber); };
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
        return true;
    if (line.startsWith(u'[')) {
        // A comment or anything else after the closing bracket makes it no header.
        if (!line.endsWith(u']') || line.count(u']') != 1) {
            error = "bad section header" + at() + ": " + line.toString().toStdString();
            return false;
        }
        const QString name = line.mid(1, line.size() - 2).trimmed().toString();
        current = section(name);
        if (!current) {
            m_sectionIndex.insert(name, m_sections.size());
            m_sections.push_back({name, lineNumber, {}, {}, false});
            current = &m_sections.back();
        }
        return true;
    }
    const qsizetype equals = line.indexOf(u'=');
    const QString key = equals < 0 ? QString() : line.first(equals).trimmed().toString();
    if (key.isEmpty()) {
        error = "line " + std::to_string(lineNumber) + " is no [Section], Key=Value or comment";
        return false;
    }
    if (!current) {
        error = "key " + key.toStdString() + at() + " is outside any section";
        return false;
    }
    if (current->entryIndex.contains(key)) {
        error = key.toStdString() + " written twice in [" + current->name.toStdString() + "]" + at();
        return false;
    }
    QStringView value = line.sliced(equals + 1).trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    // A control character (a NUL among them) would end the value early for some readers and not for
    // others, so no value holds one.
    if (std::any_of(value.begin(), value.end(),
                    [](QChar c) { return c.category() == QChar::Other_Control; })) {
        error = "bad value of " + key.toStdString() + at() + ": " + value.toString().toStdString() +
                " holds a control character";
        return false;
    }
    current->entryIndex.insert(key, current->entries.size());
    current->entries.push_back({key, value.toString(), lineNumber});
    return true;
}

const SimIniEntry *SimIniFile::find(const QString &sectionName, const QString &key)
{
    m_knownSections.insert(sectionName);
    m_knownKeys.insert(sectionName + '/' + key);
    const Section *named = section(sectionName);
    if (!named)
        return nullptr;
    const auto found = named->entryIndex.constFind(key);
    return found == named->entryIndex.cend() ? nullptr : &named->entries[*found];
}

std::vector<SimIniEntry> SimIniFile::keysOf(const QString &sectionName)
{
    m_knownSections.insert(sectionName);
    Section *named = section(sectionName);
    if (!named)
        return {};
    named->allKnown = true;
    return named->entries;
}

bool SimIniFile::checkAllKnown(std::string &error) const
{
    // The name as the reader spells it, when the file spells it in another case.
    const auto knownSpelling = [](const QSet<QString> &known, const QString &name) {
        for (const QString &spelling : known) {
            if (spelling.compare(name, Qt::CaseInsensitive) == 0)
                return spelling;
        }
        return QString();
    };
    int firstLine = 0;
    for (const Section &section : m_sections) {
        std::string fault;
        int line = section.line;
        if (!m_knownSections.contains(section.name)) {
            const QString spelling = knownSpelling(m_knownSections, section.name);
            fault =
                "section [" + section.name.toStdString() + "] at line " + std::to_string(line) +
                (spelling.isEmpty() ? " is unknown" : " must be written [" + spelling.toStdString() + "]");
        } else if (!section.allKnown) {
            for (const SimIniEntry &entry : section.entries) {
                if (m_knownKeys.contains(section.name + '/' + entry.key))
                    continue;
                const QString spelling = knownSpelling(m_knownKeys, section.name + '/' + entry.key);
                line = entry.line;
                fault = simIniKeyAt(section.name, entry) +
                        (spelling.isEmpty() ? " is unknown"
                                            : " must be written " + spelling.section('/', 1).toStdString());
                break;
            }
        }
        if (!fault.empty() && (firstLine == 0 || line < firstLine)) {
            firstLine = line;
            error = fault;
        }
    }
    return firstLine == 0;
}

// The reason for a value the reader does not take, naming its key and line; "why" adds what is taken.
bool refuseValue(const SimIniEntry &entry, std::string &error, const std::string &why = {})
{
    error = "bad value of " + entry.key.toStdString() + " at line " + std::to_string(entry.line) + why;
    return false;
}

// A decimal number from minimum to maximum; the refusal names the range.
bool readNumber(SimIniFile &ini, const QString &section, const char *key, unsigned minimum, unsigned maximum,
                unsigned &value, std::string &error)
{
    const SimIniEntry *entry = ini.find(section, key);
    if (!entry)
        return true;
    bool ok = false;
    const unsigned read = entry->value.toUInt(&ok);
    if (!ok || read < minimum || read > maximum)
        return refuseValue(*entry, error,
                           " (" + std::to_string(minimum) + " to " + std::to_string(maximum) + ")");
    value = read;
    return true;
}

// A text the chassis serves in a field of maxBytes bytes (UTF-8); a longer one is refused, not cut.
bool readText(SimIniFile &ini, const QString &section, const char *key, size_t maxBytes, std::string &text,
              std::string &error)
{
    const SimIniEntry *entry = ini.find(section, key);
    if (!entry)
        return true;
    const std::string read = entry->value.toStdString();
    if (read.size() > maxBytes)
        return refuseValue(*entry, error,
                           " (" + std::to_string(read.size()) + " bytes; the field holds at most " +
                               std::to_string(maxBytes) + ")");
    text = read;
    return true;
}

bool readFlag(SimIniFile &ini, const QString &section, const char *key, bool &flag, std::string &error)
{
    unsigned value = flag ? 1 : 0;
    if (!readNumber(ini, section, key, 0, 1, value, error))
        return false;
    flag = value != 0;
    return true;
}

bool loadDevice(SimIniFile &ini, SimDeviceProfile &device, std::string &error)
{
    const QString section = QStringLiteral("Device");
    if (const SimIniEntry *profile = ini.find(section, "Profile");
        profile && !simDeviceProfile(profile->value.toStdString(), device))
        return refuseValue(*profile, error);
    constexpr int64_t Ns = 1000, Us = 1000 * Ns, Ms = 1000 * Us;
    struct Duration
    {
        const char *key;
        int64_t &value;
        int64_t unit;
    };
    const Duration durations[] = {
        {"JoinDelayUs", device.joinDelay, Us},     {"JoinJitterUs", device.joinJitter, Us},
        {"LeaveDelayUs", device.leaveDelay, Us},   {"LastMemberQueryMs", device.lastMemberQueryInterval, Ms},
        {"BaseLatencyNs", device.baseLatency, Ns}, {"QueueingLatencyNs", device.queueingLatency, Ns}};
    for (const Duration &duration : durations) {
        unsigned value = static_cast<unsigned>(duration.value / duration.unit);
        if (!readNumber(ini, section, duration.key, 0, 100'000'000, value, error))
            return false;
        duration.value = int64_t(value) * duration.unit;
    }
    unsigned count = device.lastMemberQueryCount, groups = device.groupTableSize,
             percent = device.smallFrameForwardingPercent, queue = device.egressQueueBytes,
             loss = device.lossPpm, seed = device.seed;
    if (!readNumber(ini, section, "LastMemberQueryCount", 0, 10, count, error) ||
        !readNumber(ini, section, "GroupTableSize", 0, 1'000'000, groups, error) ||
        !readNumber(ini, section, "SmallFrameForwardingPercent", 1, 100, percent, error) ||
        !readNumber(ini, section, "EgressQueueBytes", 0, 16'777'216, queue, error) ||
        !readNumber(ini, section, "LossPpm", 0, 1'000'000, loss, error) ||
        !readNumber(ini, section, "Seed", 0, 0xFFFFFFFFu, seed, error) ||
        !readFlag(ini, section, "FastLeave", device.fastLeave, error) ||
        !readFlag(ini, section, "SourceFiltering", device.sourceFiltering, error) ||
        !readFlag(ini, section, "FloodUnregistered", device.floodUnregistered, error))
        return false;
    device.lastMemberQueryCount = count;
    device.groupTableSize = groups;
    device.smallFrameForwardingPercent = percent;
    device.egressQueueBytes = queue;
    device.lossPpm = loss;
    device.seed = seed;
    return true;
}

bool loadChassis(SimIniFile &ini, SimConfig &config, std::string &error)
{
    const QString section = QStringLiteral("Chassis");
    unsigned chassis = config.chassis, card = config.controllerCard, port = config.controllerPort;
    if (!readNumber(ini, section, "Number", 1, 255, chassis, error) ||
        !readNumber(ini, section, "ControllerCard", 1, 16, card, error) ||
        !readNumber(ini, section, "ControllerPort", 1, 4, port, error) ||
        !readFlag(ini, section, "OutdatedFirmware", config.outdatedFirmware, error) ||
        !readFlag(ini, section, "RequireLock", config.requireLock, error) ||
        !readFlag(ini, section, "ReleaseLocksOnDisconnect", config.releaseLocksOnDisconnect, error) ||
        !readFlag(ini, section, "FamilyMustMatch", config.familyMustMatch, error))
        return false;
    config.chassis = static_cast<uint16_t>(chassis);
    config.controllerCard = static_cast<uint8_t>(card);
    config.controllerPort = static_cast<uint8_t>(port);
    if (const SimIniEntry *controller = ini.find(section, "Controller")) {
        const QString &character = controller->value;
        if (character.size() != 1 || !QString("01_23").contains(character))
            return refuseValue(*controller, error);
        config.controller = character.at(0).toLatin1();
    }
    if (!readText(ini, section, "Version", KvProtocol::MaxVersionLength, config.versionText, error) ||
        !readText(ini, section, "ModelName", KvProtocol::Layout::Eeprom::ModelNameSize - 1,
                  config.chassisModelName, error))
        return false;
    if (const SimIniEntry *timeScale = ini.find(section, "TimeScale")) {
        bool ok = false;
        const double scale = timeScale->value.toDouble(&ok);
        if (!ok || !isValidTimeScale(scale))
            return refuseValue(*timeScale, error, std::string(" (") + TimeScaleRange + ")");
        config.timeScale = scale;
    }
    if (const SimIniEntry *pcapFile = ini.find(section, "PcapFile")) {
        if (pcapFile->value.isEmpty())
            return refuseValue(*pcapFile, error, " (names no file)");
        config.pcapFile = pcapFile->value.toStdString();
    }
    unsigned pcapLimit = static_cast<unsigned>(std::min(config.pcapFrameLimit, MaxPcapFrameLimit));
    if (!readNumber(ini, section, "PcapFrameLimit", 0, MaxPcapFrameLimit, pcapLimit, error))
        return false;
    config.pcapFrameLimit = pcapLimit;
    return true;
}

bool loadModules(SimIniFile &ini, SimConfig &config, std::string &error)
{
    const std::vector<SimIniEntry> entries = ini.keysOf(QStringLiteral("Modules"));
    if (!entries.empty())
        config.modules.clear();
    for (const SimIniEntry &entry : entries) {
        const QString &key = entry.key;
        const QString slotText = key.mid(4);
        const bool slotDigits =
            !slotText.isEmpty() &&
            std::all_of(slotText.begin(), slotText.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!slotDigits || !key.startsWith("Card", Qt::CaseInsensitive)) {
            error = simIniKeyAt("Modules", entry) + " is unknown";
            return false;
        }
        if (!key.startsWith("Card")) {
            error = simIniKeyAt("Modules", entry) + " must be written Card" + slotText.toStdString();
            return false;
        }
        const unsigned slot = slotText.toUInt();
        const QStringList parts = entry.value.split(u',');
        bool typeOk = false, portsOk = parts.size() < 2;
        const unsigned type = parts.value(0).trimmed().toUInt(&typeOk);
        const unsigned ports = parts.size() < 2 ? 4 : parts.value(1).trimmed().toUInt(&portsOk);
        const QString mark = parts.value(2).trimmed();
        std::string why;
        if (slot < 2 || slot > 16)
            why = "card slots are 2 to 16";
        else if (slot == config.controllerCard)
            why = "slot " + std::to_string(slot) + " holds the controller (ControllerCard)";
        else if (!typeOk || type > 255 || !isSimulatedModuleType(static_cast<uint8_t>(type)))
            why = "no simulated module type";
        else if (!portsOk || ports < 1 || ports > 4)
            why = "a module has 1 to 4 ports";
        else if (parts.size() > 3 ||
                 (parts.size() == 3 && mark.compare("outdated", Qt::CaseInsensitive) != 0))
            why = "the third field may only be outdated";
        if (!why.empty()) {
            error = "bad module entry " + key.toStdString() + " at line " + std::to_string(entry.line) +
                    " (" + why + ")";
            return false;
        }
        // Keys with leading zeros ("Card2", "Card02") name the same slot.
        const bool listed = std::any_of(config.modules.begin(), config.modules.end(),
                                        [&](const SimModule &module) { return module.card == slot; });
        if (listed) {
            error = "card slot " + std::to_string(slot) + " listed twice (" + key.toStdString() +
                    " at line " + std::to_string(entry.line) + ")";
            return false;
        }
        config.modules.push_back({static_cast<uint8_t>(slot), static_cast<uint8_t>(type),
                                  static_cast<uint8_t>(ports), parts.size() == 3});
    }
    // The default inventory stays when [Modules] lists nothing: the controller may not take one of its slots.
    const auto displaced =
        std::find_if(config.modules.begin(), config.modules.end(),
                     [&](const SimModule &module) { return module.card == config.controllerCard; });
    if (displaced != config.modules.end())
        return refuseValue(
            *ini.find(QStringLiteral("Chassis"), "ControllerCard"), error,
            " (slot " + std::to_string(displaced->card) +
                " holds a module of the default inventory; [Modules] lists the modules in its place)");
    std::sort(config.modules.begin(), config.modules.end(),
              [](const SimModule &a, const SimModule &b) { return a.card < b.card; });
    return true;
}

// Why a file of this type is no configuration file; empty for a regular file.
std::string notRegularFileReason(mode_t type)
{
    if (S_ISREG(type))
        return {};
    if (S_ISDIR(type))
        return "is a folder";
    if (S_ISFIFO(type))
        return "is a FIFO, not a regular file";
    if (S_ISCHR(type) || S_ISBLK(type))
        return "is a device, not a regular file";
    return "is not a regular file";
}

// The bytes of the configuration file at path; else why it cannot be read. Opened without waiting, as
// a FIFO would wait for a writer for good, and refused unless it is a regular file.
std::string readSimConfigFile(const std::string &path, QByteArray &bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    QFile file; // closes the descriptor once it has taken it
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString().toStdString();
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return std::strerror(errno);
    if (std::string refusal = notRegularFileReason(status.st_mode); !refusal.empty())
        return refusal;
    const std::string tooLarge =
        std::string(std::strerror(EFBIG)) + " (more than " + std::to_string(MaxSimConfigFileSize) + " bytes)";
    if (status.st_size > MaxSimConfigFileSize)
        return tooLarge;
    // Piece by piece up to one byte past the limit: a file that grows meanwhile, or one whose size the
    // system does not tell (in /proc), is refused as well, and no more memory is taken than it holds. The
    // room for the size the system tells is taken at once, so that the bytes read are not copied again.
    constexpr qsizetype Piece = 64 * 1024;
    bytes.reserve(qsizetype(status.st_size) + Piece);
    while (bytes.size() <= MaxSimConfigFileSize) {
        const qsizetype start = bytes.size();
        bytes.resize(start + Piece);
        const qint64 got = file.read(bytes.data() + start, Piece);
        bytes.resize(start + qsizetype(std::max<qint64>(got, 0)));
        if (got <= 0)
            break;
    }
    if (bytes.size() > MaxSimConfigFileSize)
        return tooLarge;
    if (file.error() != QFileDevice::NoError)
        return file.errorString().toStdString();
    return {};
}

} // namespace

bool loadSimConfig(const std::string &path, SimConfig &config, std::string &error)
{
    QByteArray bytes;
    if (const std::string refusal = readSimConfigFile(path, bytes); !refusal.empty()) {
        error = "cannot read " + path + ": " + refusal;
        return false;
    }
    // As the program's own readers tell them: by a byte-order mark, or by where the NUL bytes stand. Any
    // other NUL byte is named by its line.
    if (const TextEncoding encoding = textEncodingOf(bytes);
        encoding == TextEncoding::Utf16 || encoding == TextEncoding::Utf32) {
        error = "cannot read " + path + ": the file is in " +
                (encoding == TextEncoding::Utf16 ? "UTF-16" : "UTF-32") + ", and only UTF-8 text is read";
        return false;
    }
    SimIniFile ini;
    if (!ini.parse(bytes, error) || !loadChassis(ini, config, error) ||
        !loadDevice(ini, config.device, error) || !loadModules(ini, config, error) ||
        !ini.checkAllKnown(error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

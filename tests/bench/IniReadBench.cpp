// The INI readers over files of 16 MiB, the most they take, each of one kind of line: ordinary lines (a
// language file's "Key_N=Text number N ..."), line ends alone (LF), "[" lines, carriage returns alone and
// lines of a byte that is not UTF-8. Each reader is timed and its peak memory measured: the program's as
// it reads a language file (its texts and the lines not UTF-8), as the language manager switches to it
// (the English file beside it) and as it reads a setting (one key looked up through the whole file), and
// the chassis simulator's (loadSimConfig). A file of many short lines should cost about what ordinary
// lines of the same size cost: the ratios compare each kind with ordinary lines.
#include "BenchMemory.h"
#include "BenchRatio.h"

#include "app/LangMag.h"
#include "kvserver/SimConfig.h"
#include "platform/IniFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The most a file of another kind of line may cost over ordinary lines, in time and in peak memory.
constexpr double kGoal = 2.0;

struct FileKind
{
    const char *name;
    QByteArray (*bytes)();
};

// One line repeated up to the size limit.
QByteArray repeatedUpToTheLimit(const QByteArray &line)
{
    return line.repeated(IniFile::kMaxFileSize / line.size());
}

QByteArray ordinaryLines()
{
    QByteArray text("[STRINGS]\n");
    text.reserve(IniFile::kMaxFileSize);
    for (int i = 0;; ++i) {
        const QByteArray line = "Key_" + QByteArray::number(i) + "=Text number " + QByteArray::number(i) +
                                " of the language file\n";
        if (text.size() + line.size() > IniFile::kMaxFileSize)
            return text;
        text += line;
    }
}

const FileKind kFileKinds[] = {
    {"OrdinaryLines", ordinaryLines},
    {"LineEnds", [] { return repeatedUpToTheLimit("\n"); }},
    {"BracketLines", [] { return repeatedUpToTheLimit("[\n"); }},
    {"CarriageReturns", [] { return repeatedUpToTheLimit("\r"); }},
    {"LinesNotUtf8", [] { return repeatedUpToTheLimit("\xFF\n"); }},
};

struct Reader
{
    const char *name;
    bool (*read)(const QString &path); // false when the file was not read as expected
};

const Reader kReaders[] = {
    // The program's read of a language file: its texts and the lines holding bytes that are not UTF-8.
    {"BM_LanguageFileRead",
     [](const QString &path) {
         IniFile file;
         const bool loaded = bool(file.load(path));
         benchmark::DoNotOptimize(file.entries(u"STRINGS"));
         benchmark::DoNotOptimize(file.linesNotUtf8());
         return loaded;
     }},
    // A language switch to the file, the English file beside it: what the language manager reads and tells.
    {"BM_LanguageSwitch",
     [](const QString &path) {
         CLangMag manager;
         QString problem;
         const QFileInfo file(path);
         manager.SelectLanguage(file.path() + u'/', file.fileName(), problem);
         return !manager.GetString(QStringLiteral("Menu_File")).isEmpty();
     }},
    // The program's read of a setting, a key the file does not hold: the whole file is looked through.
    {"BM_SettingRead",
     [](const QString &path) {
         return IniFile::getString(path, u"Language", u"SelLangFile", QStringLiteral("none"), 1024) ==
                u"none";
     }},
    // The simulator's read, which takes the files of line ends and refuses the others by a line of theirs.
    {"BM_SimConfigRead",
     [](const QString &path) {
         SimConfig config;
         std::string error;
         return loadSimConfig(QFile::encodeName(path).toStdString(), config, error) ||
                error.find("line") != std::string::npos;
     }},
};

// Reads the file at path again and again; the time per read and the peak memory the reads take.
void BM_Read(benchmark::State &state, const Reader *reader, const QString &path)
{
    const PeakMemory peak;
    for (auto _ : state) {
        if (!reader->read(path))
            state.SkipWithError("the file was not read as expected");
    }
    state.counters["peak_MB"] = peak.megabytes();
}

} // namespace

int main(int argc, char *argv[])
{
    const QTemporaryDir folder;
    if (!QFile::copy(QStringLiteral(KV_SOURCE_DIR "/resources/Language/LangEng.lng"),
                     folder.filePath(QStringLiteral("LangEng.lng"))))
        throw std::runtime_error("the English language file could not be copied");
    std::vector<BenchRatio::Pair> pairs;
    for (const FileKind &kind : kFileKinds) {
        const QString path = folder.filePath(QString::fromLatin1(kind.name) + QStringLiteral(".ini"));
        QFile file(path);
        const QByteArray bytes = kind.bytes();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("the file could not be written");
        file.close();
        for (const Reader &reader : kReaders) {
            const std::string name = std::string(reader.name) + "/" + kind.name;
            // Long enough that the first reads, whose memory is new to the process, weigh little.
            benchmark::RegisterBenchmark(name.c_str(), BM_Read, &reader, path)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2);
            if (&kind == &kFileKinds[0])
                continue;
            const std::string ordinary = std::string(reader.name) + "/" + kFileKinds[0].name;
            pairs.push_back({name + ": time", ordinary, name, ordinary, kGoal});
            pairs.push_back({name + ": peak memory", ordinary, name, ordinary, kGoal, "peak_MB"});
        }
    }
    return BenchRatio::runAndPrint(argc, argv, pairs);
}

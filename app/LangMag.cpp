#include "app/LangMag.h"

#include "platform/IniFile.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QTranslator>

#include <algorithm>
#include <cerrno>

CLangMag g_LangMag;

CLangMag::CLangMag() = default;
CLangMag::~CLangMag() = default;

namespace {

// The size of the lookup buffer: longer texts are cut to one less.
constexpr int kTextBufferChars = 1024;

// The items named in the messages; the rest are counted.
constexpr qsizetype kItemsNamed = 3;

// The first few of `count` items, and how many more there are, as the configuration's messages list them.
QString firstFewOf(const QStringList &first, qsizetype count)
{
    QString named = first.mid(0, kItemsNamed).join(QStringLiteral(", "));
    if (count > kItemsNamed)
        named += QStringLiteral(" ... (%1)").arg(count - kItemsNamed);
    return named;
}

QString firstFewNamed(const QStringList &items)
{
    return firstFewOf(items, items.size());
}

// A text as the program shows it: cut to what the lookup buffer holds, each backslash-n pair a line break.
QString shownLanguageText(QString text)
{
    if (text.size() >= kTextBufferChars) {
        text.truncate(kTextBufferChars - 1);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text;
}

// The English texts that the messages about the language files are made of, for when no language file
// that reads whole can word them: the English file's own texts, kept the same by a test.
struct BuiltInLanguageText
{
    const char *key;
    const char *text;
};
constexpr BuiltInLanguageText kBuiltInLanguageTexts[] = {
    {"Lang_File_Unusable", "The language file %1 cannot be used: %2.\nThe English texts are shown."},
    {"Lang_File_Not_Taken", "The language file %1 cannot be used: %2.\nThe language shown stays."},
    {"Lang_File_Refused", "The language file %1 cannot be used: %2."},
    {"Lang_File_Other_Shown", "The texts of the language file %1 are shown."},
    {"Lang_File_Lacks_Text",
     "The language file %1 lacks one of the English texts, %2: it is shown in English."},
    {"Lang_File_Lacks_Texts",
     "The language file %1 lacks %2 of the English texts (among them %3): they are shown in English."},
    {"Lang_File_Lacks_Program_Text",
     "The language file %1 lacks one of the program's texts, %2: it is shown empty."},
    {"Lang_File_Lacks_Program_Texts",
     "The language file %1 lacks %2 of the program's texts (among them %3): they are shown empty."},
    {"Lang_File_Texts_Cut",
     "The language file %1 holds texts longer than %2 characters, which are cut to their first %2: %3."},
    {"Lang_File_Not_Utf8", "The language file %1 holds bytes that are not UTF-8 text, on these lines: %2. A "
                           "text holding them shows \"\uFFFD\" in their place."},
    {"Lang_File_Lines_Run_Together",
     "The language file %1 holds a carriage return or a line feed inside these lines: %2. Each may be lines "
     "run together, so their texts are not used."},
    {"Lang_Reason_Not_In_Folder", "it is not a file of the folder %1"},
    {"Lang_Reason_Not_Found", "the file does not exist"},
    {"Lang_Reason_Folder", "it is a folder"},
    {"Lang_Reason_Not_Regular", "it is not a regular file but a pipe, a device or a socket"},
    {"Lang_Reason_Unreadable", "the file cannot be read"},
    {"Lang_Reason_Read_Fail", "the file cannot be read (%1)"},
    {"Lang_Reason_Too_Large", "the file holds more than %1 bytes (16 MB), the most a language file may hold"},
    {"Lang_Reason_Utf16", "the file is in UTF-16, and only UTF-8 text is read"},
    {"Lang_Reason_Utf32", "the file is in UTF-32, and only UTF-8 text is read"},
    {"Lang_Reason_Nul_Bytes", "the file holds NUL bytes, which UTF-8 text never holds"},
    {"Lang_Reason_No_Text", "the file holds no text"},
    {"Lang_Reason_Mostly_Not_Utf8",
     "most of its texts hold bytes that are not UTF-8 text and would not read, on these lines: %1"},
    {"Lang_Reason_No_Text_Not_Utf8",
     "the file holds no text, and bytes that are not UTF-8 text stand on these of its lines: %1"},
    {"Lang_Reason_No_Text_Run_Together",
     "the file holds no text that can be read, and a carriage return or a line feed stands inside these of "
     "its lines: %1"},
};

// The program's texts: the keys of the English file it was built with, each case-folded form with the key as
// that file spells it, in the order of the case-folded forms.
const QMap<QString, QString> &programTextKeys()
{
    static const QMap<QString, QString> keys = [] {
        QMap<QString, QString> found;
        QFile file(QStringLiteral(":/Language/LangEng.lng"));
        if (file.open(QIODevice::ReadOnly)) {
            for (const auto &[key, text] : IniFile::fromBytes(file.readAll()).entries(u"STRINGS"))
                found.insert(key.toCaseFolded(), key);
        }
        return found;
    }();
    return keys;
}

QAction *findCommand(const QList<QAction *> &actions, int command)
{
    for (QAction *action : actions) {
        bool isNumber = false;
        if (action->data().toInt(&isNumber) == command && isNumber)
            return action;
        if (QMenu *subMenu = action->menu())
            if (QAction *found = findCommand(subMenu->actions(), command))
                return found;
    }
    return nullptr;
}

} // namespace

void CLangMag::SetLangFile(const QString &path)
{
    const std::lock_guard lock(m_lock);
    LangFile = path;
    m_fallbackFile.clear();
    m_passTexts.clear();
    loadQtTranslation();
}

bool CLangMag::SelectLanguage(const QString &folder, const QString &fileName, QString &problem)
{
    const std::lock_guard lock(m_lock);
    problem.clear();
    const QString englishName = QLatin1String(kEnglishFileName);
    const QString englishFile = folder + englishName;
    Cache englishCache;
    const QHash<QString, QString> &englishTexts = textsOf(englishFile, englishCache);
    const QString name = fileName.isEmpty() ? englishName : fileName;
    // The English file itself is read once.
    Cache chosenCache = name == englishName ? englishCache : Cache();
    const Refusal refusal = refusalOf(folder, name, chosenCache);
    const bool taken = refusal.key == nullptr;
    // The file shown until now, which stays when the selected one is not used, and may word what is told
    // about the one shown next.
    const QString shownBefore = LangFile;
    Cache shownBeforeCache = m_cache;
    textsOf(shownBefore, shownBeforeCache);
    const bool keepShown =
        !taken && QFileInfo(shownBefore).path() + u'/' == folder && usable(shownBeforeCache);
    const bool englishShown = !taken && !keepShown && usable(englishCache);
    // Without a usable English file, any other usable file of the folder is shown, the first by name.
    Refusal englishRefusal;
    Cache otherCache;
    QString other;
    if (!taken && !keepShown && !englishShown) {
        englishRefusal = refusalOf(folder, englishName, englishCache);
        other = otherUsableFile(folder, {name, englishName}, otherCache);
        if (other.isEmpty())
            return false;
    }
    int missing = 0;
    QString example;
    if (taken) {
        for (auto it = englishTexts.cbegin(); it != englishTexts.cend(); ++it) {
            if (chosenCache.texts.contains(it.key()))
                continue;
            if (missing++ == 0 || it.key() < example)
                example = it.key();
        }
    }
    const QString used = taken ? folder + name : keepShown ? shownBefore : englishShown ? englishFile : other;
    SetLangFile(used);
    m_fallbackFile = englishFile;
    // The files just read need no second reading.
    m_cache = taken ? chosenCache : keepShown ? shownBeforeCache : englishShown ? englishCache : otherCache;
    m_fallbackCache = englishCache;

    // Told in the language now shown when its file reads whole: words read from bytes that are not UTF-8
    // would not be readable. Else in the language shown before, or in English.
    const Cache *wording = nullptr;
    for (const Cache *candidate : {&m_cache, &shownBeforeCache, &englishCache}) {
        if (readsWhole(*candidate)) {
            wording = candidate;
            break;
        }
    }
    const auto text = [wording](const char *key) {
        const QString found =
            wording ? shownLanguageText(wording->texts.value(QString::fromLatin1(key).toCaseFolded()))
                    : QString();
        return found.isEmpty() ? BuiltInText(QLatin1String(key)) : found;
    };
    const auto reasonOf = [&text](const Refusal &why) {
        return why.argument.isNull() ? text(why.key) : text(why.key).arg(why.argument);
    };
    QStringList parts;
    if (!taken && used == englishFile) {
        parts << text("Lang_File_Unusable").arg(folder + name, reasonOf(refusal));
    } else if (keepShown) {
        parts << text("Lang_File_Not_Taken").arg(folder + name, reasonOf(refusal));
    } else if (!taken) {
        // Each file passed over is named with its reason: the selected one, then the English one.
        parts << text("Lang_File_Refused").arg(folder + name, reasonOf(refusal));
        if (name != englishName)
            parts << text("Lang_File_Refused").arg(englishFile, reasonOf(englishRefusal));
        parts << text("Lang_File_Other_Shown").arg(used);
    }
    if (missing == 1)
        parts << text("Lang_File_Lacks_Text").arg(folder + name, spelledKey(englishFile, example));
    else if (missing > 1)
        parts << text("Lang_File_Lacks_Texts")
                     .arg(folder + name, QString::number(missing), spelledKey(englishFile, example));
    // The program's texts that the English file lacks, and the file shown too, are shown empty. Told only of
    // an English file that is usable: one that is not was named above.
    qsizetype empty = 0;
    QString emptyExample;
    if (usable(englishCache)) {
        for (auto it = programTextKeys().cbegin(); it != programTextKeys().cend(); ++it) {
            if (!englishCache.texts.contains(it.key()) && !m_cache.texts.contains(it.key()) && empty++ == 0)
                emptyExample = it.value();
        }
    }
    if (empty == 1)
        parts << text("Lang_File_Lacks_Program_Text").arg(englishFile, emptyExample);
    else if (empty > 1)
        parts << text("Lang_File_Lacks_Program_Texts").arg(englishFile, QString::number(empty), emptyExample);
    if (!m_cache.cutKeys.isEmpty())
        parts << text("Lang_File_Texts_Cut")
                     .arg(used, QString::number(kTextBufferChars - 1), firstFewNamed(m_cache.cutKeys));
    if (!m_cache.linesNotUtf8.isEmpty())
        parts << text("Lang_File_Not_Utf8").arg(used, LineNumberList(m_cache.linesNotUtf8));
    if (!m_cache.linesRunTogether.isEmpty())
        parts << text("Lang_File_Lines_Run_Together").arg(used, LineNumberList(m_cache.linesRunTogether));
    problem = parts.join(u'\n');
    return true;
}

CLangMag::Refusal CLangMag::refusalOf(const QString &folder, const QString &name, Cache &cache)
{
    // Only a file of the folder itself: no separator, and not the folder or its parent.
    if (name.contains(u'/') || name == u"." || name == u"..")
        return {"Lang_Reason_Not_In_Folder", folder};
    const QFileInfo info(folder + name);
    if (!info.exists())
        return {"Lang_Reason_Not_Found", {}};
    if (info.isDir())
        return {"Lang_Reason_Folder", {}};
    if (!info.isFile())
        return {"Lang_Reason_Not_Regular", {}};
    if (!info.isReadable())
        return {"Lang_Reason_Unreadable", {}};
    if (textsOf(info.filePath(), cache).isEmpty())
        return noTextRefusal(cache);
    if (!usable(cache))
        return {"Lang_Reason_Mostly_Not_Utf8", LineNumberList(cache.linesNotUtf8)};
    return {};
}

QString CLangMag::otherUsableFile(const QString &folder, const QStringList &passedOver, Cache &cache)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (!passedOver.contains(name) && !refusalOf(folder, name, cache).key)
            return folder + name;
    }
    return QString();
}

QString CLangMag::spelledKey(const QString &path, const QString &foldedKey)
{
    // The file is read again, only when a text is missing: the cache keeps the case-folded keys alone,
    // so as not to hold every key twice.
    IniFile file;
    if (file.load(path)) {
        for (const auto &[key, text] : file.entries(u"STRINGS")) {
            if (key.toCaseFolded() == foldedKey)
                return key;
        }
    }
    return foldedKey;
}

bool CLangMag::readsWhole(const Cache &cache)
{
    return cache.read && !cache.texts.isEmpty() && cache.linesNotUtf8.isEmpty();
}

bool CLangMag::usable(const Cache &cache)
{
    return !cache.texts.isEmpty() && cache.textsNotUtf8 * 2 <= cache.texts.size();
}

QString CLangMag::BuiltInText(const QString &key)
{
    for (const BuiltInLanguageText &builtIn : kBuiltInLanguageTexts) {
        if (key == QLatin1String(builtIn.key))
            return QString::fromUtf8(builtIn.text);
    }
    return QString();
}

QString CLangMag::LineNumberList(const QList<qsizetype> &lines)
{
    // Only the numbers named are written out: a file may hold millions of such lines.
    QStringList numbers;
    for (const qsizetype line : lines.first(std::min(lines.size(), kItemsNamed)))
        numbers << QString::number(line);
    return firstFewOf(numbers, lines.size());
}

CLangMag::Refusal CLangMag::noTextRefusal(const Cache &cache)
{
    switch (cache.read.error) {
    case 0:
        // Bytes that are not UTF-8 may be what hides the texts: a section's name holding them.
        if (!cache.linesNotUtf8.isEmpty())
            return {"Lang_Reason_No_Text_Not_Utf8", LineNumberList(cache.linesNotUtf8)};
        if (!cache.linesRunTogether.isEmpty())
            return {"Lang_Reason_No_Text_Run_Together", LineNumberList(cache.linesRunTogether)};
        return {"Lang_Reason_No_Text", {}};
    case EFBIG:
        return {"Lang_Reason_Too_Large", QString::number(IniFile::kMaxFileSize)};
    case kUtf16TextError:
        return {"Lang_Reason_Utf16", {}};
    case kUtf32TextError:
        return {"Lang_Reason_Utf32", {}};
    case kNulByteTextError:
        return {"Lang_Reason_Nul_Bytes", {}};
    default:
        return {"Lang_Reason_Read_Fail", cache.read.reason()};
    }
}

QString CLangMag::NoLanguageText(const QString &folder)
{
    return QStringLiteral("No usable language file was found in the folder %1.").arg(folder);
}

void CLangMag::loadQtTranslation()
{
    // Qt's own texts (the buttons of questions, the file dialogs) follow the language: Chinese takes Qt's
    // translation, English its built-in texts.
    if (!QCoreApplication::instance())
        return;
    const bool chinese =
        QFileInfo(LangFile).fileName().compare(QLatin1String("LangChs.lng"), Qt::CaseInsensitive) == 0;
    if (!chinese) {
        m_qtTranslator.reset();
        return;
    }
    if (m_qtTranslator)
        return;
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator.get()))
        m_qtTranslator = std::move(translator);
}

QString CLangMag::GetLangFile() const
{
    const std::lock_guard lock(m_lock);
    return LangFile;
}

const QHash<QString, QString> &CLangMag::textsOf(const QString &path, Cache &cache)
{
    struct stat info = {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
    if (!exists) {
        cache = Cache();
        return cache.texts;
    }
    if (cache.loaded && cache.path == path && cache.device == info.st_dev && cache.inode == info.st_ino &&
        cache.size == info.st_size && cache.modified.tv_sec == info.st_mtim.tv_sec &&
        cache.modified.tv_nsec == info.st_mtim.tv_nsec)
        return cache.texts;

    cache = Cache();
    cache.path = path;
    cache.loaded = true;
    cache.device = info.st_dev;
    cache.inode = info.st_ino;
    cache.size = info.st_size;
    cache.modified = info.st_mtim;
    IniFile file;
    cache.read = file.load(path);
    if (cache.read) {
        for (const auto &[key, text] : file.entries(u"STRINGS")) {
            const QString folded = key.toCaseFolded();
            if (cache.texts.contains(folded)) // the first of equal keys wins
                continue;
            cache.texts.insert(folded, text);
            if (text.size() >= kTextBufferChars)
                cache.cutKeys.append(key);
        }
        cache.linesNotUtf8 = file.linesNotUtf8();
        cache.linesRunTogether = file.linesRunTogether();
        // An empty text counts as missing: the English text stands in for it.
        cache.texts.removeIf([](const auto &entry) { return entry.value().isEmpty(); });
        // A byte that is not UTF-8 reads as U+FFFD; a file whose bytes are all UTF-8 may hold that
        // character as text.
        if (!cache.linesNotUtf8.isEmpty())
            cache.textsNotUtf8 = std::ranges::count_if(
                cache.texts, [](const QString &text) { return text.contains(QChar::ReplacementCharacter); });
    }
    return cache.texts;
}

QString CLangMag::GetString(const QString &key) const
{
    const std::lock_guard lock(m_lock);
    if (m_labelPasses > 0)
        if (const auto known = m_passTexts.constFind(key); known != m_passTexts.cend())
            return *known;
    const QString folded = key.trimmed().toCaseFolded();
    const QHash<QString, QString> &own = textsOf(LangFile, m_cache);
    QString text;
    if (const auto found = own.constFind(folded); found != own.cend())
        text = *found;
    else if (!m_fallbackFile.isEmpty() && m_fallbackFile != LangFile)
        text = textsOf(m_fallbackFile, m_fallbackCache).value(folded);
    text = shownLanguageText(text);
    if (m_labelPasses > 0)
        m_passTexts.insert(key, text);
    return text;
}

CLangMag::LabelPass::LabelPass(const CLangMag &manager) : m_manager(manager)
{
    const std::lock_guard lock(m_manager.m_lock);
    ++m_manager.m_labelPasses;
}

CLangMag::LabelPass::~LabelPass()
{
    const std::lock_guard lock(m_manager.m_lock);
    if (--m_manager.m_labelPasses == 0)
        m_manager.m_passTexts.clear();
}

void CLangMag::SetMenuTextByPosition(QWidget *menu, const QString &key, int position) const
{
    if (!menu)
        return;
    const QList<QAction *> actions = menu->actions();
    if (position >= 0 && position < actions.size())
        actions[position]->setText(GetString(key));
}

void CLangMag::SetMenuTextByCommand(QWidget *menu, const QString &key, int command) const
{
    if (!menu)
        return;
    if (QAction *action = findCommand(menu->actions(), command))
        action->setText(GetString(key));
}

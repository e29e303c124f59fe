// Feeds language files to the language manager: the input is the whole file. Each run selects it (and
// so tells what it lacks or holds wrongly), reads a few of the program's keys, every key the file names, the
// same keys again inside a labelling pass, and labels the entries of a small menu. The same file after a
// byte-order mark and a line of blanks must give the same texts: neither decides how its lines end.
#include "app/LangMag.h"
#include "platform/kvapi/TextBytes.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz_language";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made once and kept to the end: Qt's caches stay reachable rather than freed in an order of exit.
    static QApplication *instance = new QApplication(argc, argv);
    return *instance;
}

// The keys the file names: the text before each '=' of every line.
QStringList keysOf(const QByteArray &text)
{
    QStringList keys;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            keys << QString::fromUtf8(line.left(equals));
    }
    return keys;
}

void writeLanguageFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    application();
    static QTemporaryDir folder;
    static int written = 0;
    static QMenu *menu = nullptr;
    if (!menu) {
        menu = new QMenu;
        menu->addAction(QStringLiteral("Open"))->setData(32771);
        menu->addSeparator();
        menu->addMenu(QStringLiteral("Language"))->addAction(QStringLiteral("English"))->setData(32901);
    }
    // A new file each run, so the manager never takes it for the one it read before.
    const QString path = folder.filePath(QStringLiteral("Lang%1.lng").arg(++written));
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    writeLanguageFile(path, text);
    // Selected with no English file beside it: the message, if any, is made of the file's own texts when
    // it reads whole, else of the built-in English ones.
    QString problem;
    g_LangMag.SelectLanguage(folder.path() + u'/', QFileInfo(path).fileName(), problem);
    g_LangMag.SetLangFile(path);
    QStringList keys = keysOf(text);
    keys << QStringLiteral("IDS_MENU_FILE") << QStringLiteral("Note_LoadConfigFile") << QString();
    QStringList texts;
    for (const QString &key : keys)
        texts << g_LangMag.GetString(key);
    {
        CLangMag::LabelPass pass(g_LangMag);
        for (const QString &key : keys)
            g_LangMag.GetString(key);
        const QString first = keys.value(0);
        g_LangMag.SetMenuTextByPosition(menu, first, 0);
        g_LangMag.SetMenuTextByPosition(menu, first, 5);
        g_LangMag.SetMenuTextByCommand(menu, first, 32901);
    }
    QFile::remove(path);

    // A line of blanks (ASCII ones and wider) ended by either line end, after a byte-order mark, in a file
    // read as UTF-8 (a mark or NUL bytes of UTF-16 or UTF-32 would no longer stand where they did).
    if (textEncodingOf(text) == TextEncoding::Utf8) {
        const QString shifted = folder.filePath(QStringLiteral("Lang%1.lng").arg(++written));
        writeLanguageFile(shifted, QByteArray("\xEF\xBB\xBF \t\v\f\xC2\xA0\xE3\x80\x80") +
                                       (size % 2 ? '\r' : '\n') +
                                       text.sliced(text.startsWith("\xEF\xBB\xBF") ? 3 : 0));
        g_LangMag.SetLangFile(shifted);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (g_LangMag.GetString(keys[i]) != texts[i])
                std::abort();
        }
        QFile::remove(shifted);
    }
    return 0;
}

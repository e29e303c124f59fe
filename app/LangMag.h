// The language manager: every visible text is looked up by its key in section "STRINGS" of the current
// language file (an INI file in the folder "Language/").
#pragma once

#include "platform/FileSave.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <sys/stat.h>

class QTranslator;

class QWidget;

class CLangMag
{
public:
    CLangMag();
    ~CLangMag();
    CLangMag(const CLangMag &) = delete;
    CLangMag &operator=(const CLangMag &) = delete;

    // Full path of the language file: program folder + "Language/" + file name. No fallback file.
    void SetLangFile(const QString &path);
    QString GetLangFile() const;

    // The English file of the program's language folder, whose texts stand in for those the selected
    // file lacks.
    static constexpr const char *kEnglishFileName = "LangEng.lng";

    // Selects the file `fileName` of the language folder (a plain name: a path is not taken) with the
    // folder's English file behind it. A file that is missing, unreadable, holds no text or holds mostly
    // texts that are not UTF-8 (read as U+FFFD, they would not read) is not used: the file shown until now
    // stays when it is still usable, so that a switch keeps the language on show; else the English file is
    // shown; else, when it is not usable either, the first by name of the folder's other usable ".lng"
    // files. `problem` names each file passed over and why it was not (wholly) used (the texts it lacks,
    // the key of one of them as the English file spells it), the program's texts (those of the English
    // file it was built with) that a usable English file lacks and the file shown too, which are shown
    // empty (one key named as the program spells it), and the texts too long to be taken whole, the
    // lines holding bytes that are not UTF-8 and the lines that may be lines run together (whose texts are
    // not taken) of the file shown; it stays empty when there is nothing to tell. It is worded by a file
    // that reads whole (no byte that is not UTF-8): the file then shown, else the file shown before, else
    // the English file, else the built-in English texts. No name selects the English file without a word.
    // False when no file of the folder is usable: nothing is selected then.
    bool SelectLanguage(const QString &folder, const QString &fileName, QString &problem);
    // What the user is told when no file of the folder is usable (in English: there is no other).
    static QString NoLanguageText(const QString &folder);
    // The built-in English text of a key that a message about a language file is made of (the keys
    // "Lang_..."), as GetString gives the English file's; empty for any other key.
    static QString BuiltInText(const QString &key);
    // Line numbers as the messages about a file name them: the first few, and how many more there are.
    static QString LineNumberList(const QList<qsizetype> &lines);

    // The text of a key, cut to 1023 characters, with every backslash-n pair turned into a line break;
    // the fallback file's text when the language file lacks the key or holds an empty text for it; empty
    // when neither holds a text. The files are read again whenever they change. Any thread may ask (the
    // memberships file's read and save word their faults off the window's thread).
    QString GetString(const QString &key) const;

    // Relabel one entry of a menu (a QMenu or a QMenuBar) with the text of a key: by position
    // (separators count), or by command id, searched in sub-menus too. An entry's command id is the
    // integer data of its QAction. The entry keeps its id and its sub-menu.
    void SetMenuTextByPosition(QWidget *menu, const QString &key, int position) const;
    void SetMenuTextByCommand(QWidget *menu, const QString &key, int command) const;

    // While one lives, a pass that labels many windows at once (start-up builds every page and then
    // relabels them) reads each key from the file once; later requests for the key in the pass reuse
    // that text. Passes may nest; the texts are forgotten when the outermost one ends.
    class LabelPass
    {
    public:
        explicit LabelPass(const CLangMag &manager);
        ~LabelPass();
        LabelPass(const LabelPass &) = delete;
        LabelPass &operator=(const LabelPass &) = delete;

    private:
        const CLangMag &m_manager;
    };

private:
    // The parsed file, kept while its identity, size and modification time stay the same.
    struct Cache
    {
        QString path;
        bool loaded = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        QHash<QString, QString> texts; // case-folded key -> raw text
        SaveResult read;               // the outcome of reading the file
        QStringList cutKeys;           // the keys, as the file spells them, of texts too long to take whole
        QList<qsizetype> linesNotUtf8; // the lines holding bytes that are not UTF-8, from 1
        QList<qsizetype> linesRunTogether; // the lines that may be lines run together, from 1, not read
        qsizetype textsNotUtf8 = 0;        // the texts holding such bytes
    };
    // Why a file was not used: the language key of the reason and the text of its %1, if it has one.
    struct Refusal
    {
        const char *key = nullptr;
        QString argument;
    };
    static const QHash<QString, QString> &textsOf(const QString &path, Cache &cache);
    // Why the file `name` of the folder cannot be used; no key when it can (`cache` then holds its texts).
    static Refusal refusalOf(const QString &folder, const QString &name, Cache &cache);
    // The path of the first by name of the folder's usable ".lng" files but those passed over, its texts
    // in `cache`; empty when there is none.
    static QString otherUsableFile(const QString &folder, const QStringList &passedOver, Cache &cache);
    // A key of the file as the file spells it, found by its case-folded form; that form when the file no
    // longer holds it.
    static QString spelledKey(const QString &path, const QString &foldedKey);
    // The file held texts and every byte of it was UTF-8.
    static bool readsWhole(const Cache &cache);
    // The file held texts, no more than half of them holding bytes that are not UTF-8.
    static bool usable(const Cache &cache);
    // Why a regular file gave no text.
    static Refusal noTextRefusal(const Cache &cache);
    void loadQtTranslation();

    // Held while the selection, the caches or the pass's texts are read or written.
    mutable std::recursive_mutex m_lock;
    QString LangFile;
    QString m_fallbackFile;
    mutable Cache m_cache;
    mutable Cache m_fallbackCache;
    mutable int m_labelPasses = 0;
    mutable QHash<QString, QString> m_passTexts; // key as asked -> text, while a pass lives
    std::unique_ptr<QTranslator> m_qtTranslator;
};

extern CLangMag g_LangMag;

// Private-profile INI files (Setting.ini, the language files), read and written with the rules of the
// Windows profile functions that their callers expect: section and key names are case-insensitive and
// the first match wins; blanks around keys and values are trimmed; one pair of matching quotes around
// a value is removed; lines starting with ';' are comments; a missing file, section or key gives the
// default. Writing replaces the bytes of one value, adds a missing key at the end of its section or a
// missing section at the end of the file, and keeps every other byte of the file as it was: the names
// are found by their text, whatever the encoding of the rest of the file. Files are read as UTF-8 (a
// byte-order mark is accepted and kept) and written values are UTF-8; a file in UTF-16 or UTF-32, or
// one holding a NUL byte, is refused unread. A file's lines end as its first line of text ends, after the
// mark and blank lines (linesEndInCarriageReturn): in LF or CR LF, a carriage return alone then being text
// of its line, or in a carriage return alone, an LF alone then being text. A line whose text holds the
// other line end between other text may be lines run together: it is neither a header nor a key, it is
// named (linesRunTogether), and a write keeps it as it is. A line added to the file ends as the file's own
// lines do.
#pragma once

#include "platform/FileSave.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <utility>

class IniFile
{
public:
    // The profile calls: each reads (and writes) the file anew.
    // The value cut to bufferChars - 1 characters, as a buffer of that size would hold it.
    static QString getString(const QString &path, QStringView section, QStringView key,
                             const QString &defaultValue, int bufferChars);
    // The decimal value at the start of the value text; the default when the key is missing or its value
    // holds no number.
    static int getInt(const QString &path, QStringView section, QStringView key, int defaultValue);
    // Fails when nothing was written: the file exists but cannot be read (the reason of load), the names
    // or the value would break the file's lines (EINVAL), or the file could not be saved, or would be
    // longer than load takes (EFBIG) (it is then left as it was).
    static SaveResult putString(const QString &path, QStringView section, QStringView key,
                                const QString &value);

    // Largest file read; a longer one counts as unreadable (EFBIG).
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    IniFile() = default;
    // The file's text. A missing file reads as empty; one that exists but cannot be read, is no regular
    // file, is longer than kMaxFileSize or holds no UTF-8 text (readWholeTextFile) fails with the reason
    // (the file is then empty). A FIFO is refused without waiting for a writer.
    SaveResult load(const QString &path);
    // Whole or not at all: written to a temporary file beside it, then renamed over it. A file longer
    // than kMaxFileSize, which load would refuse, is not written (EFBIG).
    SaveResult save(const QString &path) const;
    static IniFile fromBytes(const QByteArray &bytes);
    QByteArray toBytes() const;

    // The trimmed, unquoted value of the first matching key of the first matching section.
    bool find(QStringView section, QStringView key, QString &value) const;
    // Every key of the first matching section with its value, in file order.
    QList<std::pair<QString, QString>> entries(QStringView section) const;
    bool setValue(QStringView section, QStringView key, const QString &value);
    // The numbers (from 1) of the lines holding bytes that are not UTF-8, each read as U+FFFD.
    QList<qsizetype> linesNotUtf8() const;
    // The numbers (from 1) of the lines that may be lines run together (lineRunsLinesTogether): a line end
    // of the other kind than the file's own stands inside their text. Nothing is read from them, and a
    // write keeps them as they are.
    QList<qsizetype> linesRunTogether() const;

private:
    // One line: where its bytes lie in the file.
    struct Line
    {
        qsizetype start = 0; // its first byte
        qsizetype end = 0;   // the byte after its text, before its line end
        qsizetype next = 0;  // the first byte of the line after it
    };

    // Calls visit(line, text) for each line that is not empty in the body of the first section named
    // `section`, in file order, until visit returns false; the text is null for lines run together. True when
    // the file has the section, `header` then being its header line.
    template <typename Visit> bool visitSection(QStringView section, Line &header, Visit visit) const;
    // The numbers of the lines whose text passes the test, in file order.
    template <typename Test> QList<qsizetype> linesWhere(Test test) const;
    // Puts a line of its own at byte `at`, the start of a line or the end of the file.
    void insertLine(qsizetype at, const QString &text);

    // The file is kept as its bytes alone, each line decoded when it is looked at, so that the memory a
    // file takes follows its size, whatever its count of lines.
    QByteArray m_bytes;
    qsizetype m_textStart = 0;          // after the byte-order mark
    bool m_carriageReturnLines = false; // its lines end in a carriage return alone
    bool m_otherLineEnds = false;       // it holds the line end byte of the other kind as well
    bool m_allUtf8 = true;              // its bytes are UTF-8 as a whole
};

#include "platform/IniFile.h"
#include "common/EncodedText.h"
#include "common/FifoGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IniFileTest : public testing::Test
{
protected:
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("Setting.ini"));

    void writeFile(const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile()
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString get(const char *section, const char *key, int bufferChars = 1024)
    {
        return IniFile::getString(path, QString::fromUtf8(section), QString::fromUtf8(key),
                                  QStringLiteral("<default>"), bufferChars);
    }
};

} // namespace

TEST_F(IniFileTest, ReadsWithTheProfileRules)
{
    writeFile("; [Language] in a comment\n"
              "Stray=before any section\n"
              "[Language]\n"
              "  SelLangFile  =  LangChs.lng  \n"
              "selLANGfile=second match is ignored\n"
              ";AutoClear=9\n"
              "Quoted=\"  a, b  \"\n"
              "Single='x'\n"
              "Unpaired=\"x'\n"
              "Empty=\n"
              "NoEquals\n"
              "[language]\n"
              "Other=in the second section of that name\n"
              "[STRINGS]\n"
              "Text=a\\nb\n");
    struct Case
    {
        const char *section, *key, *expected;
    };
    const Case table[] = {
        {"language", "SELLANGFILE", "LangChs.lng"},
        {" Language ", " SelLangFile ", "LangChs.lng"},
        {"Language", "AutoClear", "<default>"},
        {"Language", "Quoted", "  a, b  "},
        {"Language", "Single", "x"},
        {"Language", "Unpaired", "\"x'"},
        {"Language", "Empty", ""},
        {"Language", "NoEquals", "<default>"},
        {"Language", "Other", "<default>"},
        {"Language", "Stray", "<default>"},
        {"Missing", "SelLangFile", "<default>"},
        {"STRINGS", "Text", "a\\nb"}, // backslash escapes are the caller's business
    };
    for (const Case &c : table)
        EXPECT_EQ(get(c.section, c.key), QString::fromUtf8(c.expected)) << c.section << "/" << c.key;
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndIntsReadDecimally)
{
    EXPECT_EQ(get("Language", "SelLangFile"), u"<default>");
    EXPECT_EQ(IniFile::getInt(path, u"Language", u"AutoClear", -1), -1);
    writeFile("[Language]\nAutoClear=2\nNegative=-3\nPrefix=12abc\nWords=abc\n");
    EXPECT_EQ(IniFile::getInt(path, u"Language", u"AutoClear", -1), 2);
    EXPECT_EQ(IniFile::getInt(path, u"Language", u"Negative", -1), -3);
    EXPECT_EQ(IniFile::getInt(path, u"Language", u"Prefix", -1), 12);
    EXPECT_EQ(IniFile::getInt(path, u"Language", u"Words", -1), -1);
    EXPECT_EQ(IniFile::getInt(path, u"Language", u"Absent", -1), -1);
}

TEST_F(IniFileTest, CutsLongValuesToTheBuffer)
{
    writeFile("[S]\nLong=" + QByteArray(1500, 'x') + "\nEmoji=ab\xF0\x9F\x98\x80\n");
    EXPECT_EQ(get("S", "Long").size(), 1023);
    EXPECT_EQ(get("S", "Long", 1), u"");
    EXPECT_EQ(get("S", "Emoji", 4), u"ab"); // never half a surrogate pair
}

TEST_F(IniFileTest, WritesInPlaceAndKeepsEveryOtherLine)
{
    writeFile(
        "\xEF\xBB\xBF; settings\r\n[Language]\r\nselLangFile = LangEng.lng\r\n\r\n[Other]\r\nKey=1\r\n");
    EXPECT_TRUE(IniFile::putString(path, u"LANGUAGE", u"SelLangFile", QStringLiteral("LangChs.lng")));
    EXPECT_TRUE(IniFile::putString(path, u"Language", u"AutoClear", QStringLiteral("1")));
    EXPECT_TRUE(IniFile::putString(path, u"New", u"Key", QStringLiteral("v")));
    EXPECT_EQ(readFile(), QByteArray("\xEF\xBB\xBF; settings\r\n[Language]\r\nselLangFile = LangChs.lng\r\n"
                                     "AutoClear=1\r\n\r\n[Other]\r\nKey=1\r\n[New]\r\nKey=v\r\n"));
}

// Writing a value changes its bytes and nothing else: bytes that are no UTF-8 (Latin-1), the blanks and
// quotes around other values, mixed line ends and a last line without its end all stay.
TEST_F(IniFileTest, WritingAValueKeepsEveryOtherByte)
{
    struct Case
    {
        const char *name;
        QByteArray before, after;
    };
    const Case table[] = {
        {"Latin-1 elsewhere",
         "; caf\xE9\n[Language]\nSelLangFile=LangEng.lng\n[Other]\nPath=C:\\donn\xE9"
         "es\n",
         "; caf\xE9\n[Language]\nSelLangFile=LangChs.lng\n[Other]\nPath=C:\\donn\xE9"
         "es\n"},
        {"blanks, quotes and a tab kept", "[Language]\r\n SelLangFile =\t\"LangEng.lng\"  \nX=\xE9\r\n",
         "[Language]\r\n SelLangFile =\tLangChs.lng  \nX=\xE9\r\n"},
        {"new key at the end of an unended file", "[Language]\nAutoClear=1",
         "[Language]\nAutoClear=1\nSelLangFile=LangChs.lng"},
        {"new section after an unended Latin-1 line", "; \xE9t\xE9\r\n[Other]\r\nK=\xE9",
         "; \xE9t\xE9\r\n[Other]\r\nK=\xE9\r\n[Language]\r\nSelLangFile=LangChs.lng"},
        {"byte-order mark alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF[Language]\nSelLangFile=LangChs.lng\n"},
    };
    for (const Case &c : table) {
        writeFile(c.before);
        EXPECT_TRUE(IniFile::putString(path, u"Language", u"SelLangFile", QStringLiteral("LangChs.lng")))
            << c.name;
        EXPECT_EQ(readFile(), c.after) << c.name;
    }
}

// A file that holds no UTF-8 text is refused with its own reason, whether or not a byte-order mark says
// what it is, read as empty and never written over.
TEST_F(IniFileTest, FilesThatHoldNoUtf8TextAreRefused)
{
    const QString text = QStringLiteral("[L]\r\nK=v\r\nPath=C:\\donn\u00E9es\r\nName=\u6D4B\u8BD5\r\n");
    const struct
    {
        const char *name;
        QByteArray bytes;
        int error;
    } table[] = {
        {"UTF-16 LE with its mark", encodedText(text, QStringConverter::Utf16LE, true), kUtf16TextError},
        {"UTF-16 BE with its mark", encodedText(text, QStringConverter::Utf16BE, true), kUtf16TextError},
        {"UTF-16 LE without a mark", encodedText(text, QStringConverter::Utf16LE, false), kUtf16TextError},
        {"UTF-16 BE without a mark", encodedText(text, QStringConverter::Utf16BE, false), kUtf16TextError},
        {"UTF-32 LE with its mark", encodedText(text, QStringConverter::Utf32LE, true), kUtf32TextError},
        {"UTF-32 BE with its mark", encodedText(text, QStringConverter::Utf32BE, true), kUtf32TextError},
        {"UTF-32 LE without a mark", encodedText(text, QStringConverter::Utf32LE, false), kUtf32TextError},
        {"UTF-32 BE without a mark", encodedText(text, QStringConverter::Utf32BE, false), kUtf32TextError},
        {"a UTF-16 mark before invalid bytes", QByteArray("\xFF\xFE\xC3\x28\xFF[L]\n"), kUtf16TextError},
        {"one NUL in UTF-8 text", QByteArray("[L]\nK=v\0w\n", 11), kNulByteTextError},
        {"UTF-8 mark and NULs", QByteArray("\xEF\xBB\xBF[L]\n\0\0K=v\n", 14), kNulByteTextError},
        {"NULs alone", QByteArray(8, '\0'), kNulByteTextError},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        IniFile file;
        EXPECT_EQ(file.load(path).error, c.error);
        EXPECT_EQ(get("L", "K"), u"<default>");
        EXPECT_EQ(IniFile::putString(path, u"L", u"K", QStringLiteral("w")).error, c.error);
        EXPECT_EQ(readFile(), c.bytes);
    }
}

// A file's lines end as its first line of text ends, in LF (or CR LF) or in a carriage return alone; the
// other is text of its line. A line holding it between other text may be lines run together: it is named,
// and neither its key nor a header in it is read, as the program reads Setting.ini (getString) and a
// language file (entries), however many such bytes a value holds. Such bytes around a line's text only
// end empty lines.
TEST_F(IniFileTest, AFilesOwnLineEndsEndItsLines)
{
    using Entries = QList<std::pair<QString, QString>>;
    const auto entry = [](const char *key, const char *value) {
        return std::make_pair(QString::fromUtf8(key), QString::fromUtf8(value));
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
        Entries entries; // of [S], as read from the file
        QList<qsizetype> runTogether;
    } table[] = {
        {"a path in LF lines", "[S]\nPath=C:\\dir\rname\nNext=1\n", {entry("Next", "1")}, {2}},
        {"a text in LF lines", "[S]\nMenu_File=&Fi\rle\n", {}, {2}},
        {"a key after a CR in LF lines",
         "[S]\nMenu_File=&File\rMenu_Exit=INJECTED\nMenu_Exit=E&xit\n",
         {entry("Menu_Exit", "E&xit")},
         {2}},
        {"a key after a CR in CR LF lines",
         "[S]\r\nMenu_File=&File\rMenu_Exit=INJECTED\r\nMenu_Exit=E&xit\r\n",
         {entry("Menu_Exit", "E&xit")},
         {2}},
        {"more CRs in a value than LF lines",
         "[S]\nA=1\nN=1\r2\r3\r4\rB=INJECTED\rC=INJECTED\n",
         {entry("A", "1")},
         {3}},
        {"a CR in a comment", "[S]\n; old\rB=INJECTED\nC=3\n", {entry("C", "3")}, {2}},
        {"a CR between LF and CR LF lines", "[S]\nA=1\rB=2\r\nC=3\n", {entry("C", "3")}, {2}},
        {"CRs and blanks around the text of LF lines",
         "[S]\nA=1\r \r\n\r\t\rB=2\n",
         {entry("A", "1"), entry("B", "2")},
         {}},
        {"CR lines", "[S]\rA=1\rB=2\r", {entry("A", "1"), entry("B", "2")}, {}},
        {"CR lines, one ending in CR LF", "[S]\rA=1\r\nB=2\r", {entry("A", "1"), entry("B", "2")}, {}},
        {"an LF in a value of CR lines", "[S]\rA=1\nB=2\rC=3\r", {entry("C", "3")}, {2}},
        {"LFs in a value of fewer CR lines", "[S]\rA=1\nB=2\nC=3\nD=4\rE=5\r", {entry("E", "5")}, {2}},
        {"CR lines, LF after the last", "[S]\rA=1\rB=2\n", {entry("A", "1"), entry("B", "2")}, {}},
        {"a CR first, then an LF", "[S]\rA=1\nB=2", {}, {2}},
        {"a byte-order mark, then a CR before LF lines",
         "\xEF\xBB\xBF\r[S]\nA=1\nB=2\n",
         {entry("A", "1"), entry("B", "2")},
         {}},
        {"a byte-order mark, then an LF before CR lines",
         "\xEF\xBB\xBF\n[S]\rA=1\rB=2\r",
         {entry("A", "1"), entry("B", "2")},
         {}},
        {"blank lines in CR before LF lines",
         " \t\r\r \r[S]\nA=1\nB=2\n",
         {entry("A", "1"), entry("B", "2")},
         {}},
        {"a form feed's line before CR lines", "\f\n[S]\rA=1\rB=2\r", {entry("A", "1"), entry("B", "2")}, {}},
        {"an ideographic space's line before CR lines",
         "\xE3\x80\x80\r\n[S]\rA=1\rB=2\r",
         {entry("A", "1"), entry("B", "2")},
         {}},
        {"a CR between a form feed and an ideographic space after a value of LF lines",
         "[S]\nA=1\f\r\xE3\x80\x80\nB=2\n",
         {entry("A", "1"), entry("B", "2")},
         {}},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        IniFile file;
        ASSERT_TRUE(file.load(path));
        EXPECT_EQ(file.entries(u"S"), c.entries);
        EXPECT_EQ(file.linesRunTogether(), c.runTogether);
        for (const auto &[key, value] : c.entries)
            EXPECT_EQ(get("S", key.toUtf8().constData()), value) << key.toStdString();
        for (const char *injected : {"B", "C"}) {
            if (c.bytes.contains(QByteArray(injected) + "=INJECTED")) {
                EXPECT_EQ(get("S", injected), u"<default>") << injected;
            }
        }
    }
}

// A line the writer adds ends as the file's own lines do; a value written changes its bytes alone, a line
// end of the other kind beside it among the bytes kept. A line that may be lines run together is kept as
// it is, and a key it seems to hold is added as a line of its own, right after the section's header: what
// follows such a line may belong to a header run together in it.
TEST_F(IniFileTest, WritesInTheFilesOwnLineEnds)
{
    const struct
    {
        const char *name;
        QByteArray before;
        const char *key;
        QByteArray after;
    } table[] = {
        {"CR alone", "[L]\rK=v\r", "N", "[L]\rK=v\rN=w\r"},
        {"CR alone, no end on the last line", "[L]\rK=v", "N", "[L]\rK=v\rN=w"},
        {"CR alone, LF after the last line", "[L]\rK=v\rX=1\n", "N", "[L]\rK=v\rX=1\n\rN=w"},
        {"CR alone, a value before an LF", "[L]\rK=v\n\rX=1\r", "K", "[L]\rK=w\n\rX=1\r"},
        {"LF with a CR in a value", "[L]\nK=a\rb\n", "N", "[L]\nN=w\nK=a\rb\n"},
        {"CR LF with a CR in a value", "[L]\r\nK=a\rb\r\n", "N", "[L]\r\nN=w\r\nK=a\rb\r\n"},
        {"a value holding a CR", "[L]\r\nK=a\rb\r\nX=1\r\n", "K", "[L]\r\nK=w\r\nK=a\rb\r\nX=1\r\n"},
        {"a header run together", "[L]\nK=a\r[M]\nX=1\n", "N", "[L]\nN=w\nK=a\r[M]\nX=1\n"},
        {"CR, LF and CR LF mixed", "[L]\rK=v\nX=1\r\n", "N", "[L]\rN=w\rK=v\nX=1\r\n"},
        {"an empty value before a CR", "[L]\nK=\r\r\n[M]\nX=1\n", "K", "[L]\nK=w\r\r\n[M]\nX=1\n"},
        {"a tab, then a CR", "[L]\nK=\t\r\r\n", "K", "[L]\nK=\tw\r\r\n"},
        {"a blank, then an LF of CR lines", "[L]\rK= \n\r", "K", "[L]\rK= w\n\r"},
        {"a byte-order mark, then a CR", "\xEF\xBB\xBF\r[L]\nK=v\n[M]\nX=1\n", "K",
         "\xEF\xBB\xBF\r[L]\nK=w\n[M]\nX=1\n"},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.name);
        writeFile(c.before);
        ASSERT_TRUE(IniFile::putString(path, u"L", QString::fromUtf8(c.key), QStringLiteral("w")));
        EXPECT_EQ(readFile(), c.after);
        EXPECT_EQ(get("L", c.key), u"w");
    }
}

// A section header reads alike whether its bytes are ASCII or not, whatever blanks stand around it, and
// runs of empty lines in any line end hide no line.
TEST(IniFileEntries, HeadersAndEmptyLinesReadAsTheirText)
{
    const struct
    {
        QByteArray header;
        const char *section;
        const char *value; // of K in the section; null when none
    } table[] = {
        {"[S]", "S", "1"},
        {"[ s ]", "S", "1"},
        {" \t[S] ", "s", "1"},
        {"\xC2\xA0[S]", "S", "1"},                 // a no-break space before it is a blank too
        {"\xE2\x80\x83\xE3\x80\x80[S]", "S", "1"}, // so are an em space and an ideographic space
        {"\xC3\xA9[S]", "S", nullptr},
        {"[S", "S", "1"},
        {"[S]junk", "S", "1"},
        {"[\xC3\xA9t\xC3\xA9]", "\xC3\x89T\xC3\x89", "1"},
        {"[k]", "\xE2\x84\xAA", "1"}, // the Kelvin sign folds to k
        {"[]", "S", nullptr},
        {"[", "S", nullptr},
        {"[S2]", "S", nullptr},
        {"; [S]", "S", nullptr},
        {"x[S]", "S", nullptr},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.header.toStdString());
        const QByteArray text = "[Other]\nK=0\n" + c.header + "\nK=1\n";
        QString value;
        EXPECT_EQ(IniFile::fromBytes(text).find(QString::fromUtf8(c.section), u"K", value),
                  c.value != nullptr);
        if (c.value) {
            EXPECT_EQ(value, QString::fromUtf8(c.value));
        }
    }

    const QByteArray lineEnds[] = {"\n", "\r\n", "\r"};
    for (const QByteArray &end : lineEnds) {
        SCOPED_TRACE(end.toHex().toStdString());
        const QByteArray empty = end.repeated(1000);
        const IniFile file = IniFile::fromBytes(empty + "[S]" + empty + "A=\xFF" + end + empty + "B=2" + end);
        QString value;
        EXPECT_TRUE(file.find(u"S", u"B", value));
        EXPECT_EQ(value, u"2");
        EXPECT_EQ(file.linesNotUtf8(), QList<qsizetype>{2001});
    }
}

// Lines holding bytes that are not UTF-8 are named by their numbers, counted by the file's own line ends.
TEST(IniFileEntries, NamesTheLinesNotUtf8)
{
    EXPECT_EQ(IniFile::fromBytes("; caf\xE9\r[S]\rA=\xE4\xB8\rB=\xE4\xB8\xAD\rC=\xFF\n").linesNotUtf8(),
              (QList<qsizetype>{1, 3, 5}));
    EXPECT_EQ(IniFile::fromBytes("[S]\nA=\xFF\rB=1\r\nC=2\nD=\xE4\r\n").linesNotUtf8(),
              (QList<qsizetype>{2, 4}));
    EXPECT_EQ(IniFile::fromBytes("\xEF\xBB\xBF[S]\nA=1\n").linesNotUtf8(), QList<qsizetype>());
}

TEST_F(IniFileTest, CreatesTheFileAndRefusesWhatWouldBreakIt)
{
    EXPECT_TRUE(IniFile::putString(path, u"Language", u"AutoClear", QStringLiteral("-1")));
    EXPECT_EQ(readFile(), QByteArray("[Language]\nAutoClear=-1\n"));
    const QByteArray before = readFile();
    EXPECT_FALSE(IniFile::putString(path, u"Language", u"AutoClear", QStringLiteral("a\nb")));
    EXPECT_FALSE(IniFile::putString(path, u"Language", u"Auto=Clear", QStringLiteral("1")));
    EXPECT_FALSE(IniFile::putString(path, u"Lang]uage", u"Key", QStringLiteral("1")));
    EXPECT_FALSE(IniFile::putString(path, u"Language", u" ", QStringLiteral("1")));
    EXPECT_FALSE(IniFile::putString(folder.filePath(QStringLiteral("no/such/dir/Setting.ini")), u"S", u"K",
                                    QStringLiteral("v")));
    EXPECT_EQ(readFile(), before);
}

// A file that cannot be read is never written over, and the failure gives the reason of the read: a FIFO
// is refused without waiting for a writer.
TEST_F(IniFileTest, UnreadableFileIsNeverOverwritten)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Setting.ini")));
    EXPECT_EQ(IniFile::putString(path, u"S", u"K", QStringLiteral("v")).error, EISDIR);
    EXPECT_TRUE(QFileInfo(path).isDir());

    const QString loop = folder.filePath(QStringLiteral("loop.ini"));
    ASSERT_TRUE(QFile::link(loop, loop));
    EXPECT_EQ(IniFile::putString(loop, u"S", u"K", QStringLiteral("v")).error, ELOOP);
    EXPECT_TRUE(QFileInfo(loop).isSymLink());

    const QString pipe = folder.filePath(QStringLiteral("fifo.ini"));
    const FifoGuard fifo(pipe);
    EXPECT_EQ(IniFile::putString(pipe, u"S", u"K", QStringLiteral("v")).error, kNotRegularFileError);
    EXPECT_EQ(IniFile::getString(pipe, u"S", u"K", QStringLiteral("default"), 100), "default");
    EXPECT_FALSE(fifo.readerWaited());
    EXPECT_FALSE(QFileInfo(pipe).isFile());
}

// Only the file's first bytes can be its byte-order mark: the same bytes at the start of a later line are
// part of that line's key.
TEST(IniFileEntries, AByteOrderMarkAfterTheStartIsText)
{
    IniFile file = IniFile::fromBytes("\xEF\xBB\xBF[S]\n\xEF\xBB\xBFK=1\n");
    QString value;
    EXPECT_FALSE(file.find(u"S", u"K", value));
    EXPECT_TRUE(file.find(u"S", u"\uFEFFK", value));
    EXPECT_EQ(value, u"1");
    ASSERT_TRUE(file.setValue(u"S", u"K", QStringLiteral("2")));
    EXPECT_EQ(file.toBytes(), QByteArray("\xEF\xBB\xBF[S]\n\xEF\xBB\xBFK=1\nK=2\n"));
}

TEST(IniFileEntries, ListsTheFirstSectionsKeysInOrder)
{
    const IniFile file = IniFile::fromBytes("[STRINGS]\nA=1\n;B=2\nC = \"3\"\n[strings]\nD=4\n");
    const auto entries = file.entries(u"Strings");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], std::make_pair(QStringLiteral("A"), QStringLiteral("1")));
    EXPECT_EQ(entries[1], std::make_pair(QStringLiteral("C"), QStringLiteral("3")));
    EXPECT_TRUE(file.entries(u"None").isEmpty());
}

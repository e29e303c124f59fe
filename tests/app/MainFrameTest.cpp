// The main frame: menus and bars in both languages, the language switch, module information and the
// close-down behind the busy dialog.
#include "MainWindowTest.h"
#include "common/EncodedText.h"
#include "common/FifoGuard.h"
#include "common/FileSizeLimit.h"

#include "app/KvIGMPTQApp.h"
#include "app/LogDlg.h"
#include "app/MMStatusBar.h"
#include "app/MainFormView.h"
#include "app/MainFrame.h"
#include "app/ProgInfoDlg.h"
#include "app/ToolBarDlg.h"
#include "controls/widgets/ButtonST.h"
#include "engine/VirtualWaitClock.h"
#include "platform/IniFile.h"
#include "platform/ScriptedPrompter.h"
#include "ports/ModuleInfodlg.h"
#include "reports/DlgButton.h"
#include "reports/MyPropSheet.h"
#include "run/TestReportDlg.h"

#include <QCheckBox>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>
#include <QWindowStateChangeEvent>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace std::chrono_literals;

namespace {

class MainFrameTest : public MainWindowTest
{
protected:
    MainFrameTest() : MainWindowTest({.fakeLink = true, .menusRelabelled = true}) {}

    // A hardware session with ports locked by this program: (chassis, card, port).
    static void lockPorts(const std::vector<UtPortId> &ports)
    {
        g_Session.PortCount = std::uint16_t(ports.size());
        g_Session.allocatePortArrays(g_Session.PortCount);
        for (size_t i = 0; i < ports.size(); ++i) {
            g_Session.PortTable[i] = {ports[i], 53, 0};
            g_Session.LockedFlags[i] = 1;
        }
        g_Session.LockCount = g_Session.PortCount;
    }

    QStringList menuTexts() const
    {
        QStringList texts;
        for (QAction *popup : frame->menuBar()->actions()) {
            texts << popup->text();
            for (QAction *entry : popup->menu()->actions())
                texts << entry->text();
        }
        return texts;
    }
};

QStringList languageTexts(const QString &file, const QStringList &keys)
{
    QStringList texts;
    for (const QString &key : keys)
        texts << IniFile::getString(file, u"STRINGS", key, QString(), 1024)
                     .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return texts;
}

const QStringList kMenuKeys{
    QStringLiteral("Menu_File"),
    QStringLiteral("Menu_New_Test"),
    QStringLiteral("Menu_Save_Config"),
    QStringLiteral("Menu_Open_Config"),
    QStringLiteral("Menu_Exit"),
    QStringLiteral("Menu_View"),
    QStringLiteral("Menu_Module_Info"),
    QStringLiteral("Menu_Setting"),
    QStringLiteral("Menu_Port_Setting"),
    QStringLiteral("Menu_Traffic_Setting"),
    QStringLiteral("Menu_Language"),
    QStringLiteral("Menu_English"),
    QStringLiteral("Menu_Chinese"),
    QStringLiteral("Menu_Help"),
    QStringLiteral("Menu_About"),
    QStringLiteral("Menu_Corvane"),
    QStringLiteral("Menu_System_Requirements"),
};
const QStringList kBarKeys{QStringLiteral("Bar_Reconnect"),      QStringLiteral("Bar_Load"),
                           QStringLiteral("Bar_Save"),           QStringLiteral("Bar_Port_Config"),
                           QStringLiteral("Bar_Traffic_Config"), QStringLiteral("Bar_Report"),
                           QStringLiteral("Bar_PortInfo")};

} // namespace

TEST_F(MainFrameTest, WindowTitleSizesAndBars)
{
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tavrix-IGMP-TQ"));
    EXPECT_EQ(frame->minimumSize(), QSize(1024, 768));
    EXPECT_GE(frame->size().width(), 1024);
    EXPECT_EQ(frame->StatusBar->minimumHeight(), 21);
    EXPECT_EQ(frame->SettingsPath, folder.settingsPath());
    EXPECT_EQ(frame->View(), g_MainView);
}

TEST_F(MainFrameTest, SwitchingLanguageRelabelsEverythingAndPersists)
{
    const QStringList allKeys = kMenuKeys + kBarKeys;
    const auto labels = [this] {
        QStringList texts = menuTexts();
        for (CButtonST *button :
             {frame->ToolBar->Reconnect, frame->ToolBar->Load, frame->ToolBar->Save, frame->ToolBar->Pairing,
              frame->ToolBar->TestConfig, frame->ToolBar->Report, frame->ToolBar->Log})
            texts << button->text();
        return texts;
    };
    EXPECT_EQ(labels(), languageTexts(folder.languageFile("LangEng.lng"), allKeys));
    EXPECT_TRUE(frame->commandAction(CMainFrame::ID_LANGUAGE_ENGLISH)->isChecked());

    QSignalSpy viewCommands(frame->View(), &CMainFormView::commandReceived);
    frame->commandAction(CMainFrame::ID_LANGUAGE_CHINESE)->trigger();
    EXPECT_EQ(labels(), languageTexts(folder.languageFile("LangChs.lng"), allKeys));
    EXPECT_EQ(IniFile::getString(folder.settingsPath(), u"Language", u"SelLangFile", QString(), 1024),
              QStringLiteral("LangChs.lng"));
    EXPECT_TRUE(frame->commandAction(CMainFrame::ID_LANGUAGE_CHINESE)->isChecked());
    EXPECT_FALSE(frame->commandAction(CMainFrame::ID_LANGUAGE_ENGLISH)->isChecked());
    EXPECT_EQ(
        frame->StatusBar->PaneText(1),
        languageTexts(folder.languageFile("LangChs.lng"), {QStringLiteral("Status_UnConnect")}).first());
    ASSERT_EQ(viewCommands.size(), 1); // the view relabels its tree and pages
    EXPECT_EQ(viewCommands.first().first().toInt(), CMainFrame::ID_RELABEL_VIEW);

    frame->OnCommand(CMainFrame::ID_LANGUAGE_ENGLISH);
    EXPECT_EQ(IniFile::getString(folder.settingsPath(), u"Language", u"SelLangFile", QString(), 1024),
              QStringLiteral("LangEng.lng"));
    EXPECT_EQ(labels(), languageTexts(folder.languageFile("LangEng.lng"), allKeys));
}

// A setting that cannot be saved in Setting.ini is told with its reason, in the language on show; the
// choice holds for this run. A write past the file size limit is told as such.
TEST_F(MainFrameTest, SettingsThatCannotBeSavedAreToldWithTheReason)
{
    const QString chinese = folder.languageFile("LangChs.lng");
    const QString english = folder.languageFile("LangEng.lng");
    const QStringList folderInPlace =
        languageTexts(chinese, {QStringLiteral("Setting_Save_Fail"), QStringLiteral("Save_Reason_Folder")});
    const QStringList diskFull = languageTexts(
        english, {QStringLiteral("Setting_Save_Fail"), QStringLiteral("File_Reason_Too_Large")});

    {
        const FileSizeLimit limit(8);
        frame->OnCommand(CMainFrame::ID_LANGUAGE_CHINESE);
        frame->OnCommand(CMainFrame::ID_LANGUAGE_ENGLISH);
    }
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages().last(), diskFull.join(u'\n'));
    EXPECT_EQ(IniFile::getString(folder.settingsPath(), u"Language", u"SelLangFile", QString(), 1024),
              QStringLiteral("LangEng.lng"));

    ASSERT_TRUE(QFile::remove(folder.settingsPath()));
    ASSERT_TRUE(QDir().mkdir(folder.settingsPath())); // a folder in the file's place
    frame->OnCommand(CMainFrame::ID_LANGUAGE_CHINESE);
    EXPECT_TRUE(frame->commandAction(CMainFrame::ID_LANGUAGE_CHINESE)->isChecked());
    ASSERT_EQ(prompter.messages().size(), 3);
    EXPECT_EQ(prompter.messages().last(), folderInPlace.join(u'\n'));

    CLogDlg *log = frame->View()->LogDlg;
    log->autoClearBox()->click();
    EXPECT_EQ(log->AutoClear, 1);
    ASSERT_EQ(prompter.messages().size(), 4);
    EXPECT_EQ(prompter.messages().last(), folderInPlace.join(u'\n'));
}

// A Setting.ini that is no regular file, or a link to itself, is never waited on nor written through:
// each is told with its own reason, in the language on show.
TEST_F(MainFrameTest, ASettingsFileThatIsNoFileIsToldWithItsOwnReason)
{
    enum class Kind
    {
        LinkToItself,
        Fifo,
        Device
    };
    const struct
    {
        Kind kind;
        int command;
        const char *language;
        const char *reasonKey;
    } cases[] = {
        {Kind::LinkToItself, CMainFrame::ID_LANGUAGE_CHINESE, "LangChs.lng", "File_Reason_Link_Loop"},
        {Kind::LinkToItself, CMainFrame::ID_LANGUAGE_ENGLISH, "LangEng.lng", "File_Reason_Link_Loop"},
        {Kind::Fifo, CMainFrame::ID_LANGUAGE_CHINESE, "LangChs.lng", "File_Reason_Not_Regular"},
        {Kind::Device, CMainFrame::ID_LANGUAGE_ENGLISH, "LangEng.lng", "File_Reason_Not_Regular"},
    };
    const QString settings = folder.settingsPath();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reasonKey);
        ASSERT_TRUE(QFile::remove(settings));
        std::optional<FifoGuard> fifo;
        if (c.kind == Kind::Fifo)
            fifo.emplace(settings);
        else
            ASSERT_TRUE(
                QFile::link(c.kind == Kind::Device ? QStringLiteral("/dev/zero") : settings, settings));
        const qsizetype shown = prompter.messages().size();
        frame->OnCommand(c.command);
        const QStringList texts =
            languageTexts(folder.languageFile(c.language),
                          {QStringLiteral("Setting_Save_Fail"), QLatin1String(c.reasonKey)});
        EXPECT_EQ(prompter.messages().mid(shown).join(u'|').toStdString(), texts.join(u'\n').toStdString());
        EXPECT_EQ(g_LangMag.GetLangFile(), folder.languageFile(c.language)); // it holds for this run
        if (fifo) {
            EXPECT_FALSE(fifo->readerWaited());
        }
    }
}

// The language switch writes its one value into Setting.ini and leaves every other byte of the file as it
// was, Latin-1 bytes and the blanks around the value included; a file that holds no UTF-8 text (in UTF-16
// or UTF-32, with a byte-order mark or without, or holding a NUL byte) is told with its reason, in the
// language on show, and left alone.
TEST_F(MainFrameTest, TheLanguageSwitchChangesNothingElseInSettingIni)
{
    const auto writeSettings = [this](const QByteArray &bytes) {
        QFile file(folder.settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    const auto readSettings = [this] {
        QFile file(folder.settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray latin1 = "; caf\xE9\r\n[Language]\r\nSelLangFile = LangEng.lng \r\nAutoClear=1\r\n\r\n"
                              "[Other]\r\nPath=C:\\donn\xE9"
                              "es";
    ASSERT_NO_FATAL_FAILURE(writeSettings(latin1));
    frame->commandAction(CMainFrame::ID_LANGUAGE_CHINESE)->trigger();
    EXPECT_EQ(readSettings(), QByteArray(latin1).replace("LangEng.lng", "LangChs.lng"));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(u'|').toStdString();

    const QString settings =
        QStringLiteral("[Language]\r\nSelLangFile=LangChs.lng\r\n[Other]\r\nPath=C:\\données\r\n");
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *reasonKey;
    } files[] = {
        {"UTF-16 with its mark", encodedText(settings, QStringConverter::Utf16LE, true), "File_Reason_Utf16"},
        {"UTF-16 without a mark", encodedText(settings, QStringConverter::Utf16LE, false),
         "File_Reason_Utf16"},
        {"UTF-16 BE without a mark", encodedText(settings, QStringConverter::Utf16BE, false),
         "File_Reason_Utf16"},
        {"UTF-32 with its mark", encodedText(settings, QStringConverter::Utf32LE, true), "File_Reason_Utf32"},
        {"UTF-32 without a mark", encodedText(settings, QStringConverter::Utf32LE, false),
         "File_Reason_Utf32"},
        {"a NUL byte", QByteArray(latin1).replace("AutoClear=1", QByteArray("Auto\0Clear=1", 12)),
         "File_Reason_Nul_Bytes"},
    };
    for (const char *language : {"LangEng.lng", "LangChs.lng"}) {
        for (const auto &c : files) {
            SCOPED_TRACE(std::string(c.name) + " " + language);
            ASSERT_NO_FATAL_FAILURE(writeSettings(c.bytes));
            const qsizetype shown = prompter.messages().size();
            frame
                ->commandAction(QLatin1String(language) == u"LangEng.lng" ? CMainFrame::ID_LANGUAGE_ENGLISH
                                                                          : CMainFrame::ID_LANGUAGE_CHINESE)
                ->trigger();
            EXPECT_EQ(readSettings(), c.bytes);
            EXPECT_EQ(g_LangMag.GetLangFile(), folder.languageFile(language)); // it holds for this run
            EXPECT_EQ(prompter.messages().mid(shown).join(u'|').toStdString(),
                      languageTexts(folder.languageFile(language),
                                    {QStringLiteral("Setting_Save_Fail"), QLatin1String(c.reasonKey)})
                          .join(u'\n')
                          .toStdString());
        }
    }
}

// A line of Setting.ini that may be lines run together (a line end of the kind that does not end the
// file's lines inside its text) is kept as it is by the language switch, and the setting it seems to hold
// is written as a line of its own right after the section's header, where it stays in the section
// whichever way the file's lines are read. Such a line end after an empty setting stays after the value
// written, and one before the file's first line of text (after a byte-order mark, or ending a line of
// blanks such as a form feed or an ideographic space) leaves the file's lines as they end: the switch
// writes the setting where it is read.
TEST_F(MainFrameTest, TheLanguageSwitchKeepsTheLinesItCannotRead)
{
    const struct
    {
        const char *name;
        QByteArray before;
        QByteArray after; // the switch to Chinese
    } table[] = {
        {"a header run into the setting", "[Language]\nSelLangFile=LangEng.lng\r[Other]\nPath=x\r",
         "[Language]\nSelLangFile=LangChs.lng\nSelLangFile=LangEng.lng\r[Other]\nPath=x\r"},
        {"CR and LF by turns", "[Language]\rSelLangFile=LangEng.lng\n[Other]\rPath=x\n",
         "[Language]\rSelLangFile=LangChs.lng\rSelLangFile=LangEng.lng\n[Other]\rPath=x\n"},
        {"five CRs in a value of four LF lines", "[Language]\nNote=a\rb\rc\rd\re\rf\n[Other]\nPath=x\n",
         "[Language]\nSelLangFile=LangChs.lng\nNote=a\rb\rc\rd\re\rf\n[Other]\nPath=x\n"},
        {"a setting hidden in a value",
         "[Language]\nSelLangFile=LangEng.lng\nNote=1\rSelLangFile=LangEng.lng\r\r\r\r\n",
         "[Language]\nSelLangFile=LangChs.lng\nNote=1\rSelLangFile=LangEng.lng\r\r\r\r\n"},
        {"an empty setting before a CR", "[Language]\nSelLangFile=\r\r\n[Other]\nPath=x\n",
         "[Language]\nSelLangFile=LangChs.lng\r\r\n[Other]\nPath=x\n"},
        {"a tab and a CR after the setting", "[Language]\nSelLangFile=\t\r\r\n[Other]\nPath=x\n",
         "[Language]\nSelLangFile=\tLangChs.lng\r\r\n[Other]\nPath=x\n"},
        {"a byte-order mark, then a CR",
         "\xEF\xBB\xBF\r[Language]\nSelLangFile=LangEng.lng\n[Other]\nPath=x\n",
         "\xEF\xBB\xBF\r[Language]\nSelLangFile=LangChs.lng\n[Other]\nPath=x\n"},
        {"a form feed's line, then CR lines", "\f\n[Language]\rSelLangFile=LangEng.lng\r[Other]\rPath=x\r",
         "\f\n[Language]\rSelLangFile=LangChs.lng\r[Other]\rPath=x\r"},
        {"an ideographic space's line, then CR lines",
         "\xE3\x80\x80\r\n[Language]\rSelLangFile=LangEng.lng\r[Other]\rPath=x\r",
         "\xE3\x80\x80\r\n[Language]\rSelLangFile=LangChs.lng\r[Other]\rPath=x\r"},
    };
    const QString settings = folder.settingsPath();
    const auto readSettings = [&settings] {
        QFile file(settings);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.name);
        {
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(c.before), c.before.size());
        }
        frame->OnCommand(CMainFrame::ID_LANGUAGE_CHINESE);
        EXPECT_EQ(readSettings(), c.after);
        EXPECT_EQ(IniFile::getString(settings, u"Language", u"SelLangFile", QString(), 1024), u"LangChs.lng");
        frame->OnCommand(CMainFrame::ID_LANGUAGE_ENGLISH);
        EXPECT_EQ(readSettings(), QByteArray(c.after).replace("LangChs.lng", "LangEng.lng"));
        EXPECT_EQ(IniFile::getString(settings, u"Language", u"SelLangFile", QString(), 1024), u"LangEng.lng");
    }
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(u'|').toStdString();
}

// A language switch never writes a Setting.ini that the next read would refuse as too large: the user is
// told, in the language chosen, and the file stays as it was, so that it still reads.
TEST_F(MainFrameTest, TheLanguageSwitchWritesNoSettingsFileTooLargeToRead)
{
    const QString settings = folder.settingsPath();
    const QByteArray head = "[Other]\nKey=1\n";
    const QByteArray full = head + QByteArray(IniFile::kMaxFileSize - head.size() - 1, ';') + '\n';
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(full), IniFile::kMaxFileSize);
    }
    const struct
    {
        int command;
        const char *language;
    } switches[] = {{CMainFrame::ID_LANGUAGE_CHINESE, "LangChs.lng"},
                    {CMainFrame::ID_LANGUAGE_ENGLISH, "LangEng.lng"}};
    for (const auto &s : switches) {
        SCOPED_TRACE(s.language);
        const qsizetype shown = prompter.messages().size();
        frame->OnCommand(s.command);
        EXPECT_EQ(g_LangMag.GetLangFile(), folder.languageFile(s.language)); // it holds for this run
        EXPECT_EQ(prompter.messages().mid(shown),
                  QStringList(languageTexts(folder.languageFile(s.language),
                                            {QStringLiteral("Setting_Save_Fail"),
                                             QStringLiteral("File_Reason_Too_Large")})
                                  .join(u'\n')));
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == full);
        EXPECT_EQ(IniFile::getString(settings, u"Other", u"Key", QString(), 1024), u"1");
    }
}

// A language file that cannot be read whole (saved as GB18030, as an editor set to a Chinese code page
// saves it) is told in words that read: the language shown before the switch when its file reads whole,
// else English built in. The message names the file and its lines that are not UTF-8 text, and what else
// the switch tells (a text the file lacks, a file refused for UTF-16 or a NUL byte) is worded so too. A file
// most of whose texts are not UTF-8 is not used: the language shown stays, and the setting with it.
TEST_F(MainFrameTest, ALanguageFileThatCannotBeReadWholeIsToldInWordsThatRead)
{
    enum class Damage
    {
        None,
        Gb18030,
        // Menu_Help's line taken out, and a comment and a text in GB18030 added: a few lines not UTF-8.
        Gb18030LinesWithoutMenuHelp,
        // Every text ends in a Latin-1 byte.
        Latin1EveryText,
        Utf16,
        NulByte
    };
    const QString shippedFolder = QStringLiteral(KV_SOURCE_DIR "/resources/Language/");
    const auto shippedBytes = [&](const char *name) {
        QFile file(shippedFolder + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const auto damaged = [&](const char *name, Damage damage) {
        QByteArray bytes = shippedBytes(name);
        QStringEncoder gb18030("GB18030");
        EXPECT_TRUE(gb18030.isValid());
        switch (damage) {
        case Damage::None:
            break;
        case Damage::Gb18030LinesWithoutMenuHelp: {
            const qsizetype line = bytes.indexOf("\nMenu_Help=");
            bytes.remove(line, bytes.indexOf('\n', line + 1) - line);
            bytes += gb18030(QStringLiteral("; 以 GB18030 保存\r\nExtra_Text=文本\r\n"));
            break;
        }
        case Damage::Gb18030:
            bytes = gb18030(QString::fromUtf8(bytes));
            break;
        case Damage::Latin1EveryText: {
            QList<QByteArray> lines = bytes.split('\n');
            for (QByteArray &line : lines) {
                if (line.contains('='))
                    line.insert(line.indexOf('\r'), '\xE9');
            }
            bytes = lines.join('\n');
            break;
        }
        case Damage::Utf16:
            bytes = encodedText(QString::fromUtf8(bytes), QStringConverter::Utf16LE, true);
            break;
        case Damage::NulByte:
            bytes.insert(bytes.indexOf("Menu_File"), '\0');
            break;
        }
        return bytes;
    };
    // The lines of a file that are not UTF-8 text, as the message lists them: the first three and how many
    // more.
    const auto linesNotUtf8 = [](const QByteArray &bytes) {
        QStringList lines;
        const QList<QByteArray> split = bytes.split('\n');
        for (qsizetype line = 0; line < split.size(); ++line) {
            QStringDecoder utf8(QStringConverter::Utf8);
            const QString decoded = utf8(split[line]);
            if (utf8.hasError())
                lines << QString::number(line + 1);
        }
        EXPECT_FALSE(lines.isEmpty());
        return lines.mid(0, 3).join(QStringLiteral(", ")) +
               (lines.size() > 3 ? QStringLiteral(" ... (%1)").arg(lines.size() - 3) : QString());
    };
    const QString english = folder.languageFile("LangEng.lng");
    const QString chinese = folder.languageFile("LangChs.lng");
    const auto mostlyNotUtf8 = [&](const auto &text, const char *name, Damage damage) {
        return text("Lang_Reason_Mostly_Not_Utf8").arg(linesNotUtf8(damaged(name, damage)));
    };
    const struct
    {
        const char *name;
        int shownBefore;
        Damage englishDamage;
        Damage chineseDamage;
        int selected;
        const char *shownAfter; // the file shown and named in Setting.ini after the switch
        const char *wordedBy;   // the shipped file whose texts the message takes
        std::function<QString(const std::function<QString(const char *)> &)> message;
    } cases[] = {
        {"English shown, Chinese in GB18030", CMainFrame::ID_LANGUAGE_ENGLISH, Damage::None, Damage::Gb18030,
         CMainFrame::ID_LANGUAGE_CHINESE, "LangEng.lng", "LangEng.lng",
         [&](const auto &text) {
             return text("Lang_File_Unusable")
                 .arg(chinese, mostlyNotUtf8(text, "LangChs.lng", Damage::Gb18030));
         }},
        {"Chinese shown, English in GB18030", CMainFrame::ID_LANGUAGE_CHINESE, Damage::Gb18030, Damage::None,
         CMainFrame::ID_LANGUAGE_ENGLISH, "LangEng.lng", "LangChs.lng",
         [&](const auto &text) {
             return text("Lang_File_Not_Utf8")
                 .arg(english, linesNotUtf8(damaged("LangEng.lng", Damage::Gb18030)));
         }},
        {"Chinese shown, English with a Latin-1 byte in every text", CMainFrame::ID_LANGUAGE_CHINESE,
         Damage::Latin1EveryText, Damage::None, CMainFrame::ID_LANGUAGE_ENGLISH, "LangChs.lng", "LangChs.lng",
         [&](const auto &text) {
             return text("Lang_File_Not_Taken")
                 .arg(english, mostlyNotUtf8(text, "LangEng.lng", Damage::Latin1EveryText));
         }},
        {"English shown, Chinese with a few lines in GB18030 lacking a text", CMainFrame::ID_LANGUAGE_ENGLISH,
         Damage::None, Damage::Gb18030LinesWithoutMenuHelp, CMainFrame::ID_LANGUAGE_CHINESE, "LangChs.lng",
         "LangEng.lng",
         [&](const auto &text) {
             return text("Lang_File_Lacks_Text").arg(chinese, QStringLiteral("Menu_Help")) + u'\n' +
                    text("Lang_File_Not_Utf8")
                        .arg(chinese,
                             linesNotUtf8(damaged("LangChs.lng", Damage::Gb18030LinesWithoutMenuHelp)));
         }},
        {"English shown and in GB18030, Chinese in UTF-16", CMainFrame::ID_LANGUAGE_ENGLISH, Damage::Gb18030,
         Damage::Utf16, CMainFrame::ID_LANGUAGE_CHINESE, "LangEng.lng", "LangEng.lng",
         [&](const auto &text) {
             return text("Lang_File_Unusable").arg(chinese, text("Lang_Reason_Utf16")) + u'\n' +
                    text("Lang_File_Not_Utf8")
                        .arg(english, linesNotUtf8(damaged("LangEng.lng", Damage::Gb18030)));
         }},
        {"Chinese shown and holding a NUL byte, English in GB18030", CMainFrame::ID_LANGUAGE_CHINESE,
         Damage::Gb18030, Damage::NulByte, CMainFrame::ID_LANGUAGE_CHINESE, "LangEng.lng", "LangEng.lng",
         [&](const auto &text) {
             return text("Lang_File_Unusable").arg(chinese, text("Lang_Reason_Nul_Bytes")) + u'\n' +
                    text("Lang_File_Not_Utf8")
                        .arg(english, linesNotUtf8(damaged("LangEng.lng", Damage::Gb18030)));
         }},
        {"English shown and with a Latin-1 byte in every text, Chinese in GB18030: no file is usable",
         CMainFrame::ID_LANGUAGE_ENGLISH, Damage::Latin1EveryText, Damage::Gb18030,
         CMainFrame::ID_LANGUAGE_CHINESE, "LangEng.lng", "LangEng.lng",
         [&](const auto &) { return CLangMag::NoLanguageText(folder.languageFile("")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(bytes), bytes.size());
        };
        ASSERT_NO_FATAL_FAILURE(write(english, shippedBytes("LangEng.lng")));
        ASSERT_NO_FATAL_FAILURE(write(chinese, shippedBytes("LangChs.lng")));
        frame->OnCommand(c.shownBefore);
        const qsizetype shown = prompter.messages().size();
        ASSERT_NO_FATAL_FAILURE(write(english, damaged("LangEng.lng", c.englishDamage)));
        ASSERT_NO_FATAL_FAILURE(write(chinese, damaged("LangChs.lng", c.chineseDamage)));
        frame->OnCommand(c.selected);
        const QString wordingFile = shippedFolder + QLatin1String(c.wordedBy);
        const QString expected = c.message(
            [&](const char *key) { return languageTexts(wordingFile, {QLatin1String(key)}).first(); });
        EXPECT_EQ(prompter.messages().mid(shown).join(u'|').toStdString(), expected.toStdString());
        EXPECT_EQ(g_LangMag.GetLangFile(), folder.languageFile(c.shownAfter));
        EXPECT_EQ(IniFile::getString(folder.settingsPath(), u"Language", u"SelLangFile", QString(), 1024),
                  QLatin1String(c.shownAfter));
        EXPECT_FALSE(menuTexts().join(u'|').contains(QChar::ReplacementCharacter))
            << menuTexts().join(u'|').toStdString();
    }
}

TEST_F(MainFrameTest, LanguageAndModuleEntriesAreDisabledWhileRunning)
{
    g_IsRunning = 1;
    frame->UpdateMenuStates();
    for (int command :
         {CMainFrame::ID_MODULE_INFO, CMainFrame::ID_LANGUAGE_ENGLISH, CMainFrame::ID_LANGUAGE_CHINESE})
        EXPECT_FALSE(frame->commandAction(command)->isEnabled()) << command;
    frame->OnModuleInformation();
    EXPECT_EQ(prompter.messages(), QStringList{g_LangMag.GetString(QStringLiteral("Note_System_Runing"))});
    EXPECT_TRUE(frame->ModuleInfoDlg.isNull());
    g_IsRunning = 0;
    frame->UpdateMenuStates();
    EXPECT_TRUE(frame->commandAction(CMainFrame::ID_MODULE_INFO)->isEnabled());
}

TEST_F(MainFrameTest, ConnectionPaneFollowsModeAndInventory)
{
    const struct
    {
        std::uint32_t demo;
        std::uint8_t ready;
        const char *key;
    } cases[] = {{1, 1, "Status_Demo"}, {0, 1, "Status_Connected"}, {0, 0, "Status_UnConnect"}};
    for (const auto &c : cases) {
        app->DemoMode = c.demo;
        g_Session.InventoryReady = c.ready;
        frame->UpdateConnectionPane();
        EXPECT_EQ(frame->StatusBar->PaneText(1), g_LangMag.GetString(QLatin1String(c.key)));
        EXPECT_EQ(frame->StatusBar->PaneCount(), 2);
        EXPECT_EQ(frame->StatusBar->PaneIcon(1).cacheKey(), frame->StatusIcon.cacheKey());
    }
    EXPECT_EQ(g_LangMag.GetString(QStringLiteral("Status_Demo")), QStringLiteral("Demo"));
}

TEST_F(MainFrameTest, ModuleInformationRunsBehindTheBusyDialog)
{
    app->DemoMode = 1;
    VirtualWaitClock clock;
    QString busyText;
    bool busyShownDuringJob = false;
    // The demo pause inside the job: the busy dialog is on screen meanwhile.
    clock.callAfter(1000ms, [&] {
        CProgInfoDlg *busy = app->ProgressBar.Dialog();
        busyShownDuringJob = busy && busy->isVisible();
        busyText = busy ? busy->Text : QString();
    });
    frame->OnCommand(CMainFrame::ID_MODULE_INFO);
    EXPECT_TRUE(busyShownDuringJob);
    EXPECT_EQ(busyText, QStringLiteral("Detecting Halvern System..."));
    ASSERT_FALSE(frame->ModuleInfoDlg.isNull());
    EXPECT_TRUE(frame->ModuleInfoDlg->isVisible());
    EXPECT_EQ(app->ProgressBar.Count, 3u);
    EXPECT_EQ(app->ProgressBar.Dialog(), nullptr);
    // The demo pause, then the module window's own 100 ms read wait (taken in demo mode too).
    EXPECT_EQ(clock.waits(), (std::vector<std::chrono::milliseconds>{2000ms, 100ms}));

    // A second use replaces the window.
    QPointer<CModuleInfodlg> first = frame->ModuleInfoDlg;
    frame->OnCommand(CMainFrame::ID_MODULE_INFO);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(frame->ModuleInfoDlg.isNull());
}

TEST_F(MainFrameTest, ClosingDuringARunOnlyShowsTheNote)
{
    g_IsRunning = 1;
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(prompter.messages(), QStringList{g_LangMag.GetString(QStringLiteral("Note_System_Runing"))});
    EXPECT_EQ(frame->Closing, 0);
    EXPECT_TRUE(link->calls.isEmpty()) << link->calls.join(u',').toStdString();
}

TEST_F(MainFrameTest, NoToTheCloseQuestionKeepsTheFrame)
{
    prompter.queueAnswer(IDNO);
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(prompter.messages(), QStringList{g_LangMag.GetString(QStringLiteral("Note_Close_Client"))});
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(MainFrameTest, DemoCloseIsImmediateWithoutBusyDialogOrServerCall)
{
    app->DemoMode = 1;
    lockPorts({{255, 2, 1}});
    prompter.queueAnswer(IDYES);
    app->ProgressBar.Count = 1234;
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(frame->Closing, 1);
    EXPECT_TRUE(link->calls.isEmpty()) << link->calls.join(u',').toStdString();
    EXPECT_EQ(app->ProgressBar.Count, 1234u); // the busy dialog was never set up
}

TEST_F(MainFrameTest, HardwareCloseReleasesPortsPerChassisBehindTheBusyDialog)
{
    const struct
    {
        const char *name;
        std::vector<UtPortId> ports;
        std::uint32_t count;
        std::vector<UtPortSet> sets;
    } cases[] = {
        {"nothing locked", {}, 10, {}},
        {"seven ports",
         {{1, 2, 1}, {1, 2, 2}, {1, 2, 3}, {1, 2, 4}, {1, 3, 1}, {1, 6, 1}, {1, 17, 8}},
         10,
         {{1, {0x0000'010Fu, 0x01u, 0, 0x8000'0000u}}}},
        {"two chassis",
         {{1, 2, 1}, {2, 3, 2}, {1, 4, 4}, {2, 2, 1}},
         6,
         {{1, {0x0008'0001u, 0, 0, 0}}, {2, {0x0000'0201u, 0, 0, 0}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShellGlobalsGuard::resetGlobals();
        app->DemoMode = 0;
        lockPorts(c.ports);
        FakeLink server;
        ScriptedPrompter answers;
        answers.queueAnswer(IDYES);
        CMainFrame closing(folder.path());
        closing.show();
        bool busyShown = false;
        QString busyText;
        server.onCall = [&](const QString &call) {
            if (call == QStringLiteral("QueryNumOfClient")) {
                g_Session.ClientCount = 2;
                if (CProgInfoDlg *busy = app->ProgressBar.Dialog()) {
                    busyShown = busy->isVisible();
                    busyText = busy->Text;
                }
            }
        };
        EXPECT_TRUE(closing.close());
        EXPECT_TRUE(busyShown);
        EXPECT_EQ(busyText, QStringLiteral("Terminating..."));
        EXPECT_EQ(app->ProgressBar.Count, c.count);
        ASSERT_EQ(server.unlocked.size(), c.sets.size());
        for (size_t i = 0; i < c.sets.size(); ++i)
            EXPECT_EQ(std::memcmp(&server.unlocked[i], &c.sets[i], sizeof(UtPortSet)), 0) << i;
        EXPECT_EQ(server.calls.last(), QStringLiteral("TerminateProcess"));
        EXPECT_EQ(answers.messages().size(), 1); // only the close question: the server is remote
    }
}

TEST_F(MainFrameTest, LocalServerIsOfferedToStopOnlyToItsLastClient)
{
    const struct
    {
        std::uint8_t local;
        std::uint8_t inventory;
        std::uint8_t clients;
        int answer;
        bool asked;
        QStringList calls;
    } cases[] = {
        {1,
         1,
         1,
         IDYES,
         true,
         {"QueryNumOfClient", "QueryNumOfClient", "TerminateServer", "TerminateProcess", "TerminateProcess"}},
        {1, 1, 1, IDNO, true, {"QueryNumOfClient", "QueryNumOfClient", "TerminateProcess"}},
        {1, 1, 2, IDYES, false, {"QueryNumOfClient", "QueryNumOfClient", "TerminateProcess"}},
        {1, 0, 1, IDYES, false, {"QueryNumOfClient", "QueryNumOfClient", "TerminateProcess"}},
        {0, 1, 1, IDYES, false, {"QueryNumOfClient", "QueryNumOfClient", "TerminateProcess"}},
    };
    for (const auto &c : cases) {
        ShellGlobalsGuard::resetGlobals();
        VirtualWaitClock clock;
        app->DemoMode = 0;
        g_ServerOnThisMachine = c.local;
        g_Session.InventoryReceived = c.inventory;
        FakeLink server;
        server.onCall = [&](const QString &call) {
            if (call == QStringLiteral("QueryNumOfClient"))
                g_Session.ClientCount = c.clients;
        };
        ScriptedPrompter answers;
        answers.queueAnswer(IDYES);
        answers.queueAnswer(c.answer);
        CMainFrame closing(folder.path());
        closing.show();
        EXPECT_TRUE(closing.close());
        EXPECT_EQ(answers.messages().contains(g_LangMag.GetString(QStringLiteral("Note_Close_Kvserver"))),
                  c.asked);
        EXPECT_EQ(server.calls, c.calls);
    }
}

// The program ends on a signal, so nobody can be asked: the local server, this program its last client, is
// stopped only when this program started it; one that somebody else started stays.
TEST_F(MainFrameTest, ASignalStopsOnlyTheServerThisProgramStarted)
{
    for (const bool startedHere : {true, false}) {
        SCOPED_TRACE(startedHere ? "started here" : "started by somebody else");
        ShellGlobalsGuard::resetGlobals();
        VirtualWaitClock clock;
        app->DemoMode = 0;
        g_ServerOnThisMachine = 1;
        g_Session.InventoryReceived = 1;
        services->started = startedHere;
        FakeLink server;
        server.onCall = [](const QString &call) {
            if (call == QStringLiteral("QueryNumOfClient"))
                g_Session.ClientCount = 1;
        };
        CMainFrame closing(folder.path());
        closing.CloseDownWithoutAsking();
        EXPECT_EQ(server.calls.contains(QStringLiteral("TerminateServer")), startedHere);
        EXPECT_EQ(server.calls.last(), QStringLiteral("TerminateProcess"));
        EXPECT_TRUE(prompter.messages().isEmpty());
    }
}

TEST_F(MainFrameTest, RestoringFromMinimisedHoldsTheFlagFor250ms)
{
    VirtualWaitClock clock;
    std::uint8_t during = 0;
    clock.callAfter(100ms, [&] { during = frame->Restoring; });
    QWindowStateChangeEvent restore(Qt::WindowMinimized);
    QCoreApplication::sendEvent(frame.get(), &restore);
    EXPECT_EQ(during, 1);
    EXPECT_EQ(frame->Restoring, 0);
    EXPECT_EQ(clock.waits(), std::vector<std::chrono::milliseconds>{250ms});
}

// The report window follows the frame: its export bars go back to their place when the frame moves,
// a resize lays its pages out at (5, 20) of the sheet, and after a restore from the task bar the bars
// are hidden during the restore and then follow the showing rule again.
TEST_F(MainFrameTest, ReportWindowFollowsTheFrame)
{
    CMainFormView *view = frame->View();
    CTestReportDlg *report = view->ReportDlg;
    ASSERT_NE(report, nullptr);
    view->ShowTestReportPage();
    report->Results.Ran[TestMixClass] = 1;
    for (CDlgButton *bar : {report->ExcelBar, report->PdfBar})
        bar->ResultsReady = 1;
    report->ShowWithFrame();
    ASSERT_TRUE(report->PdfBar->isVisible());

    report->PdfBar->move(0, 0);
    frame->move(frame->pos() + QPoint(7, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(report->PdfBar->pos(), QPoint(report->width() - 20 - report->PdfBar->width(), 10));
    EXPECT_EQ(report->ExcelBar->x(), report->PdfBar->x() - 10 - report->ExcelBar->width());

    // The new size reaches the report window through the frame's layout, and its pages through the
    // relayout timer: waited for until the pages have the window's new size.
    const QSize reportBefore = report->size();
    frame->resize(frame->size() + QSize(40, 30));
    const auto pageInSheet = [report](int index) {
        QWidget *page = report->PropSheet->widget(index);
        return QRect(page->parentWidget()->mapTo(report->PropSheet, page->pos()), page->size());
    };
    const auto laidOut = [&] {
        if (report->size() == reportBefore)
            return false;
        const QRect expected(5, 20, report->width() - 30, report->height() - 50);
        for (int index = 0; index < report->PropSheet->count(); ++index) {
            if (pageInSheet(index) != expected)
                return false;
        }
        return true;
    };
    QTRY_VERIFY(laidOut());
    for (int index = 0; index < report->PropSheet->count(); ++index)
        EXPECT_EQ(pageInSheet(index), QRect(5, 20, report->width() - 30, report->height() - 50)) << index;

    VirtualWaitClock clock;
    bool shownDuringRestore = true;
    clock.callAfter(100ms, [&] { shownDuringRestore = report->PdfBar->isVisible(); });
    QWindowStateChangeEvent restore(Qt::WindowMinimized);
    QCoreApplication::sendEvent(frame.get(), &restore);
    EXPECT_FALSE(shownDuringRestore);
    EXPECT_TRUE(report->PdfBar->isVisible());
    EXPECT_TRUE(report->ExcelBar->isVisible());
}

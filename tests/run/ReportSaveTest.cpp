// Saving a report from the report window: the proposed name, the save dialog, the busy dialog the
// writer runs in and the message after it; at the end a whole demo run in the main frame saved from
// its Excel bar and read back.
#include "app/KvIGMPTQApp.h"
#include "app/MainFormView.h"
#include "app/MainFrame.h"
#include "app/PairOnePages.h"
#include "app/ProgInfoDlg.h"
#include "app/ShellTestSupport.h"
#include "common/EnglishTexts.h"
#include "common/FileSizeLimit.h"
#include "controls/grid/KvAvlGrid.h"
#include "controls/grid/MyCug.h"
#include "controls/widgets/ButtonST.h"
#include "controls/widgets/NumEdit.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/VirtualWaitClock.h"
#include "platform/ScriptedPrompter.h"
#include "ports/ModuleInfodlg.h"
#include "reports/CounterLog.h"
#include "reports/DlgButton.h"
#include "reports/ReportFile.h"
#include "reports/ReportMixClass.h"
#include "reports/ReportReadBack.h"
#include "reports/ReportSources.h"
#include "run/TestReportDlg.h"
#include "testpages/DlgAggregate.h"
#include "testpages/DlgCapacity.h"
#include "testpages/DlgJoinLeave.h"
#include "testpages/DlgLatency.h"
#include "testpages/DlgMixClass.h"
#include "testpages/DlgScale.h"
#include "testpages/DlgSourceFilter.h"
#include "testpages/RateTestPage.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The proposed name joins tester, DUT and time as year_month_day_hour_minute_second, each part two
// digits past the year, so 9:05:03 gives _09_05_03. The cases show that the kind picks the
// extension (kind 0 gives .xls), that slashes and backslashes become underscores while spaces
// stay, and that empty names leave just the two separators.
TEST(ReportFile, ProposedNameIsTheNamesAndTheTime)
{
    const QDateTime time(QDate(2017, 11, 27), QTime(9, 5, 3));
    struct Case
    {
        const char *tester, *dut;
        int kind;
        const char *expected;
    };
    const Case cases[] = {
        {"T1", "D1", ReportFile::kSpreadsheet, "T1_D1_2017_11_27_09_05_03.xls"},
        {"T1", "D1", ReportFile::kPdf, "T1_D1_2017_11_27_09_05_03.pdf"},
        {"New Tester", "New DUT_Device", 0, "New Tester_New DUT_Device_2017_11_27_09_05_03.xls"},
        {"../lab", "a\\b", 0, ".._lab_a_b_2017_11_27_09_05_03.xls"},
        {"", "", 0, "__2017_11_27_09_05_03.xls"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportFile::proposedName(c.tester, c.dut, c.kind, time), c.expected);
    // The folder is the Report folder under the application directory and ends with a slash.
    EXPECT_EQ(ReportFile::folder(), GetAppDirectory() + "Report/");
}

// The bar shows only when all four hold: the window is shown, some test ran, no test page is on
// show and results are ready; each later case turns one of these against the first case.
TEST(ExportBars, ShownOnlyWithTheWindowAfterARunWithResultsAndNoTestPageOnShow)
{
    struct Case
    {
        bool windowShown, anyRan, testPageVisible, resultsReady, visible;
    };
    const Case cases[] = {
        {true, true, false, true, true}, {false, true, false, true, false}, {true, false, false, true, false},
        {true, true, true, true, false}, {true, true, false, false, false},
    };
    // The streamed values name the four inputs of a failing case.
    for (const Case &c : cases)
        EXPECT_EQ(
            CTestReportDlg::ExportBarVisible(c.windowShown, c.anyRan, c.testPageVisible, c.resultsReady),
            c.visible)
            << c.windowShown << c.anyRan << c.testPageVisible << c.resultsReady;
}

namespace {

// Tester and DUT come back as T1 and D1, and the busy dialog becomes a recorder that runs its job
// at once between a "busy" entry and "busy ended", so events shows where the writer closes the
// dialog.
class ReportSaveTest : public testing::Test
{
protected:
    ReportSaveTest()
    {
        english.install();
        EngineHost &host = EngineHost::instance();
        host.testerNameSource = [] { return QStringLiteral("T1"); };
        host.dutNameSource = [] { return QStringLiteral("D1"); };
        // The job runs inside this call, so anything the writer does, a close included, lands
        // between the two entries.
        host.busyDialog = [this](const QString &text, std::uint32_t seconds, std::function<void()> job) {
            events << QStringLiteral("busy %1 %2").arg(text).arg(seconds);
            job();
            events << QStringLiteral("busy ended");
        };
        host.busyDialogClose = [this] { events << QStringLiteral("close"); };
        host.setStatusText = [](const QString &) {};
    }
    // The host's hooks capture this fixture, so both singletons are reset before it goes;
    // otherwise later tests would call into a destroyed object.
    ~ReportSaveTest() override
    {
        EngineHost::instance().reset();
        ReportSources::instance().reset();
    }

    EnglishTexts english;
    // Answers file dialogs from its queue and keeps every prompt and message shown.
    ScriptedPrompter prompter;
    // Keeps the waits asked of it; the busy test reads the last one.
    VirtualWaitClock clock;
    QTemporaryDir dir;
    CTestReportDlg report;
    // Log written by the busy dialog hooks, in call order.
    QStringList events;
};

} // namespace

TEST_F(ReportSaveTest, ACancelledDialogLeavesNoTrace)
{
    // A prior path, so the test can show a cancel keeps it.
    report.ReportPath = QStringLiteral("earlier.xls");
    // An empty name answers the save dialog as cancelled.
    prompter.queueFileName(QString());
    report.SaveReport(ReportFile::kSpreadsheet);
    ASSERT_EQ(prompter.prompts().size(), 1);
    const ScriptedPrompter::Prompt &dialog = prompter.prompts()[0];
    EXPECT_EQ(dialog.kind, ScriptedPrompter::Kind::SaveFile);
    // The dialog opens in the report folder, and the next check shows the folder is made even
    // though the save is then cancelled.
    EXPECT_EQ(QFileInfo(dialog.fileName).path() + u'/', GetAppDirectory() + "Report/");
    EXPECT_TRUE(QFileInfo(GetAppDirectory() + "Report").isDir());
    // The time part depends on the clock, so only its shape is matched.
    EXPECT_TRUE(QRegularExpression("^T1_D1_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.xls$")
                    .match(QFileInfo(dialog.fileName).fileName())
                    .hasMatch())
        << dialog.fileName.toStdString();
    EXPECT_EQ(dialog.filter, "XLS Files (*.xls);;All Files (*)");
    // A cancel opens no busy dialog, shows no message and keeps the earlier path.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(report.ReportPath, "earlier.xls");
}

TEST_F(ReportSaveTest, TheWriterRunsInsideTheBusyDialogAndItsResultIsTold)
{
    struct Case
    {
        int kind;
        const char *file;
        const char *message;
    };
    const Case cases[] = {
        {ReportFile::kSpreadsheet, "report.xls", "Save File Complete."},
        {ReportFile::kSpreadsheet, "missing/report.xls",
         "Save File Fail.\nThe file, or a folder of its path, does not exist."},
        {ReportFile::kPdf, "report.pdf", "Save File Complete."},
        {ReportFile::kPdf, "missing/report.pdf",
         "Save File Fail.\nThe file, or a folder of its path, does not exist."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        events.clear();
        // Each case writes into the temporary folder; a path under "missing" fails because that
        // folder does not exist.
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        // Messages are counted first so only this save's message is compared.
        const qsizetype shown = prompter.messages().size();
        prompter.queueFileName(path);
        report.SaveReport(c.kind);
        // The save dialog is the second-to-last prompt: one further prompt follows it in the same
        // save.
        const ScriptedPrompter::Prompt &dialog = prompter.prompts()[prompter.prompts().size() - 2];
        EXPECT_TRUE(dialog.fileName.endsWith(c.kind == ReportFile::kPdf ? ".pdf" : ".xls"));
        EXPECT_EQ(dialog.filter, c.kind == ReportFile::kPdf ? "PDF Files (*.pdf);;All Files (*)"
                                                            : "XLS Files (*.xls);;All Files (*)");
        // ReportPath takes the chosen path whether or not the write succeeds.
        EXPECT_EQ(report.ReportPath, path);
        EXPECT_EQ(prompter.messages().mid(shown), QStringList{c.message});
        // The dialog closes after the writer's second, before the message.
        EXPECT_EQ(events, (QStringList{"busy Saving Files... 3", "close", "busy ended"}));
        // The last wait recorded by the clock is one second.
        EXPECT_EQ(clock.waits().back(), std::chrono::milliseconds(1000));
        // The file exists only for the cases told "Save File Complete.".
        EXPECT_EQ(QFileInfo::exists(path), QString(c.message) == "Save File Complete.");
    }
    // A failed save does not create the missing folder.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
    // Even with no run behind it, the saved spreadsheet holds five sheets.
    const QJsonArray sheets = readReportBack(dir.filePath("report.xls"), "0-0")["sheets"].toArray();
    EXPECT_EQ(sheets.size(), 5);
}

// A report saved over an older one past the file size limit: the user is told why, and the older file
// stays as it was, whatever the report's size.
TEST_F(ReportSaveTest, AWritePastTheSizeLimitIsToldAndTheOlderReportStays)
{
    // Each kind is saved over an older file with its own extension.
    for (const int kind : {ReportFile::kSpreadsheet, ReportFile::kPdf}) {
        const QString path = dir.filePath(kind == ReportFile::kPdf ? "old.pdf" : "old.xls");
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("an older report");
        }
        const qsizetype shown = prompter.messages().size();
        prompter.queueFileName(path);
        {
            // The limit holds only inside this block, so it covers the save alone.
            const FileSizeLimit sizeLimit(1024);
            report.SaveReport(kind);
        }
        EXPECT_EQ(prompter.messages().mid(shown),
                  QStringList{"Save File Fail.\nThe file exceeds the largest size allowed."})
            << kind;
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // The older content is still there byte for byte.
        EXPECT_EQ(saved.readAll(), "an older report") << kind;
        // Hidden files are counted too: after the spreadsheet pass only old.xls is there, after
        // the PDF pass old.xls and old.pdf, so a failed write leaves no extra file behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
                  kind == ReportFile::kPdf ? 2 : 1);
    }
}

// A whole demo run of every test in the main frame, saved from the Excel bar through the frame's busy
// dialog.
TEST(ReportSaveEndToEnd, ADemoRunOfEveryTestSavesAsASpreadsheet)
{
    ShellGlobalsGuard guard;
    TempProgramFolder folder;
    ScriptedPrompter prompter;
    VirtualWaitClock clock;
    CKvIGMPTQApp app(std::make_unique<FakeServices>(folder.path()));
    // Demo mode lets the run finish with no hardware behind it.
    app.DemoMode = 1;
    g_LangMag.SetLangFile(folder.languageFile("LangEng.lng"));
    CMainFrame frame(folder.path());
    frame.show();
    CMainFormView *view = frame.View();
    CIGMPTestPlan &plan = app.TestPlan;
    // One trial of two seconds keeps the full run short; version 2 is the IGMP version copied to
    // the plan.
    plan.NumberOfTrials = 1;
    plan.TestDuration = 2;
    plan.IgmpVersion = 2;
    // Every page runs pair 1: the rate pages at fixed rates, the group pages with their watched port, the
    // Source Filter page from the source to the host.
    PairOnePages::readyEveryPage(*view, plan);
    // Tick every test so each one fills its part of the report.
    for (int test = 0; test < TestCount; ++test)
        view->TestSelected[test] = 1;
    view->OnRunTest();
    // The run's only message is the finish notice.
    ASSERT_EQ(prompter.messages(), QStringList{"Test Finished!"});
    CTestReportDlg &report = *view->ReportDlg;
    for (int test = 0; test < TestCount; ++test)
        ASSERT_EQ(report.Results.Ran[std::size_t(test)], 1) << test;
    // After a run with results and no test page on show, the Excel bar is visible.
    ASSERT_TRUE(report.ExcelBar->isVisible());

    QTemporaryDir dir;
    const QString path = dir.filePath("run.xls");
    prompter.queueFileName(path);
    bool busyShownWhileWriting = false;
    // The writer runs inside the busy dialog; its text is the saving one. The frame's driver is wrapped so
    // that the dialog is looked at when the writer starts.
    EngineHost &host = EngineHost::instance();
    // The frame's own driver is kept so it can be wrapped now and put back after the click.
    const auto frameBusyDialog = host.busyDialog;
    ASSERT_TRUE(frameBusyDialog);
    // The wrapper passes text and seconds through unchanged and checks the global busy dialog only
    // when the writer's job starts.
    host.busyDialog = [&](const QString &text, std::uint32_t seconds, std::function<void()> job) {
        frameBusyDialog(text, seconds, [&, job = std::move(job)] {
            busyShownWhileWriting =
                g_ProgInfoDlg && g_ProgInfoDlg->isVisible() && g_ProgInfoDlg->Text == "Saving Files...";
            job();
        });
    };
    report.ExcelBar->Button->click();
    // The wrapper captures locals by reference, so the frame's driver is restored before any
    // assertion can end the test.
    host.busyDialog = frameBusyDialog;
    EXPECT_TRUE(busyShownWhileWriting);
    // After the save the global busy dialog pointer is null.
    EXPECT_EQ(g_ProgInfoDlg, nullptr) << "the busy dialog is gone";
    EXPECT_EQ(prompter.messages().back(), "Save File Complete.");
    EXPECT_EQ(report.ReportPath, path);
    // The module window the report filled stays with the frame.
    ASSERT_TRUE(frame.ModuleInfoDlg);

    const QJsonObject read = readReportBack(path, "0-30");
    QStringList names;
    int pictures = 0;
    for (const QJsonValue sheet : read["sheets"].toArray()) {
        names << sheet["name"].toString();
        pictures += int(sheet["pictures"].toArray().size());
    }
    EXPECT_EQ(names, (QStringList{"Chassis Information", "System Information", "Port Information",
                                  "Test Summary", "Mixed Class Throughput", "Aggregated Multicast Throughput",
                                  "Scaled Group Forwarding", "Latency", "IGMP V3 Source Filter",
                                  "Counter Report P1"}));
    EXPECT_EQ(pictures, 10) << "each chart in the summary and on its sheet";
    const QJsonArray sheets = read["sheets"].toArray();
    QString firstHeading;
    // The first heading of the module window's grid must be the text the first sheet carries at
    // that cell.
    frame.ModuleInfoDlg->Grid()->GetCellTextTo(0, -1, firstHeading);
    EXPECT_FALSE(firstHeading.isEmpty());
    EXPECT_EQ(xlsCell(sheets[0].toObject(), 0, 1).at(3).toString(), firstHeading)
        << "the module window's grid";
    EXPECT_EQ(xlsCell(sheets[1].toObject(), 0, 0).at(3).toString(), "Model:");
    // The Mixed Class sheet starts with the page's first grid cell.
    EXPECT_EQ(xlsCell(sheets[4].toObject(), 0, 0).at(3).toString(), report.MixClassPage->Cell(0, 0));
    // The counter sheet's row names its benchmark, starting with the Mixed Class test.
    EXPECT_TRUE(xlsCell(sheets[9].toObject(), 1, 0).at(3).toString().startsWith("Benchmark:Mixed Class"));
}

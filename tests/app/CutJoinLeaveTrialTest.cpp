// A Join/Leave delay trial cut short, inside the main frame against the chassis simulator in simulated
// time: the page follows each measurement, yet the delays of a trial cut short never stand beside an
// earlier trial's; what the trials before it left stands, marked with what cut it short.
#include "RunEndFixture.h"
#include "common/PdfReadBack.h"
#include "testpages/DlgJoinLeave.h"

#include <QScopeGuard>
#include <QTableWidget>
#include <algorithm>
#include <map>

namespace {

using namespace std::chrono_literals;

using CutJoinLeaveTrialTest = RunEndFixture;

// The lines of a PDF report: the words whose boxes share a line of a page, left to right, run together.
QStringList pdfLines(const QString &file)
{
    std::vector<PdfWord> words = readPdfBack(file).Words;
    std::sort(words.begin(), words.end(), [](const PdfWord &a, const PdfWord &b) {
        return a.Page != b.Page ? a.Page < b.Page : a.Top < b.Top;
    });
    QStringList lines;
    for (auto first = words.begin(); first != words.end();) {
        const double middle = (first->Top + first->Bottom) / 2;
        auto end = std::find_if(first, words.end(), [&](const PdfWord &word) {
            return word.Page != first->Page || word.Top > middle;
        });
        std::vector<PdfWord> line(first, end);
        std::sort(line.begin(), line.end(),
                  [](const PdfWord &a, const PdfWord &b) { return a.Left < b.Left; });
        QString text;
        for (const PdfWord &word : line)
            text += word.Text;
        lines << text;
        first = end;
    }
    return lines;
}

// What the page shows: each port's row (the port, its join and its leave delay) and the two averages.
QStringList delaysShown(const CDlgJoinLeave &page)
{
    const QTableWidget &grid = *page.ResultGrid;
    QStringList rows;
    for (int row = 0; row < grid.rowCount(); ++row) {
        const QTableWidgetItem *join = grid.item(row, CDlgJoinLeave::kJoinColumn);
        if (join)
            rows << grid.item(row, 0)->text() + u'|' + join->text() + u'|' +
                        grid.item(row, CDlgJoinLeave::kLeaveColumn)->text();
    }
    return rows << page.JoinAverageLabel->text() << page.LeaveAverageLabel->text();
}

// The page as delaysShown gives it, each delay and average marked with `end`.
QStringList markedWith(const QStringList &unmarked, ResultEnd end)
{
    QStringList rows;
    for (const QString &row : unmarked) {
        QStringList parts = row.split(u'|');
        for (qsizetype at = parts.size() == 1 ? 0 : 1; at < parts.size(); ++at)
            parts[at] = ReportPage::EndText(parts[at].trimmed(), end);
        rows << parts.join(u'|');
    }
    return rows;
}

} // namespace

// Two trials of both measurements on a device that delays joins by 1 ms and leaves by 3 ms in the first
// trial, and by 2 ms and 4 ms in the second, cut by a Stop, a loss of the chassis or a refused start of the
// traffic once the trial's join delays are written, before its leave delays: in the second trial, and in the
// first. Every port's delays and both averages show what the first trial left, or, where it was the one cut,
// the page as laid out ("n/a"), each marked with what cut the trial short: on screen, in the PDF report, and
// again in the other language once the user switches to it.
TEST_P(CutJoinLeaveTrialTest, ShowsOnlyWhatFinishedTrialsLeftMarked)
{
    setShortRuns();
    CDlgJoinLeave &page = *view->JoinLeavePage;
    page.Trials.Edit->setText("2");
    app->ServerAddress = QStringLiteral("127.0.0.1");
    const auto shown = [&page] { return delaysShown(page); };
    const auto marked = markedWith;

    EngineHost &host = EngineHost::instance();
    const std::function<void(const QString &)> shownLog = host.appendLog;
    const auto restoreLog = qScopeGuard([&host, shownLog] { host.appendLog = shownLog; });
    const char *const endNames[] = {"Whole", "Stop", "Loss", "Refusal"};
    for (const int cutTrial : {2, 1}) {
        for (const ResultEnd end : {ResultEnd::Stopped, ResultEnd::ConnectionLost, ResultEnd::Failed}) {
            SCOPED_TRACE(testing::Message() << endNames[int(end)] << " in trial " << cutTrial);
            view->LogDlg->ClearLog();
            simulator.server->setMembershipDelays(1ms, 3ms);
            // The page as each trial found it (as laid out, or as the trial before left it), and as the
            // trial's join delays left it.
            std::map<int, QStringList> before;
            std::map<int, QStringList> joined;
            int trial = 0;
            bool cutDue = false;
            bool cut = false;
            host.appendLog = [&](const QString &line) {
                if (line.contains(QStringLiteral("Test Trail - "))) {
                    before[++trial] = shown();
                    if (trial == 2)
                        simulator.server->setMembershipDelays(2ms, 4ms);
                }
                if (line.startsWith(QStringLiteral("* Finish Join Group Delay Test"))) {
                    joined[trial] = shown();
                    cutDue = trial == cutTrial;
                    // The chassis refuses the start of the leave measurement's traffic.
                    if (cutDue && end == ResultEnd::Failed) {
                        cut = true;
                        cutRunShort(end);
                    }
                }
                if (shownLog)
                    shownLog(line);
            };
            runCutOnceDue(cutDue, cut, end);
            host.appendLog = shownLog;
            ASSERT_TRUE(cut) << logText();
            ASSERT_EQ(view->RunActive, 0);
            ASSERT_EQ(view->ReportDlg->Results.End[std::size_t(TestJoinLeave)], end) << logText();
            EXPECT_EQ(logLines().filter(QStringLiteral("* Finish Leave Group Delay Test")).size(),
                      cutTrial - 1)
                << logText();

            // Two ports' rows and the averages. The first trial found the page as laid out and left the
            // device's 1 ms and 3 ms; the second trial's joins showed its 2 ms.
            ASSERT_EQ(trial, cutTrial);
            ASSERT_EQ(before[cutTrial].size(), 4);
            ASSERT_EQ(joined[cutTrial].size(), 4);
            if (cutTrial == 2) {
                EXPECT_EQ(before[2].mid(2).join(u' ').toStdString(), "1.00 ms 3.00 ms");
                EXPECT_EQ(joined[2][2].toStdString(), "2.00 ms");
            } else {
                EXPECT_EQ(before[1].join(u' ').count(QStringLiteral("n/a")), 6)
                    << before[1].join(u' ').toStdString();
                EXPECT_NE(joined[1][2], before[1][2]);
            }
            // What the cut trial found, marked.
            const QStringList expected = marked(before[cutTrial], end);
            EXPECT_EQ(shown().join(u'\n').toStdString(), expected.join(u'\n').toStdString());

            // The PDF report: each average on its line, each port's delays in its row.
            const QString file = folder.path() + QStringLiteral("report");
            ASSERT_TRUE(view->ReportDlg->CounterPage->SavePdfReport(file));
            const QStringList lines = pdfLines(file);
            QStringList expectedLines;
            for (const QString &row : expected.mid(0, 2))
                expectedLines << QString(row).remove(u'|').remove(u' ');
            expectedLines
                << text("PdfReport_Join_Average").replace(QStringLiteral("%s"), expected[2]).remove(u' ')
                << text("PdfReport_Leave_Average").replace(QStringLiteral("%s"), expected[3]).remove(u' ');
            for (const QString &line : expectedLines)
                EXPECT_TRUE(lines.contains(line)) << line.toStdString() << " in\n"
                                                  << lines.join(u'\n').toStdString();

            // The marks follow the language the user switches to, and back.
            const bool english = QString::fromLatin1(GetParam().language) == u"LangEng.lng";
            g_LangMag.SetLangFile(folder.languageFile(english ? "LangChs.lng" : "LangEng.lng"));
            view->OnLanguageChanged();
            EXPECT_EQ(shown().join(u'\n').toStdString(),
                      marked(before[cutTrial], end).join(u'\n').toStdString());
            g_LangMag.SetLangFile(folder.languageFile(GetParam().language));
            view->OnLanguageChanged();
            EXPECT_EQ(shown().join(u'\n').toStdString(), expected.join(u'\n').toStdString());

            if (end == ResultEnd::ConnectionLost) {
                ASSERT_NO_FATAL_FAILURE(reconnect());
            }
        }
    }
}

// Three trials of the joins alone on a device that joins in 1, 2 and then 3 ms; the chassis refuses the
// start of the third trial's closing leaves. That trial's joins were measured and judged before them, so
// the test is complete: the page keeps the third trial's 3.00 ms, as the run's end marks a complete test.
TEST_P(CutJoinLeaveTrialTest, KeepsTheLastTrialJudgedBeforeItsClosingLeavesFail)
{
    setShortRuns();
    CDlgJoinLeave &page = *view->JoinLeavePage;
    page.Trials.Edit->setText("3");
    page.MeasureLeaveCheck->setChecked(false);
    EngineHost &host = EngineHost::instance();
    const auto restoreLog = qScopeGuard([&host, shownLog = host.appendLog] { host.appendLog = shownLog; });
    int trial = 0;
    bool refused = false;
    host.appendLog = [&, shownLog = host.appendLog](const QString &line) {
        if (line.contains(QStringLiteral("Test Trail - "))) {
            ++trial;
            simulator.server->setMembershipDelays(std::chrono::milliseconds(trial), 1ms);
        }
        if (trial == 3 && line.startsWith(QStringLiteral("* Finish Join Group Delay Test"))) {
            refused = true;
            cutRunShort(ResultEnd::Failed);
        }
        if (shownLog)
            shownLog(line);
    };
    bar->OnRunTest();
    ASSERT_TRUE(refused) << logText();
    ASSERT_EQ(trial, 3);
    ASSERT_TRUE(statuses.contains(text("Stat_Send_Leave_Fail"))) << logText();
    const ResultEnd end = view->ReportDlg->Results.End[std::size_t(TestJoinLeave)];
    EXPECT_EQ(end, ResultEnd::Whole);
    const QStringList expected =
        markedWith({"(  1, 2,2)|3.00 ms|n/a", "(  1, 2,3)|3.00 ms|n/a", "3.00 ms", "n/a"}, end);
    EXPECT_EQ(markedWith(delaysShown(page), end).join(u'\n').toStdString(),
              expected.join(u'\n').toStdString())
        << logText();
}

INSTANTIATE_TEST_SUITE_P(JoinLeave, CutJoinLeaveTrialTest,
                         testing::Values(RunEndCase{TestJoinLeave, 2, "LangEng.lng"},
                                         RunEndCase{TestJoinLeave, 3, "LangChs.lng"}));

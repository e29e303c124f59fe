// The counter page of a run of several tests, inside the main frame against the chassis simulator in
// simulated time: each test's block of counter rows stays whole under the blocks of the tests after it,
// on the page and in the workbook's counter sheet, and a test cut short marks its own block alone.
#include "RunEndFixture.h"
#include "common/XlsReadBack.h"
#include "reports/CounterLog.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <functional>
#include <vector>

namespace {

using CounterBlocksTest = RunEndFixture;

// A counter cell as the page and the workbook both give it: without the blanks around it, a number in one
// form whether it is the page's text or the workbook's number.
QString counterBlockCell(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool number = false;
    const double value = trimmed.toDouble(&number);
    return number ? QString::number(value, 'g', 15) : trimmed;
}

// Each row of the counter page, its cells as counterBlockCell gives them, up to its last row with text.
QList<QStringList> counterPageRows(const CCounterLog &counters)
{
    QList<QStringList> rows;
    qsizetype written = 0;
    for (int row = 0; row < counters.RowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < CCounterLog::kColumnCount; ++column)
            cells << counterBlockCell(counters.CellText(row, column));
        if (cells.join(QString()).size() != 0)
            written = row + 1;
        rows << cells;
    }
    rows.resize(written);
    return rows;
}

// The rows of a read-back counter sheet below its column captions, as counterPageRows gives the page's.
QList<QStringList> counterSheetRows(const QJsonObject &sheet)
{
    QList<QStringList> rows;
    for (const QJsonValue &cell : sheet[QStringLiteral("cells")].toArray()) {
        const QJsonArray fields = cell.toArray();
        const int row = fields[0].toInt() - 1;
        if (row < 0)
            continue;
        while (rows.size() <= row)
            rows << QStringList(CCounterLog::kColumnCount, QString());
        const QJsonValue value = fields[3];
        rows[row][fields[1].toInt()] = counterBlockCell(
            value.isDouble() ? QString::number(value.toDouble(), 'g', 15) : value.toString());
    }
    return rows;
}

// Counter rows as one text, a line each, their cells between bars.
QString counterRowsText(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines << row.join(u'|');
    return lines.join(u'\n');
}

// The outline of counter rows: each block's heading and Source Filter group, and each row that says a
// trial has no verdict, in order.
QStringList counterOutline(const QList<QStringList> &rows, const QString &unjudged)
{
    QStringList outline;
    for (const QStringList &row : rows) {
        const QString &first = row.front();
        if (first.startsWith(u"Benchmark:") || first.startsWith(u"Group - ") || first.contains(unjudged))
            outline << first;
    }
    return outline;
}

const char *const kLatencyBlockHeading = "Benchmark:Latency Test Trial:1  Repetition:1  Duration:1 sec.";
const char *const kCapacityBlockHeading = "Benchmark:Capacity Test  Trial:1  Repetition:0  Duration:0 sec.";
const char *const kFilterBlockHeading =
    "Benchmark:IGMP V3 Source Filter Test  Trial:1  Repetition:1  Duration:1 sec.";
// Stands in the outline for the row that says a trial has no verdict, cut by a Stop.
const char *const kStoppedBlockMark = "stopped without a verdict";

struct CounterBlocksCase
{
    const char *name;
    std::vector<int> tests;
    // The log line after which a Stop cuts the run (at the first wait it may cut); none for a whole run.
    const char *stopAfter;
    // The test the run ends in; its result is marked stopped, every other one that ran is whole.
    int stoppedTest;
    // The counter rows' outline (counterOutline), kStoppedBlockMark standing for the mark; %1 and %2 stand
    // for the Source Filter groups.
    std::vector<const char *> outline;
};

} // namespace

// Runs of Capacity with the tests before and after it that write counter blocks, whole or stopped in one of
// them. At the start of each test the rows before it are noted: at the run's end the page still holds them
// as they were, and the workbook's counter sheet holds them and the page's outline (each block's heading,
// each Source Filter group, the mark of a trial stopped without a verdict) likewise. A Stop marks only the
// block of the test it cut; a test stopped before it wrote a block marks none, not even the complete
// Capacity block before it.
TEST_P(CounterBlocksTest, EachTestKeepsItsBlockWhole)
{
    setShortRuns();
    const QStringList groups = EngineHost::instance().sourceFilterGroups();
    const QString filterGroup = QStringLiteral("Group - %1");
    const CounterBlocksCase cases[] = {
        {"Capacity then Source Filter",
         {TestCapacity, TestSourceFilter},
         nullptr,
         -1,
         {kCapacityBlockHeading, kFilterBlockHeading, "%1", kFilterBlockHeading, "%2"}},
        {"Capacity between Latency and Source Filter, Join/Leave after it",
         {TestLatency, TestCapacity, TestJoinLeave, TestSourceFilter},
         nullptr,
         -1,
         {kLatencyBlockHeading, kCapacityBlockHeading, kFilterBlockHeading, "%1", kFilterBlockHeading, "%2"}},
        {"Source Filter stopped in its joins",
         {TestCapacity, TestSourceFilter},
         "* Start Join Group of all ports",
         TestSourceFilter,
         {kCapacityBlockHeading}},
        {"Source Filter stopped in its first group",
         {TestCapacity, TestSourceFilter},
         "Frame Size 64 bytes, Group:",
         TestSourceFilter,
         {kCapacityBlockHeading, kFilterBlockHeading, "%1", kStoppedBlockMark}},
        {"Latency, then Capacity stopped in its first step",
         {TestLatency, TestCapacity},
         "Number of  Group 40  joined in trail - 1",
         TestCapacity,
         {kLatencyBlockHeading, kCapacityBlockHeading, kStoppedBlockMark}},
    };

    CTestReportDlg &report = *view->ReportDlg;
    const CCounterLog &counters = *report.CounterPage;
    const QString unjudged = text("Counter_Trial_Unjudged");
    EngineHost &host = EngineHost::instance();
    const std::function<void(const QString &)> shownLog = host.appendLog;
    const auto restoreLog = qScopeGuard([&host, shownLog] { host.appendLog = shownLog; });
    for (const CounterBlocksCase &c : cases) {
        SCOPED_TRACE(c.name);
        for (int test = 0; test < TestCount; ++test)
            view->TestSelected[test] = 0;
        for (const int test : c.tests)
            view->TestSelected[test] = 1;
        view->LogDlg->ClearLog();
        // The page's rows as each test found them, at its first wait.
        std::vector<QList<QStringList>> before;
        int running = -1;
        bool stopDue = false;
        bool stopped = false;
        host.appendLog = [&](const QString &line) {
            stopDue = stopDue || (c.stopAfter && line.contains(QLatin1String(c.stopAfter)));
            if (shownLog)
                shownLog(line);
        };
        clock.beforeWait = [&](bool abortable) {
            if (view->Run.CurrentTest >= 0 && view->Run.CurrentTest != running) {
                running = view->Run.CurrentTest;
                before.push_back(counterPageRows(counters));
            }
            if (stopDue && abortable && !stopped) {
                stopped = true;
                bar->Stop->click();
            }
        };
        bar->OnRunTest();
        clock.beforeWait = nullptr;
        host.appendLog = shownLog;
        ASSERT_EQ(stopped, c.stopAfter != nullptr) << logText();
        ASSERT_EQ(view->RunActive, 0);
        for (const int test : c.tests) {
            EXPECT_TRUE(report.Results.Ran[std::size_t(test)]) << testName(test).toStdString();
            EXPECT_EQ(report.Results.End[std::size_t(test)],
                      test == c.stoppedTest ? ResultEnd::Stopped : ResultEnd::Whole)
                << testName(test).toStdString();
        }

        QStringList outline;
        for (const char *row : c.outline) {
            const QString text = QString::fromLatin1(row);
            if (text == u"%1" || text == u"%2")
                outline << filterGroup.arg(groups[text == u"%1" ? 0 : 1]);
            else if (text == QLatin1String(kStoppedBlockMark))
                outline << ReportPage::EndText(unjudged, ResultEnd::Stopped);
            else
                outline << text;
        }
        const QList<QStringList> page = counterPageRows(counters);
        EXPECT_EQ(counterOutline(page, unjudged).join(u'\n').toStdString(),
                  outline.join(u'\n').toStdString());
        const QString file = folder.path() + QStringLiteral("report");
        ASSERT_TRUE(report.CounterPage->SaveExcelReport(file));
        const QString sheetName =
            text("XlsReport_Sheet_Counter").replace(QStringLiteral("%d"), QStringLiteral("1"));
        QJsonObject sheet;
        for (const QJsonValue &saved : readXlsBack(file)[QStringLiteral("sheets")].toArray()) {
            if (saved[QStringLiteral("name")].toString() == sheetName)
                sheet = saved.toObject();
        }
        ASSERT_FALSE(sheet.isEmpty()) << sheetName.toStdString();
        const QList<QStringList> saved = counterSheetRows(sheet);
        EXPECT_EQ(counterOutline(saved, unjudged).join(u'\n').toStdString(),
                  outline.join(u'\n').toStdString());

        ASSERT_EQ(before.size(), c.tests.size());
        for (std::size_t at = 1; at < before.size(); ++at) {
            SCOPED_TRACE(testing::Message() << "the rows before " << testName(c.tests[at]).toStdString());
            ASSERT_FALSE(before[at].isEmpty());
            for (const auto &[where, rows] : {std::pair{"page", &page}, std::pair{"workbook", &saved}}) {
                EXPECT_EQ(counterRowsText(rows->mid(0, before[at].size())).toStdString(),
                          counterRowsText(before[at]).toStdString())
                    << where;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Capacity, CounterBlocksTest,
                         testing::Values(RunEndCase{TestCapacity, 2, "LangEng.lng"}));

/*
 * Mixed-class test page built on the shared rate page, adding a unicast port list below the pair
 * grid. When a pair row is ticked, the list is rebuilt with the session ports that host that pair,
 * and the port stored as the pair's unicast port in the engine's test plan is ticked.
 * SetUnicastPort writes a row back into that plan's TestPairs. ApplyToTestConfig fills the plan
 * from timing, payload, version, delay and rate settings, then logs them and the ticked pairs.
 */
#include "testpages/DlgMixClass.h"

#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/Session.h"
#include "ports/PortCheckGrid.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Width given to the first column of the unicast grid.
constexpr int kUnicastColumnWidth = 134;

// The pair a pair-grid label ends with (1 to 8), else 0.
std::uint32_t pairOfLabel(const QString &label)
{
    // Only the last character counts: "Pair 3" gives 3, while "Pair 10" ends in 0 and gives 0.
    const int number = label.isEmpty() ? -1 : label.back().digitValue();
    return number >= 1 && number <= int(kMaxTestPairs) ? std::uint32_t(number) : 0;
}

} // namespace

CDlgMixClass::CDlgMixClass(QWidget *parent) : CRateTestPage({PortLayout::MixClass, 1, false, 2}, parent)
{
    // Assumes PairBox has a vertical box layout. The label and grid go below what that layout
    // already holds.
    auto *pairLayout = qobject_cast<QVBoxLayout *>(PairBox->layout());
    UnicastLabel = new QLabel(PairBox);
    UnicastLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    UnicastGrid = new CUniPortCheck(PairBox);
    UnicastGrid->setObjectName(QStringLiteral("ctl1305"));
    pairLayout->addWidget(UnicastLabel);
    pairLayout->addWidget(UnicastGrid);
    UnicastGrid->InitAttachedWindow(this);
    UnicastGrid->ChangeColumnWidth(0, kUnicastColumnWidth);
    CDlgMixClass::SetLanguageText();
}

void CDlgMixClass::SetLanguageText()
{
    CRateTestPage::SetLanguageText();
    if (UnicastLabel)
        UnicastLabel->setText(EngineHost::instance().text(QStringLiteral("TestPage_Unicast_Port")));
}

void CDlgMixClass::ApplyToTestConfig(CIGMPTestPlan &plan)
{
    const EngineHost &host = EngineHost::instance();
    host.log(QStringLiteral("* Configuration Test Parameter... \n"));
    plan.ChartScale = 0;
    applyTiming(plan);
    host.log(QString::asprintf("* Test Duration :   %d secs,      Test Trails :  %d times\n",
                               int(plan.TestDuration), int(plan.NumberOfTrials)));
    LogRateParameters();
    applyPayloadAndVersion(plan);
    plan.DelayAfterJoin = std::uint32_t(intOf(DelayAfterJoinField));
    ApplyRatePage(plan);
    QString pairs = QStringLiteral("* Selected Test Pair =>");
    // Each ticked pair adds "Pair n ,", and chop(1) drops the last comma. Pairs 1 and 3 therefore
    // log "* Selected Test Pair =>Pair 1 ,Pair 3 .".
    for (int row = 0; row < PairGrid->GetRowCount(); ++row) {
        QString label;
        PairGrid->GetRowText(row, label);
        if (IsRowChecked(PairGrid, row))
            pairs += QString::asprintf("Pair %d ,", int(pairOfLabel(label)));
    }
    pairs.chop(1);
    host.log(pairs + QStringLiteral(".\n"));
}

void CDlgMixClass::beforePairGridFill()
{
    // Empties the unicast list before the pair grid refills, so no port of an earlier pair stays
    // listed.
    if (UnicastGrid)
        DeleteAllRows(UnicastGrid);
}

void CDlgMixClass::onCheckedPairRow(int row)
{
    // Each call rebuilds the whole list, so the last ticked row reported decides what the list
    // shows.
    ShowUnicastPort(row);
}

void CDlgMixClass::afterPairGridFill()
{
    PairGrid->RepaintRow(0);
}

void CDlgMixClass::ShowUnicastPort(int row)
{
    QString label;
    PairGrid->GetRowText(row, label);
    if (label.isEmpty() || !UnicastGrid)
        return;
    // CurrentPair is 0 for a label that does not end in 1 to 8, and then the loop lists no port.
    CurrentPair = pairOfLabel(label);
    DeleteAllRows(UnicastGrid);
    const CIGMPTestPlan *plan = EngineHost::instance().testPlan();
    // Without a plan, or with the pair out of range, no row matches a unicast port, so the first
    // row gets ticked below.
    const UtTestPair *pair = plan && CurrentPair >= 1 && CurrentPair <= plan->TestPairs.size()
                                 ? &plan->TestPairs[CurrentPair - 1]
                                 : nullptr;
    int rows = 0;
    bool ticked = false;
    for (const UtPortRecord &record : g_Session.Ports) {
        if (CurrentPair == 0 || record.HostPair != CurrentPair)
            continue;
        const bool unicast =
            pair && pair->UniCid == record.CID && pair->UniBid == record.BID && pair->UniPid == record.PID;
        UnicastGrid->AddRow(
            rows++, QString::asprintf("(%d, %d, %d)", int(record.CID), int(record.BID), int(record.PID)),
            unicast ? 1 : 0, nullptr, kPairCheckStyle);
        ticked = ticked || unicast;
    }
    // A pair without a host keeps its unicast port.
    if (!ticked && rows > 0) {
        // Ticks the first row and stores that port as the pair's unicast port. SetUnicastPort
        // stores nothing when there is no plan.
        CUGCell check;
        UnicastGrid->ReadCell(0, 0, &check);
        check.AssignText(QStringLiteral("1"));
        UnicastGrid->WriteCell(0, 0, &check);
        SetUnicastPort(0);
    }
    UnicastGrid->RepaintAllParts();
}

// Parses the row's "(CID, BID, PID)" label and writes it into the plan's pair CurrentPair. It
// returns without a change when there is no plan, when CurrentPair is 0 or past TestPairs, or when
// the row text cannot be read or parsed.
void CDlgMixClass::SetUnicastPort(int row)
{
    CIGMPTestPlan *plan = EngineHost::instance().testPlan();
    QString text;
    UtPortKey key{};
    if (!plan || CurrentPair < 1 || CurrentPair > plan->TestPairs.size() ||
        !UnicastGrid->GetRowText(row, text) || !ParsePortLabel(text, key))
        return;
    UtTestPair &pair = plan->TestPairs[CurrentPair - 1];
    pair.UniCid = key.Id.CID;
    pair.UniBid = key.Id.BID;
    pair.UniPid = key.Id.PID;
}

std::uint8_t CDlgMixClass::FindPairOfUnicastPort(std::uint16_t chassis, std::uint8_t card, std::uint8_t port)
{
    // Returns 0 when the engine holds no plan.
    const CIGMPTestPlan *plan = EngineHost::instance().testPlan();
    return plan ? plan->PairOfUnicastPort(UtPortId{chassis, card, port}) : 0;
}

#include "moc_DlgMixClass.cpp"

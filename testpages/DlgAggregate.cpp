/*
 * The Aggregate test page: a rate test page with two more fields, the initial and maximum client
 * counts, each 1..32 unless SetClientLimit changes the range. countsValid refuses an initial count
 * above the maximum. ApplyToTestConfig writes the base rate settings and then the client counts
 * into the plan, and SectionFields adds the two keys after the base page's.
 */
#include "testpages/DlgAggregate.h"

#include "controls/widgets/NumEdit.h"
#include "controls/widgets/NumSpinCtrl.h"
#include "engine/IGMPTestPlan.h"
#include "platform/NumberText.h"

namespace {
constexpr int kAggregateClientLimit = 32;
} // namespace

CDlgAggregate::CDlgAggregate(QWidget *parent) : CRateTestPage({PortLayout::Standard, 2, false, 2}, parent)
{
    InitialClientsField = addField(0, "TestPage_Initial_Clients",
                                   {.minimum = 1, .maximum = kAggregateClientLimit, .initial = 1});
    MaxClientsField =
        addField(0, "TestPage_Max_Clients", {.minimum = 1, .maximum = kAggregateClientLimit, .initial = 1});
}

bool CDlgAggregate::countsValid() const
{
    if (intOf(InitialClientsField) > intOf(MaxClientsField))
        return refuse(aboveRefusal(InitialClientsField, MaxClientsField));
    return true;
}

void CDlgAggregate::ApplyToTestConfig(CIGMPTestPlan &plan)
{
    ApplyRatePage(plan);
    applyTiming(plan);
    LogRateParameters();
    applyPayloadAndVersion(plan);
    plan.DelayAfterJoin = std::uint32_t(intOf(DelayAfterJoinField));
    plan.InitialClients = std::uint8_t(intOf(InitialClientsField));
    plan.MaxClients = std::uint8_t(intOf(MaxClientsField));
}

std::vector<CTestPageBase::SectionField> CDlgAggregate::SectionFields()
{
    std::vector<SectionField> fields = CRateTestPage::SectionFields();
    fields.push_back({"InitialClient", InitialClientsField.edit});
    fields.push_back({"MaxClient", MaxClientsField.edit});
    return fields;
}

void CDlgAggregate::SetClientLimit(int limit)
{
    // A limit of 0 or below leaves the ranges as they are.
    if (limit <= 0)
        return;
    for (const NumberField &field : {InitialClientsField, MaxClientsField}) {
        field.edit->SetIntRange(1, limit);
        field.edit->setToolTip(field.edit->GetRangeText());
        field.spin->SetRangeAndStep(1, limit, 1);
        // A value above the new limit is lowered to it: with a limit of 8, 20 becomes "8"; smaller
        // values are kept.
        if (intOf(field) > limit)
            field.edit->setText(formatInt(limit));
    }
}

#include "moc_DlgAggregate.cpp"

// The result pages of the report window and the set of benchmarks the last run ran: what the
// spreadsheet and PDF reports read of the window that owns the counter page.
#pragma once

#include "engine/EngineHost.h"
#include "engine/LanguageText.h"
#include "engine/MembershipsLeft.h"
#include "engine/ResultSet.h"

class ReportPage;

struct ReportResultPages
{
    const UtResultSet *Results = nullptr;
    ReportPage *MixClass = nullptr;
    ReportPage *Aggregate = nullptr;
    ReportPage *Scale = nullptr;
    ReportPage *Latency = nullptr;
    ReportPage *Filter = nullptr;

    // Whether the last run ran the benchmark (its flag in the result set).
    bool ran(int test) const { return Results && Results->Ran[std::size_t(test)] != 0; }
    // How the benchmark's result ended in the last run: whole, stopped or cut short by a lost chassis.
    ResultEnd end(int test) const { return Results ? Results->End[std::size_t(test)] : ResultEnd::Whole; }
    // The last run's end in the current language: a Stop that a failed step followed, the steps that
    // failed, and what stays joined on the device; empty when no step failed and nothing stays.
    QString runEndNote() const
    {
        if (!Results)
            return {};
        QString note;
        for (const QString &key : Results->RunEndKeys)
            note = joinSentences(note, EngineHost::instance().text(key));
        const QString left = MembershipsLeftText(Results->LeftOnDevice);
        return left.isEmpty() ? note : joinSentences(note, left);
    }
};

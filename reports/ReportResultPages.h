// The result pages of the report window and the set of benchmarks the last run ran: what the
// spreadsheet and PDF reports read of the window that owns the counter page.
#pragma once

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
    // What stays joined on the device at the last run's end, in the current language; empty when nothing
    // does.
    QString leftOnDevice() const { return Results ? MembershipsLeftText(Results->LeftOnDevice) : QString(); }
};

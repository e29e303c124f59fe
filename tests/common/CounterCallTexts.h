// The chassis calls on the test group's counter reports that a trial's figures rest on, each with the key
// of the text that tells its refusal as a failed step.
#pragma once

#include <string_view>

struct CounterCallText
{
    const char *call;
    const char *failureKey;
};

inline constexpr CounterCallText kCounterCallTexts[] = {
    {"Kv_StartCounterStatistics", "Stat_Start_Trigger_Fail"},
    {"Kv_TQStartStreamCounter", "Stat_Start_Stream_Fail"},
    {"Kv_StopCounterStatistics", "Stat_Stop_Trigger_Fail"},
    {"Kv_TQStopStreamCounter", "Stat_Stop_Stream_Fail"},
    {"Kv_TQReadCounterStatistics", "Stat_Read_Trigger_Fail"},
    {"Kv_TQReadStreamCounter", "Stat_Read_Stream_Fail"},
};

// The failure key of a counter call, or null for any other call.
inline const char *counterCallFailureKey(std::string_view call)
{
    for (const CounterCallText &text : kCounterCallTexts) {
        if (call == text.call)
            return text.failureKey;
    }
    return nullptr;
}

/*
 * Checks and normalises the rows and cell texts of the custom frame-size table. IsUsableFrameRow
 * judges a whole row against the engine's frame-size bounds and the rate rules. The other
 * functions work on the text the editor shows, holding sizes to 60..16100 and rates to 0.01..100
 * with two decimals.
 */
#include "testpages/CustomFrame.h"

#include "engine/IGMPTestPlan.h"
#include "platform/NumberText.h"

#include <algorithm>

namespace {
constexpr int kBackspace = 8;
} // namespace

bool IsUsableFrameRow(const UtCustomFrame &row, bool rateStep)
{
    const auto inRange = [](double rate) { return rate > 0 && rate <= 100; }; // false for NaN
    if (row.FrameSize < kMinFrameSize || row.FrameSize > kMaxFrameSize)
        return false;
    if (!inRange(row.InitialRate) || !inRange(row.MaxRate))
        return false;
    // A latency row runs its rates from the initial one by the step; an initial rate above the
    // maximum runs none.
    if (rateStep)
        return row.MinRate > 0;
    return row.Resolution > 0 && inRange(row.MinRate) && row.MinRate <= row.InitialRate &&
           row.InitialRate <= row.MaxRate;
}

std::vector<UtCustomFrame> DefaultCustomFrames()
{
    std::vector<UtCustomFrame> rows;
    for (const std::uint16_t size : {64, 128, 256, 512, 1024, 1280, 1518})
        rows.push_back({50, 10, 100, 1, size});
    return rows;
}

QString NormaliseFrameSizeText(const QString &text)
{
    QString number = text;
    // The search starts at index 1, so a leading comma alone leaves the text as it is; otherwise
    // every comma goes, and "1,518" becomes 1518.
    if (number.indexOf(u',', 1) > 0)
        number.remove(u',');
    const int size = std::clamp(toIntPrefix(number), kMinCustomFrameSize, kMaxCustomFrameSize);
    return formatInt(size);
}

QString NormaliseRateText(int col, const QString &text, double initial, double minimum, double maximum)
{
    // The editor holds rates in single precision.
    double value = double(float(toDoublePrefix(text)));
    // The negated test also sends NaN to the lowest rate.
    if (!(value >= kLowestRate))
        value = kLowestRate;
    else if (value > kHighestRate)
        value = kHighestRate;
    // For column 2, "60" with initial 50 becomes "50.00". Column 1 is raised to the minimum before
    // it is cut to the maximum, so the maximum wins when they cross.
    switch (col) {
    case 1:
        if (value < minimum)
            value = minimum;
        if (value > maximum)
            value = maximum;
        break;
    case 2:
        if (value > initial)
            value = initial;
        if (value > maximum)
            value = maximum;
        break;
    case 3:
        if (value < initial)
            value = initial;
        break;
    default:
        break;
    }
    return formatFixed(value, 2);
}

bool AcceptFrameEditKey(const QString &text, int key, bool hasSelection)
{
    if (hasSelection)
        return true;
    if (key == kBackspace)
        return true;
    const qsizetype point = text.indexOf(u'.');
    // Two characters after the point, as in "1.25", leave no room for another digit.
    if (point >= 0 && text.size() - point >= 3)
        return false;
    // The key is judged as if appended at the end: "1610" plus '1' gives 16101, which is refused.
    const QString typed = text + QChar(key);
    qint64 value = 0;
    parseDecimalPrefix(typed, value, LLONG_MIN, LLONG_MAX);
    return value <= kMaxCustomFrameSize;
}

std::uint16_t FrameSizeOfText(const QString &text)
{
    QString number = text;
    const qsizetype comma = number.indexOf(u',');
    if (comma > 0)
        number.remove(comma, 1);
    return std::uint16_t(toIntPrefix(number));
}

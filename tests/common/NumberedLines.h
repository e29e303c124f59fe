// Large line-based files for the readers' tests and benchmarks: the first text, then `count` lines, each
// the text before and after its number (0, 1, ...).
#pragma once

#include <QByteArray>

inline QByteArray numberedLines(const QByteArray &first, const char *before, const char *after, int count)
{
    QByteArray lines = first;
    for (int i = 0; i < count; ++i)
        lines += before + QByteArray::number(i) + after;
    return lines;
}

// What a text file's bytes are: the encoding they are in, and the line end that ends the file's lines.
// Header-only and in this folder, the one that both the program's readers and the chassis simulator may
// use, so that both tell a file's encoding and its lines apart alike.
#pragma once

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cstring>

// Utf8: nothing shows another encoding (bytes that are not UTF-8 may still be there). NulBytes: NUL bytes
// that neither UTF-16 nor UTF-32 text would hold where they stand, which UTF-8 text never holds.
enum class TextEncoding
{
    Utf8,
    Utf16,
    Utf32,
    NulBytes
};

// A byte-order mark names UTF-16 or UTF-32 (the marks of UTF-32 begin with those of UTF-16). Without one,
// NUL bytes show them too: in UTF-32 the top byte of every code unit is NUL and the one below it at most
// 0x10; in UTF-16 the high byte of every character below U+0100 is NUL, so that text mostly in the Latin
// script (as the names and keys of these files are) puts nearly all its NUL bytes at one parity, on at
// least half its code units.
inline TextEncoding textEncodingOf(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) ||
        bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        return TextEncoding::Utf32;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16;
    if (!bytes.contains('\0'))
        return TextEncoding::Utf8;
    // The NUL bytes and the highest byte at each place of four.
    std::array<qsizetype, 4> nuls{};
    std::array<unsigned char, 4> highest{};
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        nuls[i & 3] += byte == 0;
        highest[i & 3] = std::max(highest[i & 3], byte);
    }
    const qsizetype odd = nuls[1] + nuls[3];
    const qsizetype even = nuls[0] + nuls[2];
    if (odd + even == size)
        return TextEncoding::NulBytes;
    if (size % 4 == 0 && ((highest[3] == 0 && highest[2] <= 0x10) || (highest[0] == 0 && highest[1] <= 0x10)))
        return TextEncoding::Utf32;
    const qsizetype units = size / 2;
    if (size % 2 == 0 && ((odd >= 9 * even && 2 * odd >= units) || (even >= 9 * odd && 2 * even >= units)))
        return TextEncoding::Utf16;
    return TextEncoding::NulBytes;
}

// Where a file's text starts: after its UTF-8 byte-order mark, when it has one, which is no text.
inline qsizetype textStartAfterByteOrderMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

// The readers decode a file's lines as UTF-8 and trim the blanks that QChar::isSpace names from names and
// values: tab, LF, VT, FF, CR and space among ASCII; U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028,
// U+2029, U+202F, U+205F and U+3000 beyond it. These are those blanks as bytes, so that what decides a
// file's lines takes as blank what its readers take so. A byte that is not UTF-8 reads as U+FFFD, which is
// no blank, and the decoder starts anew at a lead byte, so a blank's bytes read as that blank wherever they
// stand. The size in bytes of the blank starting at `at`; 0 when none does.
inline qsizetype blankSizeAt(QByteArrayView bytes, qsizetype at)
{
    const qsizetype left = bytes.size() - at;
    if (left <= 0)
        return 0;
    if (bytes[at] == ' ' || (bytes[at] >= '\t' && bytes[at] <= '\r'))
        return 1;
    const auto byte = [&](qsizetype i) { return unsigned(static_cast<unsigned char>(bytes[at + i])); };
    if (left >= 2 && byte(0) == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0))
        return 2;
    if (left < 3)
        return 0;
    const unsigned code = (byte(0) << 16) | (byte(1) << 8) | byte(2);
    const bool blank = code == 0xE19A80 || (code >= 0xE28080 && code <= 0xE2808A) || code == 0xE280A8 ||
                       code == 0xE280A9 || code == 0xE280AF || code == 0xE2819F || code == 0xE38080;
    return blank ? 3 : 0;
}

// The size in bytes of the blank ending right before `end`; 0 when none does.
inline qsizetype blankSizeBefore(QByteArrayView bytes, qsizetype end)
{
    for (const qsizetype size : {1, 2, 3}) {
        if (end >= size && blankSizeAt(bytes, end - size) == size)
            return size;
    }
    return 0;
}

// Where the bytes end without the blanks after all of their other text, that text starting at `start`.
inline qsizetype endBeforeBlanks(QByteArrayView bytes, qsizetype start)
{
    qsizetype end = bytes.size();
    while (end > start) {
        const qsizetype size = blankSizeBefore(bytes, end);
        if (size == 0 || size > end - start)
            break;
        end -= size;
    }
    return end;
}

// The bytes without the blanks before and after all of their other text.
inline QByteArrayView withoutEdgeBlanks(QByteArrayView bytes)
{
    qsizetype start = 0;
    while (const qsizetype size = blankSizeAt(bytes, start))
        start += size;
    return bytes.sliced(start, endBeforeBlanks(bytes, start) - start);
}

// Lines end in LF (alone or after a carriage return) or in a carriage return alone (an LF right after it
// belonging to that line end); the other byte is then text of its line. A line whose text holds the other
// byte between bytes of other text may be lines of the other kind run together: readers name such a line
// and take nothing from it. A file's lines end as its first line of text ends, after its byte-order mark
// and the lines before it that hold only blanks, whatever they end in (when that line has no end, in a
// carriage return alone only in a file without LF): however many carriage returns are pasted into values of a
// file of LF or CR LF lines, or line feeds into one of carriage return lines, or stand before its text, its
// lines are read as written, and what holds such bytes is told by its line. True for a file whose lines end
// in a carriage return alone.
inline bool linesEndInCarriageReturn(QByteArrayView bytes)
{
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype at = textStartAfterByteOrderMark(bytes);
    while (const qsizetype blank = blankSizeAt(bytes, at))
        at += blank;
    while (at < size && data[at] != '\r' && data[at] != '\n')
        ++at;
    if (at == size)
        return std::memchr(data, '\r', size_t(size)) && !std::memchr(data, '\n', size_t(size));
    return data[at] == '\r' && (at + 1 == size || data[at + 1] != '\n');
}

// Whether a line's text (as textLineAt gives it) holds a line end of the kind that does not end the file's
// lines between bytes of other text: lines of that kind may be run together in it. Such bytes before or
// after all of its other text, among its blanks, only leave lines blank.
inline bool lineRunsLinesTogether(QByteArrayView line, bool carriageReturnLines)
{
    const QByteArrayView text = withoutEdgeBlanks(line);
    return !text.isEmpty() &&
           std::memchr(text.data(), carriageReturnLines ? '\n' : '\r', size_t(text.size())) != nullptr;
}

// Where a line of the file ends: its text is [start, end), and the next line starts at `next` (the size
// of the file after its last line).
struct TextLineSpan
{
    qsizetype end = 0;
    qsizetype next = 0;
};

// The line starting at `start`, its end as linesEndInCarriageReturn decided.
inline TextLineSpan textLineAt(QByteArrayView bytes, qsizetype start, bool carriageReturnLines)
{
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    const char lineEnd = carriageReturnLines ? '\r' : '\n';
    // The first bytes are looked through one by one, so that a file of millions of short lines costs no
    // call for each; memchr finds the end of a longer line.
    constexpr qsizetype kBytesLookedThrough = 16;
    qsizetype at = start;
    const qsizetype lookedThrough = std::min(size, start + kBytesLookedThrough);
    while (at < lookedThrough && data[at] != lineEnd)
        ++at;
    if (at == lookedThrough) {
        const void *const found = std::memchr(data + at, lineEnd, size_t(size - at));
        if (!found)
            return {size, size};
        at = static_cast<const char *>(found) - data;
    }
    if (carriageReturnLines)
        return {at, at + 1 < size && data[at + 1] == '\n' ? at + 2 : at + 1};
    return {at > start && data[at - 1] == '\r' ? at - 1 : at, at + 1};
}

// The start of the first line at or after `at` that is not empty, its end as linesEndInCarriageReturn
// decided (the size of the file when none is left): a file of millions of empty lines is passed over
// without looking at each as a line.
inline qsizetype afterEmptyLines(QByteArrayView bytes, qsizetype at, bool carriageReturnLines)
{
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    while (at < size) {
        if (data[at] == (carriageReturnLines ? '\r' : '\n'))
            at += carriageReturnLines && at + 1 < size && data[at + 1] == '\n' ? 2 : 1;
        else if (!carriageReturnLines && data[at] == '\r' && at + 1 < size && data[at + 1] == '\n')
            at += 2;
        else
            break;
    }
    return at;
}

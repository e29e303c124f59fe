// Reading and writing the document's files, and the UTF-8 codec they use.
#include "platform/FileRead.h"
#include "platform/FileSave.h"
#include "platform/XmlDocument.h"
#include "platform/XmlDocumentText.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

using XmlDocumentText::anyMarked;
using XmlDocumentText::Bytes;
using XmlDocumentText::number;
using XmlDocumentText::toView;
using XmlDocumentText::View;
using XmlDocumentText::WideUnits;

// ---- files ----

bool XmlDocument::ReadTextFile(const QString &path, QString &text, QString &result, std::size_t maxBytes,
                               std::vector<std::size_t> *notUtf8)
{
    QByteArray bytes;
    // A maxBytes above what a qint64 holds, such as the default SIZE_MAX, is clamped to the
    // largest qint64, so the limit passed on never turns negative.
    const SaveResult read = readWholeTextFile(
        path, qint64(std::min<std::size_t>(maxBytes, std::numeric_limits<qint64>::max())), bytes);
    // On failure the read's reason becomes the result text and its error goes to errno, which is
    // how callers tell ENOENT, EFBIG and the other cases apart; text is left unchanged.
    if (!read) {
        result = read.reason();
        errno = read.error;
        return false;
    }
    // Malformed bytes become "?" and, when notUtf8 is given, their offsets in the decoded text are
    // appended to it; decoding also stops at the first NUL byte.
    text = DecodeUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size())), notUtf8);
    // The counts differ for non-ASCII text: "é" is 2 bytes but 1 wide char, and a character beyond
    // U+FFFF is 4 bytes but 2 wide chars.
    result = QStringLiteral("%1 bytes to %2 wide chars").arg(bytes.size()).arg(text.size());
    return true;
}

bool XmlDocument::WriteTextFile(const QString &path, QStringView text, QString &result)
{
    const View wide = toView(text);
    // Two passes over the text: the first, with a null output, only counts bytes so the string is
    // allocated at its exact size, and the second fills it.
    std::string bytes(EncodeUtf8(wide, nullptr), '\0');
    EncodeUtf8(wide, bytes.data());
    // Encoding has finished before anything is written, so the file is given the complete byte
    // string at once.
    const SaveResult saved = saveFileWhole(path, QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!saved) {
        result = saved.reason();
        errno = saved.error;
        return false;
    }
    result = QStringLiteral("%1 wide chars to %2 bytes").arg(wide.size()).arg(bytes.size());
    return true;
}

// ---- UTF-8 ----

int XmlDocument::DecodeUtf8Char(const unsigned char *&p, const unsigned char *end)
{
    // The caller must ensure p < end: the lead byte is read before any bound check.
    const unsigned char lead = *p;
    int count = 0;
    int codePoint = 0;
    int minimum = 0;
    if (lead < 0x80) {
        ++p;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        count = 1;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 2;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 3;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++p;
        return -1;
    }
    // The lead and all count continuation bytes must lie before end: with a 3-byte lead and only 2
    // bytes left, end - p is 2, not above 2, so the sequence is malformed.
    if (end - p <= count) {
        ++p;
        return -1;
    }
    // Each continuation byte adds 6 bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    for (int i = 1; i <= count; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return -1;
        }
        codePoint = (codePoint << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are malformed.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        // Only the lead byte is skipped on any error, so the next call resumes at the byte after
        // it and valid sequences that follow are still read.
        ++p;
        return -1;
    }
    p += count + 1;
    return codePoint;
}

// Picks 1 to 4 bytes by range and takes the code point as given; EncodeUtf8 turns lone surrogates
// into U+FFFD before calling.
int XmlDocument::EncodeUtf8Char(char32_t codePoint, char *out)
{
    // Bytes are built in a local buffer so that counting with a null out needs no output space.
    unsigned char bytes[4];
    int count = 0;
    if (codePoint < 0x80) {
        bytes[count++] = static_cast<unsigned char>(codePoint);
    } else if (codePoint < 0x800) {
        bytes[count++] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
        bytes[count++] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        bytes[count++] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[count++] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    } else {
        bytes[count++] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[count++] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    }
    if (out)
        std::memcpy(out, bytes, static_cast<std::size_t>(count));
    return count;
}

std::size_t XmlDocument::EncodeUtf8(std::u16string_view text, char *out)
{
    std::size_t size = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i];
        // A high surrogate directly followed by a low one forms one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as 4 bytes.
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            codePoint = 0xFFFD;
        }
        // out + size places each sequence right after the bytes already written.
        size += static_cast<std::size_t>(EncodeUtf8Char(codePoint, out ? out + size : nullptr));
    }
    return size;
}

namespace {

// Decodes UTF-8 into `out`, which has room for one unit per byte (no sequence gives more units than it
// has bytes), and returns the number of units written; the offset of each "?" put for a byte that is not
// UTF-8 goes to `replaced` when it is given. Runs of plain ASCII are copied 16 bytes at a time.
std::size_t decodeUtf8Into(std::string_view bytes, char16_t *out, std::vector<std::size_t> *replaced)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    char16_t *o = out;
    while (p < end) {
        while (end - p >= 16) {
            Bytes block;
            // Copying into the block avoids an unaligned vector load from the byte string.
            std::memcpy(&block, p, sizeof block);
            // Less one, a NUL byte wraps to 0xFF: only bytes 1 to 0x7F stay below 0x7F.
            if (anyMarked(static_cast<Bytes>(block - 1) >= 0x7F))
                break;
            // Each of the 16 bytes is widened to one UTF-16 unit of the same value, since all of
            // them are ASCII.
            const WideUnits units = __builtin_convertvector(block, WideUnits);
            std::memcpy(o, &units, sizeof units);
            p += 16;
            o += 16;
        }
        // A NUL byte ends decoding and the bytes after it are dropped; the fast path breaks off
        // before a block holding one, so this check sees it.
        if (p == end || *p == 0)
            break;
        // Here p < end and *p is not NUL, as DecodeUtf8Char requires.
        const int codePoint = XmlDocument::DecodeUtf8Char(p, end);
        // The offset counts units of the output, not bytes of the input.
        if (codePoint < 0) {
            if (replaced)
                replaced->push_back(static_cast<std::size_t>(o - out));
            *o++ = u'?';
        } else if (codePoint >= 0x10000) {
            *o++ = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            *o++ = static_cast<char16_t>(codePoint);
        }
    }
    return static_cast<std::size_t>(o - out);
}

} // namespace

QString XmlDocument::DecodeUtf8(std::string_view bytes, std::vector<std::size_t> *replaced)
{
    // Sized to one unit per byte without initializing, then truncated to the units decodeUtf8Into
    // wrote: "€€" is 6 bytes and gives 2 units.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    text.truncate(
        static_cast<qsizetype>(decodeUtf8Into(bytes, reinterpret_cast<char16_t *>(text.data()), replaced)));
    return text;
}

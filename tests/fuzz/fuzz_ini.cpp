// The INI reader and writer over arbitrary file contents: nothing may crash or hang, a value that was
// written reads back as written (trimmed, one pair of quotes taken off), also after the file is saved and
// read again, and a byte-order mark and a blank line before the file's text change nothing read.
#include "platform/IniFile.h"

#include <cstddef>
#include <cstdint>

namespace {

// A value as the reader gives it back: trimmed, one pair of matching quotes taken off.
QString iniValueReadBack(const QString &written)
{
    const QString value = written.trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    IniFile file = IniFile::fromBytes(bytes);

    // Names and a value taken from the input's first line, split at '|'.
    const QString head = QString::fromUtf8(bytes.left(bytes.indexOf('\n'))).left(64);
    const QStringList parts = head.split(u'|');
    const QString section = parts.value(0, QStringLiteral("Language"));
    const QString key = parts.value(1, QStringLiteral("SelLangFile"));
    const QString value = parts.value(2);

    // The same text after a byte-order mark and a line of blanks (ASCII ones and wider), ended by either line
    // end: neither decides how the file's lines end, so every line reads as before.
    const QByteArray body = bytes.sliced(bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    IniFile shifted = IniFile::fromBytes(QByteArray("\xEF\xBB\xBF \t\v\f\xC2\xA0\xE3\x80\x80") +
                                         (size % 2 ? '\r' : '\n') + body);

    QString before;
    QString shiftedBefore;
    if (file.find(section, key, before) != shifted.find(section, key, shiftedBefore) ||
        before != shiftedBefore || file.entries(section) != shifted.entries(section))
        __builtin_trap();
    if (file.setValue(section, key, value)) {
        QString written;
        if (!file.find(section, key, written) || written != iniValueReadBack(value))
            __builtin_trap();
        QString reread;
        if (!IniFile::fromBytes(file.toBytes()).find(section, key, reread) || reread != written)
            __builtin_trap();
        QString shiftedWritten;
        if (!shifted.setValue(section, key, value) || !shifted.find(section, key, shiftedWritten) ||
            shiftedWritten != written)
            __builtin_trap();
    }
    return 0;
}

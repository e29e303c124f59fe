#include "platform/IniFile.h"

#include "platform/FileRead.h"
#include "platform/NumberText.h"

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// "[name]" (blanks allowed around it): the name; a null view for any other line.
QStringView sectionName(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return {};
    const qsizetype close = trimmed.indexOf(u']');
    return trimmed.sliced(1, (close < 0 ? trimmed.size() : close) - 1).trimmed();
}

bool isComment(QStringView line)
{
    return line.trimmed().startsWith(u';');
}

// The key of a "key=value" line; a null view when the line holds no '='.
QStringView keyOf(QStringView line)
{
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QStringView() : line.first(equals).trimmed();
}

QString valueOf(QStringView line)
{
    QStringView value = line.sliced(line.indexOf(u'=') + 1).trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The blanks trimmed around a value, as bytes of the file.
bool isBlankByte(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\v' || byte == '\f' || byte == '\r';
}

bool holdsLineBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

QString IniFile::getString(const QString &path, QStringView section, QStringView key,
                           const QString &defaultValue, int bufferChars)
{
    IniFile file;
    QString value;
    if (!file.load(path) || !file.find(section, key, value))
        value = defaultValue;
    if (bufferChars <= 0)
        return QString();
    if (value.size() >= bufferChars) {
        value.truncate(bufferChars - 1);
        if (!value.isEmpty() && value.back().isHighSurrogate())
            value.chop(1);
    }
    return value;
}

int IniFile::getInt(const QString &path, QStringView section, QStringView key, int defaultValue)
{
    IniFile file;
    QString text;
    qint64 value = 0;
    if (!file.load(path) || !file.find(section, key, text) || !parseDecimalPrefix(text, value))
        return defaultValue;
    return static_cast<int>(value);
}

SaveResult IniFile::putString(const QString &path, QStringView section, QStringView key, const QString &value)
{
    IniFile file;
    if (const SaveResult loaded = file.load(path); !loaded)
        return loaded;
    if (!file.setValue(section, key, value))
        return {EINVAL};
    return file.save(path);
}

SaveResult IniFile::load(const QString &path)
{
    *this = IniFile();
    QByteArray bytes;
    const SaveResult read = readWholeTextFile(path, kMaxFileSize, bytes);
    if (read.error == ENOENT)
        return {};
    if (!read)
        return read;
    *this = fromBytes(bytes);
    return read;
}

SaveResult IniFile::save(const QString &path) const
{
    return saveFileWhole(path, toBytes());
}

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile file;
    file.m_bytes = bytes;
    qsizetype start = bytes.startsWith(kUtf8Mark) ? kUtf8Mark.size() : 0;
    // Each line on its own: a byte-order mark at the start of a line other than the first is text.
    QStringDecoder decode(QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const char *const data = bytes.constData();
    const qsizetype size = bytes.size();
    // Lines are checked one by one only in a file that is not UTF-8 as a whole.
    const bool allUtf8 = QByteArrayView(bytes).isValidUtf8();
    const auto nextOf = [&bytes, size](char byte, qsizetype from) {
        const qsizetype at = bytes.indexOf(byte, from);
        return at < 0 ? size : at;
    };
    // The next LF and the next CR at or after the line's start, each found again once the lines pass it.
    qsizetype lineFeed = -1;
    qsizetype carriageReturn = -1;
    while (start < size) {
        if (lineFeed < start)
            lineFeed = nextOf('\n', start);
        if (carriageReturn < start)
            carriageReturn = nextOf('\r', start);
        // LF, CR LF or a carriage return alone ends a line.
        const qsizetype end = std::min(lineFeed, carriageReturn);
        const qsizetype next = end + (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n' ? 2 : 1);
        const QByteArrayView line(data + start, end - start);
        file.m_lines.append(
            {decode(line), start, end, std::min(next, size), !allUtf8 && !line.isValidUtf8()});
        start = next;
    }
    return file;
}

QByteArray IniFile::toBytes() const
{
    return m_bytes;
}

QList<qsizetype> IniFile::linesNotUtf8() const
{
    QList<qsizetype> numbers;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].notUtf8)
            numbers << i + 1;
    }
    return numbers;
}

std::pair<qsizetype, qsizetype> IniFile::sectionBody(QStringView section) const
{
    qsizetype first = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (isComment(m_lines[i].text))
            continue;
        const QStringView name = sectionName(m_lines[i].text);
        if (name.isNull())
            continue;
        if (first >= 0)
            return {first, i};
        if (sameName(name, section.trimmed()))
            first = i + 1;
    }
    return {first, m_lines.size()};
}

bool IniFile::find(QStringView section, QStringView key, QString &value) const
{
    const auto [first, last] = sectionBody(section);
    for (qsizetype i = first; first >= 0 && i < last; ++i) {
        const QStringView lineKey = keyOf(m_lines[i].text);
        if (!lineKey.isNull() && !isComment(m_lines[i].text) && sameName(lineKey, key.trimmed())) {
            value = valueOf(m_lines[i].text);
            return true;
        }
    }
    return false;
}

QList<std::pair<QString, QString>> IniFile::entries(QStringView section) const
{
    QList<std::pair<QString, QString>> found;
    const auto [first, last] = sectionBody(section);
    for (qsizetype i = first; first >= 0 && i < last; ++i) {
        const QStringView key = keyOf(m_lines[i].text);
        if (!isComment(m_lines[i].text) && !key.isNull())
            found.append({key.toString(), valueOf(m_lines[i].text)});
    }
    return found;
}

bool IniFile::setValue(QStringView section, QStringView key, const QString &value)
{
    const QStringView trimmedKey = key.trimmed();
    if (section.trimmed().isEmpty() || trimmedKey.isEmpty() || holdsLineBreak(section) ||
        section.contains(u']') || holdsLineBreak(key) || key.contains(u'=') || trimmedKey.startsWith(u';') ||
        trimmedKey.startsWith(u'[') || holdsLineBreak(value))
        return false;
    const QString entry = trimmedKey.toString() + u'=' + value;
    const auto [first, last] = sectionBody(section);
    if (first < 0) {
        insertLine(m_bytes.size(), u'[' + section.trimmed().toString() + u']');
        insertLine(m_bytes.size(), entry);
        return true;
    }
    qsizetype lastEntry = first - 1;
    for (qsizetype i = first; i < last; ++i) {
        const Line &line = m_lines[i];
        const QStringView lineKey = keyOf(line.text);
        if (!isComment(line.text) && !lineKey.isNull() && sameName(lineKey, trimmedKey)) {
            // Only the value's bytes change: the key, the blanks around the value and the line end stay.
            qsizetype valueStart = m_bytes.indexOf('=', line.start) + 1;
            qsizetype valueEnd = line.end;
            while (valueStart < valueEnd && isBlankByte(m_bytes[valueStart]))
                ++valueStart;
            while (valueEnd > valueStart && isBlankByte(m_bytes[valueEnd - 1]))
                --valueEnd;
            m_bytes.replace(valueStart, valueEnd - valueStart, value.toUtf8());
            *this = fromBytes(m_bytes);
            return true;
        }
        if (!line.text.trimmed().isEmpty())
            lastEntry = i;
    }
    // A new key goes after the section's last line, before the blank lines that part it from the next.
    insertLine(m_lines[lastEntry].next, entry);
    return true;
}

void IniFile::insertLine(qsizetype at, const QString &text)
{
    // The file's own line end: CR LF where it has one, else LF, else a carriage return alone.
    const QByteArray lineEnd = m_bytes.contains("\r\n")                            ? QByteArray("\r\n")
                               : m_bytes.contains('\n') || !m_bytes.contains('\r') ? QByteArray("\n")
                                                                                   : QByteArray("\r");
    // At the end of a file whose last line has no line end, the new line keeps it so.
    const bool afterUnendedLine = at == m_bytes.size() && !m_bytes.isEmpty() && !m_bytes.endsWith('\n') &&
                                  !m_bytes.endsWith('\r') && m_bytes != kUtf8Mark;
    m_bytes.insert(at, afterUnendedLine ? lineEnd + text.toUtf8() : text.toUtf8() + lineEnd);
    *this = fromBytes(m_bytes);
}

#include "platform/IniFile.h"

#include "platform/FileRead.h"
#include "platform/NumberText.h"
#include "platform/kvapi/TextBytes.h"

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

// "[name]" (blanks allowed around it): the name; a null view for any other line.
QStringView sectionName(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return {};
    const qsizetype close = trimmed.indexOf(u']');
    return trimmed.sliced(1, (close < 0 ? trimmed.size() : close) - 1).trimmed();
}

// The name of a line that starts with '[', as sectionName takes it, when its bytes are ASCII (then its
// text is its bytes); a null view when they are not.
QByteArrayView asciiSectionName(QByteArrayView line)
{
    qsizetype end = 1;
    for (; end < line.size() && line[end] != ']'; ++end) {
        if (static_cast<unsigned char>(line[end]) >= 0x80)
            return {};
    }
    return withoutEdgeBlanks(line.sliced(1, end - 1));
}

// Whether a line may be a section header: one that starts with '[', or with a blank before it.
bool mayBeSectionHeader(QByteArrayView line)
{
    return line.front() == '[' || blankSizeAt(line, 0) > 0;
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

template <typename Name> bool sameName(Name a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The size of the blank at `at` that a write keeps before a value: any but a line end of the kind that is
// text in the file. In a key's line (never lines run together) such a byte after the '=' stands only after
// all of the line's text, so a value written goes before it and the byte stays at the line's edge.
qsizetype blankSizeBeforeIniValue(QByteArrayView bytes, qsizetype at)
{
    return at < bytes.size() && (bytes[at] == '\r' || bytes[at] == '\n') ? 0 : blankSizeAt(bytes, at);
}

bool holdsLineBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Decodes lines one at a time into one buffer that every line reuses.
class IniLineDecoder
{
public:
    // The line's text, valid until the next line is decoded.
    QStringView decode(QByteArrayView line)
    {
        const qsizetype room = m_decode.requiredSpace(line.size());
        if (m_buffer.size() < room)
            m_buffer.resize(room);
        QChar *const begin = m_buffer.data();
        return QStringView(begin, m_decode.appendToBuffer(begin, line) - begin);
    }

private:
    // Each line on its own: a byte-order mark at the start of a line other than the first is text.
    QStringDecoder m_decode{QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    QString m_buffer;
};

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
    // A file that load would refuse is not written: it would lose every setting at the next read.
    if (m_bytes.size() > kMaxFileSize)
        return {EFBIG};
    return saveFileWhole(path, toBytes());
}

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile file;
    file.m_bytes = bytes;
    file.m_textStart = textStartAfterByteOrderMark(bytes);
    file.m_carriageReturnLines = linesEndInCarriageReturn(bytes);
    file.m_otherLineEnds = bytes.contains(file.m_carriageReturnLines ? '\n' : '\r');
    // Lines are checked one by one only in a file that is not UTF-8 as a whole.
    file.m_allUtf8 = QByteArrayView(bytes).isValidUtf8();
    return file;
}

QByteArray IniFile::toBytes() const
{
    return m_bytes;
}

template <typename Test> QList<qsizetype> IniFile::linesWhere(Test test) const
{
    QList<qsizetype> numbers;
    const QByteArrayView bytes(m_bytes);
    qsizetype number = 1;
    for (qsizetype start = m_textStart; start < bytes.size(); ++number) {
        const TextLineSpan span = textLineAt(bytes, start, m_carriageReturnLines);
        if (test(bytes.sliced(start, span.end - start)))
            numbers << number;
        start = span.next;
    }
    return numbers;
}

QList<qsizetype> IniFile::linesNotUtf8() const
{
    if (m_allUtf8)
        return {};
    return linesWhere([](QByteArrayView line) { return !line.isValidUtf8(); });
}

QList<qsizetype> IniFile::linesRunTogether() const
{
    if (!m_otherLineEnds)
        return {};
    return linesWhere(
        [this](QByteArrayView line) { return lineRunsLinesTogether(line, m_carriageReturnLines); });
}

template <typename Visit> bool IniFile::visitSection(QStringView section, Line &header, Visit visit) const
{
    const QStringView wanted = section.trimmed();
    const QByteArrayView bytes(m_bytes);
    IniLineDecoder decoder;
    bool inside = false;
    // Empty lines are passed over: they hold neither a header nor a key.
    for (qsizetype start = afterEmptyLines(bytes, m_textStart, m_carriageReturnLines); start < bytes.size();
         start = afterEmptyLines(bytes, start, m_carriageReturnLines)) {
        const TextLineSpan span = textLineAt(bytes, start, m_carriageReturnLines);
        const Line line{start, span.end, span.next};
        start = span.next;
        const QByteArrayView lineBytes = bytes.sliced(line.start, line.end - line.start);
        // Lines run together are neither a header nor a key: what they hold cannot be told.
        if (m_otherLineEnds && lineRunsLinesTogether(lineBytes, m_carriageReturnLines)) {
            if (inside && !visit(line, QStringView()))
                return true;
            continue;
        }
        QStringView text;
        bool decoded = false;
        // Whether the line is a header of the section, when it is a header: told by the bytes where they
        // are ASCII (a file may hold millions of headers), else by the decoded text. Any other line is
        // decoded only inside the section.
        std::optional<bool> named;
        const QByteArrayView asciiName =
            lineBytes.front() == '[' ? asciiSectionName(lineBytes) : QByteArrayView();
        if (!asciiName.isNull()) {
            // Names of one case-insensitive spelling are of one length.
            named = asciiName.size() == wanted.size() && sameName(QLatin1StringView(asciiName), wanted);
        } else if (mayBeSectionHeader(lineBytes)) {
            text = decoder.decode(lineBytes);
            decoded = true;
            if (const QStringView name = isComment(text) ? QStringView() : sectionName(text); !name.isNull())
                named = sameName(name, wanted);
        }
        if (named) {
            if (inside)
                return true;
            inside = *named;
            header = line;
        } else if (inside && !visit(line, decoded ? text : decoder.decode(lineBytes))) {
            return true;
        }
    }
    return inside;
}

bool IniFile::find(QStringView section, QStringView key, QString &value) const
{
    const QStringView wanted = key.trimmed();
    bool found = false;
    Line header;
    visitSection(section, header, [&](const Line &, QStringView text) {
        const QStringView lineKey = keyOf(text);
        found = !lineKey.isNull() && !isComment(text) && sameName(lineKey, wanted);
        if (found)
            value = valueOf(text);
        return !found;
    });
    return found;
}

QList<std::pair<QString, QString>> IniFile::entries(QStringView section) const
{
    QList<std::pair<QString, QString>> found;
    Line header;
    visitSection(section, header, [&found](const Line &, QStringView text) {
        const QStringView key = keyOf(text);
        if (!isComment(text) && !key.isNull())
            found.append({key.toString(), valueOf(text)});
        return true;
    });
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
    Line header;
    Line lastEntry;
    bool holdsLinesRunTogether = false;
    std::optional<Line> keyLine;
    const bool sectionFound = visitSection(section, header, [&](const Line &line, QStringView text) {
        holdsLinesRunTogether |= text.isNull();
        const QStringView lineKey = keyOf(text);
        if (!isComment(text) && !lineKey.isNull() && sameName(lineKey, trimmedKey)) {
            keyLine = line;
            return false;
        }
        if (!text.trimmed().isEmpty())
            lastEntry = line;
        return true;
    });
    if (!sectionFound) {
        insertLine(m_bytes.size(), u'[' + section.trimmed().toString() + u']');
        insertLine(m_bytes.size(), entry);
        return true;
    }
    if (keyLine) {
        // Only the value's bytes change: the key, the blanks around the value and the line end stay.
        const QByteArrayView line = QByteArrayView(m_bytes).first(keyLine->end);
        qsizetype valueStart = m_bytes.indexOf('=', keyLine->start) + 1;
        while (const qsizetype blank = blankSizeBeforeIniValue(line, valueStart))
            valueStart += blank;
        const qsizetype valueEnd = endBeforeBlanks(line, valueStart);
        m_bytes.replace(valueStart, valueEnd - valueStart, value.toUtf8());
        *this = fromBytes(m_bytes);
        return true;
    }
    // A new key goes after the section's last line, before the blank lines that part it from the next;
    // right after its header when lines run together stand in it, as what follows them may be another
    // section's.
    insertLine(holdsLinesRunTogether ? header.next : std::max(header.next, lastEntry.next), entry);
    return true;
}

void IniFile::insertLine(qsizetype at, const QString &text)
{
    // The file's own line end: a carriage return alone where its lines end so, else CR LF where it has
    // one, else LF.
    const QByteArray lineEnd = m_carriageReturnLines      ? QByteArray("\r")
                               : m_bytes.contains("\r\n") ? QByteArray("\r\n")
                                                          : QByteArray("\n");
    // At the end of a file whose last line has no line end, the new line keeps it so.
    const bool lastLineEnded =
        m_carriageReturnLines ? m_bytes.endsWith('\r') || m_bytes.endsWith("\r\n") : m_bytes.endsWith('\n');
    const bool afterUnendedLine = at == m_bytes.size() && at > m_textStart && !lastLineEnded;
    m_bytes.insert(at, afterUnendedLine ? lineEnd + text.toUtf8() : text.toUtf8() + lineEnd);
    *this = fromBytes(m_bytes);
}

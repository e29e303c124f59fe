#include "platform/ConfigFieldReader.h"

#include <algorithm>
#include <vector>

namespace {

// A refused text is shown at most this long.
constexpr qsizetype kShownTextChars = 40;

} // namespace

bool ConfigFieldReader::readInRange(QStringView name, qint64 minimum, qint64 maximum, qint64 &value)
{
    return m_xml.FindChildElement(name) && readFoundChild(minimum, maximum, value);
}

bool ConfigFieldReader::readFoundChild(qint64 minimum, qint64 maximum, qint64 &value)
{
    bool whole = false;
    const qint64 read = m_xml.GetChildText().trimmed().toLongLong(&whole);
    if (!whole || read < minimum || read > maximum) {
        refuseChild();
        return false;
    }
    value = read;
    return true;
}

std::optional<bool> ConfigFieldReader::readFlag(QStringView name)
{
    qint64 value = 0;
    if (!readInRange(name, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), value))
        return std::nullopt;
    return value != 0;
}

bool ConfigFieldReader::findNumberedChild(QStringView stem)
{
    while (m_xml.FindChildElement()) {
        const QString tag = m_xml.GetChildTagName();
        if (tag.size() > stem.size() && tag.startsWith(stem) &&
            std::all_of(tag.begin() + stem.size(), tag.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return true;
    }
    return false;
}

QString ConfigFieldReader::elementText(int pos) const
{
    // The element's path below the file's root, so that equal names of different sections differ.
    const auto elements = m_xml.GetElemTable();
    QStringList path;
    for (int at = pos; at > 0 && elements[std::size_t(at)].parent > 0; at = elements[std::size_t(at)].parent)
        path.prepend(m_xml.GetTagNameAt(at));
    // An element of elements holds no value of its own: its path names it.
    if (elements[std::size_t(pos)].firstChild != 0)
        return path.join(u'/');
    QString text = m_xml.GetTextAt(pos).trimmed();
    if (text.size() > kShownTextChars)
        text = text.left(kShownTextChars) + QStringLiteral("...");
    return path.join(u'/') + QStringLiteral(" = ") + text;
}

void ConfigFieldReader::noteNotUtf8(const std::vector<std::size_t> &offsets)
{
    const auto elements = m_xml.GetElemTable();
    std::vector<bool> named(elements.size());
    for (const std::size_t offset : offsets) {
        // The index holds the elements in the order of their start tags: the last one that starts at or
        // before the offset, or the nearest of its parents that reaches past it, holds it.
        auto pos = std::size_t(std::upper_bound(elements.begin() + 1, elements.end(), offset,
                                                [](std::size_t at, const UtXmlElemPos &element) {
                                                    return at < element.start;
                                                }) -
                               elements.begin()) -
                   1;
        while (pos > 0 && elements[pos].start + elements[pos].length <= offset)
            pos = std::size_t(elements[pos].parent);
        if (pos > 0 && elements[pos].parent > 0 && !named[pos]) {
            named[pos] = true;
            m_notes.notUtf8 << elementText(int(pos));
        }
    }
}

void ConfigFieldReader::setAsideRepeatedElements()
{
    const auto elements = m_xml.GetElemTable();
    // A parent stands before its children in the index: each parent's children are looked at once,
    // those of an element set aside not at all. The children are sorted by name, the first in document
    // order first among equals; the lists are kept from parent to parent, so a small one costs no
    // allocation.
    std::vector<bool> setAside(elements.size());
    std::vector<std::pair<QStringView, int>> children;
    std::vector<int> repeats;
    for (std::size_t parent = 0; parent < elements.size(); ++parent) {
        if (parent > 0 && setAside[std::size_t(elements[parent].parent)])
            setAside[parent] = true;
        if (setAside[parent] || elements[parent].firstChild == 0)
            continue;
        children.clear();
        for (int child = elements[parent].firstChild; child != 0;
             child = elements[std::size_t(child)].nextSibling)
            children.emplace_back(m_xml.GetTagNameViewAt(child), child);
        std::stable_sort(children.begin(), children.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        repeats.clear();
        for (std::size_t i = 1; i < children.size(); ++i) {
            if (children[i].first == children[i - 1].first)
                repeats.push_back(children[i].second);
        }
        // Named in document order.
        std::sort(repeats.begin(), repeats.end());
        for (const int repeat : repeats) {
            noteRepeated(repeat);
            m_xml.UnlinkElement(repeat);
            setAside[std::size_t(repeat)] = true;
        }
    }
}

// Reads the numbers of a configuration file's section. A value outside its field's range is never
// narrowed into another value: the element is listed, with its text, among the refused values, and
// what the file lacks, repeats or names wrongly is listed too; the loader names them all once after
// loading.
#pragma once

#include "platform/XmlDocument.h"

#include <QStringList>
#include <limits>
#include <optional>
#include <vector>

// What a configuration file held that loading did not take as it stands, each element by its path
// below the file's root.
struct ConfigLoadNotes
{
    QStringList refused;  // values outside their fields' ranges or at odds with the rest of the file
    QStringList missing;  // sections and numbered entries the file lacks: the page's defaults stand
    QStringList repeated; // elements given again under the same parent: the first one is taken
    QStringList dropped;  // entries that name no port of the chassis
    QStringList kept;     // entries that name no port of the chassis but stand on their page as given
    QStringList notUtf8;  // elements holding bytes that are not UTF-8, each read as "?"
    bool isEmpty() const
    {
        return refused.isEmpty() && missing.isEmpty() && repeated.isEmpty() && dropped.isEmpty() &&
               kept.isEmpty() && notUtf8.isEmpty();
    }
};

class ConfigFieldReader
{
public:
    ConfigFieldReader(XmlDocument &xml, ConfigLoadNotes &notes) : m_xml(xml), m_notes(notes) {}

    // The next child of that name when its text is one whole number within [minimum, maximum]; a child
    // with any other text is refused. False when there is no such child or it was refused.
    bool readInRange(QStringView name, qint64 minimum, qint64 maximum, qint64 &value);
    // readInRange of the child found last, for an element whose presence matters apart from its value.
    bool readFoundChild(qint64 minimum, qint64 maximum, qint64 &value);
    // readInRange as a field's type: within the type's range unless narrower bounds are given. The
    // caller stores the value, so that a field of a packed record is written as such.
    template <typename Field>
    std::optional<Field> readField(QStringView name, qint64 minimum = std::numeric_limits<Field>::min(),
                                   qint64 maximum = std::numeric_limits<Field>::max())
    {
        qint64 value = 0;
        if (!readInRange(name, minimum, maximum, value))
            return std::nullopt;
        return static_cast<Field>(value);
    }
    // The next child of that name as a flag: a whole number, 0 for false and any other for true; a
    // child with any other text is refused. Empty when there is no such child or it was refused.
    std::optional<bool> readFlag(QStringView name);
    // The next child whose tag is the stem followed by decimal digits only, in document order.
    bool findNumberedChild(QStringView stem);
    // Lists the child found last, with its text, among the refused values.
    void refuseChild() { refuseElement(m_xml.GetChildPos()); }
    // Lists the element at that position of the document, with its text (an element of elements by its
    // path alone): for a value found wrong only once the elements after it are read.
    void refuseElement(int pos) { m_notes.refused << elementText(pos); }
    // Lists the element at that position among the entries that were not taken.
    void dropElement(int pos) { m_notes.dropped << elementText(pos); }
    // Lists the element at that position among the entries that name no port of the chassis but were
    // taken as they stand.
    void keepElement(int pos) { m_notes.kept << elementText(pos); }
    // Lists the element at that position among the repeated ones.
    void noteRepeated(int pos) { m_notes.repeated << elementText(pos); }
    // Lists a section or entry, by its path below the root, among those the file lacks.
    void noteMissing(const QString &path) { m_notes.missing << path; }
    // Lists, once each, the elements below the root whose tags or texts hold the offsets of the document
    // just parsed (those ReadTextFile gave for the bytes that are not UTF-8). Bytes outside them, in the
    // head's comments, are in nothing the program reads.
    void noteNotUtf8(const std::vector<std::size_t> &offsets);
    // Takes every element that repeats the name of an earlier sibling out of the document's index and
    // lists it among the repeated ones, so that every reader takes the first of each name.
    void setAsideRepeatedElements();

private:
    // The element's path below the file's root and, for an element without children, its text.
    QString elementText(int pos) const;

    XmlDocument &m_xml;
    ConfigLoadNotes &m_notes;
};

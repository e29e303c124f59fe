// Text saved in an encoding other than UTF-8, as an editor would save it: UTF-16 or UTF-32, either byte
// order, with or without a byte-order mark.
#pragma once

#include <QByteArray>
#include <QStringEncoder>
#include <QStringView>

inline QByteArray encodedText(QStringView text, QStringConverter::Encoding encoding, bool byteOrderMark)
{
    QStringEncoder encode(encoding,
                          byteOrderMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encode(text);
}

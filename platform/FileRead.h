// One way to read a file whole: it is opened without waiting and refused unless it is a regular file,
// so that a FIFO, a device or a folder named as a file neither hangs the program nor feeds it bytes
// without end.
#pragma once

#include "platform/FileSave.h"

#include <QByteArray>
#include <QString>

// The bytes of the file at path. Fails with the system's error number (ENOENT, EACCES, ELOOP...),
// EISDIR for a folder, kNotRegularFileError for any other file that is not a regular one, and EFBIG
// for a file of more than maxBytes (nothing of it is read then).
SaveResult readWholeFile(const QString &path, qint64 maxBytes, QByteArray &bytes);

// readWholeFile of a file that must hold UTF-8 text. Refuses, besides, a file in UTF-16 (kUtf16TextError)
// or UTF-32 (kUtf32TextError), known by its byte-order mark or, without one, by where its NUL bytes
// stand, and any other file that holds a NUL byte (kNulByteTextError); `bytes` is set only when the file is
// taken. Bytes that are not UTF-8 are taken: the caller names them.
SaveResult readWholeTextFile(const QString &path, qint64 maxBytes, QByteArray &bytes);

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

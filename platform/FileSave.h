// One way to save a file: written whole to a temporary file in the same folder, every write checked,
// flushed to the disk, then renamed over the old file. A failure leaves the old file as it was, and what a
// save killed while it wrote left there goes with the next save.
#pragma once

#include <QByteArrayView>
#include <QString>

// The error of a path that names something other than a regular file or a folder (a FIFO, a device, a
// socket): reading it could wait for good or never end, so it is refused. Beyond the system's numbers.
constexpr int kNotRegularFileError = 0x10000;
// The errors of a file that is read as UTF-8 text but is none: one in UTF-16 or in UTF-32, and any
// other that holds a NUL byte, which UTF-8 text never holds (readWholeTextFile tells them apart).
constexpr int kUtf16TextError = 0x10001;
constexpr int kUtf32TextError = 0x10002;
constexpr int kNulByteTextError = 0x10003;

// The outcome of a save or a read: error 0 when it succeeded, else the system's error number (or one of
// the errors above).
struct SaveResult
{
    int error = 0;

    explicit operator bool() const { return error == 0; }
    // The system's text for the error (empty for a save that succeeded).
    QString reason() const;
};

// Replaces the file at path by the bytes, whole or not at all; an existing file keeps its permissions
// and a symbolic link keeps pointing at the file it names. The path is resolved as the system resolves
// it: every link of a chain is followed to the file at its end, and ".." goes up from where a link led.
// A dangling link makes the save create the file it names (its folder must exist). A file the user may
// not write is refused (EACCES), even where its folder would let it be replaced.
SaveResult saveFileWhole(const QString &path, QByteArrayView bytes);

#include "platform/FileRead.h"

#include "platform/kvapi/TextBytes.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the open file is: 0 for a regular file of at most maxBytes, else the error that refuses it.
int regularFileRefusal(int fd, qint64 maxBytes, qint64 &size)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (!S_ISREG(info.st_mode))
        return kNotRegularFileError;
    size = info.st_size;
    return size > maxBytes ? EFBIG : 0;
}

// The rest of the file after the bytes read so far; EFBIG once it holds more than maxBytes (a file
// that grows while it is read).
int readRestOfFile(int fd, qint64 maxBytes, QByteArray &bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        if (got > maxBytes - bytes.size())
            return EFBIG;
        bytes.append(buffer, got);
    }
}

// Why the bytes are no UTF-8 text, or 0.
int notUtf8TextError(QByteArrayView bytes)
{
    switch (textEncodingOf(bytes)) {
    case TextEncoding::Utf8:
        return 0;
    case TextEncoding::Utf16:
        return kUtf16TextError;
    case TextEncoding::Utf32:
        return kUtf32TextError;
    case TextEncoding::NulBytes:
        break;
    }
    return kNulByteTextError;
}

} // namespace

SaveResult readWholeFile(const QString &path, qint64 maxBytes, QByteArray &bytes)
{
    const QByteArray named = QFile::encodeName(path);
    if (named.isEmpty())
        return {ENOENT};
    // Opened for reading, a FIFO would wait for a writer, for good when none comes: O_NONBLOCK opens
    // it at once, and the check below refuses it.
    const int fd = ::open(named.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {errno};
    qint64 size = 0;
    int error = regularFileRefusal(fd, maxBytes, size);
    QByteArray read;
    if (error == 0) {
        read.reserve(size);
        error = readRestOfFile(fd, maxBytes, read);
    }
    ::close(fd);
    if (error != 0)
        return {error};
    bytes = std::move(read);
    return {};
}

SaveResult readWholeTextFile(const QString &path, qint64 maxBytes, QByteArray &bytes)
{
    QByteArray read;
    if (const SaveResult result = readWholeFile(path, maxBytes, read); !result)
        return result;
    if (const int error = notUtf8TextError(read))
        return {error};
    bytes = std::move(read);
    return {};
}

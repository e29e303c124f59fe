#include "platform/FileRead.h"

#include <QFile>

#include <algorithm>
#include <array>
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

// Why the bytes are no UTF-8 text, or 0. A byte-order mark names UTF-16 or UTF-32 (the marks of UTF-32
// begin with those of UTF-16). Without one, NUL bytes show them too: in UTF-32 the top byte of every
// code unit is NUL and the one below it at most 0x10; in UTF-16 the high byte of every character below
// U+0100 is NUL, so that text mostly in the Latin script (as the names and keys of these files are)
// puts nearly all its NUL bytes at one parity, on at least half its code units. Any other NUL byte is no
// text of either.
int notUtf8TextError(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) ||
        bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        return kUtf32TextError;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return kUtf16TextError;
    if (!bytes.contains('\0'))
        return 0;
    // The NUL bytes and the highest byte at each place of four.
    std::array<qsizetype, 4> nuls{};
    std::array<unsigned char, 4> highest{};
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        nuls[i & 3] += byte == 0;
        highest[i & 3] = std::max(highest[i & 3], byte);
    }
    const qsizetype odd = nuls[1] + nuls[3];
    const qsizetype even = nuls[0] + nuls[2];
    if (odd + even == size)
        return kNulByteTextError;
    if (size % 4 == 0 && ((highest[3] == 0 && highest[2] <= 0x10) || (highest[0] == 0 && highest[1] <= 0x10)))
        return kUtf32TextError;
    const qsizetype units = size / 2;
    if (size % 2 == 0 && ((odd >= 9 * even && 2 * odd >= units) || (even >= 9 * odd && 2 * even >= units)))
        return kUtf16TextError;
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

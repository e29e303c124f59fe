#include "platform/FileSave.h"

#include <QFile>

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString SaveResult::reason() const
{
    if (error == 0)
        return QString();
    if (error == kNotRegularFileError)
        return QStringLiteral("Not a regular file");
    if (error == kUtf16TextError)
        return QStringLiteral("The file is in UTF-16: only UTF-8 text is read and written");
    if (error == kUtf32TextError)
        return QStringLiteral("The file is in UTF-32: only UTF-8 text is read and written");
    if (error == kNulByteTextError)
        return QStringLiteral("The file holds NUL bytes, which UTF-8 text never holds");
    const char *text = std::strerror(error);
    return QString::fromLocal8Bit(text, static_cast<qsizetype>(std::strcspn(text, "\r\n")));
}

namespace {

bool writeEvery(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The folder of a path, for flushing the rename to the disk.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The links a chain may pass before the save gives up, as the system does (ELOOP).
constexpr int kMaxLinksFollowed = 40;

// The file a save replaces, resolved as the system resolves a path: the folder part by realpath (every
// link and ".." in it), then the last name, which is followed on while it is a symbolic link. A link
// whose target does not exist (dangling) names the file the save creates, as writing through the link
// would; the target's folder must exist. Returns 0 and the path, or the system's error number.
int resolveSavedPath(QByteArray path, QByteArray &target)
{
    for (int links = 0; links <= kMaxLinksFollowed; ++links) {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray name = path.mid(slash + 1);
        char folder[PATH_MAX];
        if (!::realpath(slash < 0 ? "." : folderOf(path).constData(), folder))
            return errno;
        const QByteArray folderPath(folder);
        const QByteArray candidate = (folderPath == "/" ? QByteArray() : folderPath) + '/' + name;
        struct stat info = {};
        if (::lstat(candidate.constData(), &info) != 0) {
            if (errno != ENOENT)
                return errno;
            target = candidate; // a new file
            return 0;
        }
        if (!S_ISLNK(info.st_mode)) {
            target = candidate;
            return 0;
        }
        char linked[PATH_MAX];
        const ssize_t length = ::readlink(candidate.constData(), linked, sizeof linked);
        if (length < 0)
            return errno;
        if (length == sizeof linked)
            return ENAMETOOLONG;
        const QByteArray next(linked, length);
        path = next.startsWith('/') ? next : folderPath + '/' + next;
    }
    return ELOOP;
}

// The temporary files of saves are named ".kvsave<pid>.<n>" beside the file saved, by the process of that
// id, which holds a lock on its own while it writes it.
constexpr char kTempPrefix[] = ".kvsave";

QByteArray tempStemOf(const QByteArray &folder, pid_t pid)
{
    return folder + '/' + kTempPrefix + QByteArray::number(pid) + '.';
}

// The process id of a name that is a save's temporary file; 0 for any other name.
pid_t tempFileProcess(const char *name)
{
    const std::size_t prefix = sizeof kTempPrefix - 1;
    if (std::strncmp(name, kTempPrefix, prefix) != 0)
        return 0;
    char *end = nullptr;
    errno = 0;
    const long pid = std::strtol(name + prefix, &end, 10);
    if (errno != 0 || end == name + prefix || *end != '.' || pid <= 0 || pid > INT_MAX ||
        !std::isdigit(static_cast<unsigned char>(end[1])))
        return 0;
    for (const char *digit = end + 1; *digit != 0; ++digit) {
        if (!std::isdigit(static_cast<unsigned char>(*digit)))
            return 0;
    }
    return pid_t(pid);
}

// Removes the temporary files that saves killed while they wrote left in the folder: those of a process
// that no longer runs and that nobody holds a lock on. A save in progress, of this process or another,
// holds its lock; one of a process still running is left to it.
void removeLeftSaves(const QByteArray &folder)
{
    DIR *entries = ::opendir(folder.constData());
    if (entries == nullptr)
        return;
    const int folderFd = ::dirfd(entries);
    while (const dirent *entry = ::readdir(entries)) {
        const pid_t pid = tempFileProcess(entry->d_name);
        if (pid == 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened = {};
        struct stat named = {};
        // Removed under its lock, and only the file opened: a save that takes the name anew meanwhile
        // finds its file gone once it holds the lock, and takes another.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(entries);
}

// A new temporary file of this process beside the file saved, locked, open for writing: its name and
// descriptor, or the system's error number.
int createTempFile(const QByteArray &folder, QByteArray &temp, int &fd)
{
    const QByteArray stem = tempStemOf(folder, ::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = stem + QByteArray::number(attempt);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST)
                return errno;
            continue;
        }
        // A file removed before the lock was taken (as left by a save killed) is not written.
        struct stat info = {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0)
            return 0;
        ::close(fd);
    }
    fd = -1;
    return EEXIST;
}

} // namespace

SaveResult saveFileWhole(const QString &path, QByteArrayView bytes)
{
    const QByteArray named = QFile::encodeName(path);
    if (named.isEmpty())
        return {ENOENT};
    QByteArray target;
    if (const int error = resolveSavedPath(named, target))
        return {error};
    // Renaming over a file needs only the folder's permission: a file the user may not write is refused
    // here, as writing it in place would be.
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return {errno};
    // A short hidden name beside the file: the file's own name may already be as long as names go. What
    // earlier saves killed while they wrote left there goes first.
    const QByteArray folder = folderOf(target);
    removeLeftSaves(folder);
    int fd = -1;
    QByteArray temp;
    if (const int error = createTempFile(folder, temp, fd))
        return {error};
    // The new file takes the permissions of the one it replaces.
    struct stat old = {};
    if (::stat(target.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    bool ok = writeEvery(fd, bytes.data(), std::size_t(bytes.size())) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temp.constData(), target.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        return {error};
    }
    // The rename itself reaches the disk with its folder; a folder that cannot be flushed loses nothing.
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return {};
}

/*
 * Reads, creates, appends to and replaces files while refusing folders, FIFOs, devices and
 * sockets. On Unix the read, create and append paths first look at the name with stat, then open
 * it non-blocking so nothing waits on a FIFO, then look again at the opened descriptor with fstat,
 * so a name that changed in between still fails. NotRegular is the single test: it gives EISDIR
 * for a folder and EINVAL for other kinds, and every failure carries an errno text from
 * SystemError. Other platforms go through QFile and QSaveFile, whose error numbers are Qt's codes
 * rather than errno values.
 */
#include "platform/RegularFile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

FileError SystemError(int number) {
    if (number == 0)
        number = EIO;
    return {number, QString::fromLocal8Bit(std::strerror(number))};
}

namespace {

#ifdef Q_OS_UNIX
// True, with `error` filled, for anything but a regular file; false leaves `error` as it was, and
// callers close any open descriptor themselves before returning.
bool NotRegular(const struct stat& info, FileError& error) {
    if (S_ISREG(info.st_mode))
        return false;
    error =
        S_ISDIR(info.st_mode) ? SystemError(EISDIR) : FileError{EINVAL, QStringLiteral("Not a regular file")};
    return true;
}
#endif

} // namespace

bool ReadRegularFile(const QString& path, qsizetype maxBytes, QByteArray& contents, FileError& error) {
    contents.clear();
#ifdef Q_OS_UNIX
    // The raw system calls need the path in the file system's encoding.
    const QByteArray name = QFile::encodeName(path);
    // Looking first spares a device the side effects of being opened at all.
    struct stat info {};
    // stat follows links, so a link to a regular file passes and a dangling link fails here with
    // ENOENT.
    if (::stat(name.constData(), &info) != 0) {
        error = SystemError(errno);
        return false;
    }
    if (NotRegular(info, error))
        return false;
    // Non-blocking, in case something else has taken the name in the meantime.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = SystemError(errno);
        return false;
    }
    // The descriptor is checked again because the stat above looked at the name, not at what was
    // actually opened.
    if (::fstat(fd, &info) != 0) {
        error = SystemError(errno);
        ::close(fd);
        return false;
    }
    if (NotRegular(info, error)) {
        ::close(fd);
        return false;
    }
    char buffer[4096];
    // A maxBytes of zero or less reads nothing and returns true with empty contents.
    while (contents.size() < maxBytes) {
        // Never more than the buffer or the bytes still allowed: with maxBytes 5000 the first read
        // asks for 4096 and the second for 904, so contents never exceed maxBytes.
        const auto wanted =
            static_cast<size_t>(std::min<qsizetype>(sizeof buffer, maxBytes - contents.size()));
        const ssize_t count = ::read(fd, buffer, wanted);
        // A read cut short by a signal is simply retried.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            error = SystemError(errno);
            ::close(fd);
            return false;
        }
        // Zero bytes means end of file, so a file shorter than maxBytes stops here.
        if (count == 0)
            break;
        contents.append(buffer, static_cast<qsizetype>(count));
    }
    ::close(fd);
    return true;
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Here the number is Qt's QFileDevice error code, not an errno value.
        error = {int(file.error()), file.errorString()};
        return false;
    }
    if (file.isSequential()) {
        error = {EINVAL, QStringLiteral("Not a regular file")};
        return false;
    }
    // read(maxBytes) returns at most maxBytes bytes.
    contents = file.read(maxBytes);
    return true;
#endif
}

namespace {

#ifdef Q_OS_UNIX
// Opens a regular file for writing with `flags` added, without waiting on a FIFO and without touching what
// is not a regular file; -1 on failure, with `error` set.
int OpenRegularForWriting(const QByteArray& name, int flags, FileError& error) {
    struct stat info {};
    // A missing name passes this look since it is about to be created; only something existing and
    // not regular stops here.
    if (::stat(name.constData(), &info) == 0 && NotRegular(info, error))
        return -1;
    // The 0666 is reduced by the umask for a new file; O_NONBLOCK makes opening a FIFO without a
    // reader fail at once instead of waiting.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | flags, 0666);
    if (fd < 0) {
        error = SystemError(errno);
        return -1;
    }
    // As in ReadRegularFile, the opened descriptor is checked again, since the name may now be
    // something else.
    if (::fstat(fd, &info) != 0) {
        error = SystemError(errno);
        ::close(fd);
        return -1;
    }
    if (NotRegular(info, error)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
#endif

} // namespace

std::FILE* CreateRegularFile(const QString& path, FileError& error) {
    const QByteArray name = QFile::encodeName(path);
#ifdef Q_OS_UNIX
    const int fd = OpenRegularForWriting(name, O_TRUNC, error);
    if (fd < 0)
        return nullptr;
    // On success the FILE owns the descriptor and fclose will close it; only on failure is it
    // closed here.
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        error = SystemError(errno);
        ::close(fd);
    }
    return file;
#else
    // Cleared so a failure that leaves errno unset becomes EIO through SystemError(0).
    errno = 0;
    std::FILE* file = std::fopen(name.constData(), "wb");
    if (!file)
        error = SystemError(errno);
    return file;
#endif
}

bool AppendToRegularFile(const QString& path, const QByteArray& bytes, FileError& error) {
    const QByteArray name = QFile::encodeName(path);
#ifdef Q_OS_UNIX
    const int fd = OpenRegularForWriting(name, O_APPEND, error);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    // write may take fewer bytes than asked: with 10 bytes and a first write of 6, the next call
    // writes the remaining 4 from offset 6.
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure (EIO), so the loop cannot spin forever.
        if (count <= 0) {
            error = SystemError(count < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        done += count;
    }
    // close is checked because an error of a delayed write can surface only here.
    if (::close(fd) != 0) {
        error = SystemError(errno);
        return false;
    }
    return true;
#else
    QFile file(path);
    // Append mode creates the file when it is missing.
    if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size()) {
        error = {int(file.error()), file.errorString()};
        return false;
    }
    return true;
#endif
}

bool ReplaceRegularFile(const QString& path, const QByteArray& contents, FileError& error) {
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // A replaced file keeps its permissions; a new one gets those the user's mask allows.
    mode_t mode = 0;
    struct stat info {};
    if (::stat(name.constData(), &info) == 0) {
        if (NotRegular(info, error))
            return false;
        // 07777 keeps the setuid, setgid and sticky bits along with the permissions.
        mode = info.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is set to 0 and put back at once; a mask
        // of 022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // The temporary lies in the same folder so the rename stays on one file system; mkstemp fills
    // in the six X with a unique suffix.
    QByteArray temporary = name + QByteArray(".XXXXXX");
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = SystemError(errno);
        return false;
    }
    // Every failure after mkstemp closes and removes the temporary, leaving `path` untouched.
    const auto fail = [&](int number) {
        error = SystemError(number);
        ::close(fd);
        ::unlink(temporary.constData());
        return false;
    };
    // mkstemp creates the file readable only by its owner; fchmod gives it the mode chosen above
    // before any byte is written.
    if (::fchmod(fd, mode) != 0)
        return fail(errno);
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t count =
            ::write(fd, contents.constData() + written, static_cast<size_t>(contents.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return fail(errno);
        written += count;
    }
    // Synced before the rename so the new name never points at contents not yet on disk.
    if (::fsync(fd) != 0)
        return fail(errno);
    // The descriptor is released even when close fails, so only the temporary is removed.
    if (::close(fd) != 0) {
        error = SystemError(errno);
        ::unlink(temporary.constData());
        return false;
    }
    // rename replaces the old file in one step; readers see either the old contents or the new.
    if (::rename(temporary.constData(), name.constData()) != 0) {
        error = SystemError(errno);
        ::unlink(temporary.constData());
        return false;
    }
    return true;
#else
    QSaveFile file(path);
    // QSaveFile writes to a temporary and commit() moves it over `path`; a failed write or commit
    // leaves `path` as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        error = {int(file.error()), file.errorString()};
        return false;
    }
    return true;
#endif
}

Existence PathExistence(const QString& path, FileError& error) {
    struct stat info;
    const QByteArray name = QFile::encodeName(path);
    // stat follows links, so a dangling link reads as Missing.
    if (::stat(name.constData(), &info) == 0)
        return Existence::Exists;
    const int number = errno;
    // A missing file, or a path through something that is not a folder, names nothing.
    if (number == ENOENT || number == ENOTDIR)
        return Existence::Missing;
    // Any other error, such as EACCES on a folder along the way, leaves the answer Unknown.
    error = SystemError(number);
    return Existence::Unknown;
}

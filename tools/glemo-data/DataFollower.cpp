/*
 * Follows one data file with stat, open and pread. Check compares the file's device, inode, size
 * and modification time with the last look and returns at once when none changed. Otherwise it
 * reads on from the saved offset in 64 KiB blocks until a read gives nothing. Split joins each
 * block to the unfinished line held from before, cuts it at line ends and parses each whole line.
 * Another device or inode, a smaller size, or changed bytes before the old end reset all counters
 * through StartOver.
 */
#include "DataFollower.h"

#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes per pread; the whole lines of one block leave in one Appended.
constexpr qsizetype BlockSize = 1 << 16;
// The last bytes read are kept and compared with the file at the next look that opens it.
constexpr qsizetype TailSize = 64;

// Seconds and nanoseconds of st_mtim in one number, so Check sees a write within the same second
// as far as the file system records it.
qint64 ModifiedAt(const struct stat& info) {
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Reads up to `size` bytes at `offset`; fewer at the end of the file, -1 on failure (errno set).
qint64 ReadAt(int fd, char* buffer, qint64 size, qint64 offset) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t count = ::pread(fd, buffer + done, size_t(size - done), off_t(offset + done));
        // An interrupted read is retried; a read of 0 bytes is the end of the file, so a file
        // shorter than offset + size gives fewer bytes.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        done += count;
    }
    return done;
}

} // namespace

DataFollower::DataFollower(const QString& path, QObject* parent) : QObject(parent), File(path) {
    // Both a change notice and a timeout lead to Check; only the timer also emits Polled.
    connect(&Watcher, &QFileSystemWatcher::fileChanged, this, [this] { Check(); });
    connect(&Poll, &QTimer::timeout, this, [this] {
        Check();
        emit Polled();
    });
}

void DataFollower::Start(int pollMs) {
    Check();
    Poll.start(pollMs);
}

bool DataFollower::Fail(const QString& why) {
    Failure = why;
    return false;
}

// With Known false the next Check treats the file as new: offset 0, no held line, numbers from 1
// again and the time unit found anew.
void DataFollower::StartOver() {
    Known = false;
    Offset = 0;
    Tail.clear();
    Partial.clear();
    Number = 0;
    UnitKnown = false;
    FileUnit = DataRecord::TimeUnit::None;
    LastWritten = QDateTime();
    emit StartedOver();
}

bool DataFollower::Check() {
    // A file replaced or removed drops out of the watch; it is watched again once it is back.
    if (Watcher.files().isEmpty())
        Watcher.addPath(File);
    const QByteArray name = QFile::encodeName(File);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return Fail(SystemError(errno).description);
    if (!S_ISREG(info.st_mode))
        return Fail(S_ISDIR(info.st_mode) ? SystemError(EISDIR).description
                                          : QStringLiteral("Not a regular file"));
    // The usual look at an idle file: nothing changed, nothing opened.
    if (Known && quint64(info.st_dev) == Device && quint64(info.st_ino) == Inode && info.st_size == Offset &&
        ModifiedAt(info) == ModifiedNs) {
        Failure.clear();
        return true;
    }
    // O_NONBLOCK keeps open from waiting should the path have become a FIFO since stat; fstat then
    // checks the file actually opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Fail(SystemError(errno).description);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const QString why =
            S_ISREG(info.st_mode) ? SystemError(errno).description : QStringLiteral("Not a regular file");
        ::close(fd);
        return Fail(why);
    }
    bool replaced =
        Known && (quint64(info.st_dev) != Device || quint64(info.st_ino) != Inode || info.st_size < Offset);
    if (Known && !replaced && !Tail.isEmpty()) {
        // Emptied and written again past the old end since the last look: the bytes before it differ.
        QByteArray before(Tail.size(), '\0');
        replaced =
            ReadAt(fd, before.data(), before.size(), Offset - Tail.size()) != before.size() || before != Tail;
    }
    if (replaced)
        StartOver();
    Known = true;
    Device = quint64(info.st_dev);
    Inode = quint64(info.st_ino);
    ModifiedNs = ModifiedAt(info);
    const QDateTime written = QDateTime::fromMSecsSinceEpoch(ModifiedNs / 1000000);
    QByteArray block(BlockSize, '\0');
    for (;;) {
        const qint64 count = ReadAt(fd, block.data(), BlockSize, Offset);
        if (count < 0) {
            const QString why = SystemError(errno).description;
            ::close(fd);
            return Fail(why);
        }
        if (count == 0)
            break;
        Offset += count;
        // Only the bytes read; a short last read would else carry zeros from the block.
        const QByteArray read = block.left(count);
        Tail = (Tail + read).right(TailSize);
        QList<Line> lines;
        Split(read, lines);
        if (!lines.isEmpty()) {
            LastWritten = written;
            emit Appended(lines);
        }
    }
    ::close(fd);
    Failure.clear();
    return true;
}

void DataFollower::Split(const QByteArray& block, QList<Line>& lines) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = block.indexOf('\n', from);
        if (end < 0) {
            Partial += block.mid(from);
            return;
        }
        QByteArray line = Partial + block.mid(from, end - from);
        Partial.clear();
        from = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        ++Number;
        auto record = DataRecord::Parse(line, FileUnit);
        // Until a record with a state comes, lines are parsed with FileUnit None; that record is
        // then parsed again with the unit its text shows.
        if (!UnitKnown && !record.state.isEmpty()) {
            // The first record tells whether the file has TE4a's run time.
            UnitKnown = true;
            FileUnit = DataRecord::DetectTimeUnit(line);
            record = DataRecord::Parse(line, FileUnit);
        }
        lines.append({Number, record});
    }
}

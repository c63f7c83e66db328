/*
 * Serves the commands that read data files: it opens a file only when it is a regular one, names
 * the reading and time columns, and converts run times. Reader fixes the file's size when it
 * opens, and reads only that many bytes through the Window device, so lines a running run appends
 * later stay unread. Its first pass, in Open, takes the time unit from the first line with a state
 * word and the reading count from the widest readable record; Rewind and then repeated Next calls
 * go through the same bytes again, parsing each line with that unit. Error tells why Open, Rewind
 * or Next failed.
 */
#include "DataFile.h"

#include "platform/RegularFile.h"

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace DataFile {

namespace {

using DataRecord::TimeUnit;

QString Describe(const QString& path, const FileError& failure) {
    return path + QStringLiteral(": ") + failure.description;
}

#ifdef Q_OS_UNIX
// Returns true for anything but a regular file and fills `failure`: a directory gets the system's
// EISDIR message, and any other kind gets EINVAL with a text of its own.
bool NotRegular(const struct stat& info, FileError& failure) {
    if (S_ISREG(info.st_mode))
        return false;
    failure =
        S_ISDIR(info.st_mode) ? SystemError(EISDIR) : FileError{EINVAL, QStringLiteral("Not a regular file")};
    return true;
}
#endif

// The first `size` bytes of a file, read straight through: what a run appends after that stays unread.
class Window : public QIODevice {
public:
    // `left` counts the bytes the device may still read from `source`.
    Window(QFile& source, qint64 size) : file(source), left(size) {}
    // Sequential: the device is only read forward, never sought.
    bool isSequential() const override { return true; }
    // Adds the bytes QIODevice already holds in its own buffer.
    qint64 bytesAvailable() const override { return left + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return left == 0 && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // Never asks for more than `left`, so bytes appended after the size was taken are not
        // read.
        const qint64 count = file.read(data, std::min(maxSize, left));
        if (count < 0) {
            setErrorString(file.errorString());
            return -1;
        }
        // Setting `left` to 0 ends the device, so the reader is not asked again for bytes that are
        // gone.
        if (count == 0 && left > 0) {
            // The file got shorter than it was: what is gone cannot be read.
            left = 0;
            return 0;
        }
        left -= count;
        return count;
    }
    // Read-only: every write fails.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile& file;
    qint64 left;
};

// A record line starts with one of the three state words after '>'; lines that do not are skipped
// when the time unit is chosen.
bool HasStateWord(const QByteArray& text) {
    return text.startsWith(">ON:") || text.startsWith(">OFF:") || text.startsWith(">PON:");
}

} // namespace

// On Unix, the name is looked at with stat before it is opened, opened without blocking, and then
// looked at again with fstat, so that what was opened is the regular file that was checked. The
// QFile then owns the descriptor through AutoCloseHandle, and if it cannot take the descriptor, it
// is closed here. Elsewhere, the file is opened first and turned down if it is sequential.
bool OpenForReading(const QString& path, QFile& file, QString& error) {
    FileError failure;
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // Looked at first, so that a device is never opened and a FIFO never waited on.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || NotRegular(info, failure)) {
        // No description means stat itself failed, so errno tells why.
        if (failure.description.isEmpty())
            failure = SystemError(errno);
        error = Describe(path, failure);
        return false;
    }
    // Non-blocking, in case something else has taken the name in the meantime.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = Describe(path, SystemError(errno));
        return false;
    }
    // errno is read into `failure` before ::close, which could change it.
    if (::fstat(fd, &info) != 0 || NotRegular(info, failure)) {
        if (failure.description.isEmpty())
            failure = SystemError(errno);
        ::close(fd);
        error = Describe(path, failure);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = Describe(path, {int(file.error()), file.errorString()});
        return false;
    }
    return true;
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error = Describe(path, {int(file.error()), file.errorString()});
        return false;
    }
    if (file.isSequential()) {
        file.close();
        error = Describe(path, {EINVAL, QStringLiteral("Not a regular file")});
        return false;
    }
    return true;
#endif
}

// Counts 1, 3 and 6 get the temperature and set-point names; any other count gets R1 .. Rn, so 2
// gives R1, R2 and 0 gives an empty list.
QStringList ReadingNames(int count) {
    switch (count) {
    case 1:
        return {QStringLiteral("T1")};
    case 3:
        return {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")};
    case 6:
        return {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"),
                QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")};
    default:
        break;
    }
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(QStringLiteral("R%1").arg(i));
    return names;
}

// Only the counts that ReadingNames names as temperatures have a unit.
QString ReadingUnit(int count) {
    return count == 1 || count == 3 || count == 6 ? QStringLiteral("°C") : QString();
}

QString TimeColumnName(TimeUnit unit, bool interval) {
    switch (unit) {
    case TimeUnit::Hours:
        return QStringLiteral("run time (h)");
    case TimeUnit::Minutes:
        return QStringLiteral("run time (min)");
    case TimeUnit::Seconds:
        return QStringLiteral("run time (s)");
    case TimeUnit::None:
        break;
    }
    // With no unit, "time (s)" names the column made from --interval, and an empty name means no
    // time column.
    return interval ? QStringLiteral("time (s)") : QString();
}

// Files without a unit fall to the default of 1, as seconds do.
double SecondsPerUnit(TimeUnit unit) {
    switch (unit) {
    case TimeUnit::Hours:
        return 3600;
    case TimeUnit::Minutes:
        return 60;
    default:
        return 1;
    }
}

// Finer units get fewer seconds per step: 0.00001 h is 0.036 s, 0.001 min is 0.06 s, and the
// default gives 0.1 s.
int Decimals(TimeUnit unit) {
    switch (unit) {
    case TimeUnit::Hours:
        return 5;
    case TimeUnit::Minutes:
        return 3;
    default:
        return 1;
    }
}

// The record's place on the x axis: its run time when the file has a unit, which is empty if the
// record has none, or else its number times the interval, or the bare number. With an interval of
// 0.5, record 4 gives 2.
std::optional<double> X(const DataRecord::Record& record, TimeUnit unit, qint64 number,
                        std::optional<double> interval) {
    if (unit != TimeUnit::None)
        return record.runTime;
    return interval ? double(number) * *interval : double(number);
}

QString CutShortProblem() {
    return QStringLiteral("cut short: the file ends inside a record (a write cut short?)");
}

Reader::Reader() = default;
Reader::~Reader() = default;

// `path` and `error` are reset on each call. The size is taken once here, and both passes read
// only those bytes, so they see the same records.
bool Reader::Open(const QString& filePath) {
    path = filePath;
    error.clear();
    if (!OpenForReading(path, file, error))
        return false;
    size = file.size();
    if (!Start())
        return false;
    // The time column is told by the first record; the columns by the widest readable one.
    bool first = true;
    QByteArray text;
    while (reader->Next(text)) {
        ++lineCount;
        // Only the first line that carries a state word decides the unit; any lines before it do
        // not.
        if (first && HasStateWord(text)) {
            unit = DataRecord::DetectTimeUnit(text);
            first = false;
        }
        // A cut-short last line is counted, but its readings may be incomplete, so it does not
        // widen the columns.
        if (reader->CutShort())
            continue;
        const DataRecord::Record record = DataRecord::Parse(text, unit);
        // Only records without a problem count: rows with 3, 3 and 6 readings give 6 columns.
        if (record.problem.isEmpty())
            readingCount = std::max(readingCount, int(record.readings.size()));
    }
    if (!reader->Error().isEmpty()) {
        error = path + QStringLiteral(": ") + reader->Error();
        return false;
    }
    return true;
}

bool Reader::Start() {
    // The line reader holds a reference to the window, so it is dropped first.
    reader.reset();
    window.reset();
    // Back to byte 0, so the new window covers the file from its start up to the fixed size.
    if (!file.seek(0)) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    window = std::make_unique<Window>(file, size);
    window->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    reader = std::make_unique<DataRecord::LineReader>(*window);
    return true;
}

// A fresh window and line reader over the same fixed size, so the lines are numbered from the
// start again.
bool Reader::Rewind() {
    return Start();
}

bool Reader::Next(Line& line) {
    // False both at the end and on a read error; only the error fills `error`, with the path in
    // front.
    if (!reader->Next(line.text)) {
        if (!reader->Error().isEmpty())
            error = path + QStringLiteral(": ") + reader->Error();
        return false;
    }
    line.number = reader->LineNumber();
    line.record = DataRecord::Parse(line.text, unit);
    // A cut-short line gets the cut-short problem, even if its parsed text looked right.
    line.problem = reader->CutShort() ? CutShortProblem() : line.record.problem;
    return true;
}

} // namespace DataFile

#pragma once

#include "cycling/DataRecord.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A run's data file as the commands of glemo-data read it: opened safely, its columns found by a first pass,
// then read record by record in constant memory, however large the file.
namespace DataFile {

// Opens the file at `path` for reading. Only a regular file is opened: a folder, a FIFO, a device or a socket
// is refused without being waited on. False on failure, with `error` naming the path and the cause, e.g.
// "run.DAT: No such file or directory".
bool OpenForReading(const QString& path, QFile& file, QString& error);

// The names of `count` reading columns: 1 → T1; 3 → T1 T2 T3; 6 → T1 T2 T3 S1 S2 S3 (the chiller's
// temperatures and their set-points); any other count → R1 .. Rn.
QStringList ReadingNames(int count);
// "°C" when the readings of a record of `count` are temperatures and set-points (1, 3 or 6 of them), else
// empty.
QString ReadingUnit(int count);

// The name of the time column: "run time (h)", "run time (min)" or "run time (s)" for TE4a's column;
// "time (s)" for a file without one when an interval is given; empty for neither.
QString TimeColumnName(DataRecord::TimeUnit unit, bool interval);
// The seconds in one unit of the time column (1 for none, where the time comes from the interval).
double SecondsPerUnit(DataRecord::TimeUnit unit);
// The decimals TE4a writes its time with in `unit`: hours 5, minutes 3, seconds 1.
int Decimals(DataRecord::TimeUnit unit);

// The x value of a record: its run time where the file has a time column, else its number × `interval`
// (seconds) when one is given, else its number. Empty for a TE4a record without a readable time.
std::optional<double> X(const DataRecord::Record& record, DataRecord::TimeUnit unit, qint64 number,
                        std::optional<double> interval);

// One line of the file: a record, readable or not.
struct Line {
    qint64 number = 0;         // its line number, from 1: the record number
    QByteArray text;           // without its line end
    DataRecord::Record record; // its fields
    QString problem;           // why it cannot be read, empty when it can; a line cut short cannot
};

// The message for a last line without its line end.
QString CutShortProblem();

// A data file read twice: a first pass finds its columns, then its records are read one by one. Both passes
// read the file as it stood when it was opened, so a run that goes on writing it changes neither.
class Reader {
public:
    Reader();
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Opens the file (see OpenForReading) and reads it once through: the unit of its time column (the first
    // record's), the greatest number of readings of a readable record, the number of lines. False on
    // failure, with Error() set.
    bool Open(const QString& path);

    DataRecord::TimeUnit Unit() const { return unit; }
    int ReadingCount() const { return readingCount; }
    qint64 LineCount() const { return lineCount; }

    // From the first line again.
    bool Rewind();
    // The next line with its fields; false at the end or on a read error (Error() then tells).
    bool Next(Line& line);

    // Empty, or what went wrong, naming the file.
    QString Error() const { return error; }

private:
    bool Start();

    QString path;
    QFile file;
    std::unique_ptr<QIODevice> window; // the file up to its size when opened
    std::unique_ptr<DataRecord::LineReader> reader;
    qint64 size = 0;
    DataRecord::TimeUnit unit = DataRecord::TimeUnit::None;
    int readingCount = 0;
    qint64 lineCount = 0;
    QString error;
};

} // namespace DataFile

#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <optional>

// A data file read back: each stored record split into the fields it was built from. The file itself carries
// no header, so what a record holds is read from its text: the state word, in TE4a the run time inserted
// after it, the readings (signs that run into the previous number start a new one), and the alarm and stop
// messages attached after two blanks.
namespace DataRecord {

// The unit of TE4a's run-time column, told by its decimals: hours five, minutes three, seconds one. None for
// the other formats, whose records start their readings right after the state word.
enum class TimeUnit { None, Hours, Minutes, Seconds };

struct Record {
    QByteArray state;              // "ON", "OFF" or "PON"; empty when the line is no record
    std::optional<double> runTime; // TE4a's column, in the file's unit
    QList<double> readings;
    QList<QByteArray> messages; // as the chiller sent them: ">ALARM: 12"
    QString problem;            // why the line cannot be read (empty when it can); its fields are partial
};

// The unit of the run-time column that the first record of a file shows: its first field unsigned, with 5, 3
// or 1 decimals, and a signed reading after it. A chiller writes its readings with a sign; TE4a's time has
// none.
TimeUnit DetectTimeUnit(const QByteArray& line);

// One stored line, without its line end.
Record Parse(const QByteArray& line, TimeUnit unit);

// A number of a record: digits with one decimal point or comma (the regional separator of the TE4a time), an
// optional sign in front. Empty when the text is no number.
std::optional<double> Number(const QByteArray& text);

// The kind of an attached message: the word between '>' and ':' ("ALARM", "STOP").
QByteArray MessageKind(const QByteArray& message);

// Reads a data file line by line in constant memory, whatever its size: lines end in CR LF (a lone LF is
// taken as well); a last line without its line end is reported as cut short.
class LineReader {
public:
    explicit LineReader(QIODevice& device) : Device(device) {}

    // The next line without its line end; false at the end of the file or on a read error.
    bool Next(QByteArray& line);
    // The number of the line Next gave last, from 1.
    qint64 LineNumber() const { return Number; }
    // True when the line Next gave last had no line end: the file ends inside a record (a write cut short).
    bool CutShort() const { return Cut; }
    // Empty, or why reading stopped early.
    QString Error() const { return Failure; }

private:
    QIODevice& Device;
    QByteArray Buffer;
    qsizetype Start = 0;
    qint64 Number = 0;
    bool Cut = false;
    bool Ended = false;
    QString Failure;
};

} // namespace DataRecord

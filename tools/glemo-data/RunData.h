#pragma once

#include "DataFile.h"
#include "cycling/DataRecord.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

// The records of one run as a chart needs them, kept compactly enough for a 48-hour run at one record a
// second: each record's x (the run time of TE4a, else its number times the interval given, else its
// number) and its readings as floats, with the messages attached and the gaps found. Records are added as
// the file gives them.
class RunData {
public:
    // `interval`: the seconds between two records (--interval), 0 when not given.
    explicit RunData(double interval = 0);

    // Forgets the run: its file was emptied or replaced by a new one. The interval given stays.
    void Clear();
    // The unit of TE4a's run-time column, as the first record shows it.
    void SetUnit(DataRecord::TimeUnit unit);
    DataRecord::TimeUnit Unit() const { return XUnit; }

    // Takes the readable record on line `line` of the file. The first record fixes the columns; a later one
    // with fewer readings leaves the rest empty, one with more gives only as many.
    void Add(qint64 line, const DataRecord::Record& record);
    // Looks for gaps among the records added since the last look (among all of them when the interval they
    // are measured against changed): a step of more than three intervals. Needs TE4a's run time.
    void FindGaps();
    // Marks the last record as the start of a gap, seen live: no record came for more than three intervals.
    void MarkGapAtEnd();

    qsizetype Size() const { return qsizetype(Xs.size()); }
    int Columns() const { return int(Names.size()); }
    const QStringList& ColumnNames() const { return Names; }
    bool Temperatures() const { return !DataFile::ReadingUnit(Columns()).isEmpty(); }
    double X(qsizetype record) const { return Xs[size_t(record)]; }
    // The least and the greatest x so far (a run's time only grows, but a file may say otherwise).
    double XLeast() const { return Least; }
    double XMost() const { return Most; }
    // The reading of `column` in `record`; NaN when the record has none there.
    float Value(int column, qsizetype record) const {
        return Values[size_t(record) * size_t(Columns()) + size_t(column)];
    }
    // The lowest and highest reading so far (Low() > High() while there is none).
    float Low() const { return Lowest; }
    float High() const { return Highest; }

    // What the x axis shows, and a value of it as text ("0.50000 h", "record 12").
    QString XTitle() const;
    QString YTitle() const;
    QString XText(double x) const;

    struct Message {
        qsizetype record;
        qint64 line;
        QByteArray text; // the record's messages as the file has them, ">ALARM: 3 >STOP: 0"
    };
    const std::vector<Message>& Messages() const { return Attached; }
    // The records where a gap begins, in order.
    const std::vector<qsizetype>& Gaps() const { return GapStarts; }
    // The interval gaps are measured against, in seconds: --interval, else the median step of TE4a's run
    // time; 0 while unknown.
    double IntervalSeconds() const;

    // Counts each change to the run as a whole (cleared), and to its marks (a message added, the gaps
    // redone), so a chart knows what to draw again.
    quint64 RunRevision() const { return Runs; }
    quint64 MarksRevision() const { return Marks; }

private:
    double UnitSeconds() const;
    double Resolution() const; // the smallest step the unit's decimals can show
    double MedianStep() const; // in x units; 0 while no step is known
    void MergeGaps();

    double Interval;
    DataRecord::TimeUnit XUnit = DataRecord::TimeUnit::None;
    QStringList Names;
    std::vector<double> Xs;
    double Least = 0;
    double Most = 0;
    std::vector<float> Values; // record by record, Columns() each
    float Lowest;
    float Highest;
    std::vector<Message> Attached;
    // Steps of the run time in units of Resolution(), counted, for the median.
    std::map<qint64, qint64> Steps;
    qint64 StepCount = 0;
    double GapStep = 0;   // the interval in x units the gaps were found with
    qsizetype Looked = 0; // records looked at for gaps
    std::vector<qsizetype> StepGaps;
    std::vector<qsizetype> LiveGaps;
    std::vector<qsizetype> GapStarts;
    quint64 Runs = 0;
    quint64 Marks = 0;
};

// Reads a whole data file into `data` in constant memory besides what `data` keeps. Each line that cannot be
// read, and a last line cut short, is told to `report` with its line number and why, and not taken. Returns
// how many were reported; `error` says why reading stopped early (empty when it did not).
qint64 LoadRun(QIODevice& file, RunData& data, const std::function<void(qint64, const QString&)>& report,
               QString& error);

/*
 * Collects a run's records one by one into flat arrays: the x values in Xs and the readings in
 * Values, Columns() floats per record, with running bounds of x and of the finite readings. When
 * the x is the run time and no interval was given, each step between consecutive x values is
 * counted in a histogram, so MedianStep can give the interval without keeping every step. FindGaps
 * scans only the records not yet looked at, MarkGapAtEnd adds gaps seen live, and MergeGaps joins
 * both lists, bumping Marks only when the result differs. LoadRun feeds a whole file through Add,
 * fixing the time unit from the first record with a state.
 */
#include "RunData.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

using DataRecord::TimeUnit;

RunData::RunData(double interval) : Interval(interval) {
    // Clear increments Runs and Marks, so even a freshly built object has revisions a chart has
    // not yet seen.
    Clear();
}

void RunData::Clear() {
    XUnit = TimeUnit::None;
    Names.clear();
    Xs = {};
    Least = Most = 0;
    Values = {};
    // Infinite starting bounds let the first finite reading set both, and keep Low() > High()
    // while no reading exists.
    Lowest = std::numeric_limits<float>::infinity();
    Highest = -std::numeric_limits<float>::infinity();
    Attached = {};
    Steps.clear();
    StepCount = 0;
    GapStep = 0;
    Looked = 0;
    StepGaps = {};
    LiveGaps = {};
    GapStarts = {};
    ++Runs;
    ++Marks;
}

void RunData::SetUnit(TimeUnit unit) {
    XUnit = unit;
}

void RunData::Add(qint64 line, const DataRecord::Record& record) {
    // The first record fixes the column count and names for the whole run.
    if (Xs.empty())
        Names = DataFile::ReadingNames(int(record.readings.size()));
    double x = double(line);
    if (XUnit != TimeUnit::None && record.runTime)
        x = *record.runTime;
    else if (Interval > 0)
        x = double(line) * Interval;
    // Steps are counted only when x is the run time measured without an interval, rounded to whole
    // Resolution() units: with a resolution of 0.001, a step of 0.0167 counts under key 17.
    if (XUnit != TimeUnit::None && !Xs.empty() && Interval <= 0) {
        ++Steps[std::llround((x - Xs.back()) / Resolution())];
        ++StepCount;
    }
    Least = Xs.empty() ? x : std::min(Least, x);
    Most = Xs.empty() ? x : std::max(Most, x);
    Xs.push_back(x);
    for (int column = 0; column < Columns(); ++column) {
        // Readings missing from a short record become NaN; extra readings of a long one are never
        // read, since the loop stops at Columns().
        const float value = column < record.readings.size() ? float(record.readings[column])
                                                            : std::numeric_limits<float>::quiet_NaN();
        Values.push_back(value);
        // NaN readings stay out of the bounds.
        if (std::isfinite(value)) {
            Lowest = std::min(Lowest, value);
            Highest = std::max(Highest, value);
        }
    }
    if (!record.messages.isEmpty()) {
        // Size() - 1 is the record just pushed; Marks changes so a chart rebuilds its message
        // marks.
        Attached.push_back({Size() - 1, line, record.messages.join(' ')});
        ++Marks;
    }
}

double RunData::UnitSeconds() const {
    return DataFile::SecondsPerUnit(XUnit);
}

double RunData::Resolution() const {
    // Three decimals give 0.001.
    return std::pow(10.0, -DataFile::Decimals(XUnit));
}

double RunData::MedianStep() const {
    if (StepCount == 0)
        return 0;
    // The lower median: a step that occurred.
    qint64 left = (StepCount - 1) / 2;
    for (const auto& [step, count] : Steps) {
        if (left < count)
            return double(step) * Resolution();
        left -= count;
    }
    return 0;
}

double RunData::IntervalSeconds() const {
    if (Interval > 0)
        return Interval;
    // Without a run time and without an interval nothing tells the interval, and 0 means unknown.
    return XUnit == TimeUnit::None ? 0 : MedianStep() * UnitSeconds();
}

void RunData::FindGaps() {
    // Without TE4a's run time the records carry no time, and their steps say nothing.
    if (XUnit == TimeUnit::None)
        return;
    // The interval is converted into x units, so 60 s in a minutes unit becomes 1.
    const double step = Interval > 0 ? Interval / UnitSeconds() : MedianStep();
    if (step <= 0)
        return;
    // The median moves as records arrive; when it changes, earlier verdicts no longer hold and
    // every record is looked at again.
    if (step != GapStep) {
        GapStep = step;
        StepGaps.clear();
        Looked = 0;
    }
    // The scan starts at 1 because a gap needs a previous record; the stored index is that
    // previous record, where the gap begins.
    for (qsizetype i = std::max<qsizetype>(Looked, 1); i < Size(); ++i) {
        if (Xs[size_t(i)] - Xs[size_t(i - 1)] > 3 * step)
            StepGaps.push_back(i - 1);
    }
    Looked = Size();
    MergeGaps();
}

void RunData::MarkGapAtEnd() {
    // Repeated calls while the same record stays last add no second mark.
    if (Xs.empty() || (!LiveGaps.empty() && LiveGaps.back() == Size() - 1))
        return;
    LiveGaps.push_back(Size() - 1);
    MergeGaps();
}

void RunData::MergeGaps() {
    std::vector<qsizetype> merged;
    // set_union needs both lists sorted, which holds because each grows with rising record
    // indices; a gap found both live and by its step is kept only once.
    std::set_union(StepGaps.begin(), StepGaps.end(), LiveGaps.begin(), LiveGaps.end(),
                   std::back_inserter(merged));
    if (merged != GapStarts) {
        GapStarts = std::move(merged);
        ++Marks;
    }
}

QString RunData::XTitle() const {
    // The CSV's name of the time column, as a title.
    QString title = DataFile::TimeColumnName(XUnit, Interval > 0);
    // A unit with no time column name falls back to "Record"; otherwise the first letter is
    // capitalised.
    if (title.isEmpty())
        return QStringLiteral("Record");
    title[0] = title[0].toUpper();
    return title;
}

QString RunData::YTitle() const {
    return Temperatures() ? QStringLiteral("Temperature (°C)") : QStringLiteral("Reading");
}

QString RunData::XText(double x) const {
    switch (XUnit) {
    case TimeUnit::Hours:
        return QStringLiteral("%1 h").arg(x, 0, 'f', 5);
    case TimeUnit::Minutes:
        return QStringLiteral("%1 min").arg(x, 0, 'f', 3);
    case TimeUnit::Seconds:
        return QStringLiteral("%1 s").arg(x, 0, 'f', 1);
    case TimeUnit::None:
        break;
    }
    // Without a run-time unit, x is in seconds when an interval was given, and is the record
    // number otherwise.
    return Interval > 0 ? QStringLiteral("%1 s").arg(x) : QStringLiteral("record %1").arg(qint64(x));
}

qint64 LoadRun(QIODevice& file, RunData& data, const std::function<void(qint64, const QString&)>& report,
               QString& error) {
    DataRecord::LineReader reader(file);
    QByteArray line;
    bool unitKnown = false;
    qint64 reported = 0;
    while (reader.Next(line)) {
        // A cut-short last line is reported and ends the load without being parsed.
        if (reader.CutShort()) {
            report(reader.LineNumber(), QStringLiteral("cut short: the file ends inside this record"));
            ++reported;
            break;
        }
        auto record = DataRecord::Parse(line, data.Unit());
        // The first record with a state was parsed before the unit was known, so it is parsed
        // again with the detected unit.
        if (!unitKnown && !record.state.isEmpty()) {
            // The first record tells whether the file has TE4a's run time.
            unitKnown = true;
            data.SetUnit(DataRecord::DetectTimeUnit(line));
            record = DataRecord::Parse(line, data.Unit());
        }
        if (!record.problem.isEmpty()) {
            report(reader.LineNumber(), record.problem);
            ++reported;
            continue;
        }
        data.Add(reader.LineNumber(), record);
    }
    // Gaps are found once, after every record is in.
    data.FindGaps();
    error = reader.Error();
    return reported;
}

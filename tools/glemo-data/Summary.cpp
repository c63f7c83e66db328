/*
 * Runs the summary command by parsing the options, opening the data file through DataFile::Reader
 * and making a first pass over it. That pass counts records and unreadable lines, keeps a minimum,
 * maximum, sum and count per column, tallies messages by kind and text, and counts run-time steps
 * in whole seconds. From these it builds the file, record, time and interval lines, a column table
 * and a message table. It then rewinds for a second pass that lists each gap longer than three
 * intervals. All output is gathered in one string and written at the end, so a file error part way
 * through writes nothing to `out`; only a clean run and a run with unreadable records get
 * different exit codes.
 */
#include "Summary.h"

#include "CommandLine.h"
#include "Commands.h"
#include "DataFile.h"

#include <QMap>

#include <cmath>
#include <limits>
#include <vector>

namespace Summary {

namespace {

using DataRecord::TimeUnit;

// The command's name, passed to the usage and file-failure helpers.
const char Name[] = "summary";

const char Help[] =
    "Usage: glemo-data summary RUN.DAT [--interval SECONDS]\n"
    "Tells what a data file holds: its records (and how many cannot be read), the run time they cover, the\n"
    "minimum, maximum and mean of each column, the alarm and stop messages by kind with their texts, and\n"
    "every gap longer than three intervals (a time-out or a pulled cable) with the record it starts after.\n"
    "\n"
    "  --interval SECONDS   the storing interval; without it a TE4a file's interval is the median of the\n"
    "                       differences of consecutive run times. Only TE4a stores the run time, so only\n"
    "                       there can gaps be told; for the other formats the time is the record number\n"
    "                       times SECONDS\n"
    "  -h, --help           show this help\n"
    "\n"
    "Each record that cannot be read is named on standard error with its line number and why.\n"
    "Exit codes: 0 done, 1 unreadable records reported, 2 usage or file error.\n";

// Distinct texts listed per kind of message; the rest are counted together.
constexpr int TextsPerKind = 20;

// The infinite starting bounds are replaced by the first reading; a count of 0 is shown as dashes.
struct Column {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    double sum = 0;
    qint64 count = 0;
};

// A text already in `texts` keeps counting there even after the limit is reached; only new texts
// beyond TextsPerKind go to `others`.
struct Messages {
    qint64 count = 0;
    QMap<QByteArray, qint64> texts;
    qint64 others = 0; // beyond TextsPerKind distinct texts
};

// Every unit other than hours and minutes, None included, is named in seconds.
QString UnitName(TimeUnit unit) {
    switch (unit) {
    case TimeUnit::Hours:
        return QStringLiteral("h");
    case TimeUnit::Minutes:
        return QStringLiteral("min");
    default:
        return QStringLiteral("s");
    }
}

QString Text(const QByteArray& utf8) {
    return QString::fromUtf8(utf8);
}

QString Fixed(double value, int decimals) {
    QByteArray text;
    CommandLine::AppendFixed(text, value, decimals);
    return QString::fromLatin1(text);
}

QString Shortest(double value) {
    return QString::fromLatin1(CommandLine::Number(value));
}

// The lines of a table, each cell padded to its column's width: text to the left, numbers to the right.
QString Table(const QList<QStringList>& rows, const QList<bool>& rightAligned, const QString& indent) {
    // Each column's width is the widest cell it holds in any row; rows may have different lengths,
    // so `widths` grows as longer rows appear.
    QList<qsizetype> widths;
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (widths.size() <= i)
                widths.append(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    QString text;
    for (const QStringList& row : rows) {
        QString line = indent;
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                line += QStringLiteral("   ");
            // Columns beyond the alignment list are left-aligned.
            const bool right = i < rightAligned.size() && rightAligned[i];
            line += right ? row[i].rightJustified(widths[i]) : row[i].leftJustified(widths[i]);
        }
        // Trailing padding from a left-aligned last cell is dropped.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        text += line + QLatin1Char('\n');
    }
    return text;
}

QString Line(const QString& label, const QString& value) {
    // The label with its colon is padded to 11 characters so values line up: "Records:" gets three
    // spaces. A longer label is not cut and only pushes its value right.
    return (label + QLatin1Char(':')).leftJustified(11) + value + QLatin1Char('\n');
}

} // namespace

QString Span(double seconds) {
    // Below half a second the value is shown as it is, since rounding would give "0 s".
    if (seconds < 0.5)
        return Shortest(seconds) + QStringLiteral(" s");
    // The span is rounded to whole seconds, then split: 3599.6 becomes 3600, shown as "1 h"; 90
    // gives "1 min 30 s". Zero parts are left out, except seconds when nothing else is shown.
    const qint64 whole = std::llround(seconds);
    const qint64 hours = whole / 3600;
    const qint64 minutes = whole / 60 % 60;
    const qint64 rest = whole % 60;
    QStringList parts;
    if (hours)
        parts.append(QStringLiteral("%1 h").arg(hours));
    if (minutes)
        parts.append(QStringLiteral("%1 min").arg(minutes));
    if (rest || parts.isEmpty())
        parts.append(QStringLiteral("%1 s").arg(rest));
    return parts.join(QLatin1Char(' '));
}

int Run(const QStringList& arguments, QIODevice& out, QIODevice& err) {
    CommandLine::Options options;
    const QString usage = CommandLine::Parse(arguments, false, options);
    if (!usage.isEmpty())
        return CommandLine::UsageError(err, Name, usage);
    if (options.help) {
        out.write(Help);
        return ExitCode::Done;
    }
    DataFile::Reader reader;
    // Failing to open or to rewind reports the reader's error and ends the command before any
    // output.
    if (!reader.Open(options.file) || !reader.Rewind())
        return CommandLine::FileFailure(err, Name, reader.Error());

    // The unit and the reading count come from the reader before the first pass, so the column
    // statistics are sized once.
    const TimeUnit unit = reader.Unit();
    const double perUnit = DataFile::SecondsPerUnit(unit);
    const QStringList names = DataFile::ReadingNames(reader.ReadingCount());
    std::vector<Column> columns(size_t(names.size()));
    QMap<QByteArray, Messages> messages;
    qint64 messageCount = 0;
    // The differences of consecutive run times in whole seconds (the run time counts whole seconds), with
    // how often each came: their median is the interval, in memory that does not grow with the file.
    QMap<qint64, qint64> steps;
    qint64 records = 0;
    qint64 unreadable = 0;
    std::optional<double> first;
    std::optional<double> last;

    DataFile::Line line;
    while (reader.Next(line)) {
        // Unreadable lines count as records too, so the total includes them.
        ++records;
        if (!line.problem.isEmpty()) {
            ++unreadable;
            CommandLine::Write(err, options.file + QStringLiteral(": line %1: ").arg(line.number) +
                                        line.problem + QLatin1Char('\n'));
            continue;
        }
        const DataRecord::Record& record = line.record;
        for (qsizetype i = 0; i < record.readings.size(); ++i) {
            Column& column = columns[size_t(i)];
            const double value = record.readings[i];
            column.min = std::min(column.min, value);
            column.max = std::max(column.max, value);
            column.sum += value;
            ++column.count;
        }
        for (const QByteArray& message : record.messages) {
            // Kinds are keys of a QMap, so they are listed in key order.
            Messages& kind = messages[DataRecord::MessageKind(message)];
            ++kind.count;
            ++messageCount;
            const QByteArray text = CommandLine::MessageText(message);
            const auto known = kind.texts.find(text);
            if (known != kind.texts.end())
                ++*known;
            else if (kind.texts.size() < TextsPerKind)
                kind.texts.insert(text, 1);
            else
                ++kind.others;
        }
        // Records without an x leave the span and the steps untouched.
        const std::optional<double> x = DataFile::X(record, unit, line.number, options.interval);
        if (!x)
            continue;
        // Steps are taken only for run-time files and only when x did not go back. They are
        // converted to seconds and rounded: with 60 seconds per minute, 1.000 to 1.017 min gives
        // 1.02 s, counted as 1.
        if (last && unit != TimeUnit::None && *x >= *last)
            ++steps[std::llround((*x - *last) * perUnit)];
        // `first` is the earliest x read and `last` the latest, so the span is their difference
        // even if x went back in between.
        if (!first)
            first = x;
        last = x;
    }
    // A read error after the loop drops the whole summary.
    if (!reader.Error().isEmpty())
        return CommandLine::FileFailure(err, Name, reader.Error());

    QString text = Line(QStringLiteral("File"), options.file);
    text += Line(QStringLiteral("Records"),
                 unreadable ? QStringLiteral("%1, %2 of them unreadable (named on standard error)")
                                  .arg(records)
                                  .arg(unreadable)
                            : QString::number(records));

    // The time covered and the interval.
    std::optional<double> interval = options.interval;
    QString intervalSource = QStringLiteral(" (--interval)");
    if (unit != TimeUnit::None) {
        text += Line(QStringLiteral("Run time"),
                     first ? QStringLiteral("%1 %3 → %2 %3, a span of %4")
                                 .arg(Fixed(*first, DataFile::Decimals(unit)),
                                      Fixed(*last, DataFile::Decimals(unit)), UnitName(unit),
                                      Span((*last - *first) * perUnit))
                           : QStringLiteral("none readable"));
        // The median is only worked out when --interval was not given. Counts {1: 2, 2: 2} give a
        // total of 4; after key 1 `seen` is 2, and 4 >= 4, so the interval is 1 s.
        if (!interval && !steps.isEmpty()) {
            qint64 total = 0;
            for (const qint64 count : steps)
                total += count;
            // The lower median of an even count: the shorter interval tells more gaps.
            qint64 seen = 0;
            for (auto step = steps.cbegin(); step != steps.cend(); ++step) {
                seen += step.value();
                if (2 * seen >= total) {
                    // A median of 0 s means records stored within one second; the interval stays
                    // unknown.
                    if (step.key() > 0)
                        interval = double(step.key());
                    break;
                }
            }
            intervalSource = QStringLiteral(", the median of the differences of consecutive run times");
        }
    } else if (options.interval) {
        // With no time column but --interval, x is the record number times the interval, shown
        // with the decimals the option was written with.
        text += Line(QStringLiteral("Time"),
                     first ? QStringLiteral("%1 s → %2 s, the record number × %3 s (the file has no time "
                                            "column)")
                                 .arg(Fixed(*first, options.intervalDecimals),
                                      Fixed(*last, options.intervalDecimals), Shortest(*options.interval))
                           : QStringLiteral("none"));
    } else {
        text += Line(QStringLiteral("Time"),
                     QStringLiteral("unknown: the file has no time column (only TE4a stores the run time); "
                                    "--interval SECONDS counts its records that many seconds apart"));
    }
    // A file with no time column and no --interval gets no Interval line.
    if (interval)
        text += Line(QStringLiteral("Interval"), Shortest(*interval) + QStringLiteral(" s") + intervalSource);
    else if (unit != TimeUnit::None)
        text += Line(QStringLiteral("Interval"),
                     QStringLiteral("unknown: too few run times to tell; give --interval SECONDS"));

    // Each column.
    QList<QStringList> rows{
        {QStringLiteral("Column"), QStringLiteral("Min"), QStringLiteral("Max"), QStringLiteral("Mean")}};
    const QString readingUnit = DataFile::ReadingUnit(int(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const Column& column = columns[size_t(i)];
        QString name = names[i];
        if (!readingUnit.isEmpty())
            name += QStringLiteral(" (") + readingUnit + QLatin1Char(')');
        // A column that no record filled shows dashes instead of statistics.
        if (column.count == 0)
            rows.append({name, QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
        else
            rows.append({name, Shortest(column.min), Shortest(column.max),
                         Fixed(column.sum / double(column.count), 2)});
    }
    // A file with no reading columns gets no column table.
    if (!names.isEmpty())
        text += QLatin1Char('\n') + Table(rows, {false, true, true, true}, QString());

    // The messages by kind, each distinct text with how often it came.
    text += QLatin1Char('\n') + Line(QStringLiteral("Messages"),
                                     messageCount ? QString::number(messageCount) : QStringLiteral("none"));
    QList<QStringList> kinds;
    // One row per kind: its name, its count, and its texts in key order, each with its count,
    // ending with the others.
    for (auto kind = messages.cbegin(); kind != messages.cend(); ++kind) {
        QStringList texts;
        for (auto entry = kind->texts.cbegin(); entry != kind->texts.cend(); ++entry)
            texts.append(Text(CommandLine::Utf8(entry.key())) + QStringLiteral(" ×%1").arg(entry.value()));
        if (kind->others)
            texts.append(QStringLiteral("others ×%1").arg(kind->others));
        kinds.append({Text(CommandLine::Utf8(kind.key())), QString::number(kind->count),
                      texts.join(QStringLiteral(", "))});
    }
    // With no messages the table adds no text.
    text += Table(kinds, {false, true, false}, QStringLiteral("  "));

    // The gaps: a third pass, now that the interval is known.
    text += QLatin1Char('\n');
    if (unit == TimeUnit::None) {
        text += Line(QStringLiteral("Gaps"),
                     QStringLiteral("cannot be told: the file has no time column (only TE4a stores the run "
                                    "time)"));
    } else if (!interval) {
        text += Line(QStringLiteral("Gaps"), QStringLiteral("cannot be told without an interval"));
    } else {
        // The limit is in seconds: an interval of 2 s gives 6 s, and each step is converted to
        // seconds before the comparison.
        const double longest = 3 * *interval;
        QString list;
        qint64 gaps = 0;
        // The second pass re-reads the file from the start; a failing rewind ends the command with
        // nothing written.
        if (!reader.Rewind())
            return CommandLine::FileFailure(err, Name, reader.Error());
        std::optional<double> previous;
        qint64 previousNumber = 0;
        while (reader.Next(line)) {
            // Unreadable lines and records without a run time are skipped, so `previous` stays on
            // the last timed record and a gap spans the skipped lines.
            if (!line.problem.isEmpty() || !line.record.runTime)
                continue;
            const double x = *line.record.runTime;
            // A step that goes back is negative and never counts as a gap.
            if (previous && (x - *previous) * perUnit > longest) {
                ++gaps;
                // The record numbers are the file's line numbers, as given by the reader.
                list += QStringLiteral("  after record %1 at %2 %3: %4, until record %5 at %6 %3\n")
                            .arg(previousNumber)
                            .arg(Fixed(*previous, DataFile::Decimals(unit)), UnitName(unit),
                                 Span((x - *previous) * perUnit))
                            .arg(line.number)
                            .arg(Fixed(x, DataFile::Decimals(unit)));
            }
            previous = x;
            previousNumber = line.number;
        }
        if (!reader.Error().isEmpty())
            return CommandLine::FileFailure(err, Name, reader.Error());
        text += QStringLiteral("Gaps longer than three intervals (%1): %2\n")
                    .arg(Span(longest), gaps ? QString::number(gaps) : QStringLiteral("none")) +
                list;
    }

    CommandLine::Write(out, text);
    // Unreadable records change the exit code even though the summary was written.
    return unreadable > 0 ? ExitCode::UnreadableRecords : ExitCode::Done;
}

int Main(const QStringList& arguments) {
    return CommandLine::RunOnStandardStreams(&Run, arguments);
}

} // namespace Summary

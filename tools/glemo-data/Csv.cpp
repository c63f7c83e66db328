/*
 * Carries out the csv command: after the options are read, and an output that would replace the
 * data file is refused, DataFile::Reader opens the file and scans it once for its time unit and
 * its widest reading count, which fix the header. It then rewinds and turns each line into a CSV
 * row, collected in a byte block that is written out whenever it reaches 64 KiB. An unreadable
 * line is counted, named on `err` and written as its number and its raw text. The first write
 * failure is kept and reported at the end, and the exit code tells of it or of unreadable records.
 */
#include "Csv.h"

#include "CommandLine.h"
#include "Commands.h"
#include "DataFile.h"

#include <QFile>

namespace Csv {

namespace {

// The command name used in every error message.
const char Name[] = "csv";

const char Help[] =
    "Usage: glemo-data csv RUN.DAT [-o RUN.csv] [--interval SECONDS]\n"
    "Writes the records of a data file as CSV, one row per record, for a spreadsheet: comma-separated, "
    "fields\n"
    "quoted as RFC 4180 wants, UTF-8, lines ending in CR LF, numbers with a '.' decimal point.\n"
    "\n"
    "  -o, --output FILE    write the CSV to FILE (created or replaced) instead of standard output\n"
    "  --interval SECONDS   the storing interval of a file without a time column: adds the column\n"
    "                       \"time (s)\", the record number times SECONDS\n"
    "  -h, --help           show this help\n"
    "\n"
    "Columns:\n"
    "  record       the record number: its line in the file, from 1\n"
    "  state        ON, OFF or PON, as the chiller sent it\n"
    "  run time     TE4a's run time, in its unit: \"run time (h)\", \"run time (min)\" or \"run time (s)\";\n"
    "               or \"time (s)\" from --interval for the other formats\n"
    "  readings     one column each: T1 for one, T1 T2 T3 for three, T1 T2 T3 S1 S2 S3 for six\n"
    "               (temperatures and set-points in degrees C), else R1, R2 ...; empty where a record has\n"
    "               fewer\n"
    "  messages     the alarm and stop messages attached to the record, in the order they came,\n"
    "               separated by \"; \" (ALARM: 3; STOP: 0)\n"
    "  unreadable   the text of a record that cannot be read, which is also named on standard error with\n"
    "               its line number and why; a last line cut short (a crash or a power cut during a\n"
    "               write) is one of them\n"
    "\n"
    "The file is read as it stands when the command starts, also while a run writes it.\n"
    "Exit codes: 0 done, 1 unreadable records reported, 2 usage or file error.\n";

// Blocks of this size go to the output at once.
constexpr qsizetype BlockSize = 1 << 16;

// These four bytes are the ones RFC 4180 requires quoting for; tab and other bytes stay bare.
bool NeedsQuotes(const QByteArray& field) {
    for (const char c : field) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

} // namespace

// The formula test comes before quoting, so the added quote lands inside the double quotes: "=1,2"
// becomes "'=1,2" and then, because of the comma, gets quoted; say "hi" becomes "say ""hi""" with
// each quote doubled.
void AppendField(QByteArray& row, const QByteArray& field) {
    // Text from the line that a spreadsheet would take for a formula is kept as text by a leading quote.
    const bool formula = !field.isEmpty() && QByteArray("=+-@\t\r").contains(field.front());
    const QByteArray text = formula ? "'" + field : field;
    if (!NeedsQuotes(text)) {
        row += text;
        return;
    }
    row += '"';
    for (const char c : text) {
        if (c == '"')
            row += '"';
        row += c;
    }
    row += '"';
}

int Run(const QStringList& arguments, QIODevice& out, QIODevice& err) {
    CommandLine::Options options;
    const QString usage = CommandLine::Parse(arguments, true, options);
    if (!usage.isEmpty())
        return CommandLine::UsageError(err, Name, usage);
    if (options.help) {
        out.write(Help);
        return ExitCode::Done;
    }
    // Checked before anything is opened, since opening the output with Truncate would already
    // empty the data file.
    if (!options.output.isEmpty() && CommandLine::SameFile(options.file, options.output))
        return CommandLine::UsageError(
            err, Name, QStringLiteral("the CSV would overwrite the data file %1").arg(options.file));

    DataFile::Reader reader;
    // Open reads the whole file once to learn its time unit and reading count, which the header
    // below depends on.
    if (!reader.Open(options.file))
        return CommandLine::FileFailure(err, Name, reader.Error());

    // Built even without -o; it then stays closed, so the close check at the end is skipped.
    QFile outputFile(options.output);
    QIODevice* target = &out;
    if (!options.output.isEmpty()) {
        // Truncate replaces an existing file; Unbuffered because the data already comes in 64 KiB
        // blocks.
        if (!outputFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return CommandLine::FileFailure(err, Name,
                                            options.output + QStringLiteral(": ") + outputFile.errorString());
        target = &outputFile;
    }

    const DataRecord::TimeUnit unit = reader.Unit();
    // Empty when the file has no time unit and no --interval was given; the row then has no time
    // column at all.
    const QString timeName = DataFile::TimeColumnName(unit, options.interval.has_value());
    // TE4a's own time beats one made up from the interval.
    const bool timeFromInterval = unit == DataRecord::TimeUnit::None && options.interval;
    const int readings = reader.ReadingCount();

    QByteArray block;
    // The extra 4096 bytes leave room for the row that crosses BlockSize, so the block usually
    // needn't grow before it is flushed.
    block.reserve(BlockSize + 4096);
    block += "record,state,";
    if (!timeName.isEmpty())
        block += timeName.toUtf8() + ',';
    for (const QString& name : DataFile::ReadingNames(readings))
        block += name.toUtf8() + ',';
    // For three readings in minutes, the header reads "record,state,run time
    // (min),T1,T2,T3,messages,unreadable".
    block += "messages,unreadable\r\n";

    QString failure;
    // A write that takes fewer bytes than the block holds counts as a failure. After the first
    // failure, later blocks are still cleared but no longer written, and the first message is the
    // one kept.
    const auto flush = [&] {
        if (failure.isEmpty() && target->write(block) != block.size())
            failure = (options.output.isEmpty() ? QStringLiteral("standard output") : options.output) +
                      QStringLiteral(": ") + target->errorString();
        block.truncate(0);
    };

    qint64 unreadable = 0;
    DataFile::Line line;
    QByteArray messages;
    // Open has already read to the end; Rewind starts over at byte 0, within the size fixed at
    // Open.
    if (!reader.Rewind())
        return CommandLine::FileFailure(err, Name, reader.Error());
    while (reader.Next(line)) {
        CommandLine::AppendNumber(block, double(line.number));
        block += ',';
        if (!line.problem.isEmpty()) {
            // Only its number and its text: the fields read from it may be partial or out of place.
            ++unreadable;
            CommandLine::Write(err, options.file + QStringLiteral(": line %1: ").arg(line.number) +
                                        line.problem + QLatin1Char('\n'));
            // The commas leave state, time, readings and messages empty and put the text in the
            // last column. With a time column and three readings, that is 1 + 1 + 3 + 1 = 6 commas
            // after "N,", giving the 8 columns of the header.
            block.append(1 + (timeName.isEmpty() ? 0 : 1) + readings + 1, ',');
            AppendField(block, CommandLine::Utf8(line.text));
        } else {
            const DataRecord::Record& record = line.record;
            block += record.state;
            block += ',';
            // A time read from the record is written in the file's own unit.
            if (record.runTime) {
                CommandLine::AppendNumber(block, *record.runTime);
                block += ',';
            } else if (timeFromInterval) {
                // The record number times the interval, with as many decimals as the option had:
                // --interval 0.5 and record 3 give "1.5".
                CommandLine::AppendFixed(block, double(line.number) * *options.interval,
                                         options.intervalDecimals);
                block += ',';
            }
            // A record with fewer readings than the widest gets empty cells: with six columns and
            // three readings, three values are followed by three empty cells.
            for (int i = 0; i < readings; ++i) {
                if (i < record.readings.size())
                    CommandLine::AppendNumber(block, record.readings[i]);
                block += ',';
            }
            messages.truncate(0);
            for (const QByteArray& message : record.messages) {
                if (!messages.isEmpty())
                    messages += "; ";
                messages += CommandLine::MessageText(message);
            }
            AppendField(block, CommandLine::Utf8(messages));
            // The comma ends the messages field and leaves the unreadable column empty.
            block += ',';
        }
        block += "\r\n";
        if (block.size() >= BlockSize)
            flush();
    }
    // A read error ends the command with exit 2 before the last block is flushed.
    if (!reader.Error().isEmpty())
        return CommandLine::FileFailure(err, Name, reader.Error());
    flush();
    // Some write errors only show when the file is closed, so the close is checked too.
    if (failure.isEmpty() && outputFile.isOpen()) {
        outputFile.close();
        if (outputFile.error() != QFileDevice::NoError)
            failure = options.output + QStringLiteral(": ") + outputFile.errorString();
    }
    if (!failure.isEmpty())
        return CommandLine::FileFailure(err, Name, failure);
    // Unreadable records give 1 only when all the writing succeeded.
    return unreadable > 0 ? ExitCode::UnreadableRecords : ExitCode::Done;
}

int Main(const QStringList& arguments) {
    return CommandLine::RunOnStandardStreams(&Run, arguments);
}

} // namespace Csv

/*
 * Runs the plot and view commands: each reads its arguments with Qt's command-line parser into an
 * Options and answers --help or a usage error before it touches the data file. Plot opens the
 * file, loads every record into a RunData, and has Plot draw the run into an SVG or PNG of the
 * asked size. View hands the file, the interval and a system clock to a ViewWindow, which follows
 * the file, and then runs the Qt event loop until the window ends. Both turn their outcome into an
 * ExitCode value: usage and file problems give UsageOrFile, and reported unreadable records give
 * UnreadableRecords.
 */
#include "ChartCommands.h"

#include "Commands.h"
#include "Plot.h"
#include "RunData.h"
#include "ViewWindow.h"

#include "platform/Clock.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace {

// The text goes out in the local 8-bit encoding, so the terminal shows it in the user's locale; no
// newline is added, so callers end their text with one.
void Print(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
}

// %1 is used twice, so the command name appears both in the message and in the help hint:
// "glemo-data plot: which data file?" followed by "'glemo-data plot --help' tells more.". Callers
// can return its result directly.
int UsageError(const char* command, const QString& why) {
    Print(stderr, QStringLiteral("glemo-data %1: %2\n'glemo-data %1 --help' tells more.\n")
                      .arg(QLatin1String(command), why));
    return ExitCode::UsageOrFile;
}

// The options both commands take, and the data file. False when they do not parse; `why` says what is wrong.
struct Options {
    QString file;
    QString output;
    // Stays 0 unless --interval parses to a value above 0 and at most 86400 seconds, which is one
    // day.
    double interval = 0;
    // Kept unless --size gives a valid WIDTHxHEIGHT.
    QSize size{1280, 720};
    bool help = false;
};

bool Parse(const QStringList& arguments, bool plot, Options& options, QString& why) {
    QCommandLineParser parser;
    // A single dash before a word is read as a long option, so -interval 2 means --interval 2
    // rather than a cluster of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The descriptions are left empty because RunPlot and RunView print their own help text; the
    // parser's generated help is never used.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption interval(QStringLiteral("interval"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                    QStringLiteral("FILE"));
    const QCommandLineOption size(QStringLiteral("size"), QString(), QStringLiteral("WxH"));
    parser.addOption(help);
    parser.addOption(interval);
    if (plot) {
        parser.addOption(output);
        parser.addOption(size);
    }
    // QCommandLineParser takes the first element as the program name and skips it, so a
    // placeholder goes in front; without it, the first real argument would be lost.
    if (!parser.parse(QStringList{QStringLiteral("glemo-data")} + arguments)) {
        why = parser.errorText();
        return false;
    }
    options.help = parser.isSet(help);
    // Help is answered before the file is checked, so "plot --help" works without a data file.
    if (options.help)
        return true;
    if (parser.positionalArguments().size() != 1) {
        why = parser.positionalArguments().isEmpty() ? QStringLiteral("which data file?")
                                                     : QStringLiteral("one data file only");
        return false;
    }
    options.file = parser.positionalArguments().constFirst();
    if (parser.isSet(interval)) {
        bool ok = false;
        options.interval = parser.value(interval).toDouble(&ok);
        // !(x > 0) is written so that a NaN, for which every comparison is false, is turned away
        // along with 0 and negatives; "0.5" passes, "0" and "90000" fail.
        if (!ok || !(options.interval > 0) || options.interval > 86400) {
            why = QStringLiteral("--interval takes the seconds between records, more than 0: %1")
                      .arg(parser.value(interval));
            return false;
        }
    }
    if (!plot)
        return true;
    options.output = parser.value(output);
    if (options.output.isEmpty()) {
        why = QStringLiteral("-o RUN.svg or -o RUN.png is needed");
        return false;
    }
    // The suffix is the text after the last dot, lowercased, so RUN.PNG is accepted and a name
    // without a dot is not.
    const QString ending = QFileInfo(options.output).suffix().toLower();
    if (ending != QLatin1String("svg") && ending != QLatin1String("png")) {
        why = QStringLiteral("the output must end in .svg or .png: %1").arg(options.output);
        return false;
    }
    if (parser.isSet(size)) {
        // Static, so the pattern is compiled once. Each side has 2 to 5 digits and the separator
        // is a lowercase x only. "1920x1080" gives 1920 and 1080; "100x100" matches but falls
        // below the 200 minimum; "1920X1080" does not match, so both sides become 0 and the size
        // is rejected.
        static const QRegularExpression pattern(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$"));
        const auto match = pattern.match(parser.value(size));
        const int width = match.hasMatch() ? match.captured(1).toInt() : 0;
        const int height = match.hasMatch() ? match.captured(2).toInt() : 0;
        if (width < 200 || height < 150 || width > 10000 || height > 10000) {
            why = QStringLiteral("--size takes WIDTHxHEIGHT in pixels, 200x150 to 10000x10000: %1")
                      .arg(parser.value(size));
            return false;
        }
        options.size = QSize(width, height);
    }
    return true;
}

} // namespace

// Parses, opens, loads the whole file and writes one picture; each step that fails prints why and
// returns UsageOrFile.
int RunPlot(const QStringList& arguments) {
    Options options;
    QString why;
    if (!Parse(arguments, true, options, why))
        return UsageError("plot", why);
    if (options.help) {
        Print(stdout,
              QStringLiteral(
                  "Usage: glemo-data plot RUN.DAT -o RUN.svg|RUN.png [--interval SECONDS] [--size WxH]\n"
                  "Draws the readings of a data file over the run time, without a display: one line per\n"
                  "reading column (T1 T2 T3 temperatures, S1 S2 S3 set-points, dashed, in °C; R1 .. Rn\n"
                  "otherwise), a triangle where the chiller's messages were attached, a diamond where a\n"
                  "gap begins. The x axis is TE4a's run time in its unit; in the other formats the record\n"
                  "number, or its time when --interval gives the seconds between records. Each line keeps\n"
                  "the lowest and the highest reading of every pixel column.\n\n"
                  "  -o FILE             the picture to write, SVG or PNG by its ending\n"
                  "  --interval SECONDS  the seconds between records (the run's storing interval)\n"
                  "  --size WxH          the picture's size in pixels (default 1280x720)\n\n"
                  "Exit codes: 0 done, 1 unreadable records reported (each on standard error with its\n"
                  "line number; the picture is written without them), 2 usage or file error.\n"));
        return ExitCode::Done;
    }
    QFile file;
    QString error;
    // OpenForReading turns down anything that is not a regular file, so a device or a FIFO yields
    // an error here instead of a read that hangs.
    if (!DataFile::OpenForReading(options.file, file, error)) {
        Print(stderr, QStringLiteral("glemo-data plot: %1\n").arg(error));
        return ExitCode::UsageOrFile;
    }
    // The interval is 0 when --interval was not given.
    RunData data(options.interval);
    // Encoded once, outside the callback, so each reported line begins with the path in the file
    // system's encoding.
    const QByteArray name = QFile::encodeName(options.file);
    // Each unreadable record comes back through the callback as "file:line: problem"; the result,
    // kept as `reported`, decides exit code 1 at the end, and a failure that stops the reading is
    // left in `error` instead.
    const qint64 reported = LoadRun(
        file, data,
        [&name](qint64 line, const QString& problem) {
            std::fprintf(stderr, "%s:%lld: %s\n", name.constData(), static_cast<long long>(line),
                         problem.toLocal8Bit().constData());
        },
        error);
    // A file error outweighs unreadable records: the result is 2 even when some records were
    // already reported.
    if (!error.isEmpty()) {
        Print(stderr, QStringLiteral("glemo-data plot: %1: %2\n").arg(options.file, error));
        return ExitCode::UsageOrFile;
    }
    // The chart is titled with the file's name alone, without its directory.
    Plot plot(data, QFileInfo(options.file).fileName(), options.size);
    if (!plot.Write(options.output, error)) {
        Print(stderr, QStringLiteral("glemo-data plot: %1\n").arg(error));
        return ExitCode::UsageOrFile;
    }
    // The picture is written even when records were unreadable; only the exit code tells of them.
    return reported > 0 ? ExitCode::UnreadableRecords : ExitCode::Done;
}

int RunView(const QStringList& arguments) {
    Options options;
    QString why;
    if (!Parse(arguments, false, options, why))
        return UsageError("view", why);
    if (options.help) {
        Print(stdout,
              QStringLiteral(
                  "Usage: glemo-data view RUN.DAT [--interval SECONDS]\n"
                  "Shows the chart of a data file in a window and follows the file as a run writes it:\n"
                  "new records are added as they are stored, with the latest value of each column and\n"
                  "the time since the last record. A new run that empties the file starts the chart\n"
                  "over. A gap (no record for more than three intervals) is marked with a diamond; the\n"
                  "interval is --interval, or the median step of TE4a's run time. Start it during a run,\n"
                  "from any terminal, or on a file recorded earlier.\n\n"
                  "  --interval SECONDS  the seconds between records (the run's storing interval)\n\n"
                  "Exit codes: 0 done, 1 unreadable records reported (each on standard error with its\n"
                  "line number), 2 usage or file error.\n"));
        return ExitCode::Done;
    }
    // The window keeps the clock by reference; it is declared after the clock, so it is destroyed
    // first and never outlives it.
    SystemClock clock;
    ViewWindow window(options.file, options.interval, clock);
    // When Start fails, the reason comes from the window's file follower, and the event loop is
    // never entered.
    if (!window.Start()) {
        Print(stderr,
              QStringLiteral("glemo-data view: %1: %2\n").arg(options.file, window.Follower().Error()));
        return ExitCode::UsageOrFile;
    }
    window.show();
    // The exec() call returns once the event loop quits; any nonzero code from it is reported as
    // UsageOrFile.
    const int code = QApplication::exec();
    if (code != 0)
        return ExitCode::UsageOrFile;
    // Unreadable records seen while following the file decide between 0 and 1, as they do for
    // plot.
    return window.Unreadable() > 0 ? ExitCode::UnreadableRecords : ExitCode::Done;
}

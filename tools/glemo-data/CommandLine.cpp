/*
 * Holds what the csv and summary commands share: a hand-written argument reader that fills
 * CommandLine::Options, a same-file test that keeps an output from replacing the data file, error
 * printers that return ExitCode::UsageOrFile, locale-free number text through std::to_chars, and
 * the conversion of the chiller's 8-bit text to UTF-8. The commands write to QIODevice parameters
 * rather than to the process streams directly; RunOnStandardStreams ties them to standard output
 * and standard error. An empty returned QString means success throughout.
 */
#include "CommandLine.h"

#include "platform/Text8.h"

#include "Commands.h"

#include <QFile>
#include <QRegularExpression>

#include <charconv>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace CommandLine {

namespace {

QString SetInterval(const QString& text, Options& options) {
    static const QRegularExpression number(QStringLiteral("^[0-9]*(\\.([0-9]*))?$"));
    const QRegularExpressionMatch match = number.match(text);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!match.hasMatch() || !ok || !(value > 0))
        return QStringLiteral("--interval wants the seconds between records, a number greater than 0 such as "
                              "1 or 0.5, not '%1'")
            .arg(text);
    options.interval = value;
    options.intervalDecimals = int(match.capturedLength(2));
    return {};
}

} // namespace

// Resets `options` first, then reads the arguments from left to right, so a repeated option keeps
// its last value. "-" and anything not starting with '-' is a file, and after "--" every argument
// is. --help returns at once: "--help --bogus" shows help, while "--bogus --help" fails on the
// unknown option.
QString Parse(const QStringList& arguments, bool output, Options& options) {
    options = Options();
    bool positionalOnly = false;
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (positionalOnly || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            files.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            positionalOnly = true;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
            return {};
        }
        // An option's value follows it, after '=' or as the next argument (-oFILE also for -o).
        QString name = argument;
        std::optional<QString> value;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // "--interval=0.5" is split at the first '=' into the name "--interval" and the value
        // "0.5".
        if (argument.startsWith(QLatin1String("--")) && equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
        } else if (argument.startsWith(QLatin1String("-o")) && argument.size() > 2) {
            name = QStringLiteral("-o");
            value = argument.mid(2);
        }
        // When `output` is false, -o and --output fall through to the unknown-option error, so
        // only commands that write a file take them.
        const bool isOutput = output && (name == QLatin1String("-o") || name == QLatin1String("--output"));
        if (!isOutput && name != QLatin1String("--interval"))
            return QStringLiteral("unknown option '%1'").arg(argument);
        // The next argument is taken as the value whatever it looks like, so it may even begin
        // with '-'.
        if (!value) {
            if (i + 1 >= arguments.size())
                return QStringLiteral("%1 wants a value").arg(name);
            value = arguments[++i];
        }
        if (isOutput) {
            if (value->isEmpty())
                return QStringLiteral("%1 wants a file name").arg(name);
            options.output = *value;
        } else {
            const QString problem = SetInterval(*value, options);
            if (!problem.isEmpty())
                return problem;
        }
    }
    // The file count is checked only after every option has been read, so an option error is
    // reported first.
    if (files.isEmpty())
        return QStringLiteral("no data file given");
    if (files.size() > 1)
        return QStringLiteral("one data file at a time, not %1: %2")
            .arg(files.size())
            .arg(files.join(QStringLiteral(", ")));
    options.file = files.first();
    return {};
}

// On Unix this compares the device and inode numbers that stat returns after following links, so a
// symbolic or a hard link to the data file counts as the same file; if either name cannot be
// stat'ed, the result is false.
bool SameFile(const QString& a, const QString& b) {
#ifdef Q_OS_UNIX
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
#else
    return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
#endif
}

void Write(QIODevice& device, const QString& text) {
    device.write(text.toUtf8());
}

// Writes for example "glemo-data csv: no data file given", then "Try 'glemo-data csv --help'.".
int UsageError(QIODevice& err, const char* command, const QString& message) {
    const QString name = QStringLiteral("glemo-data ") + QLatin1String(command);
    Write(err, name + QStringLiteral(": ") + message + QStringLiteral("\nTry '") + name +
                   QStringLiteral(" --help'.\n"));
    return ExitCode::UsageOrFile;
}

// Like UsageError, but without the help hint, since the arguments themselves were right.
int FileFailure(QIODevice& err, const char* command, const QString& message) {
    Write(err, QStringLiteral("glemo-data ") + QLatin1String(command) + QStringLiteral(": ") + message +
                   QLatin1Char('\n'));
    return ExitCode::UsageOrFile;
}

// Fixed format with no precision gives the shortest text that reads back as the same double; 400
// chars hold any double in fixed form, whose longest cases run to a few hundred digits.
void AppendNumber(QByteArray& to, double value) {
    char text[400];
    // Adding 0 turns -0 into 0: a cell shows no sign on zero.
    const auto result = std::to_chars(text, text + sizeof text, value + 0.0, std::chars_format::fixed);
    to.append(text, result.ptr - text);
}

// Rounded to exactly `decimals` places: 3 × 0.5 with 1 decimal gives "1.5", and with 0 decimals
// the text has no point.
void AppendFixed(QByteArray& to, double value, int decimals) {
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value + 0.0, std::chars_format::fixed, decimals);
    to.append(text, result.ptr - text);
}

QByteArray Number(double value) {
    QByteArray text;
    AppendNumber(text, value);
    return text;
}

// Text of printable ASCII, tab, CR and LF is returned as it came, without any decoding. Anything
// else is decoded by Text8::ToDisplay, and each remaining control character is replaced by its
// picture at U+2400 plus its code: ESC (0x1B) becomes U+241B.
QByteArray Utf8(const QByteArray& bytes) {
    bool plain = true;
    for (const char c : bytes) {
        const auto code = uchar(c);
        if (code >= 0x80 || (code < 0x20 && c != '\t' && c != '\r' && c != '\n')) {
            plain = false;
            break;
        }
    }
    if (plain)
        return bytes;
    QString text = Text8::ToDisplay(bytes);
    for (QChar& c : text) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            c = QChar(char16_t(0x2400 + c.unicode()));
    }
    return text.toUtf8();
}

// Only one leading '>' is dropped: ">ALARM: 12" gives "ALARM: 12", and text without one is
// returned unchanged.
QByteArray MessageText(const QByteArray& message) {
    return message.startsWith('>') ? message.mid(1) : message;
}

// The QFiles are opened on the existing descriptors; QFile's default handle flag leaves those
// descriptors open when out and err go away.
int RunOnStandardStreams(int (*command)(const QStringList&, QIODevice&, QIODevice&),
                         const QStringList& arguments) {
    QFile out;
    QFile err;
    // Unbuffered: the commands gather their output in blocks of their own.
    out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    return command(arguments, out, err);
}

} // namespace CommandLine

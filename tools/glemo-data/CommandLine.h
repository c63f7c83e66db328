#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <optional>

// What the commands csv and summary share: their options, their output, and how a value of the file is
// written out.
namespace CommandLine {

struct Options {
    QString file;                   // RUN.DAT
    QString output;                 // -o FILE; empty: standard output
    std::optional<double> interval; // --interval SECONDS
    int intervalDecimals = 0;       // as many as the option was written with, for the times made from it
    bool help = false;
};

// Reads the arguments of a command: one data file, --interval SECONDS, -o FILE where `output` allows it,
// --help. Empty when they are right, else what is wrong with them.
QString Parse(const QStringList& arguments, bool output, Options& options);

// Whether `a` and `b` name the same existing file (through links too).
bool SameFile(const QString& a, const QString& b);

// Writes `text` to `device` as UTF-8.
void Write(QIODevice& device, const QString& text);

// A usage error of `command`: the message and where to find help, on `err`; returns the exit code.
int UsageError(QIODevice& err, const char* command, const QString& message);
// A file error of `command` on `err`; returns the exit code.
int FileFailure(QIODevice& err, const char* command, const QString& message);

// A number of the file as the shortest decimal text that reads back as the same double, without an
// exponent, with '.' whatever the locale: 21, -5.5, 0.00028.
void AppendNumber(QByteArray& to, double value);
// The same with exactly `decimals` decimals.
void AppendFixed(QByteArray& to, double value, int decimals);
QByteArray Number(double value);

// The chiller's 8-bit text (Windows-1252) as UTF-8. Control characters other than tab, CR and LF are shown
// as their pictures (U+2400 ..), so that no NUL or escape ends up in a cell or on a terminal.
QByteArray Utf8(const QByteArray& bytes);

// An attached message without the '>' the chiller sends before it: "ALARM: 12".
QByteArray MessageText(const QByteArray& message);

// Runs `command` (csv, summary) on the process's standard output and standard error.
int RunOnStandardStreams(int (*command)(const QStringList&, QIODevice&, QIODevice&),
                         const QStringList& arguments);

} // namespace CommandLine

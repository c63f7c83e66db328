#pragma once

#include <QIODevice>
#include <QStringList>

// glemo-data csv RUN.DAT [-o RUN.csv] [--interval SECONDS]: the records of a data file as CSV, one row each,
// for a spreadsheet.
namespace Csv {

// Runs the command with `arguments` (those after "csv"): the CSV goes to `out` unless -o names a file,
// messages go to `err`. Returns the exit code.
int Run(const QStringList& arguments, QIODevice& out, QIODevice& err);

// The command on the process's standard output and error.
int Main(const QStringList& arguments);

// Appends the text `field` (UTF-8) to a row, quoted as RFC 4180 wants when it holds a comma, a quote, CR or
// LF; text that starts like a spreadsheet formula (=, +, -, @, tab, CR) gets a leading "'" so it stays text.
void AppendField(QByteArray& row, const QByteArray& field);

} // namespace Csv

#pragma once

#include <QIODevice>
#include <QStringList>

// glemo-data summary RUN.DAT [--interval SECONDS]: what a data file holds at a glance: its records, the run
// time they cover, each column's minimum, maximum and mean, the messages by kind, and its gaps.
namespace Summary {

// Runs the command with `arguments` (those after "summary"): the summary goes to `out`, messages to `err`.
// Returns the exit code.
int Run(const QStringList& arguments, QIODevice& out, QIODevice& err);

// The command on the process's standard output and error.
int Main(const QStringList& arguments);

// A length of time for a reader: "45 s", "1 min 30 s", "47 h 59 min 59 s"; below a second "0.5 s".
QString Span(double seconds);

} // namespace Summary

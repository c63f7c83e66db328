#pragma once

#include <QStringList>

// The commands of glemo-data. Each takes the arguments after its name and returns the exit code:
// 0 done, 1 unreadable records reported, 2 usage or file error.
struct Command {
    const char* name;
    const char* summary; // one line for the list of commands
    int (*run)(const QStringList& arguments);
    bool window; // needs a QApplication (a chart or a window); the others run on QCoreApplication
    // A window command that draws without a screen: with no display set it runs on the offscreen platform.
    bool offscreen = false;
};

namespace ExitCode {
constexpr int Done = 0;
constexpr int UnreadableRecords = 1;
constexpr int UsageOrFile = 2;
} // namespace ExitCode

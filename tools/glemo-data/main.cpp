/*
 * Dispatches the first argument to a command in the table and builds the Qt application that
 * command needs before handing it the remaining arguments. A command marked as a window gets a
 * QApplication, the others a QCoreApplication. With no display variable set, a window command that
 * may draw off-screen, or that is only asked for help, runs on the offscreen platform; any other
 * window command stops with a usage error. An unknown name prints the usage: to stdout with exit
 * Done for --help or -h, otherwise to stderr with UsageOrFile.
 */
#include "ChartCommands.h"
#include "Commands.h"
#include "Csv.h"
#include "Summary.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Each command adds its row here.
const Command Commands[] = {
    {"csv", "the records as CSV, one row each, for a spreadsheet", &Csv::Main, false, false},
    {"summary", "records, run time, each column's range and mean, messages and gaps", &Summary::Main, false,
     false},
    {"plot", "draws a data file's readings over the run time as SVG or PNG", RunPlot, true, true},
    {"view", "shows a data file's chart in a window and follows the file as a run writes it", RunView, true,
     false},
    {nullptr, nullptr, nullptr, false, false},
};

// An empty value counts as unset, so DISPLAY="" is treated like no display at all.
bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Whether the command's arguments ask for its help, which needs no screen.
bool AsksForHelp(int argc, char* argv[]) {
    // Starts at 2 because argv[1] is the command name.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    }
    return false;
}

void Usage(std::FILE* to) {
    std::fputs("Usage: glemo-data COMMAND [OPTION...] RUN.DAT\n"
               "Reads a data file of Glemo Vizevo, also while a run writes it.\n\nCommands:\n",
               to);
    // The last row has a null name and only ends the table.
    for (const Command& command : Commands) {
        if (command.name)
            std::fprintf(to, "  %-9s %s\n", command.name, command.summary);
    }
    std::fputs("\n'glemo-data COMMAND --help' tells more of each.\n"
               "Exit codes: 0 done, 1 unreadable records reported, 2 usage or file error.\n",
               to);
}

} // namespace

int main(int argc, char* argv[]) {
    const char* name = argc > 1 ? argv[1] : "";
    for (const Command& command : Commands) {
        if (!command.name || std::strcmp(command.name, name) != 0)
            continue;
        std::unique_ptr<QCoreApplication> app;
        // A QT_QPA_PLATFORM the user set counts as having a display, so their platform choice is
        // kept.
        if (command.window && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
            if (!command.offscreen && !AsksForHelp(argc, argv)) {
                std::fprintf(stderr, "glemo-data %s: no display to show the window on (DISPLAY is not set)\n",
                             command.name);
                return ExitCode::UsageOrFile;
            }
            // Must be set before the application object below is built.
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        if (command.window)
            app = std::make_unique<QApplication>(argc, argv);
        else
            app = std::make_unique<QCoreApplication>(argc, argv);
        // Drops the program and command names; the command's return value becomes the exit code.
        return command.run(QCoreApplication::arguments().mid(2));
    }
    const bool help = std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0;
    Usage(help ? stdout : stderr);
    return help ? ExitCode::Done : ExitCode::UsageOrFile;
}

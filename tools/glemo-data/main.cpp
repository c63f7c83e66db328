#include "Commands.h"
#include "Csv.h"
#include "Summary.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Each command adds its row here.
const Command Commands[] = {
    {"csv", "the records as CSV, one row each, for a spreadsheet", &Csv::Main, false},
    {"summary", "records, run time, each column's range and mean, messages and gaps", &Summary::Main, false},
    {nullptr, nullptr, nullptr, false},
};

void Usage(std::FILE* to) {
    std::fputs("Usage: glemo-data COMMAND [OPTION...] RUN.DAT\n"
               "Reads a data file of Glemo Vizevo, also while a run writes it.\n\nCommands:\n",
               to);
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
        if (command.window)
            app = std::make_unique<QApplication>(argc, argv);
        else
            app = std::make_unique<QCoreApplication>(argc, argv);
        return command.run(QCoreApplication::arguments().mid(2));
    }
    const bool help = std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0;
    Usage(help ? stdout : stderr);
    return help ? ExitCode::Done : ExitCode::UsageOrFile;
}

/*
 * Command-line entry for the manual tool, which dispatches on its first argument to one of three
 * commands. build reads the manual and writes its help projects; check compares the manual with
 * the message box texts scanned from the program's sources; messages prints those texts
 * tab-separated, titles before pieces. Anything else prints the usage text and exits with 2.
 */
#include "ManualCheck.h"
#include "ManualPages.h"
#include "ManualProject.h"
#include "MessageTexts.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

const char* const Usage = R"(Usage:
  glemo-manual build MANUAL-FOLDER OUT-FOLDER
      copies the manual into OUT-FOLDER and writes its help projects there (manual.qhcp for qhelpgenerator,
      manual.hhp for chmcmd)
  glemo-manual check MANUAL-FOLDER SOURCE-TREE
      checks every link, anchor and picture of the manual, the F1 topic of every window, and that the
      troubleshooting chapter quotes every title and fixed text of the program's message boxes
  glemo-manual messages SOURCE-TREE
      lists the titles and fixed texts of the program's message boxes, with where each is shown
Exit codes: 0 done, 1 problems found (each on standard error), 2 usage.
)";

// The source folders scanned for box texts by both check and messages.
const QStringList ProgramFolders{QStringLiteral("app"), QStringLiteral("link"), QStringLiteral("cycling"),
                                 QStringLiteral("platform")};

void Print(std::FILE* to, const QString& line) {
    // Text goes out as UTF-8, so non-ASCII text in the manual or the messages is printed intact.
    std::fprintf(to, "%s\n", line.toUtf8().constData());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Drops the program's own name; value(0) gives an empty command when no argument is given,
    // which falls through to the usage text.
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("build") && args.size() == 3) {
        const Manual manual = ReadManual(args[1]);
        for (const QString& problem : manual.problems)
            Print(stderr, QStringLiteral("glemo-manual: ") + problem);
        QString failure;
        // Manual problems printed above do not fail build by themselves. Only an empty manual or a
        // failed write does, and an empty manual stops before any project is written.
        if (manual.pages.isEmpty() || !WriteHelpProjects(manual, args[2], failure)) {
            Print(stderr, QStringLiteral("glemo-manual: ") + failure);
            return 1;
        }
        return 0;
    }
    if (command == QLatin1String("check") && args.size() == 3) {
        const QStringList problems =
            CheckManual(ReadManual(args[1]), ScanBoxTexts(ReadSources(args[2], ProgramFolders)));
        for (const QString& problem : problems)
            Print(stderr, problem);
        return problems.isEmpty() ? 0 : 1;
    }
    if (command == QLatin1String("messages") && args.size() == 2) {
        const BoxTexts boxes = ScanBoxTexts(ReadSources(args[1], ProgramFolders));
        for (const BoxText& title : boxes.titles)
            Print(stdout, QStringLiteral("title\t") + title.text + QLatin1Char('\t') + title.where);
        for (const BoxText& piece : boxes.pieces)
            Print(stdout, QStringLiteral("text\t") + piece.text + QLatin1Char('\t') + piece.where);
        return 0;
    }
    // A known command with the wrong argument count also lands here, for example "check" with one
    // folder, which exits with 2.
    std::fputs(Usage, command == QLatin1String("--help") ? stdout : stderr);
    return command == QLatin1String("--help") ? 0 : 2;
}

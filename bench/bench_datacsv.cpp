// glemo-data csv and summary on long data files: a 48-hour monitor run stored every second (172 800 TE4a
// records with an alarm now and then, about 10 MB) and a 4-hour one, written to a temporary folder. Each
// command runs as its own process several times; the figures are the median wall time and the largest
// resident set of a round. Equal resident sets for both files show that memory does not grow with the file.
//
//   bench_datacsv [--rounds N] [--program PATH]
#include "ProcessUsage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// A monitor run of `hours` at one record a second, as the program stores it in TE4a: the run time in hours,
// three temperatures drifting towards their set-points, and now and then an alarm, or an alarm and a stop.
bool WriteRun(const QString& path, int hours) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block;
    char line[160];
    const int records = hours * 3600;
    for (int second = 1; second <= records; ++second) {
        const double t = second / 600.0;
        const double t1 = 20.0 + 1.5 * std::sin(t);
        const double t2 = 10.0 + 4.0 * std::exp(-second / 7200.0) + 0.3 * std::sin(t / 3);
        const double t3 = 5.0 - 2.0 * std::cos(t / 7);
        int n = std::snprintf(line, sizeof line, ">OFF: %.5f %+.1f %+.1f %+.1f +20.0 +10.0 +5.0",
                              second / 3600.0, t1, t2, t3);
        if (second % 3607 == 0)
            n += std::snprintf(line + n, sizeof line - size_t(n), "  >ALARM: %d", 3 + second % 17);
        else if (second % 20011 == 0)
            n += std::snprintf(line + n, sizeof line - size_t(n), "  >ALARM: 12 >STOP: 0");
        block.append(line, n);
        block.append("\r\n");
        if (block.size() > (1 << 20)) {
            if (file.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    return file.write(block) == block.size();
}

struct Round {
    double seconds = 0;
    long maxRssKiB = 0;
    int code = -1;
};

// Runs `arguments` as a process, its output to /dev/null, and measures it.
Round RunOnce(const QStringList& arguments) {
    Round round;
    std::vector<QByteArray> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return round;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    round.seconds = double(timer.nsecsElapsed()) / 1e9;
    posix_spawn_file_actions_destroy(&actions);
    round.maxRssKiB = usage.ru_maxrss;
    round.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return round;
}

struct Figures {
    double medianSeconds = 0;
    long maxRssKiB = 0;
    bool ok = true;
};

Figures Measure(const QStringList& arguments, int rounds) {
    Figures figures;
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const Round round = RunOnce(arguments);
        figures.ok = figures.ok && round.code == 0;
        times.push_back(round.seconds);
        figures.maxRssKiB = std::max(figures.maxRssKiB, round.maxRssKiB);
    }
    figures.medianSeconds = Median(times);
    return figures;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("glemo-data csv and summary on a 48-hour and a 4-hour "
                                                    "data file: median wall time and largest resident set."));
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds per figure (7)."),
                                          QStringLiteral("N"), QStringLiteral("7"));
    const QCommandLineOption programOption(QStringLiteral("program"),
                                           QStringLiteral("The glemo-data to run."), QStringLiteral("PATH"),
                                           QStringLiteral(GLEMO_DATA_PATH));
    parser.addOptions({roundsOption, programOption});
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const QString program = parser.value(programOption);

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "bench_datacsv: no temporary folder\n");
        return 2;
    }
    std::printf("glemo-data: %s\nrounds: %d, median wall time and largest resident set of a round\n\n",
                qPrintable(program), rounds);
    std::printf("%-8s %9s %9s | %-21s | %-21s\n", "file", "records", "MB", "csv -o FILE", "summary");
    bool ok = true;
    for (const int hours : {4, 48}) {
        const QString data = folder.filePath(QStringLiteral("run%1h.DAT").arg(hours));
        const QString csv = folder.filePath(QStringLiteral("run%1h.csv").arg(hours));
        if (!WriteRun(data, hours)) {
            std::fprintf(stderr, "bench_datacsv: cannot write %s\n", qPrintable(data));
            return 2;
        }
        const Figures toCsv =
            Measure({program, QStringLiteral("csv"), data, QStringLiteral("-o"), csv}, rounds);
        const Figures summary = Measure({program, QStringLiteral("summary"), data}, rounds);
        ok = ok && toCsv.ok && summary.ok;
        std::printf("%-8s %9d %9.1f | %7.3f s %8ld KiB | %7.3f s %8ld KiB\n",
                    qPrintable(QStringLiteral("%1 h").arg(hours)), hours * 3600,
                    double(QFileInfo(data).size()) / 1e6, toCsv.medianSeconds, toCsv.maxRssKiB,
                    summary.medianSeconds, summary.maxRssKiB);
    }
    if (!ok)
        std::fprintf(stderr, "bench_datacsv: a round did not exit 0\n");
    return ok ? 0 : 1;
}

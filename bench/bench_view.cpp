// What glemo-data view costs while it follows a run, and how many points its chart draws.
//
//   bench_view follow [SECONDS [ROUNDS [HISTORY_HOURS]]]   (default 60 s, 1 round, no history)
//       Starts `glemo-data view` on a data file (needs a display: bench/run-view runs it under Xvfb) and
//       appends a TE4a record a second to the file, written and synced in one piece as a run does, for
//       SECONDS after a warm-up. HISTORY_HOURS of records at one a second are written before the view
//       starts, for a view opened late in a long run. Reads the view's CPU time and wake-ups (voluntary
//       context switches of all its threads) from /proc, and the same with no record coming: an idle view.
//   bench_view points [RECORDS]                             (default 172800, 48 hours a record a second)
//       Without a display: the points each line of a plot and of the live chart holds against the chart's
//       width in pixels, and what loading, thinning and following one more record cost.
#include "ProcessUsage.h"

#include "Plot.h"
#include "RunChart.h"
#include "RunData.h"

#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QDir>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A record of a monitor run `second` seconds in, as TE4a stores it.
QByteArray Record(qint64 second) {
    const double t = double(second);
    QByteArray line = QByteArray(">OFF: ") + QByteArray::number(t / 3600, 'f', 5);
    for (const double value : {20 + 3 * std::sin(t / 1800) + (second % 7) / 10.0, 15 - 2 * std::cos(t / 2400),
                               10 + std::sin(t / 600), 20.0, 10.0, 5.0})
        line += (value < 0 ? " " : " +") + QByteArray::number(value, 'f', 1);
    return line + "\r\n";
}

// The CPU time of a process in seconds, its threads' and those that ended, and the voluntary context switches
// (wake-ups) of each of its threads, from /proc.
struct Usage {
    double cpu = 0;
    QMap<QString, long> wakeUps; // by thread
};

Usage UsageOf(qint64 pid) {
    Usage usage;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // The fields after the command's name in parentheses: utime and stime are the 12th and 13th.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        usage.cpu = double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
                    double(sysconf(_SC_CLK_TCK));
    }
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                usage.wakeUps[task] = line.mid(24).trimmed().toLong();
    }
    return usage;
}

// The wake-ups between two readings: of the threads that were there at the first, and all of the new ones.
long WakeUpsBetween(const Usage& before, const Usage& after) {
    long sum = 0;
    for (auto i = after.wakeUps.cbegin(); i != after.wakeUps.cend(); ++i)
        sum += i.value() - before.wakeUps.value(i.key(), 0);
    return sum;
}

// Appends a record and syncs it, as the program's recorder does each second.
bool Store(int fd, qint64 second) {
    const QByteArray line = Record(second);
    return ::write(fd, line.constData(), size_t(line.size())) == line.size() && ::fdatasync(fd) == 0;
}

int Follow(const QString& program, int seconds, int rounds, double historyHours) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("RUN.DAT"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (fd < 0) {
        std::perror("RUN.DAT");
        return 1;
    }
    qint64 second = 1;
    QByteArray history;
    for (; second <= qint64(historyHours * 3600); ++second)
        history += Record(second);
    if (::write(fd, history.constData(), size_t(history.size())) != history.size())
        return 1;
    QProcess view;
    view.setProcessChannelMode(QProcess::ForwardedChannels);
    view.start(program, {QStringLiteral("view"), path});
    if (!view.waitForStarted()) {
        std::fprintf(stderr, "%s did not start\n", qPrintable(program));
        return 1;
    }
    std::printf("glemo-data view on a run of %.0f h (%lld records, %lld bytes)\n", historyHours, second - 1,
                static_cast<long long>(history.size()));
    QElapsedTimer clock;
    clock.start();
    // Every second on the second, as the run stores them.
    const auto tick = [&](qint64 n) {
        const qint64 due = n * 1000;
        const qint64 wait = due - clock.elapsed();
        if (wait > 0)
            QThread::msleep(static_cast<unsigned long>(wait));
    };
    qint64 n = 0;
    for (int i = 0; i < 5; ++i) { // the window shown and the file read
        tick(++n);
        Store(fd, second++);
    }
    // Of each round, with records coming and idle.
    std::vector<double> shares[2];
    std::vector<double> wakeUps[2];
    for (int round = 1; round <= rounds; ++round) {
        for (const bool records : {true, false}) {
            const Usage before = UsageOf(view.processId());
            const qint64 start = clock.nsecsElapsed();
            for (int i = 0; i < seconds; ++i) {
                tick(++n);
                if (records && !Store(fd, second++)) {
                    std::perror("write");
                    return 1;
                }
            }
            if (view.state() != QProcess::Running) {
                std::fprintf(stderr, "glemo-data view ended\n");
                return 1;
            }
            const Usage after = UsageOf(view.processId());
            const double wall = (clock.nsecsElapsed() - start) / 1e9;
            const double share = 100 * (after.cpu - before.cpu) / wall;
            const double woke = double(WakeUpsBetween(before, after)) / wall;
            std::printf("round %d, %-22s CPU %.3f s in %.1f s = %.3f %% of a core, %.1f wake-ups a second\n",
                        round, records ? "a record a second:" : "no record (idle):", after.cpu - before.cpu,
                        wall, share, woke);
            shares[records].push_back(share);
            wakeUps[records].push_back(woke);
        }
    }
    if (rounds > 1) {
        std::printf("median, a record a second: %.3f %% of a core, %.1f wake-ups a second\n",
                    Median(shares[1]), Median(wakeUps[1]));
        std::printf("median, no record (idle): %.3f %% of a core, %.1f wake-ups a second\n",
                    Median(shares[0]), Median(wakeUps[0]));
    }
    view.terminate();
    view.waitForFinished();
    ::close(fd);
    return 0;
}

int Points(qint64 records) {
    QByteArray file;
    for (qint64 second = 1; second <= records; ++second)
        file += Record(second);
    std::printf("%lld records (%.1f h at one a second), %.1f MB\n", static_cast<long long>(records),
                records / 3600.0, file.size() / 1e6);
    QElapsedTimer clock;
    clock.start();
    RunData data;
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    LoadRun(
        buffer, data, [](qint64, const QString&) {}, error);
    std::printf("read and kept: %.0f ms, %zu bytes of readings and times\n", clock.nsecsElapsed() / 1e6,
                size_t(data.Size()) * (sizeof(double) + size_t(data.Columns()) * sizeof(float)));
    for (const int width : {640, 1280, 1920}) {
        clock.restart();
        Plot plot(data, QStringLiteral("RUN.DAT"), QSize(width, width * 9 / 16));
        const double ms = clock.nsecsElapsed() / 1e6;
        const RunChart& chart = plot.Chart();
        int most = 0;
        for (const QLineSeries* line : chart.Lines())
            most = std::max(most, line->count());
        std::printf("plot %4d px wide: plot area %d pixel columns, at most %d points a line (%.2f a column), "
                    "laid out and thinned in %.0f ms\n",
                    width, chart.Columns(), most, double(most) / chart.Columns(), ms);
    }
    // The live chart, as the view has it: the run so far drawn, then a record a second.
    RunChart live(data, QStringLiteral("RUN.DAT"), RunChart::Axes::Follow);
    clock.restart();
    live.SetColumns(850);
    const double fill = clock.nsecsElapsed() / 1e6;
    std::vector<double> appends;
    for (qint64 second = records + 1; second <= records + 100; ++second) {
        const DataRecord::Record record = DataRecord::Parse(Record(second).chopped(2), data.Unit());
        clock.restart();
        data.Add(second, record);
        data.FindGaps();
        live.Update();
        appends.push_back(clock.nsecsElapsed() / 1e3);
    }
    int most = 0;
    for (const QLineSeries* line : live.Lines())
        most = std::max(most, line->count());
    std::printf(
        "live chart 850 pixel columns: at most %d points a line; thinned whole in %.0f ms; a new record "
        "added to it in %.1f µs (median of 100)\n",
        most, fill, Median(appends));
    delete live.Chart();
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("follow")) {
        QCoreApplication app(argc, argv);
        const QString program =
            QString::fromLocal8Bit(std::getenv("GLEMO_DATA") ? std::getenv("GLEMO_DATA") : GLEMO_DATA_PATH);
        return Follow(program, argc > 2 ? std::atoi(argv[2]) : 60, argc > 3 ? std::atoi(argv[3]) : 1,
                      argc > 4 ? std::atof(argv[4]) : 0);
    }
    if (mode == QLatin1String("points")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return Points(argc > 2 ? std::atoll(argv[2]) : 172800);
    }
    std::fputs("Usage: bench_view follow [SECONDS [ROUNDS [HISTORY_HOURS]]] | points [RECORDS]\n", stderr);
    return 2;
}

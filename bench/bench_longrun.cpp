// A long run on the manual clock: a one-step cycle whose run clock is advanced one second at a time, with one
// reading fed through the fake port after each tick, interval 1 s, as fast as the event loop delivers them.
// Prints the resident memory at the start and the end (goal: growth under 1 MB), the CPU per reading, and the
// data file's line count against the count the storing schedule must give, computed here on whole seconds.
//
//   bench_longrun [hours] [folder]     (default 48 hours, in a temporary folder)
//
// Each record is synced to disk, as a second of the clock passes between readings: on a disk folder the syncs
// set the pace (minutes for 48 hours); /dev/shm measures the program alone.
#include "FakeSerialPort.h"
#include "NullCycleView.h"
#include "ProcessUsage.h"
#include "TestPlatform.h"

#include "cycling/CycleLogging.h"
#include "platform/ProgramState.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The storing schedule on whole seconds: the first reading is stored whenever it comes; after it a reading is
// stored once the run time reaches the last due time plus the interval, which then becomes the due time.
struct ScheduleOracle {
    void Reading(qint64 runSecond) {
        if (first) {
            first = false;
            ++stores;
        } else if (runSecond >= lastDue + interval) {
            lastDue += interval;
            ++stores;
        }
    }
    qint64 interval = 1;
    qint64 lastDue = 0;
    bool first = true;
    qint64 stores = 0;
};

qint64 LineCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 lines = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.endsWith("\r\n"))
            ++lines;
    }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double hours = argc > 1 ? std::atof(argv[1]) : 48.0;
    const qint64 runSeconds = qint64(hours * 3600);
    TestPlatform test;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : test.folder.path();
    const QString dataPath = QDir(folder).filePath(QStringLiteral("longrun.DAT"));
    QFile::remove(dataPath);

    ProgramState state;
    NullCycleView view;
    CycleLogging logic(state, test.platform, view);
    logic.Load();
    logic.Link().SetInterval(200);
    CycleSettings& s = logic.Settings();
    for (int i = 1; i < CycleSettings::StepCount; ++i)
        s.SetChkStep(i, 0);
    s.SetChkRepeat(0);
    s.SetUnit(CycleSettings::TimeUnit::Sec);
    s.SetTxtTimeInputN(1, QString::number(runSeconds + 3600)); // the step outlasts the measured run
    s.SetTxtIntervalInput(QStringLiteral("1"));
    s.SetFormat(ChillerProtocol::TE4);
    s.SetTxtFilename(dataPath);

    auto& port = static_cast<FakeSerialPort&>(logic.Link().Port());
    for (int i = 0; i < 20; ++i)
        port.AnswerNextWrite("OK\r\n");
    RunEngine& engine = logic.Engine();
    const auto running = [&engine] { return engine.CurrentPhase() == RunEngine::Phase::Running; };
    // Start returns with its first command on the line; each answer sends the next.
    logic.cmdStart_Click();
    if (!QTest::qWaitFor([&] { return running() || engine.Idle(); }, 5000) || !running() ||
        !port.DeliverPending()) {
        std::printf("the run did not start\n");
        return 1;
    }

    const long rssStart = RssKiB();
    const double cpuStart = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    ScheduleOracle oracle;
    for (qint64 second = 1; second <= runSeconds; ++second) {
        test.clock.Advance(1);
        logic.TemperatureClockTick();
        const int tenths = int(second % 100);
        const QByteArray reading =
            QStringLiteral(">ON: +20.%1 +19.%2 +0.0 +0.0 1\r\n").arg(tenths % 10).arg(tenths / 10).toLatin1();
        if (!port.ReceiveAndWait(reading) || !running()) {
            std::printf("the run ended at run second %lld\n", second);
            return 1;
        }
        oracle.Reading(second);
    }
    const double cpu = CpuSeconds() - cpuStart;
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const long rssEnd = RssKiB();

    for (int i = 0; i < 20; ++i)
        port.AnswerNextWrite("OK\r\n");
    logic.Stop();
    if (!QTest::qWaitFor([&engine] { return engine.Idle(); }, 5000)) {
        std::printf("the run did not stop\n");
        return 1;
    }

    const qint64 lines = LineCount(dataPath);
    const qint64 expected = oracle.stores;
    std::printf("run time                %.1f h (%lld readings, interval 1 s)\n", hours,
                qlonglong(runSeconds));
    std::printf("wall time               %.2f s\n", wallSeconds);
    std::printf("RSS start / end         %ld kB / %ld kB: growth %ld kB (goal under 1024 kB)\n", rssStart,
                rssEnd, rssEnd - rssStart);
    std::printf("CPU per reading         %.1f us (%.2f s in all)\n", 1e6 * cpu / double(runSeconds), cpu);
    std::printf("data file lines         %lld, schedule says %lld: %s\n", qlonglong(lines),
                qlonglong(expected), lines == expected ? "equal" : "DIFFERENT");
    return lines == expected ? 0 : 1;
}

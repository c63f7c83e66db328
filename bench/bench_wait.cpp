// What a command's wait costs while the chiller is silent: the process's CPU time from Start, whose first
// command "RO;" is never answered, until its 5000 ms time-out has run out and the time-out box is asked, on
// the fake port and on a pseudo-terminal nobody answers, against a loop that spins on processEvents for the
// same wait. The goal is under 1 % of one core.
//
//   bench_wait [milliseconds]        (default 5000)
#include "MachinePort.h"
#include "NullCycleView.h"
#include "ProcessUsage.h"
#include "TestPlatform.h"

#include "cycling/CycleLogging.h"
#include "cycling/RunEngine.h"
#include "platform/ProgramState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

struct Cost {
    double cpu = 0;
    double wall = 0;
    double Share() const { return wall > 0 ? 100.0 * cpu / wall : 0; }
};

template <typename Wait> Cost Measure(Wait wait) {
    QElapsedTimer clock;
    const double before = CpuSeconds();
    clock.start();
    wait();
    return {CpuSeconds() - before, clock.nsecsElapsed() / 1e9};
}

void Print(const char* what, const Cost& cost) {
    std::printf("%-34s CPU %8.4f s in %6.3f s: %7.3f %% of one core\n", what, cost.cpu, cost.wall,
                cost.Share());
}

// Start on a port that never answers: "RO;" goes out, and the engine sleeps until the time-out box is asked.
Cost EngineWait(TestPlatform& test, int milliseconds) {
    ProgramState state;
    NullCycleView view;
    CycleLogging logic(state, test.platform, view);
    logic.Load();
    logic.Link().SetInterval(milliseconds);
    logic.Settings().SetChkMonitorMode(1);
    logic.Settings().SetTxtFilename(QDir(test.folder.path()).filePath(QStringLiteral("wait.DAT")));
    test.prompter.holdOpen = true;
    QEventLoop loop;
    QObject::connect(&logic.Engine(), &RunEngine::PhaseChanged, &loop, [&loop](RunEngine::Phase phase) {
        if (phase == RunEngine::Phase::TimeoutBox || phase == RunEngine::Phase::Idle)
            loop.quit();
    });
    const Cost cost = Measure([&] {
        logic.cmdStart_Click();
        // The manual clock is past the time-out already, so the first one to run out is real.
        test.clock.Advance(milliseconds / 1000 + 1);
        if (!logic.Engine().Idle())
            loop.exec();
    });
    if (logic.Engine().CurrentPhase() != RunEngine::Phase::TimeoutBox ||
        test.prompter.OpenTitles() != QStringList{QStringLiteral("Timeout Error")} ||
        logic.Engine().Queued().value(0) != "RO;")
        std::printf("the wait did not end with the time-out box of RO;\n");
    // OK ends the run, and the notice after it.
    while (test.prompter.Respond(Prompter::Answer::Ok))
        QCoreApplication::processEvents();
    return cost;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int milliseconds = argc > 1 ? std::atoi(argv[1]) : 5000;

    TestPlatform fake;
    const Cost onFake = EngineWait(fake, milliseconds);
    Print("Start to time-out box, fake port", onFake);

    const PseudoTerminal line;
    TestPlatform pty;
    if (line.IsOpen() && MapComPort(pty.folder.path(), 1, line.Device())) {
        UseMachinePorts(pty.platform);
        Print("Start to time-out box, silent pty", EngineWait(pty, milliseconds));
    } else {
        std::printf("no pseudo-terminal: the pty wait is not measured\n");
    }

    // The same wait as a loop that keeps asking for events instead of sleeping until one comes.
    QTimer timeOut;
    timeOut.setSingleShot(true);
    timeOut.setTimerType(Qt::PreciseTimer);
    timeOut.setInterval(milliseconds);
    const Cost spinning = Measure([&timeOut] {
        timeOut.start();
        while (timeOut.isActive())
            QCoreApplication::processEvents();
    });
    Print("spinning processEvents loop", spinning);
    std::printf("ratio engine wait / spinning: %.5f\n", spinning.cpu > 0 ? onFake.cpu / spinning.cpu : 0.0);
    return 0;
}

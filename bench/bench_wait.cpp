// What a command's wait costs while the chiller is silent: the process's CPU time during one SendAndWait that
// runs into its 5000 ms time-out, on the fake port and on a pseudo-terminal nobody answers, against a loop
// that spins on processEvents for the same wait. The goal is under 1 % of one core.
//
//   bench_wait [milliseconds]        (default 5000)
#include "MachinePort.h"
#include "ProcessUsage.h"
#include "TestPlatform.h"

#include "link/CycleLink.h"
#include "cycling/CycleRunState.h"
#include "platform/ProgramState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

// SendAndWait on a port that never answers: the wait ends when the time-out runs out.
Cost LinkWait(TestPlatform& test, int milliseconds) {
    ProgramState state;
    CycleRunState run;
    CycleLink link(state, run, test.platform);
    link.tmrTimeOut.setInterval(milliseconds);
    return Measure([&link] {
        if (link.SendAndWait("RO;", 1) != CycleLink::SendResult::Ended)
            std::printf("the wait did not end with its time-out\n");
    });
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int milliseconds = argc > 1 ? std::atoi(argv[1]) : 5000;

    TestPlatform fake;
    const Cost onFake = LinkWait(fake, milliseconds);
    Print("SendAndWait, fake port", onFake);

    const PseudoTerminal line;
    TestPlatform pty;
    if (line.IsOpen() && MapComPort(pty.folder.path(), 1, line.Device())) {
        UseMachinePorts(pty.platform);
        Print("SendAndWait, silent pty", LinkWait(pty, milliseconds));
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
    std::printf("ratio SendAndWait / spinning: %.5f\n", spinning.cpu > 0 ? onFake.cpu / spinning.cpu : 0.0);
    return 0;
}

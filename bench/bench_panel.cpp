// What the Virtual Panel costs: the reply handling per frame, and the process's CPU time and memory while it
// polls the simulated chiller with communications on (the panel runs for hours at the bench).
//
//   bench_panel [seconds]        (GLEMO_SIM names chiller-sim; default 10 s of polling)
#include "MachinePort.h"
#include "ProcessUsage.h"
#include "SimProcess.h"
#include "TestPlatform.h"

#include "link/VirtualPanel.h"
#include "platform/ProgramState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

// Keeps only the last display text and stays checked until UncheckComms. The panel's logic then
// runs with no window to draw.
class NullView : public VirtualPanelView {
public:
    void SetDisplayText(int, const QByteArray& text) override { lastText = text; }
    void SetDisplayColour(int, quint32) override {}
    void SetLampColour(Lamp, quint32) override {}
    bool CommsChecked() const override { return checked; }
    void UncheckComms() override { checked = false; }
    void AlertMessage(const QByteArray&) override {}
    bool checked = true;
    QByteArray lastText;
};

QByteArray Frame() {
    // The frame is built once and reused, so every round parses identical bytes: 40 'A', two
    // spaces, 40 of char(223), then "7" and CRLF.
    QByteArray frame = "!" + QByteArray(40, 'A') + "  " + QByteArray(40, char(223)) + "7  \r\n";
    return frame;
}

void BenchReplyHandling(TestPlatform& test) {
    ProgramState state;
    NullView view;
    VirtualPanel panel(state, test.platform, view);
    panel.Load();
    const int rounds = 200000;
    const QByteArray frame = Frame();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i) {
        // Refilled each round so every call sees the whole frame, whatever HandlePanelReply leaves
        // in RxBuffer.
        state.RxBuffer = frame;
        panel.HandlePanelReply();
    }
    // For example, 40,000,000 ns over 200,000 rounds prints 200 ns.
    std::printf("reply handling: %.0f ns per display frame\n", double(clock.nsecsElapsed()) / rounds);
}

int BenchPolling(TestPlatform& test, int seconds) {
    SimProcess sim;
    // If the simulator cannot start, polling is skipped and the exit code stays 0.
    if (!sim.Start({QStringLiteral("--pace")})) {
        std::printf("polling: skipped (%s)\n", qPrintable(sim.Error()));
        return 0;
    }
    if (!UseSimulator(test.platform, sim))
        return 1;

    ProgramState state;
    NullView view;
    VirtualPanel panel(state, test.platform, view);
    panel.Load();
    // Turns communications on, so the panel polls the simulator while the event loop below runs.
    panel.ChkGo_Click(true);

    const double cpuBefore = CpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = CpuSeconds() - cpuBefore;
    // Each "X@;" the simulator received counts as one poll.
    const int polls = sim.Received().count("X@;");
    // The share of a core is 100 × CPU ÷ wall seconds. For example, 0.5 s of CPU in 10 s gives
    // 5.00 %.
    std::printf(
        "polling: %d polls in %d s (%.2f per second), CPU %.3f s (%.2f %% of one core), max RSS %ld KiB\n",
        polls, seconds, double(polls) / seconds, cpu, 100.0 * cpu / seconds, MaxRssKiB());
    return sim.Check() ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The argument is clamped to at least 1 s. A non-number gives atoi's 0, so 1 s is used; with
    // no argument the run lasts 10 s.
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    TestPlatform test;
    BenchReplyHandling(test);
    return BenchPolling(test, seconds);
}

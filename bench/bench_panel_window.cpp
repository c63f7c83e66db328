// What the Virtual Panel's window costs on top of its logic: the process's CPU time over a fixed wall time
// while the real window polls a chiller with communications on, against the bare logic (no window) polling
// the same chiller. Run it on a display with a paced simulated chiller; bench/run-panel-window does both.
//
//   bench_panel_window --device PATH [--log FILE] [--seconds N] [--rounds R]
//
// PATH is the chiller's serial device (COM1 is mapped to it); FILE is the simulator's log, from which the
// polls of each measurement are counted. Each round measures the logic, then the window, for N seconds each.
#include "EventLoopWait.h"
#include "LaunchPadFixture.h"
#include "MachinePort.h"
#include "ProcessUsage.h"

#include "link/VirtualPanel.h"
#include "link/frmVirtualPanel.h"
#include "platform/ProgramState.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Options {
    QString device;
    QString log;
    int seconds = 10;
    int rounds = 1;
};

struct Figure {
    double cpuSeconds = 0;
    int polls = -1; // unknown without the simulator's log
    int seconds = 0;
    double Percent() const { return 100.0 * cpuSeconds / seconds; }
};

class NullView : public VirtualPanelView {
public:
    void SetDisplayText(int line, const QByteArray&) override { frames += line == 0; }
    void SetDisplayColour(int, quint32) override {}
    void SetLampColour(Lamp, quint32) override {}
    bool CommsChecked() const override { return checked; }
    void UncheckComms() override { checked = false; }
    void AlertMessage(const QByteArray&) override {}
    bool checked = true;
    int frames = 0;
};

// The polls the simulator logged from `offset` on; moves `offset` to the end of the log.
int PollsSince(const QString& log, qint64& offset) {
    QFile file(log);
    if (log.isEmpty() || !file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return -1;
    const QByteArray text = file.readAll();
    offset += text.size();
    return int(text.count(" X@;\n"));
}

qint64 LogSize(const QString& log) {
    return log.isEmpty() ? 0 : QFile(log).size();
}

// Lets the panel settle after its first frame, then measures the process over the fixed wall time.
Figure Measure(const Options& options) {
    Run(1000);
    Figure figure;
    figure.seconds = options.seconds;
    qint64 offset = LogSize(options.log);
    const double before = CpuSeconds();
    Run(options.seconds * 1000);
    figure.cpuSeconds = CpuSeconds() - before;
    figure.polls = PollsSince(options.log, offset);
    return figure;
}

// A program folder whose ports.ini maps COM1 to the chiller, and the machine's own serial port.
bool UseChiller(TestPlatform& test, const QString& device) {
    if (!MapComPort(test.folder.path(), 1, device))
        return false;
    UseMachinePorts(test.platform);
    return true;
}

bool MeasureLogic(const Options& options, Figure& figure) {
    TestPlatform test;
    if (!UseChiller(test, options.device))
        return false;
    ProgramState state;
    NullView view;
    VirtualPanel panel(state, test.platform, view);
    panel.Load();
    const int rulers = view.frames;
    panel.ChkGo_Click(true);
    if (!RunUntil([&] { return view.frames > rulers; }, 5000)) {
        std::fprintf(stderr, "logic: no display frame from the chiller within 5 s\n");
        return false;
    }
    figure = Measure(options);
    const bool stillOn = view.checked && test.prompter.boxes.isEmpty();
    panel.ChkGo_Click(false);
    return stillOn;
}

bool MeasureWindow(const Options& options, Figure& figure) {
    LaunchPadFixture launch;
    TestPlatform& test = launch.test;
    if (!UseChiller(test, options.device))
        return false;
    launch.Show(true);
    frmVirtualPanel* window = launch.OpenVirtualPanel();
    if (!window)
        return false;
    const QString ruler = window->txtDisplay[0]->text();
    const qsizetype boxes = test.prompter.boxes.size(); // the configuration file's box is among them
    window->ChkGo->click();
    if (!RunUntil([&] { return window->txtDisplay[0]->text() != ruler; }, 5000)) {
        std::fprintf(stderr, "window: no display frame from the chiller within 5 s\n");
        return false;
    }
    figure = Measure(options);
    const bool stillOn = window->ChkGo->isChecked() && test.prompter.boxes.size() == boxes;
    window->cmdExit->click();
    Run(100); // the window goes in the event loop
    return stillOn;
}

void Print(const char* what, const Figure& figure) {
    std::printf("%-7s CPU %.3f s in %d s = %.3f %% of a core", what, figure.cpuSeconds, figure.seconds,
                figure.Percent());
    if (figure.polls >= 0)
        std::printf(", %d polls (%.2f a second)", figure.polls, double(figure.polls) / figure.seconds);
    std::printf("\n");
    std::fflush(stdout);
}

bool ParseOptions(const QStringList& args, Options& options) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (arg == QLatin1String("--device"))
            options.device = value;
        else if (arg == QLatin1String("--log"))
            options.log = value;
        else if (arg == QLatin1String("--seconds"))
            options.seconds = std::max(1, value.toInt());
        else if (arg == QLatin1String("--rounds"))
            options.rounds = std::max(1, value.toInt());
        else
            return false;
        ++i;
    }
    return !options.device.isEmpty();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Options options;
    if (!ParseOptions(app.arguments(), options)) {
        std::fprintf(stderr,
                     "usage: bench_panel_window --device PATH [--log FILE] [--seconds N] [--rounds R]\n");
        return 2;
    }
    std::vector<double> logic, window, ratio;
    for (int round = 1; round <= options.rounds; ++round) {
        Figure bare, full;
        if (!MeasureLogic(options, bare) || !MeasureWindow(options, full)) {
            std::fprintf(stderr, "round %d: communications did not stay on; no figures\n", round);
            return 1;
        }
        std::printf("round %d\n", round);
        Print("logic", bare);
        Print("window", full);
        logic.push_back(bare.Percent());
        window.push_back(full.Percent());
        ratio.push_back(bare.cpuSeconds > 0 ? full.cpuSeconds / bare.cpuSeconds : 0);
    }
    std::printf("median of %d: logic %.3f %%, window %.3f %% of a core; window / logic %.2f "
                "(the window adds %.2f times the logic)\n",
                options.rounds, Median(logic), Median(window), Median(ratio), Median(ratio) - 1);
    return 0;
}

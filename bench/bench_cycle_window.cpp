// What the Cycle/Logging window costs on top of its logic during a monitor run: the process's CPU time and
// wake-ups over a fixed wall time while the real window records a chiller that sends a reading a second,
// with the Output window off and on, against the bare logic (a view that draws nothing) recording the same
// chiller. Run it on a display with a paced simulated chiller; bench/run-cycle-window does both.
//
//   bench_cycle_window --device PATH [--log FILE] [--seconds N] [--rounds R] [--folder DIR]
//                      [--only logic|off|on]
//
// PATH is the chiller's serial device (COM1 is mapped to it); FILE is the simulator's log, from which the
// readings sent during each measurement are counted; DIR holds the data files (default: a temporary folder).
// Each round measures the logic, then the window with the Output window off, then on, for N seconds each (the
// Output window already full, as after the first minutes of a run);
// --only measures one of them, for a profiler attached to the process.
#include "EventLoopWait.h"
#include "NullCycleView.h"
#include "ProcessUsage.h"
#include "TestPlatform.h"

#include "app/MDIForm1.h"
#include "cycling/CycleLogging.h"
#include "cycling/OutputWindow.h"
#include "cycling/frmCycleLogging.h"
#include "platform/Clock.h"
#include "platform/ProgramState.h"
#include "platform/QtSerialPort.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

enum class Subject { Logic, OutputOff, OutputOn };

const char* const SubjectNames[] = {"logic", "window, Output off", "window, Output on"};

struct Options {
    QString device;
    QString log;
    QString folder;
    int seconds = 10;
    int rounds = 1;
    std::vector<Subject> subjects{Subject::Logic, Subject::OutputOff, Subject::OutputOn};
};

struct Figure {
    double cpuSeconds = 0;
    long wakeUps = 0;     // the voluntary context switches of all threads: each is a sleep that ended
    long mainWakeUps = 0; // those of the thread that runs the event loop
    int readings = -1;    // unknown without the simulator's log
    int seconds = 0;
    double Percent() const { return 100.0 * cpuSeconds / seconds; }
    double WakeUpsPerSecond() const { return double(wakeUps) / seconds; }
};

// The readings the simulator logged as sent from `offset` on; moves `offset` to the end of the log.
int ReadingsSince(const QString& log, qint64& offset) {
    QFile file(log);
    if (log.isEmpty() || !file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return -1;
    const QByteArray text = file.readAll();
    offset += text.size();
    int readings = 0;
    for (const QByteArray& line : text.split('\n'))
        readings += line.startsWith("TX ");
    return readings;
}

qint64 LogSize(const QString& log) {
    return log.isEmpty() ? 0 : QFile(log).size();
}

// Lets the run settle after its first reading, then measures the process over the fixed wall time.
Figure Measure(const Options& options) {
    Run(1500);
    Figure figure;
    figure.seconds = options.seconds;
    qint64 offset = LogSize(options.log);
    const double before = CpuSeconds();
    const long wakeUps = VoluntarySwitches();
    const long mainWakeUps = ThreadVoluntarySwitches();
    Run(options.seconds * 1000);
    figure.cpuSeconds = CpuSeconds() - before;
    figure.wakeUps = VoluntarySwitches() - wakeUps;
    figure.mainWakeUps = ThreadVoluntarySwitches() - mainWakeUps;
    figure.readings = ReadingsSince(options.log, offset);
    return figure;
}

// A program folder whose ports.ini maps COM1 to the chiller, the machine's own serial port and its clock:
// the run clock and the status bars move in real time, as in the program.
bool UseChiller(TestPlatform& test, SystemClock& clock, const QString& device) {
    QFile ini(QDir(test.folder.path()).filePath(QStringLiteral("ports.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write("COM1=" + device.toLocal8Bit() + "\n");
    ini.close();
    const SettingsFolders folders = test.platform.Settings;
    test.platform.NewSerialPort = [folders] { return std::make_unique<QtSerialPort>(folders); };
    test.platform.clock = &clock;
    return true;
}

// A fresh data file name, so that Start asks nothing.
QString DataFile(const Options& options, const TestPlatform& test) {
    static int count = 0;
    const QString folder = options.folder.isEmpty() ? test.folder.path() : options.folder;
    QString path;
    do
        path = QDir(folder).filePath(
            QStringLiteral("bench-cycle-%1-%2.DAT").arg(QCoreApplication::applicationPid()).arg(++count));
    while (QFile::exists(path));
    return path;
}

// The settings of the run: the window's defaults, in monitor mode, every reading stored.
void Prepare(CycleSettings& settings, const QString& dataFile, bool showOutput) {
    settings.SetChkMonitorMode(1);
    settings.SetTxtIntervalInput(QStringLiteral("1"));
    settings.SetTxtFilename(dataFile);
    settings.SetChkShowOutput(showOutput ? 1 : 0);
}

const QString Monitoring = QStringLiteral("Monitoring");

bool MeasureLogic(const Options& options, Figure& figure) {
    TestPlatform test;
    SystemClock clock;
    if (!UseChiller(test, clock, options.device))
        return false;
    const QString dataFile = DataFile(options, test);
    bool ok = false;
    {
        ProgramState state;
        NullCycleView view;
        CycleLogging logic(state, test.platform, view);
        logic.Load();
        Prepare(logic.Settings(), dataFile, false);
        logic.cmdStart_Click();
        if (!RunUntil([&] { return logic.Run().StatusText == Monitoring; }, 10000)) {
            std::fprintf(stderr, "logic: the run did not start within 10 s\n");
            return false;
        }
        figure = Measure(options);
        ok = logic.Run().StatusText == Monitoring && test.prompter.boxes.isEmpty();
        logic.Stop();
        Run(200);
    }
    QFile::remove(dataFile);
    return ok;
}

bool MeasureWindow(const Options& options, bool showOutput, Figure& figure) {
    TestPlatform test;
    SystemClock clock;
    if (!UseChiller(test, clock, options.device))
        return false;
    const QString dataFile = DataFile(options, test);
    ProgramState state;
    MDIForm1 pad(state, test.platform);
    pad.SetTools(nullptr, [](ToolHost& host) -> QWidget* { return new frmCycleLogging(host); });
    pad.Load();
    pad.show();
    pad.mnuCycling->trigger();
    frmCycleLogging* window = pad.findChild<frmCycleLogging*>();
    if (!window)
        return false;
    Prepare(window->Settings(), dataFile, showOutput);
    if (showOutput) {
        // A run's Output window holds its limit of text after its first minutes, and stays there.
        const QByteArray line = ">OFF: 0.00000 +22.0 +22.0 +22.0 +20.0 +10.0 +5.0 [STORED]\r\n";
        while (window->Output().Text().size() <= OutputWindow::TextLimit)
            window->Output().AppendOutput(line);
    }
    const qsizetype boxes = test.prompter.boxes.size(); // the configuration file's box is among them
    const QLabel* status = window->StatusBar2Panels[1];
    window->cmdStart->click();
    if (!RunUntil([&] { return status->text() == Monitoring; }, 10000)) {
        std::fprintf(stderr, "window: the run did not start within 10 s\n");
        return false;
    }
    figure = Measure(options);
    const bool ok = status->text() == Monitoring && test.prompter.boxes.size() == boxes;
    window->cmdStop->click();
    RunUntil([&] { return window->cmdStart->isEnabled(); }, 10000);
    window->cmdExit->click();
    Run(200); // the window goes in the event loop
    QFile::remove(dataFile);
    return ok;
}

void Print(Subject subject, const Figure& figure) {
    std::printf("%-18s CPU %.3f s in %d s = %.3f %% of a core, %.1f wake-ups a second (%.1f of the event "
                "loop's thread)",
                SubjectNames[int(subject)], figure.cpuSeconds, figure.seconds, figure.Percent(),
                figure.WakeUpsPerSecond(), double(figure.mainWakeUps) / figure.seconds);
    if (figure.readings >= 0)
        std::printf(", %d readings", figure.readings);
    std::printf("\n");
    std::fflush(stdout);
}

bool ParseOptions(const QStringList& args, Options& options) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (arg == QLatin1String("--device")) {
            options.device = value;
        } else if (arg == QLatin1String("--log")) {
            options.log = value;
        } else if (arg == QLatin1String("--folder")) {
            options.folder = value;
        } else if (arg == QLatin1String("--seconds")) {
            options.seconds = std::max(1, value.toInt());
        } else if (arg == QLatin1String("--rounds")) {
            options.rounds = std::max(1, value.toInt());
        } else if (arg == QLatin1String("--only")) {
            if (value == QLatin1String("logic"))
                options.subjects = {Subject::Logic};
            else if (value == QLatin1String("off"))
                options.subjects = {Subject::OutputOff};
            else if (value == QLatin1String("on"))
                options.subjects = {Subject::OutputOn};
            else
                return false;
        } else {
            return false;
        }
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
                     "usage: bench_cycle_window --device PATH [--log FILE] [--seconds N] [--rounds R] "
                     "[--folder DIR] [--only logic|off|on]\n");
        return 2;
    }
    std::vector<double> percent[3], wakeUps[3];
    for (int round = 1; round <= options.rounds; ++round) {
        std::printf("round %d\n", round);
        for (const Subject subject : options.subjects) {
            Figure figure;
            const bool ok = subject == Subject::Logic
                                ? MeasureLogic(options, figure)
                                : MeasureWindow(options, subject == Subject::OutputOn, figure);
            if (!ok) {
                std::fprintf(stderr, "round %d, %s: the run did not go on undisturbed; no figures\n", round,
                             SubjectNames[int(subject)]);
                return 1;
            }
            Print(subject, figure);
            percent[int(subject)].push_back(figure.Percent());
            wakeUps[int(subject)].push_back(figure.WakeUpsPerSecond());
        }
    }
    std::printf("median of %d:\n", options.rounds);
    const std::vector<double>& logic = percent[int(Subject::Logic)];
    for (const Subject subject : options.subjects) {
        const double cpu = Median(percent[int(subject)]);
        std::printf("  %-18s %.3f %% of a core, %.1f wake-ups a second", SubjectNames[int(subject)], cpu,
                    Median(wakeUps[int(subject)]));
        if (subject != Subject::Logic && !logic.empty() && Median(logic) > 0)
            std::printf("; %.2f times the logic", cpu / Median(logic));
        std::printf("\n");
    }
    return 0;
}

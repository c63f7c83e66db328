// A run killed from outside: started by tst_cyclerun_kill, it runs a one-step cycle against the chiller
// simulator on the system clock, headless, and prints every record the moment it is stored, until it is
// killed. Arguments: the program folder (with ports.ini) and the data file.
#include "MachinePort.h"
#include "TestPlatform.h"

#include "cycling/CycleLogging.h"
#include "platform/Clock.h"
#include "platform/ProgramState.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

const QByteArray StoredTail = QByteArrayLiteral(" [STORED]\r\n");

// Prints the stored records as the data file should hold them, and every message box, unbuffered.
class PrintingView : public CycleLoggingView {
public:
    void SetRunControls(bool) override {}
    void ShowStatusBars(const StatusBarPanels&) override {}
    void AppendOutput(const QByteArray& text) override {
        if (!text.endsWith(StoredTail))
            return;
        const QByteArray line = "STORED " + text.chopped(StoredTail.size()) + "\r\n";
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    }
    void AlertMessage(const QByteArray&) override {}
    void SetStopCycling(bool) override {}
    void UnloadOutput() override {}
    void SetFocus(Control) override {}
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: cyclerun_child PROGRAM_FOLDER DATA_FILE\n");
        return 2;
    }
    const QString folder = args.at(1);

    SystemClock clock;
    ScriptedPrompter prompter;
    QueuedFileDialogs fileDialogs;
    RecordingHelpViewer helpViewer;
    Platform platform;
    platform.clock = &clock;
    platform.prompter = &prompter;
    platform.fileDialogs = &fileDialogs;
    platform.helpViewer = &helpViewer;
    platform.ProgramFolder = folder;
    platform.Settings = {folder, {}};
    UseMachinePorts(platform);
    platform.Locale = QLocale::c();

    ProgramState state;
    PrintingView view;
    CycleLogging logic(state, platform, view);
    logic.Load();
    CycleSettings& s = logic.Settings();
    for (int i = 1; i < CycleSettings::StepCount; ++i)
        s.SetChkStep(i, 0);
    s.SetChkRepeat(0);
    s.SetUnit(CycleSettings::TimeUnit::Sec);
    s.SetTxtTimeInputN(1, QStringLiteral("3600"));
    s.SetTxtIntervalInput(QStringLiteral("1"));
    s.SetFormat(ChillerProtocol::TE1);
    s.SetTxtFilename(args.at(2));

    const auto refused = [&prompter] {
        for (const ScriptedPrompter::Box& box : prompter.boxes)
            std::fprintf(stderr, "%s: %s\n", qPrintable(box.title), qPrintable(box.text));
    };
    logic.cmdStart_Click();
    if (logic.Engine().Idle()) {
        refused();
        return 1;
    }
    // Start returns with its first command on the line; the run is on once all of them were answered.
    bool running = false;
    QObject::connect(&logic.Engine(), &RunEngine::PhaseChanged, &app, [&](RunEngine::Phase phase) {
        if (running)
            return;
        if (phase == RunEngine::Phase::Running) {
            running = true;
            std::fprintf(stdout, "RUNNING\n");
            std::fflush(stdout);
        } else if (phase == RunEngine::Phase::Idle) {
            refused();
            app.exit(1);
        }
    });
    return app.exec();
}

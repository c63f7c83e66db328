#pragma once

#include "cycling/CycleSettings.h"
#include "cycling/Recorder.h"
#include "link/CycleLink.h"
#include "link/CycleRunState.h"
#include "platform/Platform.h"
#include "platform/ReplyWait.h"

#include <QByteArray>
#include <QChar>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>

struct FileError;
struct ProgramState;
class Prompter;

// A file that cannot be tested for existence is not used: the message names it and the system's reason.
void ReportExistenceUnknown(Prompter& prompter, const QString& path, const FileError& error);

// The texts of the window's two status bars; element 0 is panel 1.
struct StatusBarPanels {
    std::array<QString, 6> StatusBar1;
    std::array<QString, 4> StatusBar2;
};

// The status bar texts for the settings and the run state: the step, the time left in the step and the run
// time in hours (monitor mode or OptHr), seconds (OptSec) or minutes, each value followed by one blank, with
// the given decimal separator; then the status word and the last data record.
StatusBarPanels StatusBarTexts(const CycleSettings& settings, const CycleRunState& run,
                               QChar decimalSeparator);

// What the Cycle/Logging window's logic needs of its window.
class CycleLoggingView {
public:
    virtual ~CycleLoggingView() = default;
    // The controls of an active run (true) or of the idle window (false).
    virtual void SetRunControls(bool active) = 0;
    virtual void ShowStatusBars(const StatusBarPanels& panels) = 0;
    // The Output window, which shows the text only while ShowOutput is set.
    virtual void AppendOutput(const QByteArray& text) = 0;
    // The Alert window: shown, with the text appended.
    virtual void AlertMessage(const QByteArray& text) = 0;
    // The Output window's "Stop Cycling": enabled and light red while a run goes on (true), disabled with the
    // button face after it (false). A closed Output window is created for it, hidden.
    virtual void SetStopCycling(bool running) = 0;
    // Closes the Output window; it goes with its text.
    virtual void UnloadOutput() = 0;

    // The controls a refused Start puts the keyboard focus on.
    enum class Control { cmdSetTemperatures, txtTimeInput, txtIntervalInput, cmdFileNew };
    virtual void SetFocus(Control control) = 0;
};

// The Cycle/Logging window's logic and state: the settings its controls show, the run state, the cycle link
// with its time-out, the recorder, and the run itself: Start, the run clock and Stop.
class CycleLogging : public QObject {
    Q_OBJECT
public:
    CycleLogging(ProgramState& state, const Platform& platform, CycleLoggingView& view,
                 QObject* parent = nullptr);
    ~CycleLogging() override;

    // The logic's share of the window's load: the run state and the buffers as at load, the load's
    // defaults of the settings, the timers off, and the idle controls. The window sets its caption and
    // creates the Temperature Matrix and the Alert window before.
    void Load();

    // Writes both status bars from the settings and the run state.
    void UpdateStatusBars();

    // "Continuous Update" of the Output window: the feed follows it, and so does "Show Output Window".
    void chkUpdateOutput_Click(bool checked);

    // "Save As" and "Recall" of the "Template:" frame: the file dialog, the question before overwriting, the
    // file and the report, by the injected dialogs and message boxes.
    void cmdTemplateSave_Click();
    void cmdTemplateRecall_Click();

    // Browse: the data file is chosen in the file dialog; an existing file needs a Yes to be overwritten.
    // A cancelled dialog empties the file name.
    void cmdFileNew_Click();

    // What txtTemplateName shows (the file name without folder) and keeps hidden (the full path).
    QString TemplateName() const { return templateName; }
    QString TemplatePath() const { return templatePath; }

    CycleSettings& Settings() { return settings; }
    const CycleSettings& Settings() const { return settings; }
    CycleRunState& Run() { return run; }
    const CycleRunState& Run() const { return run; }

    // Start: the checks, the files, the port, the opening commands, then the clock. Stop pressed during
    // one of its waits ends it there: nothing more is sent and the clock is not started.
    void cmdStart_Click();
    // Ends the run, whoever asks: the chiller's readings off, the closing commands, the port and the files
    // closed, the idle controls. Nothing happens while no run goes on.
    void Stop();
    // One tick of the run clock: the elapsed times, the step change, the end of the run, the status bars.
    void TemperatureClockTick();
    // Sends the set-points of one step, each waiting for its reply; false when the run ended meanwhile.
    bool SendStepSetPoints(int step);

    // Where the window's commands wait for the chiller's answer; Exit cancels it.
    ReplyWait& Waits() { return link.Waits(); }
    CycleLink& Link() { return link; }
    Recorder& DataRecorder() { return recorder; }

    QTimer tmrTemperatureClock; // the run clock

signals:
    // The text txtTemplateName shows now; empty after a cancelled dialog.
    void TemplateNameChanged(const QString& name);

private:
    enum class Sent { Ok, Over, Gone };
    // Sends one command of the run `generation`; Over when that run has ended meanwhile, Gone when this
    // object was deleted during the wait.
    Sent Send(const QByteArray& command, quint64 generation);
    Sent SendSetPoints(int step, quint64 generation);
    void RefuseStart(const QString& text, CycleLoggingView::Control focus);
    void FileOpenFailed(const QString& path);
    void OnCheckChanged(CycleSettings::CheckField field, int index, int value);
    void SetTemplateName(const QString& name);
    void TakeTemplatePath(const QString& path);

    ProgramState& state;
    const Platform platform;
    CycleLoggingView& view;
    CycleSettings settings;
    CycleRunState run;
    CycleLink link;
    Recorder recorder;
    // Counts runs and their ends: a caller that waited finds its run over when the number moved.
    quint64 runGeneration = 0;
    // From Start's controls until Stop begins.
    bool inRun = false;
    // The clock's own step change is waiting for its replies.
    bool changingStep = false;
    QString templateName;
    QString templatePath;
    // The name the file dialog proposes next: one refused at "File Exists", until a choice or a cancel.
    QString dialogFileName;
};

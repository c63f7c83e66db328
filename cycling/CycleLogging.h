#pragma once

#include "cycling/CycleSettings.h"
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

// The Cycle/Logging window's logic and state: the settings its controls show, the run state, and the two
// timers of a run. The run itself (Start, the clock, recording, Stop) builds on this.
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

    // Where the window's commands wait for the chiller's answer; Exit cancels it.
    ReplyWait& Waits() { return replyWait; }

    QTimer tmrTemperatureClock; // the run clock
    QTimer tmrTimeOut;          // the 5000 ms reply time-out

signals:
    // The text txtTemplateName shows now; empty after a cancelled dialog.
    void TemplateNameChanged(const QString& name);

private:
    void OnCheckChanged(CycleSettings::CheckField field, int index, int value);
    void SetTemplateName(const QString& name);
    void TakeTemplatePath(const QString& path);

    ProgramState& state;
    const Platform platform;
    CycleLoggingView& view;
    CycleSettings settings;
    CycleRunState run;
    ReplyWait replyWait;
    QString templateName;
    QString templatePath;
    // The name the file dialog proposes next: one refused at "File Exists", until a choice or a cancel.
    QString dialogFileName;
};

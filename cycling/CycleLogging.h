#pragma once

#include "cycling/CycleLoggingView.h"
#include "cycling/CycleSettings.h"
#include "cycling/RunEngine.h"
#include "cycling/TemplateFile.h"
#include "platform/Platform.h"

#include <QObject>
#include <QString>

struct FileError;
struct ProgramState;
class Prompter;

// A file that cannot be tested for existence is not used: the message names it and the system's reason.
void ReportExistenceUnknown(Prompter& prompter, const QString& path, const FileError& error);

// The Cycle/Logging window's logic and state: the settings its controls show, the templates, the data file's
// choice, the checks of Start, and the run engine that runs what Start begins.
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
    // Recall's work once the file is chosen: the template at `path` is applied to the settings and the
    // outcome told in a box; the template's name is shown.
    TemplateFile::Outcome RecallTemplate(const QString& path);

    // Browse: the data file is chosen in the file dialog; an existing file needs a Yes to be overwritten.
    // A cancelled dialog empties the file name.
    void cmdFileNew_Click();

    // What txtTemplateName shows (the file name without folder) and keeps hidden (the full path).
    QString TemplateName() const { return templateName; }
    QString TemplatePath() const { return templatePath; }

    CycleSettings& Settings() { return settings; }
    const CycleSettings& Settings() const { return settings; }

    // Start: the checks of the settings and the question before overwriting the data file, then the run
    // engine begins the run. Nothing happens while a run goes on, or is still stopping.
    void cmdStart_Click();
    // Ends the run, whoever asks (the engine's Stop).
    void Stop() { engine.Stop(); }
    void TemperatureClockTick() { engine.Tick(); }

    RunEngine& Engine() { return engine; }
    CycleRunState& Run() { return engine.Run(); }
    const CycleRunState& Run() const { return engine.Run(); }
    CycleLink& Link() { return engine.Link(); }
    Recorder& DataRecorder() { return engine.DataRecorder(); }

signals:
    // The text txtTemplateName shows now; empty after a cancelled dialog.
    void TemplateNameChanged(const QString& name);

private:
    void RefuseStart(const QString& text, CycleLoggingView::Control focus);
    void OnCheckChanged(CycleSettings::CheckField field, int index, int value);
    void SetTemplateName(const QString& name);
    void TakeTemplatePath(const QString& path);

    ProgramState& state;
    const Platform platform;
    CycleLoggingView& view;
    CycleSettings settings;
    RunEngine engine;
    QString templateName;
    QString templatePath;
    // The name the file dialog proposes next: one refused at "File Exists", until a choice or a cancel.
    QString dialogFileName;
};

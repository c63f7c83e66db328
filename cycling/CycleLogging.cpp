/*
 * Ties the cycling settings, the run engine and a view together, and vets every file and setting
 * before a run begins. Load readies the engine, clears the receive buffer and resets the settings.
 * The settings' check-box changes are mirrored into the run's output and alert flags. The template
 * and data-file buttons go through the platform's file dialogs and prompter. dialogFileName
 * carries a path the user turned down back into the next dialog and is cleared whenever a path is
 * taken or the dialog is cancelled. cmdStart_Click hands the data path to engine.Start only after
 * the settings and the file have passed their checks.
 */
#include "cycling/CycleLogging.h"

#include "cycling/CycleRun.h"
#include "cycling/TemplateFile.h"
#include "platform/FileDialogs.h"
#include "platform/ProgramState.h"
#include "platform/Prompter.h"
#include "platform/RegularFile.h"

#include <QFileInfo>

namespace {

// Each filter is a description and a pattern joined by "|", passed as they stand to the platform's
// file dialogs.
const QString TemplateFilter = QStringLiteral("Template Files (*.GLT)|*.GLT");
const QString DataFilter = QStringLiteral("Data Files (*.DAT)|*.DAT");

// For example, a lead ending "in: ", name "A.GLT", error number 5 and description "Denied" give
// "…in: A.GLT", a line break, then "ERROR: 5  Denied", with two spaces before the description.
QString FailureText(const QString& lead, const QString& name, const FileError& error) {
    return lead + name + QStringLiteral("\r\nERROR: ") + QString::number(error.number) +
           QStringLiteral("  ") + error.description;
}

} // namespace

// Shared by cmdFileNew_Click and cmdStart_Click, and shows only an OK button. Each caller decides
// what follows: the dialog opens again, or the start is dropped.
void ReportExistenceUnknown(Prompter& prompter, const QString& path, const FileError& error) {
    prompter.Show(QStringLiteral("FILE ERROR"),
                  path + QStringLiteral("\r\nCannot tell whether this file exists: ") + error.description,
                  Prompter::Icon::Critical, Prompter::Buttons::Ok);
}

CycleLogging::CycleLogging(ProgramState& programState, const Platform& seams, CycleLoggingView& window,
                           QObject* parent)
    : QObject(parent), state(programState), platform(seams), view(window),
      engine(state, platform, settings, view) {
    // Connected before any window, so the run state has followed a check before a view reacts to it.
    connect(&settings, &CycleSettings::CheckChanged, this, &CycleLogging::OnCheckChanged);
}

CycleLogging::~CycleLogging() = default;

// Leaves an empty receive buffer and default settings behind the engine's own load, then sets the
// view's run controls off.
void CycleLogging::Load() {
    engine.Load();
    state.RxBuffer.clear();
    settings.SetDefaults();
    view.SetRunControls(false);
}

void CycleLogging::UpdateStatusBars() {
    engine.UpdateStatusBars();
}

void CycleLogging::chkUpdateOutput_Click(bool checked) {
    Run().ShowOutput = checked;
    settings.SetChkShowOutput(checked ? 1 : 0);
}

// Fields other than these two are ignored here.
void CycleLogging::OnCheckChanged(CycleSettings::CheckField field, int, int value) {
    // A grey box is not checked: the feed and the alerts are on only for a checked box.
    if (field == CycleSettings::CheckField::chkShowOutput)
        Run().ShowOutput = value == 1;
    else if (field == CycleSettings::CheckField::chkShowAlert)
        Run().ShowAlert = value == 1;
}

void CycleLogging::SetTemplateName(const QString& name) {
    templateName = name;
    emit TemplateNameChanged(name);
}

// A taken path sets both the full path and the name without its folder, which emits
// TemplateNameChanged. dialogFileName is cleared so the next dialog does not open on an older
// refusal.
void CycleLogging::TakeTemplatePath(const QString& path) {
    templatePath = path;
    SetTemplateName(TemplateFile::NameWithoutFolder(path));
    dialogFileName.clear();
}

void CycleLogging::cmdTemplateSave_Click() {
    QString path;
    // Runs until the user cancels, picks a path that does not exist, or agrees to overwrite.
    // Answering No stores the path so the dialog reopens on it.
    for (;;) {
        path = platform.fileDialogs->SaveFileName(QStringLiteral("Save Template File"), TemplateFilter,
                                                  dialogFileName);
        // Cancelling also blanks the template name, which emits TemplateNameChanged with an empty
        // name.
        if (path.isEmpty()) {
            dialogFileName.clear();
            SetTemplateName(QString());
            return;
        }
        if (!QFileInfo::exists(path))
            break;
        const auto answer = platform.prompter->Show(
            QStringLiteral("File Exists"),
            path + QStringLiteral("\r\nThis parameter file already exists, do you want to overwrite it? "),
            Prompter::Icon::Exclamation, Prompter::Buttons::YesNo);
        if (answer == Prompter::Answer::Yes)
            break;
        dialogFileName = path;
    }
    // The path is taken before saving, so templateName names the new file even when the save fails
    // and its error box is shown.
    TakeTemplatePath(path);

    FileError error;
    if (!TemplateFile::SaveTemplate(path, settings, error)) {
        platform.prompter->Show(
            QStringLiteral("FILE WAS NOT SUCCESSFULLY SAVED"),
            FailureText(QStringLiteral("An error occured while saving parameters in: "), templateName, error),
            Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
        return;
    }
    platform.prompter->Show(QStringLiteral("File Saved"),
                            templateName + QStringLiteral(", Parameters have been successfully saved!"),
                            Prompter::Icon::Information, Prompter::Buttons::Ok);
}

void CycleLogging::cmdTemplateRecall_Click() {
    const QString path = platform.fileDialogs->OpenFileName(QStringLiteral("Open Template File"),
                                                            TemplateFilter, dialogFileName);
    if (path.isEmpty()) {
        dialogFileName.clear();
        SetTemplateName(QString());
        return;
    }
    // The outcome RecallTemplate returns is not used by the button.
    RecallTemplate(path);
}

TemplateFile::Outcome CycleLogging::RecallTemplate(const QString& path) {
    // Taken first, so each of the three messages below names this file, including when the load
    // fails.
    TakeTemplatePath(path);

    const TemplateFile::RecallResult result = TemplateFile::RecallTemplate(path, settings);
    switch (result.outcome) {
    case TemplateFile::Outcome::Failed:
        platform.prompter->Show(QStringLiteral("FILE WAS NOT SUCCESSFULLY LOADED"),
                                FailureText(QStringLiteral("An error occured while loading parameters in: "),
                                            templateName, result.error),
                                Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
        break;
    case TemplateFile::Outcome::PartiallyLoaded:
        platform.prompter->Show(QStringLiteral("File Partially Loaded"),
                                templateName + QStringLiteral(", Error encountered while loaing parameters!"),
                                Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
        break;
    case TemplateFile::Outcome::Loaded:
        platform.prompter->Show(QStringLiteral("File Loaded"),
                                templateName + QStringLiteral(", Parameters have been successfully loaded!"),
                                Prompter::Icon::Information, Prompter::Buttons::Ok);
        break;
    }
    // Returned so that callers other than the button can act on a partial or failed load.
    return result.outcome;
}

void CycleLogging::cmdFileNew_Click() {
    // A missing file is taken at once without a prompt. An unreadable existence is reported and
    // the dialog reopens. An existing file needs Yes, and No reopens the dialog on the same path.
    for (;;) {
        const QString path = platform.fileDialogs->OpenFileName(QStringLiteral("Save Data in File"),
                                                                DataFilter, dialogFileName);
        if (path.isEmpty()) {
            dialogFileName.clear();
            settings.SetTxtFilename(QString());
            return;
        }
        FileError error;
        const Existence existence = PathExistence(path, error);
        if (existence == Existence::Missing) {
            settings.SetTxtFilename(path);
            dialogFileName.clear();
            return;
        }
        dialogFileName = path;
        if (existence == Existence::Unknown) {
            // A file that cannot be asked about is not taken; the user may choose again or cancel.
            ReportExistenceUnknown(*platform.prompter, path, error);
            continue;
        }
        const auto answer = platform.prompter->Show(
            QStringLiteral("File Exists"),
            path + QStringLiteral("\r\nThis file already exists, will it be OK to overwrite it? "),
            Prompter::Icon::Exclamation, Prompter::Buttons::YesNo);
        if (answer == Prompter::Answer::Yes) {
            settings.SetTxtFilename(path);
            dialogFileName.clear();
            return;
        }
    }
}

void CycleLogging::RefuseStart(const QString& text, CycleLoggingView::Control focus) {
    platform.prompter->Show(QStringLiteral("Wrong Input"), text, Prompter::Icon::Exclamation,
                            Prompter::Buttons::Ok);
    view.SetFocus(focus);
}

void CycleLogging::cmdStart_Click() {
    // While the engine is not idle, a second Start does nothing.
    if (!engine.Idle())
        return;
    // Set before the settings are checked, so a refused start still updates whether communications
    // are logged to the file.
    Run().LogComToFile = settings.chkFileLog() == 1;
    // CheckSettings yields a refusal only when a setting is wrong; its text is shown and focus
    // moves to the control it names.
    if (const auto refusal = CycleRun::CheckSettings(settings)) {
        RefuseStart(refusal->text, refusal->focus);
        return;
    }
    const QString path = settings.txtFilename();
    FileError error;
    // Checked again at start, because the file may have appeared or become unreadable since it was
    // chosen.
    const Existence existence = PathExistence(path, error);
    if (existence == Existence::Unknown) {
        ReportExistenceUnknown(*platform.prompter, path, error);
        return;
    }
    if (existence == Existence::Exists) {
        const auto answer = platform.prompter->Show(
            QStringLiteral("File Exists"),
            path +
                QStringLiteral("\r\nThis data file already exists, are you sure you want to overwrite it? "),
            Prompter::Icon::Exclamation, Prompter::Buttons::YesNo);
        // Any answer but Yes refuses the start and moves focus to the button that picks a new data
        // file.
        if (answer != Prompter::Answer::Yes) {
            RefuseStart(QStringLiteral("Please, select another filename!"),
                        CycleLoggingView::Control::cmdFileNew);
            return;
        }
    }

    // Reached only when the path is missing, or exists and the user agreed to overwrite it.
    engine.Start(path);
}

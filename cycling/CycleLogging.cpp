#include "cycling/CycleLogging.h"

#include "cycling/TemplateFile.h"
#include "platform/FileDialogs.h"
#include "platform/NumberText.h"
#include "platform/ProgramState.h"
#include "platform/Prompter.h"
#include "platform/RegularFile.h"
#include "platform/Text8.h"

#include <QFileInfo>

namespace {

const QString DefaultTemperature = QStringLiteral("20");
const QString DefaultStepTime = QStringLiteral("120");
const QString TemplateFilter = QStringLiteral("Template Files (*.GLT)|*.GLT");
const QString DataFilter = QStringLiteral("Data Files (*.DAT)|*.DAT");

QString FailureText(const QString& lead, const QString& name, const FileError& error) {
    return lead + name + QStringLiteral("\r\nERROR: ") + QString::number(error.number) +
           QStringLiteral("  ") + error.description;
}

} // namespace

void ReportExistenceUnknown(Prompter& prompter, const QString& path, const FileError& error) {
    prompter.Show(QStringLiteral("FILE ERROR"),
                  path + QStringLiteral("\r\nCannot tell whether this file exists: ") + error.description,
                  Prompter::Icon::Critical, Prompter::Buttons::Ok);
}

StatusBarPanels StatusBarTexts(const CycleSettings& settings, const CycleRunState& run,
                               QChar decimalSeparator) {
    StatusBarPanels panels;
    panels.StatusBar1[0] = QStringLiteral("At temperature step #");
    panels.StatusBar1[1] = QString::number(run.CurrentStep);

    const double duration = StepDurationMinutes(settings, run.CurrentStep);
    const double remaining = duration - double(run.StepMinutes);
    QString remainingText;
    QString totalText;
    if (settings.MonitorMode() || settings.Unit() == CycleSettings::TimeUnit::Hr) {
        panels.StatusBar1[2] = QStringLiteral("       Hours remaining at this step:");
        remainingText = NumberText::Pattern(remaining / 60.0, QStringLiteral("#0.0000"), decimalSeparator);
        panels.StatusBar1[4] = QStringLiteral("       Total hours running :");
        // The run time stays in single precision, as the clock keeps it.
        const float hours = run.RunMinutes / 60.0f;
        totalText = NumberText::Pattern(double(hours), QStringLiteral("#0.0000"), decimalSeparator);
    } else if (settings.Unit() == CycleSettings::TimeUnit::Sec) {
        panels.StatusBar1[2] = QStringLiteral("     Seconds remaining at this step:");
        remainingText = NumberText::Pattern(remaining * 60.0, QStringLiteral("#0."), decimalSeparator);
        panels.StatusBar1[4] = QStringLiteral("     Total seconds running :");
        const float seconds = run.RunMinutes * 60.0f;
        totalText = NumberText::Pattern(double(seconds), QStringLiteral("#0."), decimalSeparator);
    } else {
        panels.StatusBar1[2] = QStringLiteral("     Minutes remaining at this step:");
        remainingText = NumberText::Pattern(remaining, QStringLiteral("#0.00"), decimalSeparator);
        panels.StatusBar1[4] = QStringLiteral("     Total minutes running :");
        totalText = NumberText::Pattern(double(run.RunMinutes), QStringLiteral("#0.00"), decimalSeparator);
    }
    panels.StatusBar1[3] = remainingText + QLatin1Char(' ');
    panels.StatusBar1[5] = totalText + QLatin1Char(' ');

    panels.StatusBar2[0] = QStringLiteral("Status:");
    panels.StatusBar2[1] = run.StatusText;
    panels.StatusBar2[2] = QStringLiteral("    Data : ");
    panels.StatusBar2[3] = Text8::ToDisplay(run.LastDataText);
    return panels;
}

CycleLogging::CycleLogging(ProgramState& programState, const Platform& seams, CycleLoggingView& window,
                           QObject* parent)
    : QObject(parent), state(programState), platform(seams), view(window) {
    // The timers that pace the line keep to the millisecond; a coarse timer may fire 5 % late.
    tmrTemperatureClock.setTimerType(Qt::PreciseTimer);
    tmrTimeOut.setTimerType(Qt::PreciseTimer);
    tmrTimeOut.setInterval(5000);
    // Connected before any window, so the run state has followed a check before a view reacts to it.
    connect(&settings, &CycleSettings::CheckChanged, this, &CycleLogging::OnCheckChanged);
}

CycleLogging::~CycleLogging() = default;

void CycleLogging::Load() {
    run.LogComToFile = false;
    run.Running = false;
    run.TimeoutPending = false;
    run.StepCount = 5;
    state.RxBuffer.clear();
    run.LastDataText.clear();
    settings.SetChkMonitorMode(0);
    run.ShowOutput = false;
    settings.SetChkShowOutput(0);
    run.ShowAlert = true;
    settings.SetChkShowAlert(1);
    run.StatusText = QStringLiteral("Stopped");
    tmrTemperatureClock.stop();
    tmrTimeOut.setInterval(5000);
    tmrTimeOut.stop();
    for (int step = 1; step <= CycleSettings::StepCount; ++step)
        for (int c = 0; c < CycleSettings::ChannelCount; ++c)
            settings.SetTxtTempInput(step, c, DefaultTemperature);
    settings.SetUnit(CycleSettings::TimeUnit::Min);
    for (int step = 1; step <= CycleSettings::StepCount; ++step)
        settings.SetTxtTimeInputN(step, DefaultStepTime);
    settings.SetTxtFilename(QString());
    view.SetRunControls(false);
}

void CycleLogging::UpdateStatusBars() {
    view.ShowStatusBars(StatusBarTexts(settings, run, NumberText::DecimalSeparator(platform.Locale)));
}

void CycleLogging::chkUpdateOutput_Click(bool checked) {
    run.ShowOutput = checked;
    settings.SetChkShowOutput(checked ? 1 : 0);
}

void CycleLogging::OnCheckChanged(CycleSettings::CheckField field, int, int value) {
    // A grey box is not checked: the feed and the alerts are on only for a checked box.
    if (field == CycleSettings::CheckField::chkShowOutput)
        run.ShowOutput = value == 1;
    else if (field == CycleSettings::CheckField::chkShowAlert)
        run.ShowAlert = value == 1;
}

void CycleLogging::SetTemplateName(const QString& name) {
    templateName = name;
    emit TemplateNameChanged(name);
}

void CycleLogging::TakeTemplatePath(const QString& path) {
    templatePath = path;
    SetTemplateName(TemplateFile::NameWithoutFolder(path));
    dialogFileName.clear();
}

void CycleLogging::cmdTemplateSave_Click() {
    QString path;
    for (;;) {
        path = platform.fileDialogs->SaveFileName(QStringLiteral("Save Template File"), TemplateFilter,
                                                  dialogFileName);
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
}

void CycleLogging::cmdFileNew_Click() {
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

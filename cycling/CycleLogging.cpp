#include "cycling/CycleLogging.h"

#include "cycling/CycleRun.h"
#include "cycling/TemplateFile.h"
#include "link/ChillerProtocol.h"
#include "platform/FileDialogs.h"
#include "platform/NumberText.h"
#include "platform/ProgramState.h"
#include "platform/Prompter.h"
#include "platform/RegularFile.h"
#include "platform/Text8.h"

#include <QFileInfo>
#include <QPointer>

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
    : QObject(parent), state(programState), platform(seams), view(window), link(state, run, platform),
      recorder(state, run, settings, view, platform) {
    // The timers that pace the line keep to the millisecond; a coarse timer may fire 5 % late.
    tmrTemperatureClock.setTimerType(Qt::PreciseTimer);
    connect(&tmrTemperatureClock, &QTimer::timeout, this, &CycleLogging::TemperatureClockTick);
    // The link skips this while the time-out dialog holds the replies back.
    link.ProcessRxBuffer = [this] { recorder.ProcessRxBuffer(); };
    connect(&recorder, &Recorder::WriteFailed, this, [this] {
        view.SetRunControls(false);
        Stop();
    });
    link.StopRun = [this] { Stop(); };
    link.RefreshStatusBars = [this] { UpdateStatusBars(); };
    link.CloseOutputWindow = [this] { view.UnloadOutput(); };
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
    link.tmrTimeOut.setInterval(5000);
    link.tmrTimeOut.stop();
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

void CycleLogging::RefuseStart(const QString& text, CycleLoggingView::Control focus) {
    platform.prompter->Show(QStringLiteral("Wrong Input"), text, Prompter::Icon::Exclamation,
                            Prompter::Buttons::Ok);
    view.SetFocus(focus);
}

void CycleLogging::FileOpenFailed(const QString& path) {
    platform.prompter->Show(QStringLiteral("FILE ERROR"),
                            QStringLiteral("Cannot open file: [") + path + QStringLiteral("]"),
                            Prompter::Icon::Critical, Prompter::Buttons::Ok);
    inRun = false;
    view.SetStopCycling(false);
    view.SetRunControls(false);
}

CycleLogging::Sent CycleLogging::Send(const QByteArray& command, quint64 generation) {
    switch (link.SendAndWait(command, state.ComPort)) {
    case CycleLink::SendResult::Destroyed:
        return Sent::Gone;
    case CycleLink::SendResult::Cancelled:
    case CycleLink::SendResult::Quit:
        return Sent::Over;
    case CycleLink::SendResult::Ended:
    case CycleLink::SendResult::NotSent:
        break;
    }
    return runGeneration == generation ? Sent::Ok : Sent::Over;
}

CycleLogging::Sent CycleLogging::SendSetPoints(int step, quint64 generation) {
    const QList<QByteArray> commands =
        CycleRun::StepSetPointCommands(settings, step, NumberText::DecimalSeparator(platform.Locale));
    for (const QByteArray& command : commands) {
        const Sent sent = Send(command, generation);
        if (sent != Sent::Ok)
            return sent;
    }
    return Sent::Ok;
}

bool CycleLogging::SendStepSetPoints(int step) {
    return SendSetPoints(step, runGeneration) == Sent::Ok;
}

void CycleLogging::cmdStart_Click() {
    if (inRun)
        return;
    run.LogComToFile = settings.chkFileLog() == 1;
    if (const auto refusal = CycleRun::CheckSettings(settings)) {
        RefuseStart(refusal->text, refusal->focus);
        return;
    }
    const QString path = settings.txtFilename();
    FileError error;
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
        if (answer != Prompter::Answer::Yes) {
            RefuseStart(QStringLiteral("Please, select another filename!"),
                        CycleLoggingView::Control::cmdFileNew);
            return;
        }
    }

    inRun = true;
    const quint64 generation = ++runGeneration;
    view.SetRunControls(true);
    view.AppendOutput("New Output from chiller...\r\n");
    view.SetStopCycling(true);
    if (!recorder.OpenDataFile(path, error)) {
        FileOpenFailed(path);
        return;
    }
    if (run.LogComToFile && !link.OpenComLog(CycleLink::ComLogPath(path), error)) {
        // A later Start must find both files free again.
        recorder.CloseDataFile();
        FileOpenFailed(CycleLink::ComLogPath(path));
        return;
    }

    run.StepMinutes = 0;
    run.RunMinutes = 0;
    run.RunSeconds = 0;
    run.LastStoreMinutes = 0;
    run.FirstReadingPending = true;
    run.PendingAlarmText.clear();
    run.CommsCanceled = false;
    link.SetDataFile(path);

    const QPointer<CycleLogging> self(this);
    if (!link.PortOpen() && !link.OpenPort(state.ComPort)) {
        // Told already; the files are closed again and nothing is sent to a port that is not there.
        if (self && runGeneration == generation)
            Stop();
        return;
    }
    if (!self || runGeneration != generation)
        return;
    Sent sent = Send(ChillerProtocol::RoCommand(), generation);
    if (sent != Sent::Ok || run.CommsCanceled)
        return;
    if (Send(ChillerProtocol::Tr0Command(), generation) != Sent::Ok)
        return;

    run.CurrentStep = 1;
    if (!settings.MonitorMode()) {
        const int first = CycleRun::FirstCheckedStep(settings);
        if (first == 0) {
            platform.prompter->Show(QStringLiteral("Wrong Input"),
                                    QStringLiteral("No Steps selected - Try again!"),
                                    Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
            if (!self)
                return;
            // Back to idle: the chiller to local control, the port and the files closed.
            run.CurrentStep = 1;
            Stop();
            return;
        }
        run.CurrentStep = qint16(first);
        if (SendSetPoints(first, generation) != Sent::Ok)
            return;
        if (Send(ChillerProtocol::GoCommand(), generation) != Sent::Ok)
            return;
    }
    if (Send(ChillerProtocol::Tr1Command(), generation) != Sent::Ok)
        return;
    if (Send(ChillerProtocol::DataRequestCommand(settings.Format()), generation) != Sent::Ok)
        return;
    if (run.CommsCanceled)
        return;

    tmrTemperatureClock.setInterval(100);
    tmrTemperatureClock.start();
    run.RunStartTime = run.StepStartTime = link.Now();
    run.StatusText = settings.MonitorMode() ? QStringLiteral("Monitoring") : QStringLiteral("Running");
    run.LastDataText.clear();
    UpdateStatusBars();
    run.Running = true;
    link.tmrTimeOut.start();
    run.LastCommTime = link.Now();
}

void CycleLogging::TemperatureClockTick() {
    if (run.TimeoutPending)
        return;
    const double duration = StepDurationMinutes(settings, run.CurrentStep);
    const QDateTime now = link.Now();
    run.StepMinutes = float(CycleLink::WholeSeconds(run.StepStartTime, now)) / 60.0f;
    run.RunSeconds = CycleLink::WholeSeconds(run.RunStartTime, now);
    run.RunMinutes = float(run.RunSeconds) / 60.0f;
    // A tick inside the clock's own step change only counts: the new step has just begun.
    if (!changingStep && run.StepMinutes >= float(duration)) {
        const int next = CycleRun::NextStep(settings, run.CurrentStep);
        if (next == 0) {
            Stop();
            return;
        }
        run.CurrentStep = qint16(next);
        run.StepMinutes = 0;
        run.StepStartTime = link.Now();
        if (!settings.MonitorMode()) {
            const quint64 generation = runGeneration;
            run.Running = false;
            changingStep = true;
            const Sent sent = SendSetPoints(next, generation);
            if (sent == Sent::Gone)
                return;
            changingStep = false;
            if (sent != Sent::Ok)
                return;
            run.Running = true;
            // The last reply stopped the watch; a chiller that falls silent right now must still be noticed.
            link.tmrTimeOut.start();
            run.LastCommTime = link.Now();
        }
    }
    UpdateStatusBars();
}

void CycleLogging::Stop() {
    if (!inRun)
        return;
    inRun = false;
    ++runGeneration;
    view.SetStopCycling(false);
    tmrTemperatureClock.stop();
    run.Running = false;
    run.StatusText = QStringLiteral("Stopped");
    UpdateStatusBars();
    view.AppendOutput("Cycling Done.\r\n");

    QList<QByteArray> commands{ChillerProtocol::Tr0Command()};
    if (!settings.MonitorMode())
        commands.append(ChillerProtocol::HaCommand());
    commands.append(ChillerProtocol::RfCommand());
    for (const QByteArray& command : commands) {
        // Suspended communications send nothing, and a lost port that is still gone is not waited on: the
        // rest is closed without the chiller.
        if (run.CommsCanceled || link.PortGone())
            break;
        const CycleLink::SendResult result = link.SendAndWait(command, state.ComPort);
        if (result == CycleLink::SendResult::Destroyed)
            return;
        // Exit or the program's end cancelled the wait: the rest is closed without asking the chiller.
        if (result == CycleLink::SendResult::Cancelled || result == CycleLink::SendResult::Quit)
            break;
    }
    link.tmrTimeOut.stop();
    link.ClosePort();
    view.SetRunControls(false);
    recorder.CloseDataFile();
    if (run.LogComToFile)
        link.CloseComLog();
}

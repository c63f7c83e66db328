#include "cycling/RunEngine.h"

#include "cycling/CycleRun.h"
#include "link/ChillerPort.h"
#include "link/ChillerProtocol.h"
#include "platform/NumberText.h"
#include "platform/ProgramState.h"
#include "platform/Text8.h"

#include <QPointer>

#include <utility>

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

RunEngine::RunEngine(ProgramState& programState, const Platform& seams, const CycleSettings& cycleSettings,
                     CycleLoggingView& window, QObject* parent)
    : QObject(parent), state(programState), platform(seams), settings(cycleSettings), view(window),
      link(programState, platform), recorder(programState, run, cycleSettings, window, platform) {
    // The timers that pace the line keep to the millisecond; a coarse timer may fire 5 % late.
    tmrTemperatureClock.setTimerType(Qt::PreciseTimer);
    connect(&tmrTemperatureClock, &QTimer::timeout, this, &RunEngine::Tick);
    connect(&link, &CycleLink::Received, this, &RunEngine::Received);
    connect(&link, &CycleLink::TimedOut, this, &RunEngine::TimedOut);
    connect(&link, &CycleLink::PortLost, this, [this](const QString& text) {
        AskBox(ChillerPort::MessageTitle, text, Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
    });
    connect(&link, &CycleLink::ComLogFailed, this, [this](const QString& path) {
        AskBox(QStringLiteral("FILE ERROR"),
               QStringLiteral("Cannot write to file: [") + path + QLatin1Char(']'), Prompter::Icon::Critical,
               Prompter::Buttons::Ok);
    });
    connect(&recorder, &Recorder::WriteFailed, this, [this](const QString& path) {
        AskFailure(QStringLiteral("FILE ERROR"),
                   QStringLiteral("Cannot write to file: [") + path + QLatin1Char(']'),
                   Prompter::Icon::Critical);
        Stop();
    });
}

RunEngine::~RunEngine() = default;

void RunEngine::Load() {
    run.LogComToFile = false;
    run.StepCount = 5;
    run.LastDataText.clear();
    run.ShowOutput = false;
    run.ShowAlert = true;
    run.StatusText = QStringLiteral("Stopped");
    tmrTemperatureClock.stop();
    link.SetInterval(5000);
    link.Disarm();
}

void RunEngine::SetPhase(Phase next) {
    if (phase == next)
        return;
    phase = next;
    emit PhaseChanged(next);
}

void RunEngine::Start(const QString& dataFile) {
    if (phase != Phase::Idle)
        return;
    ++runNumber;
    failure.reset();
    SetPhase(Phase::Starting);
    view.SetRunControls(true);
    view.AppendOutput("New Output from chiller...\r\n");
    view.SetStopCycling(true);
    FileError error;
    if (!recorder.OpenDataFile(dataFile, error)) {
        FileOpenFailed(dataFile);
        return;
    }
    if (run.LogComToFile && !link.OpenComLog(CycleLink::ComLogPath(dataFile), error)) {
        // A later Start must find both files free again.
        recorder.CloseDataFile();
        FileOpenFailed(CycleLink::ComLogPath(dataFile));
        return;
    }

    run.StepMinutes = 0;
    run.RunMinutes = 0;
    run.RunSeconds = 0;
    run.LastStoreMinutes = 0;
    run.FirstReadingPending = true;
    run.PendingAlarmText.clear();
    canceled = false;
    link.SetTimeoutLog(run.LogComToFile ? CycleLink::TimeoutLogPath(dataFile) : QString());

    if (!link.PortOpen() && !link.OpenPort(state.ComPort)) {
        // Nothing is sent to a port that is not there: the files are closed again at once.
        AskFailure(ChillerPort::MessageTitle, link.OpenFailureText(state.ComPort),
                   Prompter::Icon::Exclamation);
        Stop();
        return;
    }

    QList<QByteArray> commands{ChillerProtocol::RoCommand(), ChillerProtocol::Tr0Command()};
    run.CurrentStep = 1;
    noSteps = false;
    if (!settings.MonitorMode()) {
        const int first = CycleRun::FirstCheckedStep(settings);
        noSteps = first == 0;
        if (!noSteps) {
            run.CurrentStep = qint16(first);
            commands += CycleRun::StepSetPointCommands(settings, first,
                                                       NumberText::DecimalSeparator(platform.Locale));
            commands.append(ChillerProtocol::GoCommand());
        }
    }
    if (!noSteps) {
        commands.append(ChillerProtocol::Tr1Command());
        commands.append(ChillerProtocol::DataRequestCommand(settings.Format()));
    }
    Enqueue(commands);
}

void RunEngine::FileOpenFailed(const QString& path) {
    AskFailure(QStringLiteral("FILE ERROR"),
               QStringLiteral("Cannot open file: [") + path + QStringLiteral("]"), Prompter::Icon::Critical);
    SetPhase(Phase::Idle);
    view.SetStopCycling(false);
    view.SetRunControls(false);
}

void RunEngine::Enqueue(const QList<QByteArray>& commands) {
    const bool lineFree = queue.empty();
    queue.insert(queue.end(), commands.begin(), commands.end());
    if (lineFree && !queue.empty())
        SendHead();
}

void RunEngine::SendHead() {
    ++sends;
    link.Arm();
    run.LastCommTime = link.Now();
    // A port lost earlier is reopened quietly; while it stays gone nothing is written, and the time-out
    // comes as with a silent chiller.
    if (link.PortOpen() || link.Reopen(state.ComPort))
        link.Write(queue.front());
}

void RunEngine::HeadDone() {
    queue.pop_front();
    if (queue.empty())
        QueueDrained();
    else
        SendHead();
}

void RunEngine::QueueDrained() {
    switch (phase) {
    case Phase::Starting:
        if (noSteps) {
            AskFailure(QStringLiteral("Wrong Input"), QStringLiteral("No Steps selected - Try again!"),
                       Prompter::Icon::Exclamation);
            // Back to idle: the chiller to local control, the port and the files closed.
            run.CurrentStep = 1;
            Stop();
        } else {
            BeginRunning();
        }
        break;
    case Phase::ChangingStep:
        SetPhase(Phase::Running);
        // The last reply disarmed the watch; a chiller that falls silent right now must still be noticed.
        WatchReadings();
        break;
    case Phase::Stopping:
        FinishStop();
        break;
    case Phase::Idle:
    case Phase::Running:
    case Phase::TimeoutBox:
        break;
    }
}

void RunEngine::BeginRunning() {
    tmrTemperatureClock.setInterval(100);
    tmrTemperatureClock.start();
    run.RunStartTime = run.StepStartTime = link.Now();
    runStart = stepStart = run.RunStartTime.toSecsSinceEpoch();
    stepSeconds = 0;
    run.StatusText = settings.MonitorMode() ? QStringLiteral("Monitoring") : QStringLiteral("Running");
    run.LastDataText.clear();
    UpdateStatusBars();
    SetPhase(Phase::Running);
    WatchReadings();
}

void RunEngine::WatchReadings() {
    link.Arm();
    run.LastCommTime = link.Now();
}

void RunEngine::Received() {
    switch (phase) {
    case Phase::Idle:
        return;
    case Phase::TimeoutBox:
        return; // kept in RxBuffer; the box decides, and the text is handled with the first reception after
                // it
    default:
        break;
    }
    // The head this reception answers; handling the text may stop the run, which sends a command of its own.
    const bool answering = !queue.empty();
    const quint64 sent = sends;
    const QPointer<RunEngine> self(this);
    recorder.ProcessRxBuffer();
    if (!self || phase == Phase::Idle)
        return;
    if (answering) {
        if (sends == sent && !queue.empty())
            HeadDone();
    } else if (phase == Phase::Running) {
        WatchReadings();
    }
}

void RunEngine::Tick() {
    if (phase != Phase::Running && phase != Phase::ChangingStep)
        return; // also while the time-out box is up: nothing moves
    // Whole seconds on UTC, so a change of the clocks neither skips nor stretches a step; one reading of the
    // clock a tick.
    const QDateTime now = link.Now();
    const qint64 seconds = now.toSecsSinceEpoch();
    stepSeconds = seconds - stepStart;
    run.StepMinutes = float(stepSeconds) / 60.0f;
    run.RunSeconds = seconds - runStart;
    run.RunMinutes = float(run.RunSeconds) / 60.0f;
    // While the set-points of a step change are on their way, the new step has just begun: a tick only
    // counts.
    if (phase == Phase::Running && run.StepMinutes >= float(StepDurationMinutes(settings, run.CurrentStep))) {
        const int next = CycleRun::NextStep(settings, run.CurrentStep);
        if (next == 0) {
            Stop();
            return;
        }
        run.CurrentStep = qint16(next);
        run.StepMinutes = 0;
        run.StepStartTime = now;
        stepStart = seconds;
        stepSeconds = 0;
        if (!settings.MonitorMode()) {
            SetPhase(Phase::ChangingStep);
            Enqueue(CycleRun::StepSetPointCommands(settings, next,
                                                   NumberText::DecimalSeparator(platform.Locale)));
            if (queue.empty())
                QueueDrained(); // no channel enabled: nothing to send
        }
    }
    // The bars show whole seconds: most ticks find nothing new to draw.
    if (!(Shown{run.CurrentStep, stepSeconds, run.RunSeconds, run.StatusText, run.LastDataText} == shown))
        UpdateStatusBars();
}

void RunEngine::UpdateStatusBars() {
    shown = Shown{run.CurrentStep, stepSeconds, run.RunSeconds, run.StatusText, run.LastDataText};
    view.ShowStatusBars(StatusBarTexts(settings, run, NumberText::DecimalSeparator(platform.Locale)));
}

void RunEngine::Stop() {
    // A time-out box over Stop's own commands leaves the run stopping: they are not sent again.
    if (phase == Phase::Idle || phase == Phase::Stopping ||
        (phase == Phase::TimeoutBox && interrupted == Phase::Stopping))
        return;
    // A time-out box that is up has had its head; its answer, when it comes, finds the run over.
    const bool headHandled = phase == Phase::TimeoutBox;
    view.SetStopCycling(false);
    tmrTemperatureClock.stop();
    SetPhase(Phase::Stopping);
    run.StatusText = QStringLiteral("Stopped");
    UpdateStatusBars();
    view.AppendOutput("Cycling Done.\r\n");

    // The command on the line keeps its wait; nothing queued behind it goes out.
    if (headHandled)
        queue.clear();
    else if (!queue.empty())
        queue.erase(queue.begin() + 1, queue.end());
    // Suspended communications send nothing, and a lost port that is still gone is not waited on.
    if (canceled || (link.Lost() && !link.Reopen(state.ComPort))) {
        queue.clear();
        FinishStop();
        return;
    }
    QList<QByteArray> commands{ChillerProtocol::Tr0Command()};
    if (!settings.MonitorMode())
        commands.append(ChillerProtocol::HaCommand());
    commands.append(ChillerProtocol::RfCommand());
    Enqueue(commands);
}

void RunEngine::FinishStop() {
    link.Disarm();
    link.ClosePort();
    SetPhase(Phase::Idle);
    view.SetRunControls(false);
    recorder.CloseDataFile();
    if (run.LogComToFile)
        link.CloseComLog();
}

void RunEngine::TimedOut() {
    if (phase == Phase::Idle || phase == Phase::TimeoutBox)
        return;
    if (boxUp) {
        timeoutHeld = true;
        return;
    }
    TimeoutHandler();
}

void RunEngine::TimeoutHandler() {
    if (qint64(link.Interval()) > CycleLink::WholeSeconds(run.LastCommTime, link.Now()) * 1000) {
        // The countdown ran out before 5 whole seconds passed: not a silence yet. LastCommTime stays.
        link.Arm();
        link.WriteComLog("= False Timeout, bypassed!");
        link.WriteTimeoutLog("= False Timeout, bypassed!");
        return;
    }
    interrupted = phase;
    SetPhase(Phase::TimeoutBox);
    link.WriteComLog("= Timeout Error Occurred.");
    link.WriteTimeoutLog("= Timeout Error Occurred.");
    const quint64 number = runNumber;
    const QString title = QStringLiteral("Timeout Error");
    if (run.FirstReadingPending)
        AskBox(title, TimeoutText(state.ComPort, false), Prompter::Icon::Critical, Prompter::Buttons::Ok,
               [this, number](Prompter::Answer) { TimeoutAnswered(number, true); });
    else
        AskBox(title, TimeoutText(state.ComPort, true), Prompter::Icon::Exclamation,
               Prompter::Buttons::RetryCancel, [this, number](Prompter::Answer answer) {
                   TimeoutAnswered(number, answer != Prompter::Answer::Retry);
               });
}

void RunEngine::TimeoutAnswered(quint64 number, bool cancel) {
    if (number != runNumber || phase != Phase::TimeoutBox)
        return; // the run it was asked for has ended
    link.WriteComLog("= Timeout OKed.");
    if (cancel) {
        // Communications suspended: Stop sends nothing and ends the run at once.
        canceled = true;
        queue.clear();
        // Canceling Stop's own commands leaves a run that had already ended.
        const bool ended = interrupted == Phase::Stopping;
        if (ended) {
            SetPhase(Phase::Stopping);
            FinishStop();
        } else {
            SetPhase(interrupted);
            Stop();
        }
        // After Stop, whose "Stopped" this replaces.
        run.StatusText = QStringLiteral("Canceled");
        UpdateStatusBars();
        view.UnloadOutput();
        if (ended)
            AskBox(QStringLiteral("Communications Canceled"), CancelNotice(state.ComPort),
                   Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
        else
            AskFailure(QStringLiteral("Communications Canceled"), CancelNotice(state.ComPort),
                       Prompter::Icon::Exclamation);
        return;
    }
    // Retry on a lost port: the adapter may be back. While it is not, the silence goes on.
    if (link.Lost())
        link.Reopen(state.ComPort);
    SetPhase(interrupted);
    if (!queue.empty())
        HeadDone(); // the unanswered command is not sent again: the next one goes
    else if (phase == Phase::Running)
        WatchReadings(); // another full interval for data; nothing is sent again
}

void RunEngine::AskBox(const QString& title, const QString& text, Prompter::Icon icon,
                       Prompter::Buttons buttons, std::function<void(Prompter::Answer)> answered) {
    boxes.push_back({title, text, icon, buttons, std::move(answered)});
    if (!boxUp)
        ShowNextBox();
}

void RunEngine::AskFailure(const QString& title, const QString& text, Prompter::Icon icon) {
    if (!failure)
        failure = Failure{title, text};
    AskBox(title, text, icon, Prompter::Buttons::Ok);
}

void RunEngine::ShowNextBox() {
    if (boxes.empty()) {
        if (std::exchange(timeoutHeld, false))
            TimedOut();
        return;
    }
    Box box = std::move(boxes.front());
    boxes.pop_front();
    boxUp = true;
    const QPointer<RunEngine> self(this);
    platform.prompter->Ask(box.title, box.text, box.icon, box.buttons,
                           [self, answered = std::move(box.answered)](Prompter::Answer answer) {
                               if (!self)
                                   return;
                               self->boxUp = false;
                               if (answered)
                                   answered(answer);
                               // An answer may have asked a box of its own, which is up now.
                               if (self && !self->boxUp)
                                   self->ShowNextBox();
                           });
}

QString RunEngine::TimeoutText(qint16 comPort, bool retry) {
    const QString text =
        QStringLiteral(" Timeout error has occurred !\r\n\r\n"
                       " Please, check status of the Chiller and/or the connection to COM port #") +
        NumberText::SignedInt(comPort) + QStringLiteral(". \r\n");
    return text + (retry ? QStringLiteral(" Retry will try again. Cancel will stop the cycling. \r\n")
                         : QStringLiteral(" This will stop the cycling. \r\n"));
}

QString RunEngine::CancelNotice(qint16 comPort) {
    return QStringLiteral(" Further communications have been suspended to COM port #") +
           NumberText::SignedInt(comPort) + QStringLiteral(". \r\n Cycling has been stopped. \r\n");
}

#include "link/CycleLink.h"

#include "link/ChillerPort.h"
#include "link/ChillerProtocol.h"
#include "link/CycleRunState.h"
#include "platform/Clock.h"
#include "platform/NumberText.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/Prompter.h"
#include "platform/SerialPort.h"
#include "platform/Text8.h"

#include <QPointer>

#include <utility>

namespace {

// The regional long time format shows the zone as well; a log line shows only the time of day.
QString TimeOfDayFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.trimmed();
}

} // namespace

CycleLink::CycleLink(ProgramState& programState, CycleRunState& runState, const Platform& thePlatform,
                     QObject* parent)
    : QObject(parent), state(programState), run(runState), platform(thePlatform),
      MSComm1(thePlatform.NewSerialPort()) {
    // The timers that pace the line keep to the millisecond; a coarse timer may fire 5 % late.
    tmrTimeOut.setTimerType(Qt::PreciseTimer);
    tmrTimeOut.setSingleShot(true);
    tmrTimeOut.setInterval(5000);
    connect(&tmrTimeOut, &QTimer::timeout, this, &CycleLink::TimeOutElapsed);
    connect(MSComm1.get(), &SerialPort::OnComm, this, &CycleLink::Reception);
    connect(MSComm1.get(), &SerialPort::Failed, this, &CycleLink::PortFailed);
}

CycleLink::~CycleLink() {
    CloseComLog();
}

bool CycleLink::OpenPort(int port) {
    lost = false;
    if (MSComm1->PortOpen() && !MSComm1->SetPortOpen(false))
        return false;
    if (!ChillerPort::Open(*MSComm1, port)) {
        Lose([this, port] { ChillerPort::ReportOpenFailure(*MSComm1, port, *platform.prompter); });
        return false;
    }
    WriteComLog("= Opening COM");
    return true;
}

CycleLink::SendResult CycleLink::SendAndWait(const QByteArray& text, int port) {
    if (run.CommsCanceled)
        return SendResult::NotSent;
    tmrTimeOut.start(); // a running countdown starts again from now
    run.LastCommTime = Now();
    const QPointer<CycleLink> self(this);
    const bool open = MSComm1->PortOpen() || (lost ? Reopen(port) : OpenPort(port));
    if (!self)
        return SendResult::Destroyed;
    // A port that stays gone gets nothing; the countdown runs out as with a silent chiller.
    if (open) {
        if (MSComm1->Output(text))
            WriteComLog("= Writing:" + text);
        else
            WriteFailed();
        if (!self)
            return SendResult::Destroyed;
    }

    switch (wait.Wait([this] { return (!tmrTimeOut.isActive() && !timeoutHeld) || run.CommsCanceled; })) {
    case ReplyWait::Outcome::Ended:
        return SendResult::Ended;
    case ReplyWait::Outcome::Cancelled:
        return SendResult::Cancelled;
    case ReplyWait::Outcome::Quit:
        return SendResult::Quit;
    case ReplyWait::Outcome::Destroyed:
        break;
    }
    return SendResult::Destroyed;
}

void CycleLink::ClosePort() {
    if (MSComm1->PortOpen())
        MSComm1->SetPortOpen(false);
}

bool CycleLink::PortOpen() const {
    return MSComm1->PortOpen();
}

bool CycleLink::PortGone() {
    return lost && !Reopen(state.ComPort);
}

bool CycleLink::Reopen(int port) {
    if (MSComm1->PortOpen())
        return true;
    if (!ChillerPort::Open(*MSComm1, port))
        return false;
    // The line the loss cut off can never be completed; whole lines held back by the time-out box stay.
    ChillerProtocol::DropPartialLine(state.RxBuffer);
    WriteComLog("= Opening COM");
    return true;
}

bool CycleLink::OpenComLog(const QString& path, FileError& error) {
    CloseComLog();
    comLogPath = path;
    comLog = CreateRegularFile(path, error);
    return comLog != nullptr;
}

void CycleLink::CloseComLog() {
    if (comLog)
        std::fclose(comLog);
    comLog = nullptr;
}

void CycleLink::WriteComLog(const QByteArray& tag) {
    if (!run.LogComToFile || !comLog)
        return;
    const QByteArray line = TimeOfDay(Now()) + tag + "\r\n";
    const bool written = std::fwrite(line.constData(), 1, size_t(line.size()), comLog) == size_t(line.size());
    if (std::fflush(comLog) == 0 && written)
        return;
    // Closed before the box, whose events may bring more lines: the failure is told once.
    CloseComLog();
    platform.prompter->Show(QStringLiteral("FILE ERROR"),
                            QStringLiteral("Cannot write to file: [") + comLogPath + QStringLiteral("]"),
                            Prompter::Icon::Critical, Prompter::Buttons::Ok);
}

QString CycleLink::ComLogPath(const QString& dataFile) {
    return dataFile + QStringLiteral(".Log");
}

QString CycleLink::TimeoutLogPath(const QString& dataFile) {
    return dataFile + QStringLiteral(".TIM");
}

void CycleLink::WriteTimeoutLog(const QByteArray& tag) {
    if (!run.LogComToFile || timeoutLogPath.isEmpty())
        return;
    // A time-out log that cannot be written (a folder turned read-only, a full disk) loses that line only:
    // the run and its data file go on, and the communication log still has it.
    FileError error;
    AppendToRegularFile(timeoutLogPath, TimeOfDay(Now()) + tag + "\r\n", error);
}

QByteArray CycleLink::TimeOfDay(const QDateTime& moment) const {
    QString text = platform.Locale.toString(moment.time(), TimeOfDayFormat(platform.Locale));
    // Some regions put a narrow blank before AM/PM, which the 8-bit code page lacks.
    for (QChar& c : text) {
        if (c.isSpace() && c.unicode() > 0xFF)
            c = QLatin1Char(' ');
    }
    return Text8::FromDisplay(text);
}

QDateTime CycleLink::Now() const {
    return platform.clock->Now();
}

qint64 CycleLink::WholeSeconds(const QDateTime& from, const QDateTime& to) {
    return to.toSecsSinceEpoch() - from.toSecsSinceEpoch();
}

qint64 CycleLink::SecondsSinceLastComm() const {
    return WholeSeconds(run.LastCommTime, Now());
}

void CycleLink::Reception() {
    if (run.CommsCanceled)
        return;
    const QByteArray text = MSComm1->Input();
    // The chiller is heard again: a later failure is a new one, and told.
    lost = false;
    WriteComLog("= ReadStr:[" + text + "]");
    tmrTimeOut.stop();
    ChillerProtocol::AppendReceived(state.RxBuffer, text);
    if (run.TimeoutPending)
        return; // the time-out handling decides, and rechecks the wait when it is done
    const QPointer<CycleLink> self(this);
    if (ProcessRxBuffer)
        ProcessRxBuffer();
    if (!self)
        return;
    if (run.Running) {
        tmrTimeOut.start();
        run.LastCommTime = Now();
    }
    wait.Recheck();
}

void CycleLink::TimeOutElapsed() {
    const QPointer<CycleLink> self(this);
    TimeoutHandler();
    if (!self)
        return;
    emit TimedOut();
    if (self)
        wait.Recheck();
}

void CycleLink::TimeoutHandler() {
    tmrTimeOut.stop();
    if (tellingLoss) {
        timeoutHeld = true;
        return;
    }
    // The box that is up already decides; a second one is never stacked on it.
    if (run.TimeoutPending)
        return;

    if (qint64(tmrTimeOut.interval()) > SecondsSinceLastComm() * 1000) {
        // The countdown ran out before 5 whole seconds passed: not a silence yet. LastCommTime stays.
        tmrTimeOut.start();
        WriteComLog("= False Timeout, bypassed!");
        WriteTimeoutLog("= False Timeout, bypassed!");
        return;
    }

    run.TimeoutPending = true;
    WriteComLog("= Timeout Error Occurred.");
    WriteTimeoutLog("= Timeout Error Occurred.");
    const QPointer<CycleLink> self(this);
    const QString title = QStringLiteral("Timeout Error");
    bool cancel = true;
    if (run.FirstReadingPending) {
        platform.prompter->Show(title, TimeoutText(state.ComPort, false), Prompter::Icon::Critical,
                                Prompter::Buttons::Ok);
    } else {
        cancel = platform.prompter->Show(title, TimeoutText(state.ComPort, true), Prompter::Icon::Exclamation,
                                         Prompter::Buttons::RetryCancel) != Prompter::Answer::Retry;
    }
    if (!self)
        return;
    WriteComLog("= Timeout OKed.");

    if (cancel) {
        run.CommsCanceled = true;
        const QString notice = CancelNotice(state.ComPort);
        if (StopRun)
            StopRun();
        if (!self)
            return;
        // After Stop, whose "Stopped" this replaces.
        run.StatusText = QStringLiteral("Canceled");
        if (RefreshStatusBars)
            RefreshStatusBars();
        if (CloseOutputWindow)
            CloseOutputWindow();
        platform.prompter->Show(QStringLiteral("Communications Canceled"), notice,
                                Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
        if (!self)
            return;
    } else if (lost) {
        // Retry on a lost port: the adapter may be back. While it is not, the silence goes on.
        Reopen(state.ComPort);
    }
    run.TimeoutPending = false;
    if (run.Running) {
        // Retry during a run waits another full interval for data; nothing is sent again. Retry inside a
        // send leaves the countdown off, which ends that wait without sending the command again.
        tmrTimeOut.start();
        run.LastCommTime = Now();
    }
}

QString CycleLink::TimeoutText(qint16 comPort, bool retry) {
    const QString text =
        QStringLiteral(" Timeout error has occurred !\r\n\r\n"
                       " Please, check status of the Chiller and/or the connection to COM port #") +
        NumberText::SignedInt(comPort) + QStringLiteral(". \r\n");
    return text + (retry ? QStringLiteral(" Retry will try again. Cancel will stop the cycling. \r\n")
                         : QStringLiteral(" This will stop the cycling. \r\n"));
}

QString CycleLink::CancelNotice(qint16 comPort) {
    return QStringLiteral(" Further communications have been suspended to COM port #") +
           NumberText::SignedInt(comPort) + QStringLiteral(". \r\n Cycling has been stopped. \r\n");
}

void CycleLink::WriteFailed() {
    // Closing first also keeps the port from announcing the same failure a second time.
    const QString reason = MSComm1->LastError();
    MSComm1->SetPortOpen(false);
    PortFailed(reason);
}

void CycleLink::PortFailed(const QString& reason) {
    Lose([this, reason] {
        ChillerPort::ReportFailure(*MSComm1, MSComm1->CommPort(), reason, *platform.prompter);
    });
}

void CycleLink::Lose(const std::function<void()>& report) {
    // A port reopened after a loss that fails again before the chiller was heard is the same failure.
    if (std::exchange(lost, true))
        return;
    const QPointer<CycleLink> self(this);
    const bool outer = !tellingLoss;
    tellingLoss = true;
    report();
    if (!self || !outer)
        return;
    tellingLoss = false;
    if (timeoutHeld) {
        timeoutHeld = false;
        TimeOutElapsed();
    }
}

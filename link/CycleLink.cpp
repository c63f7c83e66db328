#include "link/CycleLink.h"

#include "link/ChillerPort.h"
#include "link/ChillerProtocol.h"
#include "link/CycleRunState.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/Prompter.h"
#include "platform/SerialPort.h"
#include "platform/Text8.h"

#include <QPointer>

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
    if (lost && !MSComm1->PortOpen())
        return SendResult::PortLost;
    tmrTimeOut.start(); // a running countdown starts again from now
    run.LastCommTime = Now();
    const QPointer<CycleLink> self(this);
    if (!MSComm1->PortOpen() && !OpenPort(port))
        return self ? SendResult::PortLost : SendResult::Destroyed;
    if (!MSComm1->Output(text)) {
        WriteFailed();
        return self ? SendResult::PortLost : SendResult::Destroyed;
    }
    WriteComLog("= Writing:" + text);
    if (!self)
        return SendResult::Destroyed;

    switch (wait.Wait([this] { return !tmrTimeOut.isActive() || run.CommsCanceled || lost; })) {
    case ReplyWait::Outcome::Ended:
        return lost && !run.CommsCanceled ? SendResult::PortLost : SendResult::Ended;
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
    emit TimedOut();
    if (self)
        wait.Recheck();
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
    lost = true;
    tmrTimeOut.stop();
    wait.Recheck();
    // The run stops on PortLost and may delete this link with its window; the report needs it alive.
    const QPointer<CycleLink> self(this);
    emit PortLost();
    if (self)
        report();
}

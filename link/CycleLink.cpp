#include "link/CycleLink.h"

#include "link/ChillerProtocol.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/Text8.h"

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

CycleLink::CycleLink(ProgramState& programState, const Platform& thePlatform, QObject* parent)
    : QObject(parent), state(programState), platform(thePlatform), MSComm1(thePlatform.NewSerialPort()),
      tmrTimeOut(this) {
    tmrTimeOut.setObjectName(QStringLiteral("tmrTimeOut"));
    // The timers that pace the line keep to the millisecond; a coarse timer may fire 5 % late.
    tmrTimeOut.setTimerType(Qt::PreciseTimer);
    tmrTimeOut.setSingleShot(true);
    tmrTimeOut.setInterval(5000);
    connect(&tmrTimeOut, &QTimer::timeout, this, &CycleLink::Elapsed);
    connect(&MSComm1, &ChillerPort::Arrived, this, &CycleLink::Arrived);
    connect(&MSComm1, &ChillerPort::Lost, this, &CycleLink::Lose);
}

CycleLink::~CycleLink() {
    CloseComLog();
}

bool CycleLink::OpenPort(int port) {
    lost = false;
    if (!MSComm1.Open(port)) {
        lost = true;
        return false;
    }
    WriteComLog("= Opening COM");
    return true;
}

bool CycleLink::Reopen(int port) {
    if (MSComm1.IsOpen())
        return true;
    if (!MSComm1.Open(port))
        return false;
    // The line the loss cut off can never be completed; whole lines held back by the time-out box stay.
    ChillerProtocol::DropPartialLine(state.RxBuffer);
    WriteComLog("= Opening COM");
    return true;
}

void CycleLink::ClosePort() {
    MSComm1.Close();
}

bool CycleLink::PortOpen() const {
    return MSComm1.IsOpen();
}

bool CycleLink::Write(const QByteArray& text) {
    if (!MSComm1.Write(text))
        return false;
    WriteComLog("= Writing:" + text);
    return true;
}

void CycleLink::Arm() {
    armed = true;
    tmrTimeOut.start(); // a running countdown starts again from now
}

void CycleLink::Disarm() {
    armed = false;
    tmrTimeOut.stop();
}

void CycleLink::Elapsed() {
    // The timer drops a time-out of an earlier arming itself; one that comes while disarmed is stale too.
    if (!armed)
        return;
    Disarm();
    emit TimedOut();
}

void CycleLink::Arrived() {
    const QByteArray text = MSComm1.Read();
    // First, so that nothing a reception may bring up (a log that cannot be written) runs into a time-out.
    Disarm();
    // The chiller is heard again: a later failure is a new one, and told.
    lost = false;
    WriteComLog("= ReadStr:[" + text + "]");
    ChillerProtocol::AppendReceived(state.RxBuffer, text);
    emit Received();
}

void CycleLink::Lose(const QString& text) {
    // A port reopened after a loss that fails again before the chiller was heard is the same failure.
    if (std::exchange(lost, true))
        return;
    emit PortLost(text);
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
    if (!comLog)
        return;
    const QByteArray line = TimeOfDay(Now()) + tag + "\r\n";
    const bool written = std::fwrite(line.constData(), 1, size_t(line.size()), comLog) == size_t(line.size());
    if (std::fflush(comLog) == 0 && written)
        return;
    // Closed at once, so the failure is told once.
    CloseComLog();
    emit ComLogFailed(comLogPath);
}

QString CycleLink::ComLogPath(const QString& dataFile) {
    return dataFile + QStringLiteral(".Log");
}

QString CycleLink::TimeoutLogPath(const QString& dataFile) {
    return dataFile + QStringLiteral(".TIM");
}

void CycleLink::WriteTimeoutLog(const QByteArray& tag) {
    if (timeoutLogPath.isEmpty())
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

#pragma once

#include "link/ChillerPort.h"
#include "platform/RegularFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <memory>

struct Platform;
struct ProgramState;

// The Cycle/Logging window's serial link, a driver: it owns the port (open, close, a quiet reopen after a
// loss), appends receptions to RxBuffer, writes the communication log and the time-out log, and keeps the one
// reply time-out. It decides nothing about the run and shows no box: it reports with signals, and the run
// engine above it sequences the commands and asks the user.
class CycleLink : public QObject {
    Q_OBJECT
public:
    CycleLink(ProgramState& state, const Platform& platform, QObject* parent = nullptr);
    ~CycleLink() override;

    // Opens the port with the chiller's line and logs "= Opening COM". False when it cannot be opened: the
    // port then counts as lost, and OpenFailureText() says why.
    bool OpenPort(int port);
    // Reopens a lost port without telling anyone; true when it is open. A line the loss cut off is dropped
    // from RxBuffer, since its end can never come.
    bool Reopen(int port);
    void ClosePort();
    bool PortOpen() const;
    // The port was lost (it failed, refused a write or could not be opened) and the chiller has not been
    // heard since.
    bool Lost() const { return lost; }
    QString OpenFailureText(int port) const { return MSComm1.OpenFailureText(port); }
    SerialPort& Port() { return MSComm1.Port(); }

    // Writes one command and logs "= Writing:". False when the write failed (Lost is told).
    bool Write(const QByteArray& text);

    // The reply time-out: armed for a full interval from now, or disarmed. A time-out of an earlier arming
    // never comes once the link is disarmed or armed again.
    void Arm();
    void Disarm();
    bool Armed() const { return armed; }
    int Interval() const { return tmrTimeOut.interval(); }
    // Tests and benchmarks shorten the 5000 ms so that time-out paths run in milliseconds.
    void SetInterval(int milliseconds) { tmrTimeOut.setInterval(milliseconds); }

    // The communication log: created anew (emptied) at Start, closed at Stop. False with the system's error
    // when it cannot be created.
    bool OpenComLog(const QString& path, FileError& error);
    void CloseComLog();
    bool ComLogOpen() const { return comLog != nullptr; }
    // While the log is open: the time of day, the tag, CR LF, flushed at once. A failed write closes the log
    // and is told through ComLogFailed; the link goes on without it.
    void WriteComLog(const QByteArray& tag);
    // The time-out log that WriteTimeoutLog appends to; empty for none.
    void SetTimeoutLog(const QString& path) { timeoutLogPath = path; }
    // Appends one line; a line that cannot be written (a read-only folder, a full disk) is lost alone.
    void WriteTimeoutLog(const QByteArray& tag);
    // The log beside a data file: its full path followed by ".Log".
    static QString ComLogPath(const QString& dataFile);
    // The time-out log beside a data file: its full path followed by ".TIM". It gathers the time-outs of
    // every run on that file.
    static QString TimeoutLogPath(const QString& dataFile);

    // The time of day as the logs write it: the regional long time format without a time zone.
    QByteArray TimeOfDay(const QDateTime& moment) const;
    QDateTime Now() const;
    // Whole seconds between two moments, counted on UTC from their whole seconds (the second boundaries
    // crossed), so a change of daylight-saving time neither adds nor removes any.
    static qint64 WholeSeconds(const QDateTime& from, const QDateTime& to);

signals:
    // Text arrived: the time-out is disarmed, the text logged and appended to RxBuffer.
    void Received();
    // The armed time-out ran out; the link is disarmed.
    void TimedOut();
    // The port failed while open or refused a write, the first time since the chiller was last heard; it is
    // closed. `text` is the message for the user.
    void PortLost(const QString& text);
    // The communication log could not be written and is closed.
    void ComLogFailed(const QString& path);

private:
    void Arrived();
    void Elapsed();
    void Lose(const QString& text);

    ProgramState& state;
    const Platform& platform;
    ChillerPort MSComm1;
    QTimer tmrTimeOut;
    bool armed = false;
    // Set when the port is lost: the loss has been told, so reopening it is quiet and failing again before
    // the chiller is heard is not told twice. Cleared by a reception and by an explicit open.
    bool lost = false;
    std::FILE* comLog = nullptr;
    QString comLogPath;
    QString timeoutLogPath;
};

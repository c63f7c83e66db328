#pragma once

#include "platform/RegularFile.h"
#include "platform/ReplyWait.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

class SerialPort;
struct CycleRunState;
struct Platform;
struct ProgramState;

// The Cycle/Logging window's side of the serial link: it sends each command and waits for the chiller's first
// reception, receives into RxBuffer while a run keeps the time-out armed, handles the time-out, and writes
// the communication log and the time-out log. The window owns one; the run and the recorder share its run
// state.
//
// A port that fails (an unplugged adapter) is reported once and closed; from then on the link behaves as with
// a silent chiller, so the time-out box offers Retry or Cancel. A send or a Retry reopens it quietly.
class CycleLink : public QObject {
    Q_OBJECT
public:
    // How a SendAndWait ended.
    enum class SendResult {
        Ended,     // a reception came, the time-out handling left the timer off (Retry), or communications
                   // were suspended during the wait (Cancel)
        NotSent,   // communications are suspended: nothing was written
        Cancelled, // the wait was cancelled through Waits().Cancel()
        Quit,      // the program is quitting: the caller must give up its work
        Destroyed, // the link was deleted during the wait: the caller must not touch its owner
    };
    Q_ENUM(SendResult)

    CycleLink(ProgramState& state, CycleRunState& run, const Platform& platform, QObject* parent = nullptr);
    ~CycleLink() override;

    // Opens the port with the chiller's line and logs "= Opening COM". A port that cannot be opened is
    // reported once; false then.
    bool OpenPort(int port);
    // Sends one command and sleeps in the event loop until the first reception after it, the time-out
    // handling leaving the timer off, or communications being suspended. Callers clear Running first. A
    // port lost earlier is reopened quietly first; while it stays gone nothing is written and the wait runs
    // into the time-out as with a silent chiller.
    SendResult SendAndWait(const QByteArray& text, int port);
    void ClosePort();
    bool PortOpen() const;
    // True when the port was lost and cannot be reopened now (tried quietly): there is no one to talk to.
    bool PortGone();
    SerialPort& Port() { return *MSComm1; }
    // The running waits, so that the window can cancel them when it goes away.
    ReplyWait& Waits() { return wait; }

    // The communication log: created anew (emptied) at Start, closed at Stop. False with the system's error
    // when it cannot be created.
    bool OpenComLog(const QString& path, FileError& error);
    void CloseComLog();
    bool ComLogOpen() const { return comLog != nullptr; }
    // While LogComToFile is set and the log is open: the time of day, the tag, CR LF, flushed at once. A
    // failed write is reported once and closes the log; the link goes on without it.
    void WriteComLog(const QByteArray& tag);
    // The log beside a data file: its full path followed by ".Log".
    static QString ComLogPath(const QString& dataFile);
    // The time-out log beside a data file: its full path followed by ".TIM". It gathers the time-outs of
    // every run on that file.
    static QString TimeoutLogPath(const QString& dataFile);
    // The data file of the run, whose time-out log the handler appends to.
    void SetDataFile(const QString& path) { timeoutLogPath = TimeoutLogPath(path); }

    // The time of day as the log writes it: the regional long time format without a time zone.
    QByteArray TimeOfDay(const QDateTime& moment) const;
    QDateTime Now() const;
    // Whole seconds between two moments, counted on UTC from their whole seconds (the second boundaries
    // crossed), so a change of daylight-saving time neither adds nor removes any.
    static qint64 WholeSeconds(const QDateTime& from, const QDateTime& to);
    qint64 SecondsSinceLastComm() const;

    // The handler of tmrTimeOut: a false time-out (fewer whole seconds than the interval since
    // LastCommTime) is bypassed; a real one asks the user to retry or cancel, and a cancel suspends
    // communications, stops the run and says so. With LogComToFile set, each is noted in both logs.
    void TimeoutHandler();

    // The message of a real time-out: with Retry and Cancel, or (first reading still pending) OK only.
    static QString TimeoutText(qint16 comPort, bool retry);
    static QString CancelNotice(qint16 comPort);

    QTimer tmrTimeOut; // 5000 ms reply time-out, armed by sends and by receptions during a run
    // The reply handling run after each reception that is not held back by the time-out dialog.
    std::function<void()> ProcessRxBuffer;
    // What a cancelled time-out does to the run that owns the link: Stop, the status bars (after StatusText
    // became "Canceled"), and the Output window unloaded.
    std::function<void()> StopRun;
    std::function<void()> RefreshStatusBars;
    std::function<void()> CloseOutputWindow;

signals:
    // tmrTimeOut ran out and its handler has run; the waits are checked next.
    void TimedOut();

private:
    void Reception();
    void TimeOutElapsed();
    void WriteFailed();
    void PortFailed(const QString& reason);
    // The port is gone: marked lost, and the user is told once by `report`. A time-out that
    // falls while that message is up is handled when it closes, so the boxes come one after the other.
    void Lose(const std::function<void()>& report);
    // Reopens a lost port without a message; true when it is open.
    bool Reopen(int port);
    void WriteTimeoutLog(const QByteArray& tag);

    ProgramState& state;
    CycleRunState& run;
    const Platform& platform;
    std::unique_ptr<SerialPort> MSComm1;
    ReplyWait wait;
    // Set when the port is lost: the loss has been told, so reopening it is quiet and failing again before
    // the chiller is heard is not told twice. Cleared by a reception and by an explicit OpenPort.
    bool lost = false;
    // The loss is being told; a time-out that falls meanwhile waits in timeoutHeld until the box closes.
    bool tellingLoss = false;
    bool timeoutHeld = false;
    std::FILE* comLog = nullptr;
    QString comLogPath;
    QString timeoutLogPath;
};

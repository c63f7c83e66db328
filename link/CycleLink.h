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
// reception, receives into RxBuffer while a run keeps the time-out armed, and writes the communication log.
// The window owns one; the run and the recorder share its run state.
class CycleLink : public QObject {
    Q_OBJECT
public:
    // How a SendAndWait ended.
    enum class SendResult {
        Ended,     // a reception came, the time-out handling left the timer off, or communications were
                   // suspended during the wait
        NotSent,   // communications are suspended: nothing was written
        PortLost,  // the port could not be opened, refused the write or failed during the wait (reported)
        Cancelled, // the wait was cancelled through Waits().Cancel()
        Quit,      // the program is quitting: the caller must give up its work
        Destroyed, // the link was deleted during the wait: the caller must not touch its owner
    };
    Q_ENUM(SendResult)

    CycleLink(ProgramState& state, CycleRunState& run, const Platform& platform, QObject* parent = nullptr);
    ~CycleLink() override;

    // Opens the port with the chiller's line and logs "= Opening COM". A port that cannot be opened is
    // reported once and PortLost() is raised; false then.
    bool OpenPort(int port);
    // Sends one command and sleeps in the event loop until the first reception after it, the time-out
    // handling leaving the timer off, or communications being suspended. Callers clear Running first.
    SendResult SendAndWait(const QByteArray& text, int port);
    void ClosePort();
    bool PortOpen() const;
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

    // The time of day as the log writes it: the regional long time format without a time zone.
    QByteArray TimeOfDay(const QDateTime& moment) const;
    QDateTime Now() const;
    // Whole seconds between two moments, counted on UTC from their whole seconds (the second boundaries
    // crossed), so a change of daylight-saving time neither adds nor removes any.
    static qint64 WholeSeconds(const QDateTime& from, const QDateTime& to);
    qint64 SecondsSinceLastComm() const;

    QTimer tmrTimeOut; // 5000 ms reply time-out, armed by sends and by receptions during a run
    // The reply handling run after each reception that is not held back by the time-out dialog.
    std::function<void()> ProcessRxBuffer;

signals:
    // tmrTimeOut ran out. Its handler runs here; the wait checks afterwards whether it left the timer off.
    void TimedOut();
    // The port could not be opened, failed or refused a write. The run must stop; the user is told right
    // after, once.
    void PortLost();

private:
    void Reception();
    void TimeOutElapsed();
    void WriteFailed();
    void PortFailed(const QString& reason);
    // The port is gone: waits end, PortLost() is raised, then the user is told once by `report`.
    void Lose(const std::function<void()>& report);

    ProgramState& state;
    CycleRunState& run;
    const Platform& platform;
    std::unique_ptr<SerialPort> MSComm1;
    ReplyWait wait;
    // Set when the port is lost; a send then gives up at once instead of reopening and reporting again.
    // Cleared by an explicit OpenPort, as Start makes.
    bool lost = false;
    std::FILE* comLog = nullptr;
    QString comLogPath;
};

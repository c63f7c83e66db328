#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

// Runs the chiller simulator (tools/chiller-sim) for a test: starts it, tells the pty to open, feeds it
// control commands on its standard input and reads back the commands it received from the program and the
// readings it sent. What it prints on standard error goes on to the test's output as it comes; when it ends
// with an error, crashes or reports a sanitizer fault, the running test fails (see Check).
class SimProcess {
public:
    struct Reception {
        qint64 ms;          // milliseconds since the simulator started
        QByteArray command; // unescaped, ";" included, e.g. "X@;"
    };

    SimProcess();
    ~SimProcess(); // Check()
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the simulator named by the environment variable GLEMO_SIM (CTest sets it to the built
    // chiller-sim) with --no-pace unless `args` asks otherwise (--pace or --baud), and waits up to 5 s for
    // its device line. False on failure (callers QSKIP then); Error() tells why.
    bool Start(const QStringList& args = {});
    QString Error() const;
    QString DevicePath() const; // the pty slave the program opens
    // What the program's ports.ini names for the simulator: the --link path when it was started with one (it
    // follows a replug to the new device), else the device.
    QString PortPath() const;
    void Command(const QByteArray& line); // one stdin command line, newline added
    // The same, then waits until the simulator has carried it out; false when it did not understand it.
    bool CommandAndWait(const QByteArray& line, int timeoutMs = 5000);
    // How many readings the simulator had logged as sent when it carried out the control command of the last
    // successful CommandAndWait: its place among SentReadings(). -1 before any.
    qsizetype SentBeforeLastControl() const { return sentBeforeLastControl; }
    QList<QByteArray> Received();  // commands received so far, unescaped, e.g. "X@;"
    QList<Reception> Receptions(); // the same with their time stamps
    // Every readings write the simulator logged as sent while repeating, unescaped, e.g. ">OFF: +20.0\r\n".
    QList<QByteArray> SentReadings();
    // How many readings writes were logged so far, kept or not.
    qsizetype SentCount();
    // Off: the readings are only counted, so that a long run does not hold them all (read the --log file).
    void KeepSentReadings(bool keep) { keepSent = keep; }
    // Waits for `command` among the receptions after the one matched by the previous successful wait, so
    // successive waits for the same command wait for successive receptions. Processes events while waiting.
    bool WaitForReceived(const QByteArray& command, int timeoutMs);
    bool WaitForDevice(int timeoutMs); // after "replug": waits for the new device line
    bool IsRunning() const;
    // Ends the simulator (quit, or killed when it does not within 2 s) and tells what went wrong: it did not
    // quit, crashed, ended with a status other than 0, or printed a sanitizer report. Empty when all went
    // well, after a failed Start (which the caller has handled) and on later calls.
    [[nodiscard]] QStringList Stop();
    // Stop, failing the running test with the reasons (outside a test they go to standard error); true when
    // there were none. Nothing when Stop was called before.
    bool Check();

    static QByteArray Unescape(const QByteArray& text);
    // Empty when every CR LF line of `lines` is, byte for byte, one of the `sent` readings, in the order sent
    // (readings may be skipped, none repeated); otherwise names the first line that is not.
    static QString NotSentInOrder(const QByteArray& lines, const QList<QByteArray>& sent);

private:
    void ReadOutput();
    void ReadErrors();
    void NoteErrorLine(const QByteArray& line);
    void ParseLine(const QByteArray& line);
    bool WaitFor(const std::function<bool()>& done, int timeoutMs);

    QProcess* process = nullptr;
    QString error;
    QString logPath;
    QString linkPath;
    bool started = false; // Start succeeded
    bool stopped = false;
    QByteArray stderrPending; // the start of a line not yet ended
    QByteArray stderrAtStart; // what it said before its device line, for Error()
    QStringList reports;      // the first line of each sanitizer report
    qint64 logOffset = 0;
    QByteArray stdoutPending;
    QByteArray logPending;
    QList<Reception> receptions;
    QList<QByteArray> sentReadings;
    qsizetype sentCount = 0;
    bool keepSent = true;
    int matched = 0; // receptions before this index are used up by WaitForReceived
    QStringList devices;
    int devicesTaken = 0;
    int controlsSent = 0;
    QList<bool> controlResults;         // per control command in order: carried out, or not understood
    QList<qsizetype> sentBeforeControl; // per control command: readings logged before its confirmation
    qsizetype sentBeforeLastControl = -1;
};

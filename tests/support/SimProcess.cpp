/*
 * Runs the simulator as a child process and turns its line-based output into records a test can
 * query. Start launches it and waits for its first DEVICE line. ReadOutput drains standard output,
 * and the --log file from where it last stopped, passing each whole line to ParseLine. ParseLine
 * fills devices, control confirmations, receptions and sent readings. WaitFor alternates reads
 * with short event-loop sleeps, so the program under test keeps running in the same thread.
 * Standard error is echoed as it arrives and scanned for sanitizer lines, which Stop and Check
 * turn into reasons.
 */
#include "SimProcess.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// AddressSanitizer and LeakSanitizer open their reports with "==PID==ERROR: ...Sanitizer", UBSan with
// "file:line:column: runtime error:".
bool IsSanitizerReport(const QByteArray& line) {
    return (line.contains("ERROR: ") && line.contains("Sanitizer")) || line.contains(": runtime error:");
}

} // namespace

SimProcess::SimProcess() = default;

// A simulator still running is stopped, and its reasons reported, before the QProcess is deleted.
SimProcess::~SimProcess() {
    Check();
    if (process)
        process->disconnect(); // nothing it says while it goes reaches this half-destroyed object
    delete process;
}

bool SimProcess::Start(const QStringList& args) {
    const QString program = qEnvironmentVariable("GLEMO_SIM");
    if (program.isEmpty()) {
        error = QStringLiteral("GLEMO_SIM is not set (it names the chiller-sim program)");
        return false;
    }
    if (process) {
        error = QStringLiteral("the simulator was already started");
        return false;
    }
    QStringList arguments = args;
    // Pacing flags the caller gives are left alone. --no-pace is prepended only when none of the
    // three appears, e.g. {"--log", "a.log"} becomes {"--no-pace", "--log", "a.log"}.
    if (!args.contains(QStringLiteral("--pace")) && !args.contains(QStringLiteral("--baud")) &&
        !args.contains(QStringLiteral("--no-pace")))
        arguments.prepend(QStringLiteral("--no-pace"));
    // A --log or --link given last, with no value after it, is ignored because index + 1 would be
    // past the end.
    const qsizetype log = args.indexOf(QStringLiteral("--log"));
    if (log >= 0 && log + 1 < args.size())
        logPath = args.at(log + 1);
    const qsizetype link = args.indexOf(QStringLiteral("--link"));
    if (link >= 0 && link + 1 < args.size())
        linkPath = args.at(link + 1);

    process = new QProcess;
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // This is connected before start, so early error output is echoed and, while `started` is
    // false, kept for Error().
    QObject::connect(process, &QProcess::readyReadStandardError, [this] { ReadErrors(); });
    process->start(program, arguments);
    // After a failed start, `process` stays set. A later Start is still refused, and Stop returns
    // no reasons since `started` is false.
    if (!process->waitForStarted(5000)) {
        error = QStringLiteral("cannot start %1: %2").arg(program, process->errorString());
        return false;
    }
    // WaitForDevice marks this first device line as taken, so a later call after a replug waits
    // for a new one.
    if (!WaitForDevice(5000)) {
        error = QStringLiteral("no device line from %1 within 5 s").arg(program);
        ReadErrors();
        const QByteArray stderrText = stderrAtStart.trimmed();
        if (!stderrText.isEmpty())
            error += QStringLiteral(": ") + QString::fromLocal8Bit(stderrText);
        return false;
    }
    started = true;
    return true;
}

QStringList SimProcess::Stop() {
    // This runs once. Once `stopped` is set, Check and later Stop calls leave the process alone.
    if (!process || stopped)
        return {};
    stopped = true;
    bool killed = false;
    if (process->state() != QProcess::NotRunning) {
        process->write("quit\n");
        process->closeWriteChannel();
        // Two seconds to quit, then a kill and another two-second wait, so Stop takes at most
        // about four seconds.
        if (!process->waitForFinished(2000)) {
            process->kill();
            process->waitForFinished(2000);
            killed = true;
        }
    }
    // A last read catches error output written while the simulator ended. A trailing line with no
    // newline is still checked for a report.
    ReadErrors();
    if (!stderrPending.isEmpty()) {
        NoteErrorLine(stderrPending);
        std::fputc('\n', stderr); // the test's own output goes on on a line of its own
    }
    stderrPending.clear();
    if (!started)
        return {};

    // The exit reason goes before the sanitizer lines. Only one of killed, crashed or nonzero
    // status is named, in that order of precedence.
    QStringList reasons = reports;
    if (killed)
        reasons.prepend(QStringLiteral("did not quit within 2 s and was killed"));
    else if (process->exitStatus() == QProcess::CrashExit)
        reasons.prepend(QStringLiteral("crashed"));
    else if (process->exitCode() != 0)
        reasons.prepend(QStringLiteral("exited with status %1").arg(process->exitCode()));
    return reasons;
}

bool SimProcess::Check() {
    if (stopped)
        return true; // whoever stopped it was given the reasons
    const QStringList reasons = Stop();
    if (reasons.isEmpty())
        return true;
    const QString message = QStringLiteral("the chiller simulator ") + reasons.join(QStringLiteral("; "));
    // Inside a QtTest function the failure is recorded on the running test. The location given is
    // this file.
    if (QTest::currentTestFunction())
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
    return false;
}

QString SimProcess::Error() const {
    return error;
}

QString SimProcess::DevicePath() const {
    return devices.isEmpty() ? QString() : devices.last();
}

QString SimProcess::PortPath() const {
    return linkPath.isEmpty() ? DevicePath() : linkPath;
}

bool SimProcess::IsRunning() const {
    return process && process->state() == QProcess::Running;
}

void SimProcess::Command(const QByteArray& line) {
    // The simulator skips blank lines and confirms the others one by one, in order.
    if (!IsRunning() || line.trimmed().isEmpty())
        return;
    process->write(line + '\n');
    ++controlsSent;
}

bool SimProcess::CommandAndWait(const QByteArray& line, int timeoutMs) {
    if (!IsRunning() || line.trimmed().isEmpty())
        return false;
    Command(line);
    // Confirmations arrive in command order, so this command's result is entry `index`, e.g. the
    // third command sent waits until controlResults holds three entries.
    const int index = controlsSent - 1;
    // A time-out and a BAD reply both give false and leave sentBeforeLastControl as it was.
    if (!WaitFor([&] { return controlResults.size() > index; }, timeoutMs) || !controlResults.at(index))
        return false;
    sentBeforeLastControl = sentBeforeControl.at(index);
    return true;
}

QList<QByteArray> SimProcess::Received() {
    QList<QByteArray> commands;
    for (const Reception& reception : Receptions())
        commands.append(reception.command);
    return commands;
}

QList<SimProcess::Reception> SimProcess::Receptions() {
    ReadOutput();
    return receptions;
}

QList<QByteArray> SimProcess::SentReadings() {
    ReadOutput();
    return sentReadings;
}

qsizetype SimProcess::SentCount() {
    ReadOutput();
    return sentCount;
}

bool SimProcess::WaitForReceived(const QByteArray& command, int timeoutMs) {
    return WaitFor(
        [&] {
            // The search starts after the previous match and moves `matched` past this one. Two
            // waits for "X@;" therefore need two receptions, and other commands in between are
            // used up.
            for (int i = matched; i < receptions.size(); ++i) {
                if (receptions[i].command == command) {
                    matched = i + 1;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

bool SimProcess::WaitForDevice(int timeoutMs) {
    return WaitFor(
        [&] {
            // Only lines beyond those already taken count. Taking them takes them all, so several
            // new lines satisfy one wait.
            if (devices.size() <= devicesTaken)
                return false;
            devicesTaken = devices.size();
            return true;
        },
        timeoutMs);
}

bool SimProcess::WaitFor(const std::function<bool()>& done, int timeoutMs) {
    if (!process)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        ReadOutput();
        if (done())
            return true;
        // An ended simulator brings no new output, so the wait gives up instead of running out the
        // deadline.
        if (deadline.hasExpired() || process->state() == QProcess::NotRunning)
            return false;
        // Sleep in the event loop so that the program under test, living in this thread, keeps working.
        QEventLoop loop;
        // With a log file, each sleep is capped at 20 ms so the file gets polled. Otherwise the
        // sleep runs to the deadline. A negative remaining time is clamped to 0.
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // New output or the end of the process wakes the loop early, so the condition is checked
        // again at once.
        QObject::connect(process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
        // A log file gives no signal, so look at it again now and then.
        timer.start(logPath.isEmpty() ? std::max<qint64>(0, deadline.remainingTime())
                                      : std::min<qint64>(20, std::max<qint64>(0, deadline.remainingTime())));
        loop.exec();
    }
}

void SimProcess::ReadOutput() {
    if (!process)
        return;
    // Take what the pipe holds now, even when no event loop has run since it was written.
    while (process->waitForReadyRead(0)) {
    }
    ReadErrors();
    stdoutPending += process->readAllStandardOutput();
    qsizetype end;
    // Only complete lines are parsed. A partial line waits in stdoutPending for its newline.
    while ((end = stdoutPending.indexOf('\n')) >= 0) {
        ParseLine(stdoutPending.left(end));
        stdoutPending.remove(0, end + 1);
    }
    if (logPath.isEmpty())
        return;
    // The log is reopened on every read and seeked to the last offset, so only appended bytes are
    // taken. A file not yet there adds nothing this time.
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(logOffset))
        return;
    logPending += log.readAll();
    logOffset = log.pos();
    while ((end = logPending.indexOf('\n')) >= 0) {
        ParseLine(logPending.left(end));
        logPending.remove(0, end + 1);
    }
}

void SimProcess::ReadErrors() {
    if (!process)
        return;
    const QByteArray bytes = process->readAllStandardError();
    if (bytes.isEmpty())
        return;
    // The test's output shows what the simulator said, when it said it.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    if (!started)
        stderrAtStart += bytes;
    stderrPending += bytes;
    qsizetype end;
    while ((end = stderrPending.indexOf('\n')) >= 0) {
        NoteErrorLine(stderrPending.left(end));
        stderrPending.remove(0, end + 1);
    }
}

void SimProcess::NoteErrorLine(const QByteArray& line) {
    // The first line of each report is enough to name it; the whole report is in the output above.
    if (IsSanitizerReport(line) && reports.size() < 5)
        reports.append(QStringLiteral("reported: ") + QString::fromLocal8Bit(line.trimmed()));
}

void SimProcess::ParseLine(const QByteArray& line) {
    if (line.startsWith("DEVICE ")) {
        devices.append(QString::fromLocal8Bit(line.mid(7).trimmed()));
        return;
    }
    if (line.startsWith("CTL ") || line.startsWith("BAD ")) {
        controlResults.append(line.startsWith("CTL "));
        // The log is one stream: every readings write logged before this line went out before the command.
        sentBeforeControl.append(sentCount);
        return;
    }
    // "RX|TX <ms> <HH:mm:ss.zzz> <escaped bytes>"; the bytes may hold blanks of their own.
    const bool received = line.startsWith("RX ");
    if (!received && !line.startsWith("TX "))
        return;
    // Tag, milliseconds and clock are split at the first two blanks after the tag, and the rest is
    // the payload, e.g. "RX 1200 12:00:00.000 X@;" gives ms 1200 and command "X@;".
    const qsizetype msEnd = line.indexOf(' ', 3);
    const qsizetype clockEnd = msEnd < 0 ? -1 : line.indexOf(' ', msEnd + 1);
    if (clockEnd < 0)
        return;
    if (received) {
        receptions.append({line.mid(3, msEnd - 3).toLongLong(), Unescape(line.mid(clockEnd + 1))});
        return;
    }
    ++sentCount;
    // Sent readings are always counted but stored only while keepSent is on.
    if (keepSent)
        sentReadings.append(Unescape(line.mid(clockEnd + 1)));
}

QByteArray SimProcess::Unescape(const QByteArray& text) {
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool ok = false;
        // An escape needs a backslash, an x and two more characters (i + 3 < size). It yields the
        // byte with that hexadecimal value and skips all four characters. Bad hex digits leave the
        // backslash to be copied as is.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int value = text.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                bytes += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        bytes += text[i];
    }
    return bytes;
}

QString SimProcess::NotSentInOrder(const QByteArray& lines, const QList<QByteArray>& sent) {
    qsizetype next = 0; // readings before this index are used up
    qsizetype start = 0;
    int number = 0;
    while (start < lines.size()) {
        // Each line keeps its CR LF so it compares with readings byte for byte. A last piece with
        // no CR LF is compared as it stands.
        const qsizetype end = lines.indexOf("\r\n", start);
        const QByteArray line = lines.mid(start, end < 0 ? -1 : end + 2 - start);
        start = end < 0 ? lines.size() : end + 2;
        ++number;
        const qsizetype at = sent.indexOf(line, next);
        if (at < 0)
            return QStringLiteral("line %1 (%2) is no reading sent after the one before it")
                .arg(number)
                .arg(QString::fromLatin1(line.toPercentEncoding(" +-.:>")));
        next = at + 1;
    }
    return {};
}

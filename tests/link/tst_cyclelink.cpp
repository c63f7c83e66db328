// The Cycle/Logging window's link: send and wait, the reception into RxBuffer, the communication log, and the
// link against the chiller simulator on a pseudo-terminal.
#include "FakeSerialPort.h"
#include "SimProcess.h"
#include "TestPlatform.h"

#include "link/ChillerPort.h"
#include "link/CycleLink.h"
#include "link/CycleRunState.h"
#include "platform/ProgramState.h"
#include "platform/QtSerialPort.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <csignal>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using SendResult = CycleLink::SendResult;
using namespace Qt::Literals::StringLiterals;

namespace {

// A link on the fake port with its run state, logging to RUN1.DAT.Log in the test's folder.
struct Fixture {
    explicit Fixture(bool logging = true) {
        run.LogComToFile = logging;
        FileError error;
        opened = link.OpenComLog(logPath, error);
        link.SetDataFile(dataPath);
        link.ProcessRxBuffer = [this] { handled.append(state.RxBuffer); };
    }

    QByteArray Log() const {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no log)");
    }
    // A log line as the link writes it at the fixed time of the test's clock.
    static QByteArray Line(const QByteArray& tag) { return "10:15:32" + tag + "\r\n"; }
    // The same, `seconds` later.
    static QByteArray Line(const QByteArray& tag, int seconds) {
        return "10:15:" + QByteArray::number(32 + seconds) + tag + "\r\n";
    }
    QString TimPath() const { return CycleLink::TimeoutLogPath(dataPath); }
    QByteArray Tim() const {
        QFile file(TimPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no time-out log)");
    }
    QStringList Titles() const {
        QStringList titles;
        for (const ScriptedPrompter::Box& box : test.prompter.boxes)
            titles << box.title;
        return titles;
    }
    // The clock moves on by `seconds` at the start of the next wait, as it does while a chiller is silent.
    void AdvanceDuringWait(int seconds) {
        QTimer::singleShot(0, &port, [this, seconds] { test.clock.Advance(seconds); });
    }

    TestPlatform test;
    ProgramState state;
    CycleRunState run;
    CycleLink link{state, run, test.platform};
    FakeSerialPort& port = static_cast<FakeSerialPort&>(link.Port());
    QString dataPath = QDir(test.folder.path()).filePath(QStringLiteral("RUN1.DAT"));
    QString logPath = CycleLink::ComLogPath(dataPath);
    bool opened = false;
    QList<QByteArray> handled; // RxBuffer as the reply handling found it, once per call
};

void MapPort(const QString& folder, int port, const QString& device) {
    QFile ini(QDir(folder).filePath(QStringLiteral("ports.ini")));
    QVERIFY(ini.open(QIODevice::Append));
    ini.write(QStringLiteral("COM%1=%2\n").arg(port).arg(device).toLocal8Bit());
}

} // namespace

class tst_CycleLink : public QObject {
    Q_OBJECT
private slots:
    void aSuspendedLinkSendsNothing() {
        Fixture f;
        QVERIFY(f.opened);
        f.run.CommsCanceled = true;
        const QDateTime before = f.run.LastCommTime;
        f.test.clock.Advance(3);
        QCOMPARE(f.link.SendAndWait("RO;", 1), SendResult::NotSent);
        QVERIFY(f.port.written.isEmpty());
        QCOMPARE(f.port.openCount, 0);
        QVERIFY(!f.link.tmrTimeOut.isActive());
        QCOMPARE(f.run.LastCommTime, before);
        QCOMPARE(f.Log(), QByteArray());
        QVERIFY(!f.link.Waits().Waiting());
    }

    void aClosedPortOpensBeforeTheWrite() {
        Fixture f;
        f.port.AnswerNextWrite("OK\r\n");
        QCOMPARE(f.link.SendAndWait("RO;", 3), SendResult::Ended);
        QCOMPARE(f.port.openCount, 1);
        QCOMPARE(f.port.commPort, 3);
        QCOMPARE(f.port.settings, ChillerPort::Line());
        QCOMPARE(f.port.written, QList<QByteArray>{"RO;"});
        QCOMPARE(f.Log(), f.Line("= Opening COM") + f.Line("= Writing:RO;") + f.Line("= ReadStr:[OK\r\n]"));

        // An open port is used as it is: no second opening, no "= Opening COM".
        f.port.AnswerNextWrite("OK\r\n");
        QCOMPARE(f.link.SendAndWait("TR0;", 3), SendResult::Ended);
        QCOMPARE(f.port.openCount, 1);
        QVERIFY(f.Log().endsWith(f.Line("= ReadStr:[OK\r\n]") + f.Line("= Writing:TR0;") +
                                 f.Line("= ReadStr:[OK\r\n]")));
    }

    void theWaitEndsAtTheFirstReception_data() {
        QTest::addColumn<QList<QByteArray>>("receptions");
        QTest::addColumn<QByteArray>("buffered");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("answer") << QList<QByteArray>{"OK\r\n"} << QByteArray("OK\r\n")
                                << Fixture::Line("= ReadStr:[OK\r\n]");
        QTest::newRow("empty reception")
            << QList<QByteArray>{""} << QByteArray() << Fixture::Line("= ReadStr:[]");
        QTest::newRow("part of a line")
            << QList<QByteArray>{"O"} << QByteArray("O") << Fixture::Line("= ReadStr:[O]");
        // The second comes after the wait has ended; it is received all the same.
        QTest::newRow("two receptions")
            << QList<QByteArray>{"O", "K\r\n"} << QByteArray("OK\r\n")
            << Fixture::Line("= ReadStr:[O]") + Fixture::Line("= ReadStr:[K\r\n]");
    }
    void theWaitEndsAtTheFirstReception() {
        QFETCH(QList<QByteArray>, receptions);
        QFETCH(QByteArray, buffered);
        QFETCH(QByteArray, logged);
        Fixture f;
        QVERIFY(f.link.OpenPort(1));
        int waitsAtReception = -1;
        connect(&f.port, &SerialPort::OnComm, this, [&] {
            if (waitsAtReception < 0)
                waitsAtReception = ReplyWait::Depth();
        });
        // Each answer is announced at a turn of the event loop of its own.
        std::function<void(int)> feed = [&](int index) {
            if (index >= receptions.size())
                return;
            f.port.Receive(receptions[index]);
            QTimer::singleShot(0, &f.port, [&feed, index] { feed(index + 1); });
        };
        QTimer::singleShot(0, &f.port, [&feed] { feed(0); });
        QSignalSpy timedOut(&f.link, &CycleLink::TimedOut);
        QCOMPARE(f.link.SendAndWait("RO;", 1), SendResult::Ended);
        QCOMPARE(waitsAtReception, 1);
        QCOMPARE(timedOut.size(), 0); // the reception ended the wait, not the time-out
        QCOMPARE(f.state.RxBuffer, receptions[0]);
        QTRY_COMPARE(f.state.RxBuffer, buffered);
        QTRY_COMPARE(f.Log(), f.Line("= Opening COM") + f.Line("= Writing:RO;") + logged);
        QVERIFY(!f.link.tmrTimeOut.isActive());
    }

    // The reception in its order: suspended, read, log, stop the time-out, buffer, held back by the time-out
    // dialog, reply handling, re-armed during a run.
    void theReception_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("timeoutPending");
        QTest::addColumn<bool>("commsCanceled");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<bool>("counting");
        QTest::newRow("idle") << false << false << false << true << true << false;
        QTest::newRow("running") << true << false << false << true << true << true;
        QTest::newRow("time-out dialog up, idle") << false << true << false << true << false << false;
        QTest::newRow("time-out dialog up, running") << true << true << false << true << false << false;
        // Nothing is read, so the countdown goes on.
        QTest::newRow("suspended") << false << false << true << false << false << true;
        QTest::newRow("suspended, running") << true << false << true << false << false << true;
    }
    void theReception() {
        QFETCH(bool, running);
        QFETCH(bool, timeoutPending);
        QFETCH(bool, commsCanceled);
        QFETCH(bool, read);
        QFETCH(bool, handled);
        QFETCH(bool, counting);
        Fixture f;
        QVERIFY(f.link.OpenPort(1));
        const QByteArray opening = f.Log();
        f.run.Running = running;
        f.run.TimeoutPending = timeoutPending;
        f.run.CommsCanceled = commsCanceled;
        f.run.LastCommTime = f.test.clock.Now();
        f.link.tmrTimeOut.start();
        f.test.clock.Advance(2);
        f.state.RxBuffer = "A";

        QVERIFY(f.port.ReceiveAndWait(">ON: 20.0\r\n"));
        QCOMPARE(f.port.pending.isEmpty(), read);
        QCOMPARE(f.state.RxBuffer, read ? QByteArray("A>ON: 20.0\r\n") : QByteArray("A"));
        QCOMPARE(f.Log(), read ? opening + "10:15:34= ReadStr:[>ON: 20.0\r\n]\r\n" : opening);
        QCOMPARE(f.handled, handled ? QList<QByteArray>{"A>ON: 20.0\r\n"} : QList<QByteArray>{});
        // A suspended link leaves the timer as it was; otherwise the reception stops it and only a run
        // starts it again, moving the time-out reference.
        QCOMPARE(f.link.tmrTimeOut.isActive(), counting);
        const bool moved = read && handled && running;
        QCOMPARE(f.run.LastCommTime, moved ? f.test.clock.Now() : f.test.clock.Now().addSecs(-2));
    }

    void theReplyHandlingSeesTheRearmAfterIt() {
        // The reply handling runs with the countdown stopped, and the re-arm looks at Running after it: a
        // handling that ends the run leaves the time-out off.
        Fixture f;
        QVERIFY(f.link.OpenPort(1));
        f.run.Running = true;
        bool activeInHandling = true;
        f.link.ProcessRxBuffer = [&] {
            activeInHandling = f.link.tmrTimeOut.isActive();
            f.run.Running = false;
        };
        f.link.tmrTimeOut.start();
        QVERIFY(f.port.ReceiveAndWait("OK\r\n"));
        QVERIFY(!activeInHandling);
        QVERIFY(!f.link.tmrTimeOut.isActive());
    }

    void theBufferIsDroppedBeyond256Bytes_data() {
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("kept");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("256 stay") << 256 << 256;
        QTest::newRow("257 are dropped") << 257 << 0;
        QTest::newRow("1000 are dropped") << 1000 << 0;
    }
    void theBufferIsDroppedBeyond256Bytes() {
        QFETCH(int, held);
        QFETCH(int, kept);
        Fixture f(false);
        QVERIFY(f.link.OpenPort(1));
        f.state.RxBuffer = QByteArray(held, 'x');
        QVERIFY(f.port.ReceiveAndWait("OK\r\n"));
        QCOMPARE(f.state.RxBuffer, QByteArray(kept, 'x') + "OK\r\n");
    }

    void theLogLineStartsWithTheRegionalTime_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("C") << QLocale::c() << QTime(10, 15, 32) << QByteArray("10:15:32= Opening COM\r\n");
        QTest::newRow("C, afternoon")
            << QLocale::c() << QTime(14, 5, 9) << QByteArray("14:05:09= Opening COM\r\n");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QTime(7, 5, 9)
                                << QByteArray("07:05:09= Opening COM\r\n");
        QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates) << QTime(14, 5, 9)
                                    << QByteArray("2:05:09 PM= Opening COM\r\n");
    }
    void theLogLineStartsWithTheRegionalTime() {
        QFETCH(QLocale, locale);
        QFETCH(QTime, time);
        QFETCH(QByteArray, line);
        Fixture f;
        f.test.platform.Locale = locale;
        f.test.clock.now.setTime(time);
        QVERIFY(f.link.OpenPort(1));
        QCOMPARE(f.Log(), line);
    }

    void nothingIsLoggedWhileLoggingIsOff() {
        Fixture f(false);
        QVERIFY(f.opened);
        f.port.AnswerNextWrite("OK\r\n");
        QCOMPARE(f.link.SendAndWait("RO;", 1), SendResult::Ended);
        QCOMPARE(f.port.written, QList<QByteArray>{"RO;"});
        QCOMPARE(f.Log(), QByteArray());
    }

    void theLogKeepsEveryReceivedByte() {
        Fixture f;
        QVERIFY(f.link.OpenPort(1));
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QVERIFY(f.port.ReceiveAndWait(all));
        QCOMPARE(f.Log(), f.Line("= Opening COM") + "10:15:32= ReadStr:[" + all + "]\r\n");
        f.link.CloseComLog();
        QVERIFY(!f.link.ComLogOpen());
    }

    void aLostPortIsToldOnceThenTimesOutAsASilentChiller_data() {
        QTest::addColumn<QString>("loss");
        QTest::addColumn<QString>("told");
        QTest::newRow("cannot open") << QStringLiteral("open")
                                     << QStringLiteral("Cannot open COM2 (/dev/fake2)");
        QTest::newRow("write refused")
            << QStringLiteral("write") << QStringLiteral("COM2 (/dev/fake2): the device");
        QTest::newRow("fails during the wait")
            << QStringLiteral("wait") << QStringLiteral("COM2 (/dev/fake2): the device");
    }
    void aLostPortIsToldOnceThenTimesOutAsASilentChiller() {
        QFETCH(QString, loss);
        QFETCH(QString, told);
        Fixture f;
        f.state.ComPort = 2;
        f.link.tmrTimeOut.setInterval(20);
        f.port.refuseOpen = loss == QLatin1String("open");
        f.port.failOutput = loss == QLatin1String("write");
        if (loss == QLatin1String("wait")) {
            QVERIFY(f.link.OpenPort(2));
            QTimer::singleShot(0, &f.port, [&f] {
                f.port.Fail(QStringLiteral("Input/output error"));
                // Readings would follow the failure if the port still read; it does not.
                f.port.refuseOpen = true;
            });
        }
        f.AdvanceDuringWait(5);
        QCOMPARE(f.link.SendAndWait("RO;", 2), SendResult::Ended);
        QCOMPARE(f.Titles(), (QStringList{u"COM PORT ERROR"_s, u"Timeout Error"_s}));
        QVERIFY2(f.test.prompter.boxes[0].text.startsWith(told), qPrintable(f.test.prompter.boxes[0].text));
        // Retry reopened the port: it opens, it just does not take bytes.
        QCOMPARE(f.link.PortOpen(), loss == QLatin1String("write"));
        // Retry with no run active leaves the countdown off. A port that opens but does not take the bytes
        // is reopened, and fails again without a second message.
        QVERIFY(!f.link.tmrTimeOut.isActive());

        // The next command finds the port gone: nothing written, no second message, the time-out box again.
        f.AdvanceDuringWait(5);
        QCOMPARE(f.link.SendAndWait("TR0;", 2), SendResult::Ended);
        QCOMPARE(f.Titles(), (QStringList{u"COM PORT ERROR"_s, u"Timeout Error"_s, u"Timeout Error"_s}));
        QCOMPARE(f.port.written,
                 loss == QLatin1String("wait") ? QList<QByteArray>{"RO;"} : QList<QByteArray>{});

        // The adapter is back: the next send reopens the port quietly and talks again.
        f.port.refuseOpen = false;
        f.port.failOutput = false;
        f.port.AnswerNextWrite("OK\r\n");
        QCOMPARE(f.link.SendAndWait("RF;", 2), SendResult::Ended);
        QVERIFY(f.port.written.endsWith("RF;"));
        QCOMPARE(f.test.prompter.boxes.size(), 3);
        QVERIFY(!f.link.PortGone());
        // Bytes that did not go out are not logged as written.
        const QByteArray log = f.Log();
        QCOMPARE(log.count("= Writing:"), loss == QLatin1String("wait") ? 2 : 1);
        QVERIFY2(log.endsWith(f.Line("= Opening COM", 10) + f.Line("= Writing:RF;", 10) +
                              f.Line("= ReadStr:[OK\r\n]", 10)),
                 log.constData());
    }

    void aTimeOutWhileTheLossIsToldComesAfterThatBox() {
        Fixture f;
        f.link.tmrTimeOut.setInterval(20);
        QVERIFY(f.link.OpenPort(1));
        f.port.refuseOpen = true;
        int boxesUp = 0;
        bool stacked = false;
        f.test.prompter.whileShown = [&](int index) {
            ++boxesUp;
            if (index == 0) {
                // The technician reads the message for a while; the countdown runs out meanwhile.
                f.test.clock.Advance(6);
                QTest::qWait(60);
            }
            stacked = stacked || boxesUp > 1;
            --boxesUp;
        };
        QTimer::singleShot(0, &f.port, [&f] { f.port.Fail(QStringLiteral("Input/output error")); });
        QCOMPARE(f.link.SendAndWait("RO;", 1), SendResult::Ended);
        QCOMPARE(f.Titles(), (QStringList{u"COM PORT ERROR"_s, u"Timeout Error"_s}));
        QVERIFY(!stacked);
    }

    void theTimeOutEndsTheWaitOnlyWhenReal_data() {
        QTest::addColumn<int>("falseTimeOuts");
        QTest::newRow("real time-out") << 0;
        QTest::newRow("one false time-out first") << 1;
        QTest::newRow("three false time-outs first") << 3;
    }
    void theTimeOutEndsTheWaitOnlyWhenReal() {
        QFETCH(int, falseTimeOuts);
        Fixture f;
        f.link.tmrTimeOut.setInterval(20);
        int timeOuts = 0;
        int waitsAtTimeOut = -1;
        // Time-outs before 20 ms worth of whole seconds are false and start the countdown again.
        connect(&f.link, &CycleLink::TimedOut, this, [&] {
            waitsAtTimeOut = ReplyWait::Depth();
            if (++timeOuts == falseTimeOuts)
                f.test.clock.Advance(1);
        });
        if (falseTimeOuts == 0)
            f.AdvanceDuringWait(1);
        QCOMPARE(f.link.SendAndWait("RO;", 1), SendResult::Ended);
        QCOMPARE(timeOuts, falseTimeOuts + 1);
        QCOMPARE(waitsAtTimeOut, 1);
        QVERIFY(!f.link.tmrTimeOut.isActive());
        QCOMPARE(f.Titles(), QStringList{u"Timeout Error"_s});
        QCOMPARE(f.Log().count("= False Timeout, bypassed!"), falseTimeOuts);
    }

    void aCancelledTimeOutEndsTheWaitAndSuspendsCommunications() {
        Fixture f;
        f.link.tmrTimeOut.setInterval(20);
        f.AdvanceDuringWait(1);
        f.test.prompter.answers << Prompter::Answer::Cancel;
        QCOMPARE(f.link.SendAndWait("RO;", 1), SendResult::Ended);
        QVERIFY(f.run.CommsCanceled);
        QVERIFY(f.port.ReceiveAndWait("OK\r\n"));
        QCOMPARE(f.state.RxBuffer, QByteArray());
        QCOMPARE(f.port.pending, QByteArray("OK\r\n"));
        QCOMPARE(f.link.SendAndWait("TR0;", 1), SendResult::NotSent);
        QCOMPARE(f.port.written, QList<QByteArray>{"RO;"});
    }

    void timeOutHandling_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("firstReading");
        QTest::addColumn<bool>("logging");
        QTest::addColumn<int>("seconds"); // whole seconds since LastCommTime
        QTest::addColumn<Prompter::Answer>("answer");
        QTest::addColumn<QStringList>("boxes");  // "title|buttons"
        QTest::addColumn<QStringList>("comLog"); // tags, in order
        QTest::addColumn<QStringList>("timLog"); // tags, in order
        QTest::addColumn<QStringList>("calls");  // the run's hooks, in order
        QTest::addColumn<bool>("canceled");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("counting");       // tmrTimeOut afterwards
        QTest::addColumn<bool>("referenceMoved"); // LastCommTime set to now

        const QString retry = QStringLiteral("Timeout Error|RetryCancel");
        const QString okOnly = QStringLiteral("Timeout Error|Ok");
        const QString notice = QStringLiteral("Communications Canceled|Ok");
        const QString bypassed = QStringLiteral("= False Timeout, bypassed!");
        const QString occurred = QStringLiteral("= Timeout Error Occurred.");
        const QString oked = QStringLiteral("= Timeout OKed.");
        const QStringList cancelCalls{u"StopRun"_s, u"RefreshStatusBars"_s, u"CloseOutputWindow"_s};
        using A = Prompter::Answer;

        QTest::newRow("false time-out at 4 s")
            << true << false << true << 4 << A::Retry << QStringList{} << QStringList{bypassed}
            << QStringList{bypassed} << QStringList{} << false << u"Running"_s << true << false;
        QTest::newRow("false time-out in a send")
            << false << false << true << 0 << A::Retry << QStringList{} << QStringList{bypassed}
            << QStringList{bypassed} << QStringList{} << false << u"Running"_s << true << false;
        QTest::newRow("first reading pending")
            << true << true << true << 5 << A::Ok << QStringList{okOnly, notice}
            << QStringList{occurred, oked} << QStringList{occurred} << cancelCalls << true << u"Canceled"_s
            << false << false;
        QTest::newRow("first reading pending in a send")
            << false << true << true << 7 << A::Ok << QStringList{okOnly, notice}
            << QStringList{occurred, oked} << QStringList{occurred} << cancelCalls << true << u"Canceled"_s
            << false << false;
        QTest::newRow("retry during a run")
            << true << false << true << 5 << A::Retry << QStringList{retry} << QStringList{occurred, oked}
            << QStringList{occurred} << QStringList{} << false << u"Running"_s << true << true;
        QTest::newRow("retry in a send")
            << false << false << true << 9 << A::Retry << QStringList{retry} << QStringList{occurred, oked}
            << QStringList{occurred} << QStringList{} << false << u"Running"_s << false << false;
        QTest::newRow("cancel during a run")
            << true << false << true << 5 << A::Cancel << QStringList{retry, notice}
            << QStringList{occurred, oked} << QStringList{occurred} << cancelCalls << true << u"Canceled"_s
            << false << false;
        QTest::newRow("logging off, false time-out")
            << true << false << false << 3 << A::Retry << QStringList{} << QStringList{} << QStringList{}
            << QStringList{} << false << u"Running"_s << true << false;
        QTest::newRow("logging off, cancel")
            << true << false << false << 6 << A::Cancel << QStringList{retry, notice} << QStringList{}
            << QStringList{} << cancelCalls << true << u"Canceled"_s << false << false;
    }
    void timeOutHandling() {
        QFETCH(bool, running);
        QFETCH(bool, firstReading);
        QFETCH(bool, logging);
        QFETCH(int, seconds);
        QFETCH(Prompter::Answer, answer);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, comLog);
        QFETCH(QStringList, timLog);
        QFETCH(QStringList, calls);
        QFETCH(bool, canceled);
        QFETCH(QString, status);
        QFETCH(bool, counting);
        QFETCH(bool, referenceMoved);

        Fixture f(logging);
        QVERIFY(f.link.OpenPort(1));
        const QByteArray opening = logging ? f.Line("= Opening COM") : QByteArray();
        f.run.Running = running;
        f.run.FirstReadingPending = firstReading;
        f.run.StatusText = QStringLiteral("Running");
        QStringList called;
        f.link.StopRun = [&] {
            called << u"StopRun"_s;
            // Stop as the run does it: the run ends, "Stopped", and nothing is sent while suspended.
            QVERIFY(f.run.CommsCanceled);
            QVERIFY(f.run.TimeoutPending);
            f.run.Running = false;
            f.run.StatusText = QStringLiteral("Stopped");
            QCOMPARE(f.link.SendAndWait("TR0;", 1), SendResult::NotSent);
            f.link.tmrTimeOut.stop();
            f.link.ClosePort();
        };
        f.link.RefreshStatusBars = [&] {
            called << u"RefreshStatusBars"_s;
            QCOMPARE(f.run.StatusText, QStringLiteral("Canceled"));
        };
        f.link.CloseOutputWindow = [&] { called << u"CloseOutputWindow"_s; };
        f.test.prompter.answers << answer;
        f.test.prompter.whileShown = [&](int) { QVERIFY(f.run.TimeoutPending); };
        const QDateTime reference = f.test.clock.Now();
        f.run.LastCommTime = reference;
        f.test.clock.Advance(seconds);

        f.link.TimeoutHandler();

        QStringList shown;
        for (const ScriptedPrompter::Box& box : f.test.prompter.boxes)
            shown << box.title +
                         (box.buttons == Prompter::Buttons::RetryCancel ? u"|RetryCancel"_s : u"|Ok"_s);
        QCOMPARE(shown, boxes);
        QCOMPARE(called, calls);
        QCOMPARE(f.run.CommsCanceled, canceled);
        QCOMPARE(f.run.TimeoutPending, false);
        QCOMPARE(f.run.StatusText, status);
        QCOMPARE(f.link.tmrTimeOut.isActive(), counting);
        QCOMPARE(f.run.LastCommTime, referenceMoved ? f.test.clock.Now() : reference);
        QCOMPARE(f.link.PortOpen(), !canceled);

        QByteArray expectedCom = opening;
        for (const QString& tag : comLog)
            expectedCom += "10:15:" + QByteArray::number(32 + seconds) + tag.toLatin1() + "\r\n";
        QCOMPARE(f.Log(), expectedCom);
        if (timLog.isEmpty()) {
            QVERIFY(!QFile::exists(f.TimPath())); // with logging off no file is touched
        } else {
            QByteArray expectedTim;
            for (const QString& tag : timLog)
                expectedTim += "10:15:" + QByteArray::number(32 + seconds) + tag.toLatin1() + "\r\n";
            QCOMPARE(f.Tim(), expectedTim);
        }
    }

    void theBoxesSayWhatHappened_data() {
        QTest::addColumn<int>("comPort");
        QTest::addColumn<bool>("firstReading");
        QTest::newRow("COM1, retry") << 1 << false;
        QTest::newRow("COM4, first reading pending") << 4 << true;
    }
    void theBoxesSayWhatHappened() {
        QFETCH(int, comPort);
        QFETCH(bool, firstReading);
        Fixture f;
        f.state.ComPort = qint16(comPort);
        f.run.Running = true;
        f.run.FirstReadingPending = firstReading;
        f.test.prompter.answers << Prompter::Answer::Cancel;
        f.run.LastCommTime = f.test.clock.Now();
        f.test.clock.Advance(5);
        f.link.TimeoutHandler();

        const QString port = QStringLiteral(" %1").arg(comPort);
        const QString timeout =
            u" Timeout error has occurred !\r\n\r\n Please, check status of the Chiller and/or "
            "the connection to COM port #"_s +
            port + u". \r\n"_s;
        QCOMPARE(f.test.prompter.boxes.size(), 2);
        const ScriptedPrompter::Box& box = f.test.prompter.boxes[0];
        QCOMPARE(box.title, QStringLiteral("Timeout Error"));
        if (firstReading) {
            QCOMPARE(box.text, timeout + u" This will stop the cycling. \r\n"_s);
            QCOMPARE(box.icon, Prompter::Icon::Critical);
            QCOMPARE(box.buttons, Prompter::Buttons::Ok);
        } else {
            QCOMPARE(box.text, timeout + u" Retry will try again. Cancel will stop the cycling. \r\n"_s);
            QCOMPARE(box.icon, Prompter::Icon::Exclamation);
            QCOMPARE(box.buttons, Prompter::Buttons::RetryCancel);
        }
        const ScriptedPrompter::Box& notice = f.test.prompter.boxes[1];
        QCOMPARE(notice.title, QStringLiteral("Communications Canceled"));
        QCOMPARE(notice.text, u" Further communications have been suspended to COM port #"_s + port +
                                  u". \r\n Cycling has been stopped. \r\n"_s);
        QCOMPARE(notice.icon, Prompter::Icon::Exclamation);
        QCOMPARE(notice.buttons, Prompter::Buttons::Ok);
    }

    void whileTheBoxIsUpRepliesWaitAndNoSecondBoxOpens() {
        Fixture f;
        QVERIFY(f.link.OpenPort(1));
        f.run.Running = true;
        f.run.LastCommTime = f.test.clock.Now();
        f.test.clock.Advance(5);
        f.test.prompter.whileShown = [&](int) {
            QVERIFY(f.port.ReceiveAndWait(">ON: 20.0\r\n"));
            // The countdown runs out again under the box: no second box, no log lines.
            f.link.TimeoutHandler();
        };
        f.link.TimeoutHandler();
        QCOMPARE(f.test.prompter.boxes.size(), 1);
        QCOMPARE(f.state.RxBuffer, QByteArray(">ON: 20.0\r\n"));
        QVERIFY(f.handled.isEmpty());
        QVERIFY(f.link.tmrTimeOut.isActive()); // Retry during a run
        QCOMPARE(f.Log().count("= Timeout Error Occurred."), 1);
        QVERIFY(f.Log().contains("= ReadStr:[>ON: 20.0\r\n]"));

        // The first reception after the box hands both lines over.
        QVERIFY(f.port.ReceiveAndWait(">ON: 20.1\r\n"));
        QCOMPARE(f.handled, QList<QByteArray>{">ON: 20.0\r\n>ON: 20.1\r\n"});
    }

    void retryReopensALostPortAndDropsTheCutLine() {
        Fixture f;
        QVERIFY(f.link.OpenPort(1));
        f.run.Running = true;
        // A line cut by the loss, behind a whole one the box held back.
        QVERIFY(f.port.ReceiveAndWait(">ON: 1"));
        f.handled.clear();
        QVERIFY(f.port.FailAndWait(QStringLiteral("Input/output error")));
        f.port.refuseOpen = true;
        f.run.LastCommTime = f.test.clock.Now();
        f.test.clock.Advance(5);
        f.test.prompter.answers << Prompter::Answer::Retry << Prompter::Answer::Retry;

        // Still unplugged: Retry keeps the run waiting, and the same box comes after another interval.
        f.link.TimeoutHandler();
        QVERIFY(!f.link.PortOpen());
        QVERIFY(f.link.tmrTimeOut.isActive());
        f.test.clock.Advance(5);
        f.port.refuseOpen = false;
        f.link.TimeoutHandler();
        QCOMPARE(f.Titles(), (QStringList{u"COM PORT ERROR"_s, u"Timeout Error"_s, u"Timeout Error"_s}));
        QVERIFY(f.link.PortOpen());
        QVERIFY(f.link.tmrTimeOut.isActive());
        QCOMPARE(f.run.LastCommTime, f.test.clock.Now());
        QVERIFY(f.Log().endsWith(f.Line("= Timeout OKed.", 10) + f.Line("= Opening COM", 10)));

        QVERIFY(f.port.ReceiveAndWait(">ON: 20.0\r\n"));
        QCOMPARE(f.handled, QList<QByteArray>{">ON: 20.0\r\n"});
    }

    void theTimeoutLogGathersRunsAndAFailureToWriteItStopsNothing() {
        Fixture f;
        const QString data = QDir(f.test.folder.path()).filePath(QStringLiteral("RUN1.DAT"));
        f.run.Running = true;
        for (int run = 0; run < 2; ++run) {
            f.link.SetDataFile(data);
            f.run.LastCommTime = f.test.clock.Now();
            f.link.TimeoutHandler(); // false
        }
        QCOMPARE(f.Tim(), f.Line("= False Timeout, bypassed!").repeated(2));

        // The log's place is taken by a folder: the line is skipped, quietly, and the run goes on.
        QVERIFY(QFile::remove(f.TimPath()));
        QVERIFY(QDir().mkdir(f.TimPath()));
        f.test.clock.Advance(5);
        f.link.TimeoutHandler();
        QCOMPARE(f.Titles(), QStringList{u"Timeout Error"_s});
        QVERIFY(f.link.tmrTimeOut.isActive());
        QVERIFY(f.Log().endsWith(f.Line("= Timeout OKed.", 5)));
    }

    void aCancelledWaitSaysSo() {
        Fixture f;
        QTimer::singleShot(0, &f.link, [&f] { f.link.Waits().Cancel(); });
        QCOMPARE(f.link.SendAndWait("RO;", 1), SendResult::Cancelled);
        QVERIFY(f.link.tmrTimeOut.isActive());
    }

    void aLinkDeletedDuringTheWaitIsNotTouched() {
        // The window goes away while a command waits: the wait returns without using the link.
        TestPlatform test;
        ProgramState state;
        CycleRunState run;
        auto* link = new CycleLink(state, run, test.platform);
        QPointer<CycleLink> watched = link;
        QTimer::singleShot(0, [link] { delete link; });
        QCOMPARE(link->SendAndWait("RO;", 1), SendResult::Destroyed);
        QVERIFY(watched.isNull());
        QCOMPARE(ReplyWait::Depth(), 0);
    }

    void aLogThatCannotBeCreatedSaysWhy() {
        Fixture f;
        FileError error;
        QVERIFY(!f.link.OpenComLog(QStringLiteral("/dev/full"), error));
        QCOMPARE(error.number, EINVAL);
        QVERIFY(!f.link.ComLogOpen());
        QVERIFY(!f.link.OpenComLog(f.test.folder.path(), error));
        QCOMPARE(error.number, EISDIR);
        // Nothing to write to: the link works on without a log.
        f.port.AnswerNextWrite("OK\r\n");
        QCOMPARE(f.link.SendAndWait("RO;", 1), SendResult::Ended);
        QVERIFY(f.test.prompter.boxes.isEmpty());
    }

    void aFullDiskIsReportedOnceAndTheLinkGoesOn() {
#ifdef Q_OS_UNIX
        Fixture f;
        QVERIFY(f.opened);
        // A limit on the size of written files fails the write as a full disk does.
        struct rlimit limit {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlim_t softLimit = limit.rlim_cur;
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        limit.rlim_cur = 50;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        QList<SendResult> results;
        for (const QByteArray& command : {QByteArray("RO;"), QByteArray("TR0;"), QByteArray("RF;")}) {
            f.port.AnswerNextWrite("OK\r\n");
            results.append(f.link.SendAndWait(command, 1));
        }
        limit.rlim_cur = softLimit;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(results, QList<SendResult>(3, SendResult::Ended));
        QCOMPARE(f.port.written, (QList<QByteArray>{"RO;", "TR0;", "RF;"}));
        QCOMPARE(f.test.prompter.boxes.size(), 1);
        QCOMPARE(f.test.prompter.boxes[0].title, QStringLiteral("FILE ERROR"));
        QCOMPARE(f.test.prompter.boxes[0].text,
                 QStringLiteral("Cannot write to file: [") + f.logPath + QStringLiteral("]"));
        QCOMPARE(f.test.prompter.boxes[0].icon, Prompter::Icon::Critical);
        QVERIFY(!f.link.ComLogOpen());
        // Whole lines up to the limit; the failing one is cut where the disk filled.
        const QByteArray log = f.Log();
        QVERIFY(log.startsWith(f.Line("= Opening COM") + f.Line("= Writing:RO;")));
        QCOMPARE(log.size(), 50);
#else
        QSKIP("needs a file size limit");
#endif
    }

    void wholeSecondsAreCountedOnUtc_data() {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<qint64>("seconds");
        const QDate day(2026, 1, 5);
        QTest::newRow("same second") << QDateTime(day, QTime(10, 0, 0, 1))
                                     << QDateTime(day, QTime(10, 0, 0, 999)) << qint64(0);
        QTest::newRow("a boundary crossed in 2 ms")
            << QDateTime(day, QTime(10, 0, 0, 999)) << QDateTime(day, QTime(10, 0, 1, 1)) << qint64(1);
        QTest::newRow("4.998 s, 5 boundaries")
            << QDateTime(day, QTime(10, 0, 0, 999)) << QDateTime(day, QTime(10, 0, 5, 997)) << qint64(5);
        QTest::newRow("over midnight")
            << QDateTime(day, QTime(23, 59, 58)) << QDateTime(day.addDays(1), QTime(0, 0, 3)) << qint64(5);
        const QTimeZone berlin("Europe/Berlin");
        if (berlin.isValid()) {
            // 01:59:58 to 03:00:01 and 02:59:58 to 02:00:01 on the wall clock, 3 s each.
            const QDateTime forward =
                QDateTime(QDate(2026, 3, 29), QTime(0, 59, 58), QTimeZone::utc()).toTimeZone(berlin);
            const QDateTime back =
                QDateTime(QDate(2026, 10, 25), QTime(0, 59, 58), QTimeZone::utc()).toTimeZone(berlin);
            QTest::newRow("clocks go forward") << forward << forward.addSecs(3) << qint64(3);
            QTest::newRow("clocks go back") << back << back.addSecs(3) << qint64(3);
        }
    }
    void wholeSecondsAreCountedOnUtc() {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(qint64, seconds);
        QCOMPARE(CycleLink::WholeSeconds(from, to), seconds);
        Fixture f;
        f.run.LastCommTime = from;
        f.test.clock.now = to;
        QCOMPARE(f.link.SecondsSinceLastComm(), seconds);
    }

    void aSendMovesTheTimeOutReference() {
        Fixture f;
        f.test.clock.Advance(7);
        f.port.AnswerNextWrite("OK\r\n");
        QCOMPARE(f.link.SendAndWait("RO;", 1), SendResult::Ended);
        QCOMPARE(f.run.LastCommTime, f.test.clock.Now());
        QCOMPARE(f.link.SecondsSinceLastComm(), qint64(0));
    }

    void theSimulatorAnswersTheWait() {
        SimProcess sim;
        if (!sim.Start())
            QSKIP(qPrintable(sim.Error()));
        TestPlatform test;
        MapPort(test.folder.path(), 1, sim.DevicePath());
        test.platform.NewSerialPort = [&test] { return std::make_unique<QtSerialPort>(test.folder.path()); };
        ProgramState state;
        CycleRunState run;
        run.LogComToFile = true;
        CycleLink link(state, run, test.platform);
        const QString logPath =
            CycleLink::ComLogPath(QDir(test.folder.path()).filePath(QStringLiteral("R.DAT")));
        FileError error;
        QVERIFY2(link.OpenComLog(logPath, error), qPrintable(error.description));

        QCOMPARE(link.SendAndWait("RO;", 1), SendResult::Ended);
        QVERIFY(!state.RxBuffer.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(state.RxBuffer, QByteArray("OK\r\n"), 5000);
        QVERIFY(sim.WaitForReceived("RO;", 5000));
        QCOMPARE(sim.Received(), QList<QByteArray>{"RO;"});
        QVERIFY(test.prompter.boxes.isEmpty());
        link.ClosePort();
        link.CloseComLog();
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The answer may come in more than one reception; each has its own line.
        QByteArray received = log.readAll();
        const QByteArray sent = "10:15:32= Opening COM\r\n10:15:32= Writing:RO;\r\n";
        QVERIFY2(received.startsWith(sent), received.constData());
        received.remove(0, sent.size());
        received.replace("10:15:32= ReadStr:[", "");
        received.replace("]\r\n", "");
        QCOMPARE(received, QByteArray("OK\r\n"));
    }
};

QTEST_GUILESS_MAIN(tst_CycleLink)
#include "tst_cyclelink.moc"

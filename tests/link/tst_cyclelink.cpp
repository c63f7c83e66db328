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
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <csignal>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using SendResult = CycleLink::SendResult;

namespace {

// A link on the fake port with its run state, logging to RUN1.DAT.Log in the test's folder.
struct Fixture {
    explicit Fixture(bool logging = true) {
        run.LogComToFile = logging;
        FileError error;
        opened = link.OpenComLog(logPath, error);
        link.ProcessRxBuffer = [this] { handled.append(state.RxBuffer); };
    }

    QByteArray Log() const {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no log)");
    }
    // A log line as the link writes it at the fixed time of the test's clock.
    static QByteArray Line(const QByteArray& tag) { return "10:15:32" + tag + "\r\n"; }

    TestPlatform test;
    ProgramState state;
    CycleRunState run;
    CycleLink link{state, run, test.platform};
    FakeSerialPort& port = static_cast<FakeSerialPort&>(link.Port());
    QString logPath = CycleLink::ComLogPath(QDir(test.folder.path()).filePath(QStringLiteral("RUN1.DAT")));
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
        QCOMPARE(f.port.inputLen, 0);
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

    void aLostPortIsReportedOnce_data() {
        QTest::addColumn<bool>("refuseOpen");
        QTest::addColumn<QString>("told");
        QTest::newRow("cannot open") << true << QStringLiteral("Cannot open COM2 (/dev/fake2)");
        QTest::newRow("write refused") << false << QStringLiteral("COM2 (/dev/fake2): the device was");
    }
    void aLostPortIsReportedOnce() {
        QFETCH(bool, refuseOpen);
        QFETCH(QString, told);
        Fixture f;
        f.port.refuseOpen = refuseOpen;
        f.port.failOutput = !refuseOpen;
        QSignalSpy lost(&f.link, &CycleLink::PortLost);
        QCOMPARE(f.link.SendAndWait("RO;", 2), SendResult::PortLost);
        QCOMPARE(lost.size(), 1);
        QCOMPARE(f.test.prompter.boxes.size(), 1);
        QCOMPARE(f.test.prompter.boxes[0].title, QStringLiteral("COM PORT ERROR"));
        QVERIFY2(f.test.prompter.boxes[0].text.startsWith(told), qPrintable(f.test.prompter.boxes[0].text));
        QVERIFY(f.port.written.isEmpty());
        QVERIFY(!f.link.PortOpen());
        QVERIFY(!f.link.tmrTimeOut.isActive());
        QVERIFY(!f.link.Waits().Waiting());
        // Bytes that did not go out are not logged as written.
        QCOMPARE(f.Log(), refuseOpen ? QByteArray() : f.Line("= Opening COM"));

        // Stop's commands after the loss give up at once, without a second message.
        QCOMPARE(f.link.SendAndWait("TR0;", 2), SendResult::PortLost);
        QCOMPARE(f.test.prompter.boxes.size(), 1);
        QCOMPARE(lost.size(), 1);

        // The next Start opens the port on purpose and talks again.
        f.port.refuseOpen = false;
        f.port.failOutput = false;
        QVERIFY(f.link.OpenPort(2));
        f.port.AnswerNextWrite("OK\r\n");
        QCOMPARE(f.link.SendAndWait("RO;", 2), SendResult::Ended);
        QCOMPARE(f.port.written, QList<QByteArray>{"RO;"});
    }

    void aPortFailingDuringTheWaitEndsIt() {
        Fixture f;
        QVERIFY(f.link.OpenPort(1));
        QSignalSpy lost(&f.link, &CycleLink::PortLost);
        QTimer::singleShot(0, &f.port, [&f] { f.port.Fail(QStringLiteral("Input/output error")); });
        QCOMPARE(f.link.SendAndWait("RO;", 1), SendResult::PortLost);
        QCOMPARE(lost.size(), 1);
        QCOMPARE(f.test.prompter.boxes.size(), 1);
        QVERIFY(!f.link.tmrTimeOut.isActive());
    }

    void theTimeOutEndsTheWaitWhenItsHandlingLeavesTheTimerOff_data() {
        QTest::addColumn<int>("falseTimeOuts");
        QTest::newRow("real time-out") << 0;
        QTest::newRow("one false time-out first") << 1;
        QTest::newRow("three false time-outs first") << 3;
    }
    void theTimeOutEndsTheWaitWhenItsHandlingLeavesTheTimerOff() {
        QFETCH(int, falseTimeOuts);
        Fixture f;
        f.link.tmrTimeOut.setInterval(20);
        int timeOuts = 0;
        int waitsAtTimeOut = -1;
        // A false time-out starts the countdown again, which keeps the wait going.
        connect(&f.link, &CycleLink::TimedOut, this, [&] {
            waitsAtTimeOut = ReplyWait::Depth();
            if (timeOuts++ < falseTimeOuts)
                f.link.tmrTimeOut.start();
        });
        QCOMPARE(f.link.SendAndWait("RO;", 1), SendResult::Ended);
        QCOMPARE(timeOuts, falseTimeOuts + 1);
        QCOMPARE(waitsAtTimeOut, 1);
        QVERIFY(!f.link.tmrTimeOut.isActive());
    }

    void suspendingCommunicationsEndsTheWait() {
        // A cancelled time-out suspends communications and leaves the countdown running: the wait ends all
        // the same, and a later reception is not read.
        Fixture f;
        f.link.tmrTimeOut.setInterval(20);
        connect(&f.link, &CycleLink::TimedOut, this, [&f] {
            if (!f.run.CommsCanceled)
                f.link.tmrTimeOut.start();
            f.run.CommsCanceled = true;
        });
        QCOMPARE(f.link.SendAndWait("RO;", 1), SendResult::Ended);
        QVERIFY(f.port.ReceiveAndWait("OK\r\n"));
        QCOMPARE(f.state.RxBuffer, QByteArray());
        QCOMPARE(f.port.pending, QByteArray("OK\r\n"));
    }

    void aCancelledWaitSaysSo() {
        Fixture f;
        QTimer::singleShot(0, &f.link, [&f] { f.link.Waits().Cancel(); });
        QCOMPARE(f.link.SendAndWait("RO;", 1), SendResult::Cancelled);
        QVERIFY(f.link.tmrTimeOut.isActive());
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

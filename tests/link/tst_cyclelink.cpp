// The Cycle/Logging window's link, a driver: the port, the reception into RxBuffer, the reply time-out, the
// communication log and the time-out log, and the link against the chiller simulator on a pseudo-terminal.
#include "FakeSerialPort.h"
#include "MachinePort.h"
#include "SimProcess.h"
#include "TestPlatform.h"

#include "link/ChillerPort.h"
#include "link/CycleLink.h"
#include "platform/ProgramState.h"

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

using namespace Qt::Literals::StringLiterals;

namespace {

// A link on the fake port, logging to RUN1.DAT.Log in the test's folder (or not at all).
struct Fixture {
    explicit Fixture(bool logging = true) {
        FileError error;
        if (logging)
            opened = link.OpenComLog(logPath, error);
        link.SetTimeoutLog(TimPath());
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
    TestPlatform test;
    ProgramState state;
    CycleLink link{state, test.platform};
    FakeSerialPort& port = static_cast<FakeSerialPort&>(link.Port());
    QString dataPath = QDir(test.folder.path()).filePath(QStringLiteral("RUN1.DAT"));
    QString logPath = CycleLink::ComLogPath(dataPath);
    bool opened = false;
};

} // namespace

class tst_CycleLink : public QObject {
    Q_OBJECT
private slots:
    void openingAndWriting() {
        Fixture f;
        QVERIFY(f.link.OpenPort(3));
        QCOMPARE(f.port.openCount, 1);
        QCOMPARE(f.port.commPort, 3);
        QCOMPARE(f.port.settings, ChillerPort::Line());
        QVERIFY(f.link.Write("RO;"));
        QCOMPARE(f.port.written, QList<QByteArray>{"RO;"});
        QCOMPARE(f.Log(), f.Line("= Opening COM") + f.Line("= Writing:RO;"));
        // Bytes that did not go out are not logged as written.
        f.port.failOutput = true;
        QSignalSpy lost(&f.link, &CycleLink::PortLost);
        QVERIFY(!f.link.Write("TR0;"));
        QCOMPARE(f.Log(), f.Line("= Opening COM") + f.Line("= Writing:RO;"));
        QCOMPARE(lost.size(), 1);
        QVERIFY(!f.link.PortOpen());
    }

    void theReception_data() {
        QTest::addColumn<QByteArray>("held"); // in RxBuffer before
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QByteArray>("buffered");
        QTest::newRow("answer") << QByteArray("A") << QByteArray("OK\r\n") << QByteArray("AOK\r\n");
        QTest::newRow("empty reception") << QByteArray("A") << QByteArray() << QByteArray("A");
        QTest::newRow("256 stay") << QByteArray(256, 'x') << QByteArray("OK\r\n")
                                  << QByteArray(256, 'x') + "OK\r\n";
        QTest::newRow("257 are dropped")
            << QByteArray(257, 'x') << QByteArray("OK\r\n") << QByteArray("OK\r\n");
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QTest::newRow("every byte") << QByteArray() << all << all;
    }
    void theReception() {
        // Disarmed first, then logged as received, then appended, then told.
        QFETCH(QByteArray, held);
        QFETCH(QByteArray, received);
        QFETCH(QByteArray, buffered);
        Fixture f;
        QVERIFY(f.link.OpenPort(1));
        const QByteArray opening = f.Log();
        f.link.Arm();
        f.state.RxBuffer = held;
        bool armedWhenTold = true;
        QByteArray logWhenTold;
        connect(&f.link, &CycleLink::Received, this, [&] {
            armedWhenTold = f.link.Armed();
            logWhenTold = f.Log();
        });
        QSignalSpy told(&f.link, &CycleLink::Received);
        f.test.clock.Advance(2);
        QVERIFY(f.port.ReceiveAndWait(received));
        QCOMPARE(told.size(), 1);
        QVERIFY(!armedWhenTold);
        QCOMPARE(f.state.RxBuffer, buffered);
        QCOMPARE(logWhenTold, opening + "10:15:34= ReadStr:[" + received + "]\r\n");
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

    void nothingIsLoggedWithoutALog() {
        Fixture f(false);
        QVERIFY(f.link.OpenPort(1));
        QVERIFY(f.link.Write("RO;"));
        QVERIFY(f.port.ReceiveAndWait("OK\r\n"));
        QCOMPARE(f.port.written, QList<QByteArray>{"RO;"});
        QVERIFY(!QFile::exists(f.logPath));
    }

    void theTimeOut() {
        // Armed, it runs out once; disarmed or armed again, an earlier arming never comes; a reception
        // disarms. Real time, kept short.
        Fixture f;
        f.link.SetInterval(20);
        QSignalSpy timedOut(&f.link, &CycleLink::TimedOut);
        f.link.Arm();
        QVERIFY(timedOut.wait(2000));
        QCOMPARE(timedOut.size(), 1);
        QVERIFY(!f.link.Armed());

        f.link.Arm();
        f.link.Disarm();
        QVERIFY(f.link.OpenPort(1));
        f.link.Arm();
        QVERIFY(f.port.ReceiveAndWait("OK\r\n"));
        QVERIFY(!f.link.Armed());
        // The next arming runs out once; the two before it, cut short, add nothing on the way.
        f.link.Arm();
        QVERIFY(timedOut.wait(2000));
        QCoreApplication::processEvents();
        QCOMPARE(timedOut.size(), 2);
    }

    void aLostPortIsToldOnceAndReopenedQuietly_data() {
        QTest::addColumn<QString>("loss");
        QTest::addColumn<QString>("told"); // the start of the message; empty: none (an open that failed is
                                           // the caller's to tell)
        QTest::newRow("cannot open") << QStringLiteral("open") << QString();
        QTest::newRow("write refused")
            << QStringLiteral("write") << QStringLiteral("COM2 (/dev/fake2): the device");
        QTest::newRow("fails while open")
            << QStringLiteral("fail") << QStringLiteral("COM2 (/dev/fake2): the device");
    }
    void aLostPortIsToldOnceAndReopenedQuietly() {
        QFETCH(QString, loss);
        QFETCH(QString, told);
        Fixture f;
        QSignalSpy lost(&f.link, &CycleLink::PortLost);
        if (loss == QLatin1String("open")) {
            f.port.refuseOpen = true;
            QVERIFY(!f.link.OpenPort(2));
            QVERIFY(f.link.OpenFailureText(2).startsWith(QStringLiteral("Cannot open COM2 (/dev/fake2)")));
        } else {
            QVERIFY(f.link.OpenPort(2));
            QVERIFY(f.port.ReceiveAndWait("OK\r\n>ON: 1"));
            if (loss == QLatin1String("write")) {
                f.port.failOutput = true;
                QVERIFY(!f.link.Write("RO;"));
            } else {
                QVERIFY(f.port.FailAndWait(QStringLiteral("Input/output error")));
            }
            // Failing again before the chiller is heard is the same loss.
            QVERIFY(f.link.Reopen(2));
            f.port.failOutput = true;
            QVERIFY(!f.link.Write("TR0;"));
        }
        QVERIFY(f.link.Lost());
        QCOMPARE(lost.size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty())
            QVERIFY2(lost[0][0].toString().startsWith(told), qPrintable(lost[0][0].toString()));

        // The adapter is back: reopened quietly, the line the loss cut off dropped, whole lines kept.
        f.port.refuseOpen = false;
        f.port.failOutput = false;
        const QByteArray before = f.Log();
        QVERIFY(f.link.Reopen(2));
        QCOMPARE(f.state.RxBuffer, loss == QLatin1String("open") ? QByteArray() : QByteArray("OK\r\n"));
        QCOMPARE(f.Log(), before + f.Line("= Opening COM"));
        QVERIFY(f.link.Lost()); // until the chiller is heard
        QVERIFY(f.port.ReceiveAndWait("OK\r\n"));
        QVERIFY(!f.link.Lost());
        QCOMPARE(lost.size(), told.isEmpty() ? 0 : 1);
    }

    void theTimeoutLogGathersRunsAndAFailureToWriteItStopsNothing() {
        Fixture f;
        f.link.WriteTimeoutLog("= False Timeout, bypassed!");
        f.link.SetTimeoutLog(f.TimPath()); // the next run on the same data file
        f.link.WriteTimeoutLog("= Timeout Error Occurred.");
        QCOMPARE(f.Tim(), f.Line("= False Timeout, bypassed!") + f.Line("= Timeout Error Occurred."));

        // The log's place is taken by a folder: the line is skipped, quietly.
        QVERIFY(QFile::remove(f.TimPath()));
        QVERIFY(QDir().mkdir(f.TimPath()));
        QSignalSpy failed(&f.link, &CycleLink::ComLogFailed);
        f.link.WriteTimeoutLog("= Timeout Error Occurred.");
        QVERIFY(failed.isEmpty());
        // Without a time-out log nothing is written anywhere.
        f.link.SetTimeoutLog(QString());
        f.link.WriteTimeoutLog("= Timeout Error Occurred.");
    }

    void aLogThatCannotBeCreatedSaysWhy() {
        Fixture f(false);
        FileError error;
        QVERIFY(!f.link.OpenComLog(QStringLiteral("/dev/full"), error));
        QCOMPARE(error.number, EINVAL);
        QVERIFY(!f.link.ComLogOpen());
        QVERIFY(!f.link.OpenComLog(f.test.folder.path(), error));
        QCOMPARE(error.number, EISDIR);
        // Nothing to write to: the link works on without a log.
        QVERIFY(f.link.OpenPort(1));
        QVERIFY(f.link.Write("RO;"));
    }

    void aFullDiskIsReportedOnceAndTheLinkGoesOn() {
#ifdef Q_OS_UNIX
        Fixture f;
        QVERIFY(f.opened);
        QSignalSpy failed(&f.link, &CycleLink::ComLogFailed);
        // A limit on the size of written files fails the write as a full disk does.
        struct rlimit limit {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlim_t softLimit = limit.rlim_cur;
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        limit.rlim_cur = 50;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const bool opened = f.link.OpenPort(1);
        QList<bool> results;
        for (const QByteArray& command : {QByteArray("RO;"), QByteArray("TR0;"), QByteArray("RF;")})
            results.append(f.link.Write(command));
        limit.rlim_cur = softLimit;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(opened);
        QCOMPARE(results, QList<bool>(3, true));
        QCOMPARE(f.port.written, (QList<QByteArray>{"RO;", "TR0;", "RF;"}));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toString(), f.logPath);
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
    }

    void theSimulatorAnswers() {
        SimProcess sim;
        if (!sim.Start())
            QSKIP(qPrintable(sim.Error()));
        TestPlatform test;
        QVERIFY(UseSimulator(test.platform, sim));
        ProgramState state;
        CycleLink link(state, test.platform);
        const QString logPath =
            CycleLink::ComLogPath(QDir(test.folder.path()).filePath(QStringLiteral("R.DAT")));
        FileError error;
        QVERIFY2(link.OpenComLog(logPath, error), qPrintable(error.description));

        QVERIFY(link.OpenPort(1));
        QSignalSpy told(&link, &CycleLink::Received);
        QVERIFY(link.Write("RO;"));
        QVERIFY(told.wait(5000));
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

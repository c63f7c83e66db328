/*
 * PanelLink's tests, driven through FakeSerialPort so each event can be run and counted by hand.
 * The fixture gives the fake to the link, which owns it through a unique_ptr, and keeps a raw
 * pointer to inspect it. It also replaces the link's two callbacks with a switch and a counter.
 * The tests cover opening with the chiller's line settings, SendCommand opening the port on demand
 * and starting its time-out timer, how receptions fill ProgramState's RxBuffer, and how open and
 * write failures reach CommsLost exactly once.
 */
#include "FakeSerialPort.h"
#include "TestPlatform.h"

#include "link/PanelLink.h"
#include "platform/ProgramState.h"

#include <QSignalSpy>
#include <QTest>

class tst_PanelLink : public QObject {
    Q_OBJECT

    struct Fixture {
        TestPlatform test;
        ProgramState state;
        FakeSerialPort* port;
        PanelLink link;
        // Counts the calls the link makes to HandlePanelReply.
        int replies = 0;
        // Read by the link through CommsEnabled; set false to test receptions while communications
        // are off.
        bool commsOn = true;

        Fixture() : port(new FakeSerialPort), link(state, std::unique_ptr<SerialPort>(port)) {
            link.CommsEnabled = [this] { return commsOn; };
            link.HandlePanelReply = [this] { ++replies; };
        }
    };

private slots:
    // OpenPort passes the number through to the port and sets 9600 baud, no parity, 8 data bits,
    // one stop bit, and RTS/CTS together with XON/XOFF flow control.
    void openPortSetsTheChillerLine() {
        Fixture f;
        f.state.ComPort = 3;
        QVERIFY(f.link.OpenPort(f.state.ComPort));
        QCOMPARE(f.port->commPort, 3);
        QCOMPARE(f.port->settings.baudRate, 9600);
        QCOMPARE(f.port->settings.parity, LineSettings::Parity::None);
        QCOMPARE(f.port->settings.dataBits, 8);
        QCOMPARE(f.port->settings.stopBits, LineSettings::StopBits::One);
        QCOMPARE(f.port->settings.flowControl, LineSettings::FlowControl::RtsCtsXonXoff);
        QVERIFY(f.port->open);

        // Opening again closes the open port first.
        QVERIFY(f.link.OpenPort(2));
        // The second OpenPort makes one close and a second open, and moves the port to COM2.
        QCOMPARE(f.port->closeCount, 1);
        QCOMPARE(f.port->openCount, 2);
        QCOMPARE(f.port->commPort, 2);
    }

    // The command goes to the closed port as given, after the link opens it. The 5000 ms time-out
    // starts with the write.
    void sendCommandOpensTheClosedPortAndWritesExactly() {
        Fixture f;
        f.link.SendCommand("X@;", 1);
        QVERIFY(f.port->open);
        QCOMPARE(f.port->written, QList<QByteArray>{"X@;"});
        QVERIFY(f.link.tmrTimeOut.isActive());
        QCOMPARE(f.link.tmrTimeOut.interval(), 5000);
    }

    // With a 1000 ms interval, waiting until less than 900 ms remains makes a restart visible: a
    // restarted timer would show about 1000 ms again, more than `remaining`.
    void sendCommandLeavesARunningCountdownAlone() {
        Fixture f;
        // Real time is the point here: a restart would give the full interval again.
        f.link.tmrTimeOut.setInterval(1000);
        f.link.SendCommand("X@;", 1);
        QTRY_VERIFY(f.link.tmrTimeOut.remainingTime() < 900);
        const int remaining = f.link.tmrTimeOut.remainingTime();
        f.link.SendCommand("XA;", 1);
        QVERIFY(f.link.tmrTimeOut.isActive());
        QVERIFY(f.link.tmrTimeOut.remainingTime() <= remaining);
    }

    // A reception stops the time-out, appends the bytes to RxBuffer and calls HandlePanelReply
    // once.
    void receptionStopsTheTimeOutAndHandsOverTheText() {
        Fixture f;
        f.link.SendCommand("X@;", 1);
        QVERIFY(f.port->ReceiveAndWait("OK\r\n"));
        QVERIFY(!f.link.tmrTimeOut.isActive());
        QCOMPARE(f.state.RxBuffer, QByteArray("OK\r\n"));
        QCOMPARE(f.replies, 1);

        // A notification without characters still counts as an answer.
        f.link.SendCommand("X@;", 1);
        QVERIFY(f.port->ReceiveAndWait({}));
        QVERIFY(!f.link.tmrTimeOut.isActive());
        QCOMPARE(f.replies, 2);
    }

    // With communications off, the time-out is still stopped, but nothing is read: the bytes stay
    // in the fake's `pending`, and no reply is handed over.
    void receptionWithCommunicationsOffReadsNothing() {
        Fixture f;
        f.commsOn = false;
        f.link.SendCommand("X@;", 1);
        QVERIFY(f.port->ReceiveAndWait("late\r\n"));
        QVERIFY(!f.link.tmrTimeOut.isActive());
        QVERIFY(f.state.RxBuffer.isEmpty());
        QCOMPARE(f.port->pending, QByteArray("late\r\n"));
        QCOMPARE(f.replies, 0);
    }

    void receptionAppliesThe256CharacterRule_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("256 stays") << 256 << false;
        QTest::newRow("257 emptied") << 257 << true;
    }
    // A buffer holding 256 characters keeps them and gets the new text appended. At 257 the old
    // text is dropped first, so 257 'g' plus "!new" leaves only "!new".
    void receptionAppliesThe256CharacterRule() {
        QFETCH(int, before);
        QFETCH(bool, emptied);
        Fixture f;
        f.link.OpenPort(1);
        f.state.RxBuffer = QByteArray(before, 'g');
        QVERIFY(f.port->ReceiveAndWait("!new"));
        QCOMPARE(f.state.RxBuffer, emptied ? QByteArray("!new") : QByteArray(before, 'g') + "!new");
    }

    // The open is refused, so nothing is written and the time-out never starts. CommsLost carries
    // the port's name, the fake's device path and the port's own error text. No message box comes
    // from the platform's prompter.
    void aPortThatCannotOpenIsReportedOnce() {
        Fixture f;
        f.port->refuseOpen = true;
        f.port->lastError = QStringLiteral("Permission denied");
        f.port->lastErrorKind = SerialPort::ErrorKind::Permission;
        QSignalSpy lost(&f.link, &PanelLink::CommsLost);
        f.link.SendCommand("X@;", 2);
        QVERIFY(f.port->written.isEmpty());
        QVERIFY(!f.link.tmrTimeOut.isActive());
        QCOMPARE(lost.count(), 1);
        const QString text = lost[0][0].toString();
        QVERIFY2(text.startsWith(QStringLiteral("Cannot open COM2 (/dev/fake2):\r\nPermission denied\r\n")),
                 qPrintable(text));
        QVERIFY(f.test.prompter.boxes.isEmpty()); // the panel's logic shows it
    }

    void aFailedWriteIsReportedOnceAndSwitchesOff_data() {
        QTest::addColumn<bool>("alreadyOpen");
        QTest::addColumn<bool>("lineFailed"); // the port's own report of the failure is still to come
        QTest::newRow("the first command, which opens the port") << false << false;
        QTest::newRow("a command on the open port") << true << false;
        QTest::newRow("a command on a line that failed a moment ago") << true << true;
    }
    // Three cases: writes switched off on the first command (which opens the port), writes
    // switched off on an open port, or a failure raised but not yet announced. In each case the
    // write adds nothing to `written`, one CommsLost is sent, the port is closed and the time-out
    // is stopped.
    void aFailedWriteIsReportedOnceAndSwitchesOff() {
        QFETCH(bool, alreadyOpen);
        QFETCH(bool, lineFailed);
        Fixture f;
        if (alreadyOpen)
            f.link.SendCommand("X@;", 1);
        // What was written before the failing command: nothing, or the "X@;" that opened the port.
        const QList<QByteArray> before = f.port->written;
        if (lineFailed)
            f.port->Fail(QStringLiteral("Input/output error"));
        else
            f.port->failOutput = true;
        QSignalSpy lost(&f.link, &PanelLink::CommsLost);
        f.link.SendCommand("XA;", 1);
        QCOMPARE(f.port->written, before);
        QCOMPARE(lost.count(), 1);
        QVERIFY(!f.link.PortOpen());
        QVERIFY(!f.link.tmrTimeOut.isActive());
        const QString text = lost[0][0].toString();
        QVERIFY2(text.startsWith(QStringLiteral(
                     "COM1 (/dev/fake1): the device was disconnected or stopped responding, and the port has "
                     "been closed.\r\nInput/output error")),
                 qPrintable(text));

        // The port's own report of the failure, if any, changes nothing.
        QVERIFY(f.port->DeliverPending());
        QCOMPARE(lost.count(), 1);
    }

    // FailAndWait runs the event loop until the fake announces the failure. The link must then
    // close the port, stop the time-out and report once.
    void aPortThatFailsWhileOpenIsReportedOnce() {
        Fixture f;
        f.link.SendCommand("X@;", 1);
        QSignalSpy lost(&f.link, &PanelLink::CommsLost);
        QVERIFY(f.port->FailAndWait(QStringLiteral("Input/output error")));
        QCOMPARE(lost.count(), 1);
        QVERIFY(!f.link.tmrTimeOut.isActive());
        QVERIFY(!f.link.PortOpen());
        QVERIFY(lost[0][0].toString().startsWith(QStringLiteral(
            "COM1 (/dev/fake1): the device was disconnected or stopped responding, and the port has been "
            "closed.\r\nInput/output error")));
    }
};

QTEST_GUILESS_MAIN(tst_PanelLink)
#include "tst_panellink.moc"

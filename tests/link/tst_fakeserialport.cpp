// The in-memory port the link tests use keeps the real port's timing: announcements come at the next turn
// of the event loop, writes report failure, a failure is announced once and not after a close.
#include "FakeSerialPort.h"

#include <QSignalSpy>
#include <QTest>

class tst_FakeSerialPort : public QObject {
    Q_OBJECT
private slots:
    // Both receptions arrive before the event loop runs, so they wait together in `pending` and no
    // announcement has been made yet. Each arrival queues its own announcement. One `Input` call
    // then takes everything that waited, so the next call returns empty.
    void receivedBytesAreAnnouncedAtTheNextTurn() {
        FakeSerialPort port;
        QVERIFY(port.SetPortOpen(true));
        QSignalSpy announced(&port, &SerialPort::OnComm);
        port.Receive("OK");
        port.Receive("\r\n");
        QCOMPARE(announced.count(), 0);
        QCOMPARE(port.pending, QByteArray("OK\r\n"));
        QVERIFY(announced.wait(5000));
        // `wait` returns at the first announcement; the second may still be queued, so the count
        // is retried rather than compared once.
        QTRY_COMPARE(announced.count(), 2); // one announcement per arrival
        QCOMPARE(port.Input(), QByteArray("OK\r\n"));
        QCOMPARE(port.Input(), QByteArray());
    }

    // Bytes received before the open are dropped by the open. Bytes received while open are
    // dropped by the close. Neither is kept for a later `Input`.
    void aClosedPortReceivesNothingAndDropsWhatWaited() {
        FakeSerialPort port;
        port.Receive("before opening");
        QVERIFY(port.SetPortOpen(true));
        QVERIFY(port.pending.isEmpty());
        QSignalSpy announced(&port, &SerialPort::OnComm);
        port.Receive("late");
        QVERIFY(port.SetPortOpen(false));
        QVERIFY(port.pending.isEmpty());
        // As on the real port, an announcement already on its way still arrives, with nothing to read.
        QVERIFY(announced.wait(5000));
        QCOMPARE(port.Input(), QByteArray());
    }

    // Queued answers are handed out in order, one per successful write. The failed write to XB
    // uses none, so "?\r\n" is left for XC, and XD finds the queue empty. `DeliverPending` runs
    // whatever is queued without waiting, so an unchanged count shows that no announcement was
    // queued. `written` records only the writes that succeeded.
    void answersFollowSuccessiveWrites() {
        FakeSerialPort port;
        QVERIFY(port.SetPortOpen(true));
        port.AnswerNextWrite("OK\r\n");
        port.AnswerNextWrite("?\r\n");
        QSignalSpy announced(&port, &SerialPort::OnComm);
        QVERIFY(port.pending.isEmpty()); // nothing before the write

        QVERIFY(port.Output("XA;"));
        QCOMPARE(announced.count(), 0);
        QVERIFY(announced.wait(5000));
        QCOMPARE(port.Input(), QByteArray("OK\r\n"));

        port.failOutput = true;
        QVERIFY(!port.Output("XB;")); // a failed write is not answered
        QVERIFY(port.DeliverPending());
        QCOMPARE(announced.count(), 1);
        port.failOutput = false;

        QVERIFY(port.Output("XC;"));
        QVERIFY(announced.wait(5000));
        QCOMPARE(port.Input(), QByteArray("?\r\n"));
        QVERIFY(port.Output("XD;")); // no answer left
        QVERIFY(port.DeliverPending());
        QCOMPARE(announced.count(), 2);
        QCOMPARE(port.written, (QList<QByteArray>{"XA;", "XC;", "XD;"}));
    }

    // Three ways a line can be dead: never opened, writes switched off, or a failure raised but
    // not yet announced.
    void writesFailOnADeadLine_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("closed") << "closed";
        QTest::newRow("write switch") << "switch";
        QTest::newRow("failing, not yet announced") << "failing";
    }
    void writesFailOnADeadLine() {
        QFETCH(QString, how);
        FakeSerialPort port;
        if (how != QLatin1String("closed"))
            QVERIFY(port.SetPortOpen(true));
        if (how == QLatin1String("switch"))
            port.failOutput = true;
        if (how == QLatin1String("failing"))
            port.Fail(QStringLiteral("Input/output error"));
        QVERIFY(!port.Output("X@;"));
        QVERIFY(port.written.isEmpty());
        // A closed port's error text is not compared; only the two open cases must report the
        // disconnection.
        if (how != QLatin1String("closed")) {
            QCOMPARE(port.LastError(), QStringLiteral("Input/output error"));
            QCOMPARE(port.LastErrorKind(), SerialPort::ErrorKind::Disconnected);
        }
    }

    // The second `Fail` is ignored: only the first message is announced. The port stays open until
    // the announcement runs, which closes it. A later `DeliverPending` shows that nothing else was
    // queued.
    void aFailureIsAnnouncedOnceAtTheNextTurn() {
        FakeSerialPort port;
        QVERIFY(port.SetPortOpen(true));
        QSignalSpy failed(&port, &SerialPort::Failed);
        port.Fail(QStringLiteral("Inappropriate ioctl for device"));
        port.Fail(QStringLiteral("again"));
        QCOMPARE(failed.count(), 0);
        QVERIFY(port.PortOpen());
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Inappropriate ioctl for device"));
        QVERIFY(!port.PortOpen());
        QVERIFY(port.DeliverPending());
        QCOMPARE(failed.count(), 1);
    }

    // Closing before the failure is announced cancels the announcement, and reopening clears the
    // failure, so the next write succeeds.
    void aFailureClosedInTimeIsNotAnnounced() {
        FakeSerialPort port;
        QVERIFY(port.SetPortOpen(true));
        QSignalSpy failed(&port, &SerialPort::Failed);
        port.Fail(QStringLiteral("Input/output error"));
        QVERIFY(port.SetPortOpen(false));
        QVERIFY(port.DeliverPending());
        QCOMPARE(failed.count(), 0);
        QVERIFY(port.SetPortOpen(true)); // and the port works again
        QVERIFY(port.Output("X@;"));
    }
};

QTEST_GUILESS_MAIN(tst_FakeSerialPort)
#include "tst_fakeserialport.moc"

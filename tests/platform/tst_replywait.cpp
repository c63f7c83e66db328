#include "platform/ReplyWait.h"

#include "FakeSerialPort.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

using Outcome = ReplyWait::Outcome;

// A link as the tools have one: a command is written, a time-out armed, and the wait lasts until a reception
// or the time-out handling stops the countdown.
struct Link {
    Link() {
        timeOut.setTimerType(Qt::PreciseTimer);
        timeOut.setSingleShot(true);
        timeOut.setInterval(5000);
        QObject::connect(&port, &SerialPort::OnComm, &port, [this] {
            received += port.Input();
            timeOut.stop();
            wait.Recheck();
        });
        QObject::connect(&timeOut, &QTimer::timeout, &port, [this] {
            ++timeOuts;
            wait.Recheck();
        });
        port.SetPortOpen(true);
    }

    Outcome SendAndWait(const QByteArray& command) {
        timeOut.start();
        if (!port.Output(command))
            return Outcome::Cancelled;
        return wait.Wait([this] { return !timeOut.isActive(); });
    }

    FakeSerialPort port;
    QTimer timeOut;
    ReplyWait wait;
    QByteArray received;
    int timeOuts = 0;
};

} // namespace

class tst_ReplyWait : public QObject {
    Q_OBJECT
private slots:
    void endsOnReception();
    void endsOnTimeOut();
    void clockTicksInsideAWait();
    void stopInsideAWait();
    void quitInsideAWait();
    void ownerDeletedInsideAWait();
    void deletionWaitsForTheOutermostWait();
};

void tst_ReplyWait::endsOnReception() {
    Link link;
    link.port.AnswerNextWrite("OK\r\n");
    QCOMPARE(ReplyWait::Depth(), 0);
    QCOMPARE(link.SendAndWait("RO;"), Outcome::Ended);
    QCOMPARE(link.port.written, QList<QByteArray>{"RO;"});
    QCOMPARE(link.received, QByteArray("OK\r\n"));
    QVERIFY(!link.wait.Waiting());
    QCOMPARE(ReplyWait::Depth(), 0);
    QCOMPARE(link.timeOuts, 0);
}

void tst_ReplyWait::endsOnTimeOut() {
    Link link;
    link.timeOut.setInterval(20);
    QCOMPARE(link.SendAndWait("RO;"), Outcome::Ended);
    QCOMPARE(link.timeOuts, 1);
    QVERIFY(link.received.isEmpty());
}

void tst_ReplyWait::clockTicksInsideAWait() {
    Link link;
    QTimer clock;
    clock.setInterval(5);
    int ticks = 0;
    int depthAtTick = -1;
    // The run clock goes on ticking while a command waits; the chiller answers after the third tick.
    QObject::connect(&clock, &QTimer::timeout, &clock, [&] {
        depthAtTick = ReplyWait::Depth();
        if (++ticks == 3)
            link.port.Receive("OK\r\n");
    });
    clock.start();
    QCOMPARE(link.SendAndWait("TR1;"), Outcome::Ended);
    QCOMPARE(ticks, 3);
    QCOMPARE(depthAtTick, 1);
    QCOMPARE(link.received, QByteArray("OK\r\n"));
}

void tst_ReplyWait::stopInsideAWait() {
    // The user's Stop comes while Start waits for the answer to "RO;": Stop sends its own command and waits
    // inside Start's wait. Its answer ends both waits, as any reception does, and Stop finishes before
    // Start's caller goes on. A Cancel() after that finds no wait left to end.
    Link link;
    QStringList order;
    QTimer::singleShot(0, &link.port, [&] {
        link.port.AnswerNextWrite("OK\r\n");
        order.append(
            QStringLiteral("stop %1 depth %2").arg(int(link.SendAndWait("TR0;"))).arg(ReplyWait::Depth()));
        link.wait.Cancel();
    });
    order.append(
        QStringLiteral("start %1 depth %2").arg(int(link.SendAndWait("RO;"))).arg(ReplyWait::Depth()));

    const int ended = int(Outcome::Ended);
    QCOMPARE(order, (QStringList{QStringLiteral("stop %1 depth 1").arg(ended),
                                 QStringLiteral("start %1 depth 0").arg(ended)}));
    QCOMPARE(link.port.written, (QList<QByteArray>{"RO;", "TR0;"}));
    QCOMPARE(link.received, QByteArray("OK\r\n"));
}

void tst_ReplyWait::quitInsideAWait() {
    // Closing the launch pad ends the program with QCoreApplication::exit(): a wait under it returns at once
    // with Quit instead of keeping the program alive, and so does a wait its caller would start afterwards.
    Link link;
    Outcome first = Outcome::Ended;
    Outcome second = Outcome::Ended;
    QTimer::singleShot(0, &link.port, [&] {
        QTimer::singleShot(10, &link.port, [] { QCoreApplication::exit(0); });
        first = link.SendAndWait("RO;");
        second = link.SendAndWait("TR0;");
    });
    bool gaveUp = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &guard, [&gaveUp] {
        gaveUp = true;
        QCoreApplication::exit(1);
    });
    guard.start(3000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!gaveUp);
    QCOMPARE(first, Outcome::Quit);
    QCOMPARE(second, Outcome::Quit);
    QCOMPARE(ReplyWait::Depth(), 0);
}

void tst_ReplyWait::ownerDeletedInsideAWait() {
    auto wait = std::make_unique<ReplyWait>();
    QPointer<ReplyWait> guard = wait.get();
    QTimer::singleShot(0, [&wait] { wait.reset(); });
    QCOMPARE(wait ? wait->Wait([] { return false; }) : Outcome::Ended, Outcome::Destroyed);
    QVERIFY(!guard);
    QCOMPARE(ReplyWait::Depth(), 0);
}

void tst_ReplyWait::deletionWaitsForTheOutermostWait() {
    // A window unloaded under a wait (Exit clicked while a command waits) is deleted only after the wait has
    // returned to its caller, which still uses it.
    ReplyWait outer;
    ReplyWait inner;
    auto* window = new QObject;
    QPointer<QObject> watched = window;
    QList<bool> aliveAfter;
    QTimer::singleShot(0, &outer, [&] {
        ReplyWait::WhenNoWait(window, [window] { window->deleteLater(); });
        QTimer::singleShot(0, &inner, [&inner] { inner.Cancel(); });
        inner.Wait([] { return false; });
        aliveAfter.append(!watched.isNull()); // back in the outer wait
        outer.Cancel();
    });
    QCOMPARE(outer.Wait([] { return false; }), Outcome::Cancelled);
    aliveAfter.append(!watched.isNull()); // back with the outer wait's caller
    QCOMPARE(aliveAfter, (QList<bool>{true, true}));
    QTRY_VERIFY(watched.isNull());

    // A context that is gone before the waits end runs nothing.
    bool ran = false;
    auto* gone = new QObject;
    QTimer::singleShot(0, &outer, [&] {
        ReplyWait::WhenNoWait(gone, [&ran] { ran = true; });
        delete gone;
        outer.Cancel();
    });
    outer.Wait([] { return false; });
    QCoreApplication::sendPostedEvents();
    QVERIFY(!ran);

    // With no wait running the action runs at once.
    ReplyWait::WhenNoWait(&outer, [&ran] { ran = true; });
    QVERIFY(ran);
}

QTEST_GUILESS_MAIN(tst_ReplyWait)
#include "tst_replywait.moc"

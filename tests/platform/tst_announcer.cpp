// Announcements: what a screen reader receives (a notification with the text, shown in the window) and what
// it must not cost the user (the focus, a pixel of the window).
#include "platform/Announcer.h"

#include "HeardNotifications.h"

#include <QAccessible>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

class tst_Announcer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void speaksWithoutTouchingTheWindow();
    void everyTextIsToldAgainThroughOneNotification();
    void aHiddenWindowTellsNothing();
    void eachWindowTellsItsOwn();

private:
    // Made anew by init before each test function, so nothing recorded in one test reaches the
    // next.
    std::unique_ptr<HeardNotifications> heard;
};

void tst_Announcer::init() {
    heard = std::make_unique<HeardNotifications>();
}

void tst_Announcer::speaksWithoutTouchingTheWindow() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(QStringLiteral("first"), &window);
    auto* second = new QLineEdit(QStringLiteral("second"), &window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    second->setFocus();
    QCOMPARE(QApplication::focusWidget(), second);
    // The picture of the window before announcing; the comparison after the call requires that the
    // notification adds no visible pixel.
    const QImage before = window.grab().toImage();
    // Clear discards what was recorded while the window came up and second took focus, so the
    // checks below see only the Announce call.
    heard->Clear();

    // Announcing from first while second holds the focus: the focus must stay where it was.
    Announce(first, QStringLiteral("Alarm lamp: on"));

    QCOMPARE(heard->Texts(), QStringList{QStringLiteral("Alarm lamp: on")});
    QCOMPARE(QApplication::focusWidget(), second);
    QCOMPARE(heard->focusChanges, 0);
    // told[0].widget carries the notification; with no focus policy and mouse events passing
    // through it, it can take neither keyboard nor mouse from the user.
    QVERIFY(heard->told[0].widget->focusPolicy() == Qt::NoFocus);
    QVERIFY(heard->told[0].widget->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(window.grab().toImage(), before);
    // Tab still goes from one box to the other.
    QTest::keyClick(second, Qt::Key_Backtab);
    // Backtab from second landing on first shows that the notification widget sits nowhere in the
    // tab chain between them.
    QCOMPARE(QApplication::focusWidget(), first);
}

void tst_Announcer::everyTextIsToldAgainThroughOneNotification() {
    QWidget window;
    auto* child = new QWidget(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Announce(child, QStringLiteral("Status: Running"));
    // The same text again, from the window itself, is recorded a second time rather than dropped
    // as unchanged.
    Announce(&window, QStringLiteral("Status: Running"));
    Announce(child, QStringLiteral("Status: Stopped"));

    QCOMPARE(heard->Texts(),
             (QStringList{QStringLiteral("Status: Running"), QStringLiteral("Status: Running"),
                          QStringLiteral("Status: Stopped")}));
    // Counts children that answer with the notification role: three announcements must leave
    // exactly one.
    int notes = 0;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        notes += iface && iface->role() == QAccessible::Notification;
    }
    QCOMPARE(notes, 1);
}

void tst_Announcer::aHiddenWindowTellsNothing() {
    QWidget window;
    auto* child = new QWidget(&window);
    Announce(child, QStringLiteral("Pump lamp: off"));
    Announce(nullptr, QStringLiteral("nowhere"));
    QVERIFY(heard->told.isEmpty());
    // Nor later, when the window comes up: what was said while it was hidden is stale by then.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(heard->told.isEmpty());
}

void tst_Announcer::eachWindowTellsItsOwn() {
    QWidget a;
    QWidget b;
    a.show();
    b.show();
    // Only b is awaited; the notification must land in b's window and create nothing in a.
    QVERIFY(QTest::qWaitForWindowExposed(&b));

    Announce(&b, QStringLiteral("ALARM: 12 LOW FLOW"));

    QCOMPARE(heard->Texts(), QStringList{QStringLiteral("ALARM: 12 LOW FLOW")});
    QCOMPARE(heard->told[0].widget->window(), &b);
    QVERIFY(a.findChildren<QWidget*>().isEmpty());
}

QTEST_MAIN(tst_Announcer)
#include "tst_announcer.moc"

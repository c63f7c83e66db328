// Announcements: what a screen reader receives (a notification with the text, shown in the window) and what
// it must not cost the user (the focus, a pixel of the window).
#include "platform/Announcer.h"

#include <QAccessible>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// What a screen reader hears: a widget of the notification role shown with its name. (Without a platform
// accessibility bridge Qt sends no accessibility events, so the show events that make them are watched.)
class Listener : public QObject {
public:
    struct Told {
        QString text;
        QWidget* widget;
    };
    QList<Told> told;
    QList<QEvent::Type> focusEvents;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            focusEvents << event->type();
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(watched);
            if (iface && iface->role() == QAccessible::Notification)
                told.append({iface->text(QAccessible::Name), static_cast<QWidget*>(watched)});
        }
        return false;
    }
};

QStringList Texts(const QList<Listener::Told>& told) {
    QStringList texts;
    for (const Listener::Told& t : told)
        texts << t.text;
    return texts;
}

} // namespace

class tst_Announcer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void speaksWithoutTouchingTheWindow();
    void everyTextIsToldAgainThroughOneNotification();
    void aHiddenWindowTellsNothing();
    void eachWindowTellsItsOwn();

private:
    Listener listener;
};

void tst_Announcer::init() {
    listener.told.clear();
    listener.focusEvents.clear();
    qApp->installEventFilter(&listener);
}

void tst_Announcer::cleanup() {
    qApp->removeEventFilter(&listener);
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
    const QImage before = window.grab().toImage();
    listener.focusEvents.clear();

    Announce(first, QStringLiteral("Alarm lamp: on"));

    QCOMPARE(Texts(listener.told), QStringList{QStringLiteral("Alarm lamp: on")});
    QCOMPARE(QApplication::focusWidget(), second);
    QVERIFY(listener.focusEvents.isEmpty());
    QVERIFY(listener.told[0].widget->focusPolicy() == Qt::NoFocus);
    QVERIFY(listener.told[0].widget->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(window.grab().toImage(), before);
    // Tab still goes from one box to the other.
    QTest::keyClick(second, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), first);
}

void tst_Announcer::everyTextIsToldAgainThroughOneNotification() {
    QWidget window;
    auto* child = new QWidget(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Announce(child, QStringLiteral("Status: Running"));
    Announce(&window, QStringLiteral("Status: Running"));
    Announce(child, QStringLiteral("Status: Stopped"));

    QCOMPARE(Texts(listener.told),
             (QStringList{QStringLiteral("Status: Running"), QStringLiteral("Status: Running"),
                          QStringLiteral("Status: Stopped")}));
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
    QVERIFY(listener.told.isEmpty());
}

void tst_Announcer::eachWindowTellsItsOwn() {
    QWidget a;
    QWidget b;
    a.show();
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));

    Announce(&b, QStringLiteral("ALARM: 12 LOW FLOW"));

    QCOMPARE(Texts(listener.told), QStringList{QStringLiteral("ALARM: 12 LOW FLOW")});
    QCOMPARE(listener.told[0].widget->window(), &b);
    QVERIFY(a.findChildren<QWidget*>().isEmpty());
}

QTEST_MAIN(tst_Announcer)
#include "tst_announcer.moc"

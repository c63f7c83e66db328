#pragma once

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

// What a screen reader would speak of the program's announcements: every widget of the notification role that
// is shown, with its name at that moment. Without a platform accessibility bridge (as under the offscreen
// platform) Qt sends no accessibility events, so the show events that make them are watched instead. Listens
// from construction to destruction; also counts the focus changes in between.
class HeardNotifications : public QObject {
public:
    struct Told {
        QString text;
        QWidget* widget;
    };

    HeardNotifications() { qApp->installEventFilter(this); }
    ~HeardNotifications() override { qApp->removeEventFilter(this); }

    QList<Told> told;
    int focusChanges = 0;

    QStringList Texts() const {
        QStringList texts;
        for (const Told& t : told)
            texts << t.text;
        return texts;
    }

    void Clear() {
        told.clear();
        focusChanges = 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            ++focusChanges;
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(watched);
            if (iface && iface->role() == QAccessible::Notification)
                told.append({iface->text(QAccessible::Name), static_cast<QWidget*>(watched)});
        }
        return false;
    }
};

#pragma once

#include "ScreenReaderSwitch.h"

#include <QAccessible>
#include <QList>
#include <QStringList>

// The accessibility events assistive technology is sent while it lives, each with the object, the object's
// name in the program and the name and role a screen reader gets. Accessibility is on while it records, as a
// screen reader turns it on; the previous handler and state come back at the end. One at a time.
class AccessibleEvents {
public:
    struct Seen {
        QAccessible::Event type;
        QObject* object;
        QString objectName;
        QString name;
        QAccessible::Role role;
    };

    AccessibleEvents() : wasActive(QAccessible::isActive()) {
        current = this;
        previous = QAccessible::installUpdateHandler(&Record);
        recording = SetScreenReaderListening(true);
    }
    ~AccessibleEvents() {
        if (recording)
            SetScreenReaderListening(wasActive);
        QAccessible::installUpdateHandler(previous);
        current = nullptr;
    }
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    // Whether events reach the recorder on this platform.
    bool Recording() const { return recording; }

    // The object names of the events of one type, in order.
    QStringList Of(QAccessible::Event type) const {
        QStringList names;
        for (const Seen& event : seen)
            if (event.type == type)
                names.append(event.objectName);
        return names;
    }

    // The events of one type, in order.
    QList<Seen> All(QAccessible::Event type) const {
        QList<Seen> events;
        for (const Seen& event : seen)
            if (event.type == type)
                events.append(event);
        return events;
    }

    void Clear() { seen.clear(); }

private:
    static void Record(QAccessibleEvent* event) {
        if (!current)
            return;
        QObject* object = event->object();
        QAccessibleInterface* target = event->accessibleInterface();
        current->seen.append({event->type(), object, object ? object->objectName() : QString(),
                              target ? target->text(QAccessible::Name) : QString(),
                              target ? target->role() : QAccessible::NoRole});
    }

    static inline AccessibleEvents* current = nullptr;
    QList<Seen> seen;
    QAccessible::UpdateHandler previous = nullptr;
    bool wasActive;
    bool recording = false;
};

#pragma once

#include <QCoreApplication>
#include <QEvent>

// Delivers the calls queued so far, as the event loop would next: Stop, Stop Cycling and Exit act queued,
// after the click's own handling.
inline void DeliverQueuedClicks() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// Lets closed windows go as the event loop would: the queued calls first (Exit asks for the window's deletion
// queued as well), then the deletions asked for.
inline void DeleteClosedWindows() {
    DeliverQueuedClicks();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

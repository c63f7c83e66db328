#include "platform/Announcer.h"

#include "platform/AccessibleRoles.h"

#include <QString>
#include <QWidget>

namespace {

const QString NoteName = QStringLiteral("announcement");

// The notification a window speaks through: one pixel in the window's corner that draws nothing, takes
// neither the mouse nor the focus, and is shown again for every text.
QWidget* NewNote(QWidget* window) {
    auto* note = new QWidget(window);
    note->setObjectName(NoteName);
    SetAccessibleRole(note, QAccessible::Notification);
    note->setAttribute(Qt::WA_TransparentForMouseEvents);
    note->setAttribute(Qt::WA_NoSystemBackground);
    note->setFocusPolicy(Qt::NoFocus);
    note->setGeometry(0, 0, 1, 1);
    note->hide();
    return note;
}

} // namespace

void Announce(QWidget* where, const QString& text) {
    if (!where)
        return;
    QWidget* window = where->window();
    // A note shown in a hidden window would be shown, and told, with the window later.
    if (!window->isVisible())
        return;
    QWidget* note = window->findChild<QWidget*>(NoteName, Qt::FindDirectChildrenOnly);
    if (!note)
        note = NewNote(window);
    note->setAccessibleName(text);
    note->hide();
    note->show();
}

#include "platform/LogWindow.h"

#include <QEvent>

// A dialog-type window, modeless: X11 window managers keep only those in front of their owner.
LogWindow::LogWindow(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Text arrives while the user works in the tool window; showing it must not take the keyboard away.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void LogWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        setAccessibleName(windowTitle());
}

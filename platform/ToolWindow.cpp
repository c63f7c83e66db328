#include "platform/ToolWindow.h"

#include "platform/AccessibleRoles.h"
#include "platform/ToolHost.h"

#include <QCloseEvent>

// X11 window managers are told the owner only of a dialog-type window, so a tool is one (modeless still).
ToolWindow::ToolWindow(ToolHost& host, Qt::WindowFlags flags)
    : QWidget(host.HostWindow(), (flags & ~Qt::WindowType_Mask) | Qt::Dialog), toolHost(host) {
    // A screen reader reads the title and finds the status bar only in a window that says it is one.
    SetAccessibleRole(this, QAccessible::Window);
}

void ToolWindow::Exit() {
    if (exiting)
        return;
    exiting = true;
    ReleaseLink();
    toolHost.EnableToolMenus();
    UnloadCompanions();
    toolHost.TakeFocus();
    StopTimers();
    deleteLater();
}

void ToolWindow::closeEvent(QCloseEvent* event) {
    if (exiting)
        event->accept();
    else
        event->ignore();
}

#pragma once

#include <QWidget>

class ToolHost;
class QCloseEvent;

// A tool of the launch pad: a top-level window owned by its host (it stays in front of it and is minimised
// with it), without a close box, left only through its Exit. Both tools open and leave the same way.
class ToolWindow : public QWidget {
    Q_OBJECT
public:
    ToolWindow(ToolHost& host, Qt::WindowFlags flags);

    ToolHost& Host() const { return toolHost; }

protected:
    // Exit: the tool's link released, the host's menus back, the tool's companions unloaded, the focus back
    // to the host, and the window unloaded (deleted once the click that exits has ended).
    void Exit();
    // Exit's first step, before the menus come back (the Virtual Panel closes its port here).
    virtual void ReleaseLink() {}
    // Hides this window and unloads its companion windows, in the tool's own order.
    virtual void UnloadCompanions() = 0;
    // The last step before the window goes: timers stop at once.
    virtual void StopTimers() {}

    // The window manager's close (Alt+F4 and the like) must not get round Exit.
    void closeEvent(QCloseEvent* event) override;

private:
    ToolHost& toolHost;
    bool exiting = false;
};

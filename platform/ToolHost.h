#pragma once

struct Platform;
struct ProgramState;
class QWidget;

// What a tool window needs of the window that opened it, and nothing more: the program-wide state (the port
// among it), the platform seams, a window to be owned by, and the menus and the focus given back at Exit.
class ToolHost {
public:
    virtual ~ToolHost() = default;
    virtual ProgramState& State() const = 0;
    virtual const Platform& Seams() const = 0;
    virtual QWidget* HostWindow() = 0;
    // The host's menus that an open tool has disabled, enabled again.
    virtual void EnableToolMenus() = 0;
    virtual void TakeFocus() = 0;
};

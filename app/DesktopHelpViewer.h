#pragma once

#include "platform/HelpViewer.h"

#include <QPointer>

class HelpWindow;
class QProcess;

// Hands the compiled help file to the desktop's viewer for its type where one is registered, and otherwise
// shows the manual in the program's own help window, one at most.
class DesktopHelpViewer : public HelpViewer {
public:
    DesktopHelpViewer();
    ~DesktopHelpViewer() override;

    bool HasDesktopViewer() override;
    bool OpenInDesktopViewer(const QString& path) override;
    bool ShowTopic(const QString& collection, const QString& topic) override;

private:
    void AskForViewer();

    QPointer<QProcess> query;
    bool registered = false;
    HelpWindow* window = nullptr;
};

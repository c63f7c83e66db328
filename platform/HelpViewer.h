#pragma once

#include <QString>

// Shows the user's manual: the compiled help file in the desktop's viewer for it, or a topic of the help
// collection in the program's own help window.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // True when the desktop has a program registered for compiled help files.
    virtual bool HasDesktopViewer() = 0;
    // Hands the compiled help file to that program. False when it could not be started.
    virtual bool OpenInDesktopViewer(const QString& path) = 0;
    // Shows a topic (a page of the manual, with an optional #anchor) of the help collection in the program's
    // help window and brings the window to the front. False when the collection is missing or broken.
    virtual bool ShowTopic(const QString& collection, const QString& topic) = 0;
};

#pragma once

#include <QString>

class HelpViewer;
class Prompter;

// Opens the user's manual when F1 is pressed: the compiled help file where the desktop has a viewer for it,
// otherwise the topic in the program's own help window; and tells the user once when neither can be opened.
class HelpLauncher {
public:
    HelpLauncher(HelpViewer& viewer, Prompter& prompter);

    // The compiled help file; the help collection is beside it.
    void SetHelpFile(const QString& path);
    QString HelpFile() const;
    QString CollectionFile() const;

    void Open(const QString& topic);

private:
    HelpViewer& Viewer;
    Prompter& Prompt;
    QString Path;
    bool Reporting = false; // the failure box is up; F1 inside it must not stack another one
};

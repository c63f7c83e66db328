#pragma once

#include <QString>

class HelpViewer;
class Prompter;

// Opens the user's manual when F1 is pressed, and tells the user once when it cannot be opened.
class HelpLauncher {
public:
    HelpLauncher(HelpViewer& viewer, Prompter& prompter);

    void SetHelpFile(const QString& path);
    QString HelpFile() const;

    void Open();

private:
    HelpViewer& Viewer;
    Prompter& Prompt;
    QString Path;
    bool Reporting = false; // the failure box is up; F1 inside it must not stack another one
};

#pragma once

#include <QObject>

class HelpLauncher;

// Opens the user's manual on F1 in every window of the program, modal dialogs and message boxes included.
// It installs itself on the application when created.
class HelpKeyFilter : public QObject {
    Q_OBJECT
public:
    HelpKeyFilter(HelpLauncher& launcher, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HelpLauncher& Launcher;
};

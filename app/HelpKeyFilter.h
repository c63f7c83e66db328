#pragma once

#include <QObject>
#include <QString>

class HelpLauncher;

// Opens the user's manual on F1 in every window of the program, modal dialogs and message boxes included,
// at the topic of the window where it was pressed. It installs itself on the application when created.
class HelpKeyFilter : public QObject {
    Q_OBJECT
public:
    HelpKeyFilter(HelpLauncher& launcher, QObject* parent);

    // The topic of the window that holds `receiver` (a widget or a window): its own chapter, a message box's
    // entry in the troubleshooting chapter, else that of the window it belongs to, else the first page.
    // Empty inside the help window itself.
    static QString TopicOf(QObject* receiver);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HelpLauncher& Launcher;
};

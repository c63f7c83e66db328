#pragma once

#include <QWidget>

class QEvent;

// A window a tool shows beside itself with a log of the chiller's text (the Alert and Output windows):
// modeless and owned by that tool, shown without taking the keyboard, deleted when the user closes it.
class LogWindow : public QWidget {
    Q_OBJECT
public:
    explicit LogWindow(QWidget* owner);

protected:
    // Assistive technology reads the window by its caption, which names the port once text is shown.
    void changeEvent(QEvent* event) override;
};

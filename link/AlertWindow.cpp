#include "link/AlertWindow.h"

#include "link/frmAlert.h"
#include "platform/Announcer.h"
#include "platform/LogBox.h"
#include "platform/ProgramState.h"
#include "platform/Text8.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

AlertWindow::AlertWindow(QWidget* ownerWindow, const ProgramState& programState)
    : QObject(ownerWindow), owner(ownerWindow), state(programState) {}

AlertWindow::~AlertWindow() {
    Unload();
}

void AlertWindow::Prepare() {
    if (!window)
        Load();
    log.clear();
    window->txtAlert->clear();
    Append(QByteArrayLiteral("Messages from Chiller...\r\n"));
    window->hide();
}

void AlertWindow::AlertMessage(const QByteArray& text) {
    if (!window)
        Load();
    window->show();
    window->setWindowTitle(QStringLiteral("Alert") + PortSuffix(state.ComPort));
    Append(text);
    // The window comes up without the keyboard focus, so a screen reader would not notice the message.
    const QString spoken = Text8::ToDisplay(text).simplified();
    if (!spoken.isEmpty())
        Announce(window, spoken);
}

void AlertWindow::Unload() {
    delete window.data();
    window.clear();
    log.clear();
}

frmAlert* AlertWindow::Window() const {
    return window.data();
}

QByteArray AlertWindow::Text() const {
    return log;
}

bool AlertWindow::eventFilter(QObject* watched, QEvent* event) {
    // The window deletes itself later on its close; from now on it is gone with its text, so that a message
    // in between loads a fresh one.
    if (event->type() == QEvent::Close && watched == window) {
        window->removeEventFilter(this);
        window.clear();
        log.clear();
    }
    return QObject::eventFilter(watched, event);
}

void AlertWindow::Load() {
    log.clear();
    window = new frmAlert(owner);
    window->installEventFilter(this);
}

void AlertWindow::Append(const QByteArray& text) {
    AppendToLogBox(window->txtAlert, log, text);
    log += text;
    // Steady alarms for days would otherwise grow the box without bound.
    RemoveLogBoxFront(window->txtAlert, log, LogFrontCut(log, TextLimit));
}

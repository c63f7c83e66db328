#include "link/AlertWindow.h"

#include "app/ProgramState.h"
#include "link/frmAlert.h"
#include "platform/Text8.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

AlertWindow::AlertWindow(QWidget* owner, const ProgramState& state)
    : QObject(owner), owner(owner), state(state) {}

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
    QByteArray shown = text;
    // A CR LF split over two messages is one line break, not two.
    if (log.endsWith('\r') && shown.startsWith('\n'))
        shown.remove(0, 1);
    log += text;

    // CR LF, and a lone CR or LF inside a message, each become one line break.
    QString display = Text8::ToDisplay(shown);
    display.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    display.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    // Inserting at the document's end keeps a long log cheap; the caret then follows the newest line.
    QTextCursor end(window->txtAlert->document());
    end.movePosition(QTextCursor::End);
    end.insertText(display);
    window->txtAlert->setTextCursor(end);
    // A longer line may bring in the horizontal scroll bar; lay it out now so the last line is not under it.
    QCoreApplication::sendPostedEvents(window->txtAlert, QEvent::LayoutRequest);
    window->txtAlert->ensureCursorVisible();
}

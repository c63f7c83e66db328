#include "cycling/OutputWindow.h"

#include "cycling/frmOutput.h"
#include "platform/ButtonFace.h"
#include "platform/LogBox.h"
#include "platform/NumberText.h"
#include "platform/ProgramState.h"

#include <QCheckBox>
#include <QEvent>
#include <QPushButton>

OutputWindow::OutputWindow(QWidget* ownerWindow, const ProgramState& programState,
                           std::function<bool()> outputShown)
    : QObject(ownerWindow), owner(ownerWindow), state(programState), showOutput(std::move(outputShown)) {}

OutputWindow::~OutputWindow() {
    // The owner is going away: no close, no events, only the window's end.
    frmOutput* closing = window.data();
    Forget();
    delete closing;
}

void OutputWindow::AppendOutput(const QByteArray& added) {
    if (!showOutput())
        return;
    if (!window)
        Load();
    if (!window->isVisible())
        window->show();
    window->raise();
    window->setWindowTitle(QStringLiteral("Output received from COM Port ") +
                           NumberText::SignedInt(state.ComPort));

    // The oldest line goes before the new text is added, so the text settles just over the limit.
    const qsizetype firstLineFeed = text.indexOf('\n');
    const qsizetype dropped = text.size() > TextLimit && firstLineFeed >= 0 ? firstLineFeed + 1 : 0;
    AppendToLogBoxDroppingFront(window->txtOutput, text, dropped, added);
}

void OutputWindow::SetStopCycling(bool running) {
    if (!window)
        Load();
    QPushButton* button = window->cmdStop2;
    button->setEnabled(running);
    SetButtonFace(button, running ? std::optional(frmOutput::LightRed) : std::nullopt);
}

void OutputWindow::Unload() {
    QPointer<frmOutput> closing = window;
    Forget();
    // Closing deletes the window once control is back in the event loop, so that "Stop Cycling" may unload
    // the window from inside its own click.
    if (closing)
        closing->close();
}

frmOutput* OutputWindow::Window() const {
    return window.data();
}

QByteArray OutputWindow::Text() const {
    return text;
}

bool OutputWindow::eventFilter(QObject* watched, QEvent* event) {
    // The window deletes itself later on its close; from now on it is gone with its text, so that a line in
    // between creates a fresh one.
    if (event->type() == QEvent::Close && watched == window)
        Forget();
    return QObject::eventFilter(watched, event);
}

void OutputWindow::Load() {
    text.clear();
    window = new frmOutput(owner);
    window->installEventFilter(this);
    connect(window->chkUpdateOutput, &QCheckBox::toggled, this, &OutputWindow::ContinuousUpdateChanged);
    connect(window->cmdStop2, &QPushButton::clicked, this, &OutputWindow::StopCyclingClicked);
}

void OutputWindow::Forget() {
    if (window)
        window->removeEventFilter(this);
    window.clear();
    text.clear();
}

#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

struct ProgramState;
class frmAlert;
class QWidget;

// Not a window: a tool window's handle on its Alert window, the widget frmAlert (frmAlert.h). It loads the
// window hidden when the tool opens, shows it with each message and unloads it when the tool exits. The log
// is kept as the chiller's 8-bit text with its CR LF.
class AlertWindow : public QObject {
    Q_OBJECT
public:
    AlertWindow(QWidget* owner, const ProgramState& state);
    ~AlertWindow() override;

    // Loads the window hidden with the heading "Messages from Chiller..." and its CR LF.
    void Prepare();

    // Shows the window (loading it again, empty, if the user closed it), names the port in the caption,
    // appends the text and puts the caret at its end; a screen reader is told the text.
    void AlertMessage(const QByteArray& text);

    // Destroys the window and its text.
    void Unload();

    frmAlert* Window() const;
    QByteArray Text() const;

    // The log keeps its newest characters, CR and LF counted each, up to this many: each message that takes
    // it over drops the oldest whole lines until it is within; a newest line longer than this keeps its
    // newest characters.
    static constexpr int TextLimit = 100000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    void Append(const QByteArray& text);

    QWidget* owner;
    const ProgramState& state;
    QPointer<frmAlert> window;
    QByteArray log;
};

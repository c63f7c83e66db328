#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <functional>

struct ProgramState;
class frmOutput;
class QWidget;

// Not a window: the Cycle/Logging window's handle on its Output window, the widget frmOutput (frmOutput.h).
// It creates the window when first written to, writes the lines of a run while the feed is on and forgets
// it, text and all, when it is closed. The text is kept as the chiller's 8-bit text with its CR LF; the
// 10000-character limit counts those characters.
class OutputWindow : public QObject {
    Q_OBJECT
public:
    // showOutput tells whether the feed is on at the moment of each append.
    OutputWindow(QWidget* owner, const ProgramState& state, std::function<bool()> showOutput);
    ~OutputWindow() override;

    // While the feed is on: shows and raises the window (a fresh one if it was closed), names the port in the
    // caption, drops the oldest line once the text is over the limit, appends the text and puts the caret at
    // its end.
    void AppendOutput(const QByteArray& text);

    // "Stop Cycling" during a run: enabled and light red; after it: disabled with the button face colour.
    // A closed window is created for it, hidden.
    void SetStopCycling(bool running);

    // Closes the window; it is destroyed with its text.
    void Unload();

    frmOutput* Window() const;
    QByteArray Text() const;

    static constexpr int TextLimit = 10000;

signals:
    // The user switched "Continuous Update"; the owner makes its feed and its own check box follow.
    void ContinuousUpdateChanged(bool checked);
    // The user pressed "Stop Cycling"; the owner stops the run and then unloads this window.
    void StopCyclingClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    void Forget();

    QWidget* owner;
    const ProgramState& state;
    std::function<bool()> showOutput;
    QPointer<frmOutput> window;
    QByteArray text;
};

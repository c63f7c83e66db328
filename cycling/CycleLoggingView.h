#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// The texts of the Cycle/Logging window's two status bars; element 0 is panel 1.
struct StatusBarPanels {
    std::array<QString, 6> StatusBar1;
    std::array<QString, 4> StatusBar2;
};

// What the Cycle/Logging window's logic and its run engine need of the window. Message boxes go through the
// platform's prompter.
class CycleLoggingView {
public:
    virtual ~CycleLoggingView() = default;
    // The controls of an active run (true) or of the idle window (false).
    virtual void SetRunControls(bool active) = 0;
    virtual void ShowStatusBars(const StatusBarPanels& panels) = 0;
    // The Output window, which shows the text only while ShowOutput is set.
    virtual void AppendOutput(const QByteArray& text) = 0;
    // The Alert window: shown, with the text appended.
    virtual void AlertMessage(const QByteArray& text) = 0;
    // The Output window's "Stop Cycling": enabled and light red while a run goes on (true), disabled with the
    // button face after it (false). A closed Output window is created for it, hidden.
    virtual void SetStopCycling(bool running) = 0;
    // Closes the Output window; it goes with its text.
    virtual void UnloadOutput() = 0;

    // The controls a refused Start puts the keyboard focus on.
    enum class Control { cmdSetTemperatures, txtTimeInput, txtIntervalInput, cmdFileNew };
    virtual void SetFocus(Control control) = 0;
};

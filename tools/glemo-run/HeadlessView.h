#pragma once

#include "RunEvents.h"

#include "cycling/CycleLoggingView.h"

#include <QString>

// The Cycle/Logging window as a run without a display has it: the status word of the status bar and the
// Alert window's lines become events; the controls, the Output window and the focus are nobody's.
class HeadlessView : public CycleLoggingView {
public:
    explicit HeadlessView(RunEvents& events);

    void SetRunControls(bool) override {}
    // Tells the status word ("Running", "Stopped", ...) when it changed.
    void ShowStatusBars(const StatusBarPanels& panels) override;
    void AppendOutput(const QByteArray&) override {}
    // One alarm or stop line, without its CR LF.
    void AlertMessage(const QByteArray& text) override;
    void SetStopCycling(bool) override {}
    void UnloadOutput() override {}
    void SetFocus(Control) override {}

private:
    RunEvents& events;
    // As the window loads: nothing is told until a run changes it.
    QString status = QStringLiteral("Stopped");
};

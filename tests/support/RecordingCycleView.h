#pragma once

#include "cycling/CycleLogging.h"

#include <QByteArray>
#include <QList>

#include <functional>

// The Cycle/Logging window as its logic sees it, recording every call instead of drawing.
class RecordingCycleView : public CycleLoggingView {
public:
    void SetRunControls(bool active) override { runControls.append(active); }
    void ShowStatusBars(const StatusBarPanels& shown) override { panels = shown; }
    void AppendOutput(const QByteArray& text) override { output.append(text); }
    void AlertMessage(const QByteArray& text) override {
        alerts.append(text);
        if (onAlert)
            onAlert();
    }
    void SetStopCycling(bool running) override { stopCycling.append(running); }
    void UnloadOutput() override { ++outputUnloads; }
    void SetFocus(Control control) override { focus.append(control); }

    QList<bool> runControls;
    StatusBarPanels panels;
    QList<QByteArray> output;
    QList<QByteArray> alerts;
    QList<bool> stopCycling;
    int outputUnloads = 0;
    QList<Control> focus;
    std::function<void()> onAlert; // runs inside the reception of an alarm line: inside a command's wait
};

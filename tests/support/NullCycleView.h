#pragma once

#include "cycling/CycleLogging.h"

// The Cycle/Logging window as its logic sees it, drawing nothing: for long runs where only the files count.
class NullCycleView : public CycleLoggingView {
public:
    void SetRunControls(bool) override {}
    void ShowStatusBars(const StatusBarPanels&) override {}
    void AppendOutput(const QByteArray&) override {}
    void AlertMessage(const QByteArray&) override {}
    void SetStopCycling(bool) override {}
    void UnloadOutput() override {}
    void SetFocus(Control) override {}
};

#pragma once

#include "cycling/CycleLogging.h"
#include "cycling/CycleSettings.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

#include <optional>

// The rules of a run that need no chiller: the checks before Start, the step order and the set-point
// commands. A grey (2) check counts as unchecked in all of them.
namespace CycleRun {

// A Start refused by its settings: the message (title "Wrong Input", warning) and where the focus goes.
struct Refusal {
    QString text;
    CycleLoggingView::Control focus;
};

// The checks of Start in their order: the temperatures of the enabled channels in the checked steps (the last
// wrong pair is named), the checked steps' times, the monitor time, the interval, the file name.
std::optional<Refusal> CheckSettings(const CycleSettings& settings);

// The first checked step, 0 when none is checked.
int FirstCheckedStep(const CycleSettings& settings);

// The step after `current` in a cycle: the next checked one, after the last checked one the first checked
// one again with Repeat; 0 when the run ends there (no Repeat, or no checked step at all).
int NextStep(const CycleSettings& settings, int current);

// One set-point command per enabled channel, channels 1, 2, 3 in order, for the step's temperatures.
QList<QByteArray> StepSetPointCommands(const CycleSettings& settings, int step, QChar decimalSeparator);

} // namespace CycleRun

/*
 * Holds the cycle and logging parameters. Every read and write goes through CheckSlot or TextSlot,
 * which map a field and its index to a member, or to null when the index does not exist. Setters
 * refuse a null slot or a bad value and do nothing for an unchanged value. Otherwise they store
 * the value and emit the matching change signal. Switching monitor mode also resets the steps and
 * Repeat through the same setters.
 */
#include "cycling/CycleSettings.h"

#include "platform/NumberText.h"

namespace {

// Shared by the constructor and SetDefaults, so both give the same start values.
const QString DefaultTemperature = QStringLiteral("20");
const QString DefaultStepTime = QStringLiteral("120");

} // namespace

// The per-step texts are written directly, so no TextChanged is emitted here; the other fields
// start from their member initializers.
CycleSettings::CycleSettings(QObject* parent) : QObject(parent) {
    for (auto& step : tempInput)
        step.fill(DefaultTemperature);
    stepTimeInput.fill(DefaultStepTime);
}

void CycleSettings::SetDefaults() {
    // Monitor mode is set first: clearing it from 1 or grey checks the steps and Repeat, which the
    // explicit calls below then find already set and skip.
    SetChkMonitorMode(0);
    for (int i = 0; i < StepCount; ++i)
        SetChkStep(i, 1);
    SetChkRepeat(1);
    SetTxtTimeInput(QStringLiteral("48"));
    SetTxtIntervalInput(QStringLiteral("30"));
    SetFormat(ChillerProtocol::TE4a);
    SetChkFileLog(0);
    SetTxtFilename(QString());
    SetChkShowOutput(0);
    SetChkShowAlert(1);
    for (int c = 0; c < ChannelCount; ++c)
        SetChkEnableChannel(c, c == 0 ? 1 : 0);
    for (int step = 1; step <= StepCount; ++step) {
        for (int c = 0; c < ChannelCount; ++c)
            SetTxtTempInput(step, c, DefaultTemperature);
        SetTxtTimeInputN(step, DefaultStepTime);
    }
    SetUnit(TimeUnit::Min);
}

// Array fields accept their own range and scalar fields only index 0. Everything else yields null,
// which Check reads as 0 and SetCheck refuses.
int* CycleSettings::CheckSlot(CheckField field, int index) {
    switch (field) {
    case CheckField::chkStep:
        return index >= 0 && index < StepCount ? &steps[index] : nullptr;
    case CheckField::chkEnableChannel:
        return index >= 0 && index < ChannelCount ? &enableChannel[index] : nullptr;
    default:
        break;
    }
    if (index != 0)
        return nullptr;
    switch (field) {
    case CheckField::chkRepeat:
        return &repeat;
    case CheckField::chkMonitorMode:
        return &monitorMode;
    case CheckField::chkFileLog:
        return &fileLog;
    case CheckField::chkShowOutput:
        return &showOutput;
    case CheckField::chkShowAlert:
        return &showAlert;
    default:
        return nullptr;
    }
}

// Per-step texts take the 1-based step, so (txtTempInputN, 5, 2) is tempInput[4][2]. txtTimeInputN
// must come with channel 0, and step 0 or 6 yields null.
QString* CycleSettings::TextSlot(TextField field, int index, int channel) {
    const bool stepIndex = index >= 1 && index <= StepCount;
    switch (field) {
    case TextField::txtTempInputN:
        return stepIndex && channel >= 0 && channel < ChannelCount ? &tempInput[index - 1][channel] : nullptr;
    case TextField::txtTimeInputN:
        return stepIndex && channel == 0 ? &stepTimeInput[index - 1] : nullptr;
    default:
        break;
    }
    if (index != 0 || channel != 0)
        return nullptr;
    switch (field) {
    case TextField::txtTimeInput:
        return &timeInput;
    case TextField::txtIntervalInput:
        return &intervalInput;
    case TextField::txtFilename:
        return &filename;
    default:
        return nullptr;
    }
}

int CycleSettings::Check(CheckField field, int index) const {
    // The const_cast only reuses the lookup; the slot is read, never written.
    const int* slot = const_cast<CycleSettings*>(this)->CheckSlot(field, index);
    return slot ? *slot : 0;
}

bool CycleSettings::SetCheck(CheckField field, int index, int value) {
    int* slot = CheckSlot(field, index);
    if (!slot || value < 0 || value > 2)
        return false;
    // An unchanged value counts as success but emits nothing.
    if (*slot == value)
        return true;
    *slot = value;
    // The signal goes out before the cascade below, so listeners see the monitor-mode change ahead
    // of the step and Repeat changes.
    emit CheckChanged(field, index, value);

    // Switching monitor mode on clears the steps and Repeat, switching it off checks them all again; grey
    // is not monitor mode.
    if (field == CheckField::chkMonitorMode) {
        // Monitor mode 1 clears the steps and Repeat, while 0 or grey 2 checks them. Each setter
        // emits only for the fields it actually changes.
        const int stepValue = value == 1 ? 0 : 1;
        SetChkRepeat(stepValue);
        for (int i = 0; i < StepCount; ++i)
            SetChkStep(i, stepValue);
    }
    return true;
}

QString CycleSettings::Text(TextField field, int index, int channel) const {
    const QString* slot = const_cast<CycleSettings*>(this)->TextSlot(field, index, channel);
    return slot ? *slot : QString();
}

bool CycleSettings::SetText(TextField field, int index, int channel, const QString& text) {
    QString* slot = TextSlot(field, index, channel);
    if (!slot)
        return false;
    // Texts are compared exactly, so "20" and " 20" count as different and both emit.
    if (*slot == text)
        return true;
    *slot = text;
    emit TextChanged(field, index, channel, text);
    return true;
}

void CycleSettings::SetFormat(DataFormat value) {
    if (format == value)
        return;
    format = value;
    emit FormatChanged(value);
}

void CycleSettings::SetUnit(TimeUnit value) {
    if (unit == value)
        return;
    unit = value;
    emit UnitChanged(value);
}

double StepDurationMinutes(const CycleSettings& settings, int step) {
    // Monitor mode ignores the step and the unit: txtTimeInput is hours, so "48" gives 2880
    // minutes.
    if (settings.MonitorMode())
        return NumberText::Value(settings.txtTimeInput()) * 60.0;
    if (step < 1 || step > CycleSettings::StepCount)
        return 0.0;
    // For example, a step time of "120" gives 7200 minutes in Hr, 2 in Sec and 120 in Min.
    const double time = NumberText::Value(settings.txtTimeInputN(step));
    switch (settings.Unit()) {
    case CycleSettings::TimeUnit::Hr:
        return time * 60.0;
    case CycleSettings::TimeUnit::Sec:
        return time / 60.0;
    case CycleSettings::TimeUnit::Min:
        break;
    }
    return time;
}

/*
 * Carries out the run rules that need no chiller: the checks before Start, the walk through the
 * checked steps, and the set-point commands of one step. Every check field passes through Checked,
 * so only the value 1 counts. A grey 2 behaves exactly like 0 here.
 */
#include "cycling/CycleRun.h"

#include "link/ChillerProtocol.h"
#include "platform/NumberText.h"

namespace {

// Only 1 is checked; 0 and grey 2 both read as unchecked.
bool Checked(int value) {
    return value == 1;
}

} // namespace

std::optional<CycleRun::Refusal> CycleRun::CheckSettings(const CycleSettings& settings) {
    using Control = CycleLoggingView::Control;
    const QString wrongTime = QStringLiteral("Incorrect time - Try again!");
    if (!settings.MonitorMode()) {
        // The temperature loop does not stop at the first bad value, so each later bad pair
        // overwrites the earlier one. For example, if channel 1 step 2 and channel 3 step 4 are
        // both wrong, the message names channel 3 step 4.
        std::optional<Refusal> wrong;
        for (int c = 0; c < CycleSettings::ChannelCount; ++c) {
            if (!Checked(settings.chkEnableChannel(c)))
                continue;
            for (int step = 1; step <= CycleSettings::StepCount; ++step) {
                if (!Checked(settings.chkStep(step - 1)))
                    continue;
                const QString text = settings.txtTempInput(step, c);
                // A value of 0 is accepted only when the text is exactly "0", so any other text
                // that reads as 0 is refused.
                if (NumberText::Value(text) == 0 && text != QLatin1String("0"))
                    wrong = Refusal{QStringLiteral("Incorrect temperature value in CHANNEL ") +
                                        NumberText::SignedInt(c + 1) + QStringLiteral(" STEP ") +
                                        QString::number(step) + QStringLiteral(" - Try again!"),
                                    Control::cmdSetTemperatures};
            }
        }
        // A bad temperature wins over a bad step time, because the time loop runs only after it.
        if (wrong)
            return wrong;
        for (int step = 1; step <= CycleSettings::StepCount; ++step)
            if (Checked(settings.chkStep(step - 1)) && NumberText::Value(settings.txtTimeInputN(step)) <= 0)
                return Refusal{wrongTime, Control::cmdSetTemperatures};
    } else if (NumberText::Value(settings.txtTimeInput()) <= 0) {
        return Refusal{wrongTime, Control::txtTimeInput};
    }
    // The interval must be at least 1. Its refusal reuses the time message, with the focus on the
    // interval box.
    if (NumberText::Value(settings.txtIntervalInput()) < 1)
        return Refusal{wrongTime, Control::txtIntervalInput};
    if (settings.txtFilename().isEmpty())
        return Refusal{QStringLiteral("No Filename - Try again!"), Control::cmdFileNew};
    return std::nullopt;
}

// Steps are 1-based here, while chkStep takes the 0-based index.
int CycleRun::FirstCheckedStep(const CycleSettings& settings) {
    for (int step = 1; step <= CycleSettings::StepCount; ++step)
        if (Checked(settings.chkStep(step - 1)))
            return step;
    return 0;
}

// Called with current 0, this gives the first checked step. For example, with steps 2 and 4
// checked and current 4, the result is 2 with Repeat and 0 without it.
int CycleRun::NextStep(const CycleSettings& settings, int current) {
    for (int step = current + 1; step <= CycleSettings::StepCount; ++step)
        if (Checked(settings.chkStep(step - 1)))
            return step;
    // Past the last step: with Repeat the first checked step again; with none checked the run ends, never
    // loops.
    return Checked(settings.chkRepeat()) ? FirstCheckedStep(settings) : 0;
}

QList<QByteArray> CycleRun::StepSetPointCommands(const CycleSettings& settings, int step,
                                                 QChar decimalSeparator) {
    QList<QByteArray> commands;
    for (int c = 0; c < CycleSettings::ChannelCount; ++c) {
        if (!Checked(settings.chkEnableChannel(c)))
            continue;
        // Channels are passed 1-based to the protocol.
        const QByteArray command =
            ChillerProtocol::SetPointCommand(c + 1, settings.txtTempInput(step, c), decimalSeparator);
        // An empty command is dropped, so the list can hold fewer entries than there are enabled
        // channels.
        if (!command.isEmpty())
            commands.append(command);
    }
    return commands;
}

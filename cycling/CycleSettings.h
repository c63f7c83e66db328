#pragma once

#include "link/ChillerProtocol.h"

#include <QObject>
#include <QString>

#include <array>

// The cycling and logging parameters shown by the Cycle/Logging window and the Temperature Matrix. The
// windows are views of this one object: a user's change writes a field, and a field changed from code
// (defaults, template recall, the monitor-mode switching) reaches the controls through the change signals.
// Setters emit only when the value really changes, so a change from code has exactly the effect of the user's
// click.
class CycleSettings : public QObject {
    Q_OBJECT
public:
    using DataFormat = ChillerProtocol::DataFormat;

    // The check fields, named after their controls. chkStep takes the index 0..4 (step 1..5),
    // chkEnableChannel 0..2 (channel 1..3), the others index 0.
    enum class CheckField {
        chkStep,
        chkRepeat,
        chkMonitorMode,
        chkFileLog,
        chkShowOutput,
        chkShowAlert,
        chkEnableChannel
    };
    Q_ENUM(CheckField)

    // The text fields. txtTempInputN is txtTempInput1(c) .. txtTempInput5(c): index = step 1..5, channel
    // 0..2. txtTimeInputN is txtTimeInput1 .. txtTimeInput5: index = step 1..5. The others take index 0.
    enum class TextField { txtTimeInput, txtIntervalInput, txtFilename, txtTempInputN, txtTimeInputN };
    Q_ENUM(TextField)

    // The unit of the step times: OptHr, OptMin or OptSec.
    enum class TimeUnit { Hr, Min, Sec };
    Q_ENUM(TimeUnit)

    static constexpr int StepCount = 5;
    static constexpr int ChannelCount = 3;

    explicit CycleSettings(QObject* parent = nullptr);

    // Every field back to the value the Cycle/Logging window's load gives it, through the setters.
    void SetDefaults();

    // A check holds 0 (unchecked), 1 (checked) or 2 (grey). Any other value, or an index the field does not
    // have, is refused: the setter returns false and nothing changes. The getter gives 0 for such an index.
    int Check(CheckField field, int index = 0) const;
    bool SetCheck(CheckField field, int index, int value);

    // Texts are kept exactly as typed. An index or channel the field does not have reads as "" and is
    // refused by the setter.
    QString Text(TextField field, int index = 0, int channel = 0) const;
    bool SetText(TextField field, int index, int channel, const QString& text);

    int chkStep(int i) const { return Check(CheckField::chkStep, i); }
    bool SetChkStep(int i, int value) { return SetCheck(CheckField::chkStep, i, value); }
    int chkRepeat() const { return Check(CheckField::chkRepeat); }
    bool SetChkRepeat(int value) { return SetCheck(CheckField::chkRepeat, 0, value); }
    int chkMonitorMode() const { return Check(CheckField::chkMonitorMode); }
    bool SetChkMonitorMode(int value) { return SetCheck(CheckField::chkMonitorMode, 0, value); }
    int chkFileLog() const { return Check(CheckField::chkFileLog); }
    bool SetChkFileLog(int value) { return SetCheck(CheckField::chkFileLog, 0, value); }
    int chkShowOutput() const { return Check(CheckField::chkShowOutput); }
    bool SetChkShowOutput(int value) { return SetCheck(CheckField::chkShowOutput, 0, value); }
    int chkShowAlert() const { return Check(CheckField::chkShowAlert); }
    bool SetChkShowAlert(int value) { return SetCheck(CheckField::chkShowAlert, 0, value); }
    int chkEnableChannel(int c) const { return Check(CheckField::chkEnableChannel, c); }
    bool SetChkEnableChannel(int c, int value) { return SetCheck(CheckField::chkEnableChannel, c, value); }

    QString txtTimeInput() const { return Text(TextField::txtTimeInput); }
    void SetTxtTimeInput(const QString& text) { SetText(TextField::txtTimeInput, 0, 0, text); }
    QString txtIntervalInput() const { return Text(TextField::txtIntervalInput); }
    void SetTxtIntervalInput(const QString& text) { SetText(TextField::txtIntervalInput, 0, 0, text); }
    QString txtFilename() const { return Text(TextField::txtFilename); }
    void SetTxtFilename(const QString& text) { SetText(TextField::txtFilename, 0, 0, text); }
    QString txtTempInput(int step, int channel) const {
        return Text(TextField::txtTempInputN, step, channel);
    }
    bool SetTxtTempInput(int step, int channel, const QString& text) {
        return SetText(TextField::txtTempInputN, step, channel, text);
    }
    QString txtTimeInputN(int step) const { return Text(TextField::txtTimeInputN, step); }
    bool SetTxtTimeInputN(int step, const QString& text) {
        return SetText(TextField::txtTimeInputN, step, 0, text);
    }

    // optTE1 .. optTE4a: one format is selected, so selecting one clears the others.
    DataFormat Format() const { return format; }
    void SetFormat(DataFormat value);

    TimeUnit Unit() const { return unit; }
    void SetUnit(TimeUnit value);

    // A monitor-only run: chkMonitorMode checked. Grey counts as unchecked, as for every check at Start.
    bool MonitorMode() const { return monitorMode == 1; }

signals:
    // index and channel as for the getters; value is the new check state, text the new text.
    void CheckChanged(CycleSettings::CheckField field, int index, int value);
    void TextChanged(CycleSettings::TextField field, int index, int channel, const QString& text);
    void FormatChanged(ChillerProtocol::DataFormat format);
    void UnitChanged(CycleSettings::TimeUnit unit);

private:
    int* CheckSlot(CheckField field, int index);
    QString* TextSlot(TextField field, int index, int channel);

    std::array<int, StepCount> steps{1, 1, 1, 1, 1};
    int repeat = 1;
    int monitorMode = 0;
    int fileLog = 0;
    int showOutput = 0;
    int showAlert = 1;
    std::array<int, ChannelCount> enableChannel{1, 0, 0};
    QString timeInput = QStringLiteral("48");
    QString intervalInput = QStringLiteral("30");
    QString filename;
    std::array<std::array<QString, ChannelCount>, StepCount> tempInput;
    std::array<QString, StepCount> stepTimeInput;
    DataFormat format = ChillerProtocol::TE4a;
    TimeUnit unit = TimeUnit::Min;
};

// Minutes that step 1..5 lasts, read from the texts now: in monitor mode the txtTimeInput hours, else the
// step's time in its unit. A step outside 1..5 lasts 0 minutes in cycle mode.
double StepDurationMinutes(const CycleSettings& settings, int step);

#pragma once

#include "cycling/CycleLogging.h"
#include "platform/ToolWindow.h"

#include <array>

class AlertWindow;
class OutputWindow;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class frmTemperatures;

// The Cycle/Logging window: the cycling and logging settings, the Temperature Matrix behind its button, and
// the progress of a run in two status bars. Its controls are views of the logic's CycleSettings: a user's
// change goes to the settings, and a change of the settings, from the user or from code, reaches the
// controls and their effects. It is left only through Exit.
class frmCycleLogging : public ToolWindow, public CycleLoggingView {
    Q_OBJECT
public:
    // Loads the window for the launch pad: caption, Temperature Matrix and Alert window hidden, the logic's
    // load with the idle controls. The launch pad shows it.
    explicit frmCycleLogging(ToolHost& host);
    ~frmCycleLogging() override;

    CycleLogging& Logic() { return logic; }
    CycleSettings& Settings() { return logic.Settings(); }
    frmTemperatures& Temperatures() { return *temperatures; }
    AlertWindow& Alert() { return *alert; }
    OutputWindow& Output() { return *output; }

    // The view the logic draws on.
    void SetRunControls(bool active) override;
    void ShowStatusBars(const StatusBarPanels& panels) override;
    void AppendOutput(const QByteArray& text) override;
    void AlertMessage(const QByteArray& text) override;
    void SetStopCycling(bool running) override;
    void UnloadOutput() override;
    void SetFocus(Control control) override;

    void UpdateStatusBars();

    QGroupBox* Frame1;
    std::array<QCheckBox*, CycleSettings::StepCount> chkStep;
    // Line[0] is Line2 .. Line[3] is Line5.
    std::array<QFrame*, 4> Line;
    QCheckBox* chkRepeat;
    QPushButton* cmdSetTemperatures;
    QGroupBox* Frame2;
    QLineEdit* txtIntervalInput;
    QLabel* Label2;
    QGroupBox* Frame4;
    QLineEdit* txtTimeInput;
    QLabel* Label3;
    QCheckBox* chkShowOutput;
    QCheckBox* chkShowAlert;
    QCheckBox* chkFileLog;
    QCheckBox* chkMonitorMode;
    QGroupBox* Frame5;
    QRadioButton* optTE1;
    QRadioButton* optTE2;
    QRadioButton* optTE3;
    QRadioButton* optTE4;
    QRadioButton* optTE4a;
    QGroupBox* Frame6;
    QLineEdit* txtTemplateName;
    QPushButton* cmdTemplateRecall;
    QPushButton* cmdTemplateSave;
    QGroupBox* Frame3;
    QLineEdit* txtFilename;
    QPushButton* cmdFileNew;
    QPushButton* cmdStart;
    QPushButton* cmdStop;
    QPushButton* cmdChart;
    QPushButton* cmdExit;
    QFrame* Image1;
    // Holds both bars, so that a screen reader's status bar command reads every panel.
    QWidget* StatusBars;
    QFrame* StatusBar1;
    QFrame* StatusBar2;
    // The panels; element 0 is panel 1.
    std::array<QLabel*, 6> StatusBar1Panels;
    std::array<QLabel*, 4> StatusBar2Panels;

protected:
    void UnloadCompanions() override;
    void StopTimers() override;

private:
    QCheckBox* CheckBox(CycleSettings::CheckField field, int index) const;
    void ShowCheck(CycleSettings::CheckField field, int index);
    void ShowFormat();
    void OnCheckChanged(CycleSettings::CheckField field, int index, int value);
    void OnTextChanged(CycleSettings::TextField field, int index, int channel, const QString& text);
    void BuildStatusBars();
    void ShowStatusWord(const QString& word);

    void chkMonitorMode_Click();
    void cmdSetTemperatures_Click();
    void cmdStop_Click();
    void cmdExit_Click();
    void OutputStopCycling();

    CycleLogging logic;
    frmTemperatures* temperatures = nullptr;
    AlertWindow* alert = nullptr;
    OutputWindow* output = nullptr;
};

#pragma once

#include "cycling/CycleSettings.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QToolButton;

// The Temperature Matrix: the set-point of each step on each channel, and the step times with their unit.
// A view of the matrix part of CycleSettings; the Cycle/Logging window creates it hidden and opens it
// modally, and OK only hides it, so the values, the selected tab and the greying stay for the next time.
class frmTemperatures : public QDialog {
    Q_OBJECT
public:
    static constexpr int TabCount = 4;

    frmTemperatures(CycleSettings& settings, QWidget* owner);

    // Greys out or offers the five input boxes of panel Chan: 0..2 a channel, anything above 2 the time
    // panel. A temperature box is offered when its channel is enabled and its step checked or grey, a time
    // box when its step is checked or grey. Texts are never touched.
    void GreyoutTemperatures(qint16 Chan);

    // The tab-change handling: the selected tab's panel is put in view, enabled and greyed; the others are
    // hidden and disabled.
    void tbsOptions_Click();

    // The "Temperature Matrix" button: regrey every panel, show the selected tab's panel, run modally.
    void Open();

    // Esc and the window manager's close do nothing: OK is the only way out.
    void reject() override;

    QTabBar* tbsOptions;
    std::array<QWidget*, TabCount> picOptions;
    std::array<QCheckBox*, CycleSettings::ChannelCount> chkEnableChannel;
    std::array<QGroupBox*, CycleSettings::ChannelCount> fraSequenceTemps;
    // txtTempInput[k - 1][c] is txtTempInputk(c).
    std::array<std::array<QLineEdit*, CycleSettings::ChannelCount>, CycleSettings::StepCount> txtTempInput;
    QGroupBox* FraTimeUnits;
    QRadioButton* OptHr;
    QRadioButton* OptMin;
    QRadioButton* OptSec;
    QGroupBox* fraSequenceTimes;
    // txtTimeInput[k - 1] is txtTimeInputk.
    std::array<QLineEdit*, CycleSettings::StepCount> txtTimeInput;
    QToolButton* cmdFillDown;
    QPushButton* cmdOK;

protected:
    // Key preview: the window sees key presses before the focused control does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Measures in twips, 15 to a pixel at 96 dpi, scaled with the screen: widths and lefts by the horizontal
    // dpi, heights and tops by the vertical one.
    int PxX(int twips) const;
    int PxY(int twips) const;
    QRect PxRect(int left, int top, int width, int height) const;

    void SetAvailable(QLineEdit* box, bool available);
    void ShowCheck(int channel);
    void ShowUnit();
    void OnCheckChanged(CycleSettings::CheckField field, int index, int value);
    void OnTextChanged(CycleSettings::TextField field, int index, int channel, const QString& text);

    void chkEnableChannel_Click();
    void cmdFillDown_Click();
    void cmdOK_Click();

    CycleSettings& settings;
};

#pragma once

#include "link/KeypadNavigation.h"
#include "link/VirtualPanel.h"
#include "platform/ToolWindow.h"
#include "platform/Twips.h"

#include <QPixmap>

class AlertWindow;
class QAbstractButton;
class QCheckBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPaintEvent;
class QPushButton;
class QSvgRenderer;

// The Virtual Panel window: the chiller's front panel with its display lines, lamps and keys made live.
// It shows what the logic tells it and passes its clicks on; it is left only through Exit.
class frmVirtualPanel : public ToolWindow, public VirtualPanelView {
    Q_OBJECT
public:
    // Loads the panel for the launch pad: caption, logic, Alert window hidden. The launch pad shows it.
    explicit frmVirtualPanel(ToolHost& host);
    ~frmVirtualPanel() override;

    VirtualPanel& Panel() { return panel; }
    AlertWindow& Alert() { return *alert; }

    int PxX(int twips) const { return TwipsX(this, twips); }
    int PxY(int twips) const { return TwipsY(this, twips); }

    QLineEdit* txtDisplay[2];
    QLabel* lblPowerLed;
    QLabel* lblCompressorLed;
    QLabel* lblPumpLed;
    QLabel* lblAlarmLed;
    QAbstractButton* lblKeyPad[26];
    QPushButton* ChkGo;
    QCheckBox* chkShowAlert;
    QPushButton* cmdExit;

    // The view the logic draws on.
    void SetDisplayText(int line, const QByteArray& text) override;
    void SetDisplayColour(int line, quint32 rgb) override;
    void SetLampColour(Lamp lamp, quint32 rgb) override;
    bool CommsChecked() const override;
    void UncheckComms() override;
    void AlertMessage(const QByteArray& text) override;

    // Makes the key the keypad's one stop in the Tab order and gives it the keyboard focus.
    void FocusKey(int index);
    // The key that holds the keypad's stop in the Tab order.
    int CurrentKey() const { return currentKey; }

    // How often the panel picture was drawn into its cache: once per window size and pixel ratio.
    int PictureRenders() const { return pictureRenders; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void ReleaseLink() override;
    void UnloadCompanions() override;
    void StopTimers() override;

private:
    void cmdExit_Click();
    QLabel* MakeLamp(const char* name, Lamp which, int left, int top);
    QLabel* LampLabel(Lamp lamp) const;
    void SetLampState(Lamp lamp, bool on);
    void MoveKeyFocus(KeyDirection direction);
    void PlaceCentred();
    void RenderPicture(qreal ratio);

    VirtualPanel panel;
    AlertWindow* alert;
    QSvgRenderer* imgDisplay;
    QPixmap picture; // imgDisplay drawn at the window's size and pixel ratio, on the window's background
    int pictureRenders = 0;
    int currentKey = 0; // PAGE UP, the top-left key, until the user moves on
    // A key pressed from the keyboard: the display's answer is told to a screen reader, once.
    bool tellNextDisplay = false;
    bool displayToldThisFrame = false;
};

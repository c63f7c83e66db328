#pragma once

#include "link/PanelLink.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class Prompter;
struct Platform;
struct ProgramState;

// Colours of the display lines and lamps as 0xRRGGBB; the window turns them into its own colours.
namespace PanelColour {
constexpr quint32 Grey = 0x808080;       // display lines with communications off, every lamp that is off
constexpr quint32 LightGreen = 0xC0FFC0; // display lines with communications on
constexpr quint32 Yellow = 0xFFFF00;     // power lamp with communications on
constexpr quint32 Red = 0xFF0000;        // alarm lamp
constexpr quint32 Green = 0x00FF00;      // compressor and pump lamps
} // namespace PanelColour

// What the panel's logic needs of its window, and nothing more.
class VirtualPanelView {
public:
    enum class Lamp { Power, Compressor, Pump, Alarm };

    virtual ~VirtualPanelView() = default;
    // Line 0 or 1; the text is the chiller's 8-bit text, at most 80 characters.
    virtual void SetDisplayText(int line, const QByteArray& text) = 0;
    virtual void SetDisplayColour(int line, quint32 rgb) = 0;
    virtual void SetLampColour(Lamp lamp, quint32 rgb) = 0;
    virtual bool CommsChecked() const = 0; // "Enable Communications"
    // Unchecks "Enable Communications" exactly as the user would: when it was checked, its Click runs.
    virtual void UncheckComms() = 0;
    // Shows the Alert window and appends the text.
    virtual void AlertMessage(const QByteArray& text) = 0;
};

// The Virtual Panel's logic: polls the chiller's display while communications are on, sends key presses,
// shows the frames and lamps and passes the chiller's own messages to the Alert window.
class VirtualPanel : public QObject {
    Q_OBJECT
    // First, so that the port link exists before the public timer reference below binds to it.
    ProgramState& state;
    Prompter& prompter;
    VirtualPanelView& view;
    PanelLink MSComm1;

public:
    VirtualPanel(ProgramState& state, const Platform& platform, VirtualPanelView& view,
                 QObject* parent = nullptr);
    ~VirtualPanel() override;

    // The logic's share of the window's load: empties RxBuffer, sets the timers, shows the position rulers
    // and turns everything grey. The window sets its caption before and prepares the Alert window after.
    void Load();

    void EnableComms();
    void DisableComms();
    void UpdateLeds();
    void SendCommand(const QByteArray& text, int port);
    // Consumes at most one line of RxBuffer; run after each reception.
    void HandlePanelReply();
    // Exit's share: the port closes when it is open.
    void ClosePort();

    // Handlers of the window's controls and of the two timers.
    void ChkGo_Click(bool checked);
    void chkShowAlert_Click(bool checked);
    void lblKeyPad_Click(int index);
    void tmr1second_Timer();
    void tmrTimeOut_Timer();

    PanelLink& Link() { return MSComm1; }

    QTimer tmr1second;  // the display poll, 500 ms after each handled line
    QTimer& tmrTimeOut; // the link's 5000 ms reply time-out

    bool AlarmOn = false;
    bool CompressorOn = false;
    bool PumpOn = false;
    bool ShowAlert = false;

    // The position rulers the display lines show until the first frame.
    static const QByteArray Ruler1;
    static const QByteArray Ruler2;

private:
    void CommsLost(const QString& text);
    void RemoveFront(int count);
};

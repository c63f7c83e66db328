// The Virtual Panel fed with a script of receptions mixed with polls, key clicks, communications on and off,
// time-outs and a failing port. Checked after every step: the receive buffer never holds more than 256
// characters plus the last reception, the display lines stay within their 40 characters, the lamps show
// the state, and with communications off the port is closed.
#include "FakeSerialPort.h"
#include "FuzzInput.h"
#include "FuzzPlatform.h"
#include "TestPlatform.h"

#include "link/ChillerProtocol.h"
#include "link/VirtualPanel.h"
#include "platform/ProgramState.h"

namespace {

using Lamp = VirtualPanelView::Lamp;

class FuzzView : public VirtualPanelView {
public:
    void SetDisplayText(int line, const QByteArray& text) override {
        Require(line == 0 || line == 1, "a display line is 0 or 1");
        Require(text.size() <= 80, "a display line holds at most 80 characters");
        display[line] = text;
    }
    void SetDisplayColour(int line, quint32 rgb) override {
        Require(line == 0 || line == 1, "a display line is 0 or 1");
        displayColour[line] = rgb;
    }
    void SetLampColour(Lamp lamp, quint32 rgb) override { lamps[int(lamp)] = rgb; }
    bool CommsChecked() const override { return chkGo; }
    void UncheckComms() override { SetGo(false); }
    void AlertMessage(const QByteArray& text) override {
        Require(text.endsWith("\r\n"), "an alert is a whole line");
        ++alerts;
    }
    // The check box's Click runs only when its value changes.
    void SetGo(bool checked) {
        if (checked == chkGo)
            return;
        chkGo = checked;
        panel->ChkGo_Click(checked);
    }

    VirtualPanel* panel = nullptr;
    QByteArray display[2];
    quint32 displayColour[2] = {0, 0};
    quint32 lamps[4] = {0, 0, 0, 0};
    bool chkGo = false;
    int alerts = 0;
};

// A display frame with the given text and status byte, so that the script reaches whole frames often.
QByteArray Frame(FuzzInput& input) {
    return "!" + input.Piece(40).leftJustified(40, ' ') + "  " + input.Piece(40).leftJustified(40, ' ') +
           char(input.Byte()) + "  \r\n";
}

void CheckState(const FuzzView& view, const VirtualPanel& panel, const FakeSerialPort& port) {
    if (!view.chkGo) {
        Require(!port.open, "with communications off the port is closed");
        for (quint32 lamp : view.lamps)
            Require(lamp == PanelColour::Grey, "with communications off every lamp is grey");
        return;
    }
    Require(view.lamps[int(Lamp::Power)] == PanelColour::Yellow,
            "with communications on the power lamp is lit");
    Require(view.lamps[int(Lamp::Alarm)] == (panel.AlarmOn ? PanelColour::Red : PanelColour::Grey),
            "the alarm lamp shows the alarm bit");
    Require(view.lamps[int(Lamp::Compressor)] ==
                (panel.CompressorOn ? PanelColour::Green : PanelColour::Grey),
            "the compressor lamp shows the compressor bit");
    Require(view.lamps[int(Lamp::Pump)] == (panel.PumpOn ? PanelColour::Green : PanelColour::Grey),
            "the pump lamp shows the pump bit");
    Require(view.displayColour[0] == PanelColour::LightGreen &&
                view.displayColour[1] == PanelColour::LightGreen,
            "with communications on the display is light green");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    ProgramState state;
    state.ComPort = qint16(1 + input.Byte() % 4);
    FuzzPlatform seams;
    FakeSerialPort*& port = seams.port;
    Platform& platform = seams.platform;

    FuzzView view;
    VirtualPanel panel(state, platform, view);
    view.panel = &panel;
    panel.Load();

    while (!input.AtEnd()) {
        qsizetype received = -1;
        switch (input.Byte() % 10) {
        case 0: // a reception, announced as the event loop delivers it; a closed port receives nothing
        case 1:
        case 2: {
            const QByteArray bytes = input.Piece();
            if (!port->open)
                break;
            port->pending += bytes;
            received = port->pending.size();
            emit port->OnComm();
            break;
        }
        case 3: // a whole display frame
            if (!port->open)
                break;
            port->pending += Frame(input);
            received = port->pending.size();
            emit port->OnComm();
            break;
        case 4: // the poll timer runs out
            if (panel.tmr1second.isActive())
                panel.tmr1second_Timer();
            break;
        case 5: // a click on a key area, or beside them
            panel.lblKeyPad_Click(int(input.Byte() % 28) - 1);
            break;
        case 6:
            view.SetGo(!view.chkGo);
            break;
        case 7:
            panel.chkShowAlert_Click(input.Byte() % 2 == 1);
            break;
        case 8: // the reply time-out runs out
            if (panel.tmrTimeOut.isActive())
                panel.tmrTimeOut_Timer();
            break;
        case 9: // the line dies, or the port cannot be opened, or both come back
            port->failOutput = input.Byte() % 2 == 1;
            port->refuseOpen = input.Byte() % 2 == 1;
            break;
        }
        if (received >= 0)
            Require(state.RxBuffer.size() <= 256 + received,
                    "the buffer holds at most 256 characters plus the last reception");
        CheckState(view, panel, *port);
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzApplication();
    return 0;
}

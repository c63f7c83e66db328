/*
 * Drives the panel window through VirtualPanelView. While communications are on, tmr1second sends
 * a poll, and PanelLink hands each reception to HandlePanelReply. HandlePanelReply consumes one
 * line of RxBuffer, updates the display lines and lamps or forwards a message, then restarts the
 * poll. The link's reply time-out and a lost port both uncheck the window's Enable Communications
 * box, whose Click runs DisableComms, and then tell the user through the prompter.
 */
#include "link/VirtualPanel.h"

#include "link/ChillerProtocol.h"
#include "platform/NumberText.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/Prompter.h"

using ChillerProtocol::PanelLine;

const QByteArray VirtualPanel::Ruler1 = QByteArrayLiteral("1 - - - - - - - - - - - - - - - - - - 40");
const QByteArray VirtualPanel::Ruler2 = QByteArrayLiteral("41 - - - - - - - - - - - - - - - - - -80");

VirtualPanel::VirtualPanel(ProgramState& programState, const Platform& seams, VirtualPanelView& window,
                           QObject* parent)
    : QObject(parent), state(programState), prompter(*seams.prompter), view(window),
      MSComm1(programState, seams.NewSerialPort()), tmrTimeOut(MSComm1.tmrTimeOut) {
    tmr1second.setTimerType(Qt::PreciseTimer);
    tmr1second.setInterval(500);
    // The link asks the window each time, so a reception that arrives after the box is unchecked
    // is dropped before it reaches RxBuffer.
    MSComm1.CommsEnabled = [this] { return this->view.CommsChecked(); };
    MSComm1.HandlePanelReply = [this] { HandlePanelReply(); };
    connect(&tmr1second, &QTimer::timeout, this, &VirtualPanel::tmr1second_Timer);
    connect(&tmrTimeOut, &QTimer::timeout, this, &VirtualPanel::tmrTimeOut_Timer);
    connect(&MSComm1, &PanelLink::CommsLost, this, &VirtualPanel::CommsLost);
}

VirtualPanel::~VirtualPanel() = default;

void VirtualPanel::Load() {
    state.RxBuffer.clear();
    ShowAlert = false;
    // Both intervals are set again here, so an interval changed earlier on the poll or on the link
    // goes back to 500 and 5000 ms.
    tmr1second.setInterval(500);
    tmr1second.stop();
    tmrTimeOut.setInterval(5000);
    tmrTimeOut.stop();
    view.SetDisplayText(0, Ruler1);
    view.SetDisplayText(1, Ruler2);
    view.SetDisplayColour(0, PanelColour::Grey);
    view.SetDisplayColour(1, PanelColour::Grey);
    view.SetLampColour(VirtualPanelView::Lamp::Power, PanelColour::Grey);
    AlarmOn = false;
    CompressorOn = false;
    PumpOn = false;
    UpdateLeds();
}

void VirtualPanel::EnableComms() {
    view.SetDisplayColour(0, PanelColour::LightGreen);
    view.SetDisplayColour(1, PanelColour::LightGreen);
    view.SetLampColour(VirtualPanelView::Lamp::Power, PanelColour::Yellow);
    UpdateLeds();
    // If opening fails, CommsLost unchecks the box; the poll below still starts, but its handler
    // returns while the box is unchecked.
    if (!MSComm1.PortOpen())
        MSComm1.OpenPort(state.ComPort);
    tmr1second.start();
}

void VirtualPanel::DisableComms() {
    view.SetDisplayColour(0, PanelColour::Grey);
    view.SetDisplayColour(1, PanelColour::Grey);
    view.SetLampColour(VirtualPanelView::Lamp::Power, PanelColour::Grey);
    view.SetLampColour(VirtualPanelView::Lamp::Compressor, PanelColour::Grey);
    view.SetLampColour(VirtualPanelView::Lamp::Pump, PanelColour::Grey);
    view.SetLampColour(VirtualPanelView::Lamp::Alarm, PanelColour::Grey);
    MSComm1.ClosePort();
}

void VirtualPanel::UpdateLeds() {
    view.SetLampColour(VirtualPanelView::Lamp::Alarm, AlarmOn ? PanelColour::Red : PanelColour::Grey);
    view.SetLampColour(VirtualPanelView::Lamp::Compressor,
                       CompressorOn ? PanelColour::Green : PanelColour::Grey);
    view.SetLampColour(VirtualPanelView::Lamp::Pump, PumpOn ? PanelColour::Green : PanelColour::Grey);
}

void VirtualPanel::SendCommand(const QByteArray& text, int port) {
    MSComm1.SendCommand(text, port);
}

void VirtualPanel::ClosePort() {
    MSComm1.ClosePort();
}

void VirtualPanel::RemoveFront(int count) {
    // Clamped, so a count past the end simply empties the buffer.
    state.RxBuffer.remove(0, qMin(count, int(state.RxBuffer.size())));
}

void VirtualPanel::HandlePanelReply() {
    QByteArray& rx = state.RxBuffer;
    // Read before classifying, but used only by the cases that have a complete line.
    const int lineEnd = ChillerProtocol::FirstLineEnd(rx); // index of the CR; the line is rx[0, lineEnd)
    switch (ChillerProtocol::ClassifyPanelLine(rx)) {
    case PanelLine::None:
        return; // no complete line yet: the poll waits for the rest
    case PanelLine::PartialFrame:
        tmr1second.start();
        return; // the rest of the frame may still come; the length rule clears a broken one
    case PanelLine::Frame: {
        const ChillerProtocol::DisplayFrame frame = ChillerProtocol::DecodeFrame(rx);
        view.SetDisplayText(0, frame.Line1);
        view.SetDisplayText(1, frame.Line2);
        AlarmOn = frame.AlarmOn;
        CompressorOn = frame.CompressorOn;
        PumpOn = frame.PumpOn;
        UpdateLeds();
        // A frame is cut by its fixed length rather than at a line end.
        RemoveFront(ChillerProtocol::FrameLength);
        break;
    }
    case PanelLine::Message:
        if (ShowAlert)
            view.AlertMessage(rx.left(lineEnd + 2));
        // The character after the CR LF goes too; when it has not arrived yet the cut stops at the end.
        RemoveFront(lineEnd + 3);
        break;
    case PanelLine::ChillerMessage:
        if (ShowAlert)
            view.AlertMessage(rx.left(lineEnd + 2));
        // Only the line and its CR LF go; the next byte stays for the next reception.
        RemoveFront(lineEnd + 2);
        break;
    case PanelLine::Other:
        // An empty line at the front stays: the text behind it waits for the length rule.
        if (lineEnd > 0)
            RemoveFront(lineEnd + 2);
        break;
    }
    // Each handled line restarts the poll, so the next poll comes 500 ms after the last reply was
    // handled.
    tmr1second.start();
}

void VirtualPanel::ChkGo_Click(bool checked) {
    if (checked) {
        EnableComms();
    } else {
        DisableComms();
        // The time-out is stopped after DisableComms, so a command left unanswered when the box is
        // unchecked raises no Timeout Error.
        tmrTimeOut.stop();
    }
}

void VirtualPanel::chkShowAlert_Click(bool checked) {
    ShowAlert = checked;
}

void VirtualPanel::lblKeyPad_Click(int index) {
    if (!view.CommsChecked())
        return;
    const QByteArray command = ChillerProtocol::KeyCommand(index);
    if (command.isEmpty())
        return;
    // The poll stops so the key command goes alone; HandlePanelReply restarts the poll once the
    // reply has been handled.
    tmr1second.stop();
    SendCommand(command, state.ComPort);
}

void VirtualPanel::tmr1second_Timer() {
    if (!view.CommsChecked())
        return;
    // The poll runs once per reply: it stops itself here, and only a handled line starts it again.
    tmr1second.stop();
    SendCommand(ChillerProtocol::PollCommand(), state.ComPort);
}

void VirtualPanel::tmrTimeOut_Timer() {
    DisableComms();
    view.UncheckComms(); // its Click disables again and stops the time-out
    tmrTimeOut.stop();   // also when the box was already unchecked, so the message comes once
    const QString text =
        QString(38, QLatin1Char(' ')) + QStringLiteral("Timeout error has occurred !") +
        QStringLiteral("\r\n\r\n") +
        QStringLiteral(" Please, check status of the Chiller and/or the connection to COM port #") +
        NumberText::SignedInt(state.ComPort) + QStringLiteral(". ");
    prompter.Ask(QStringLiteral("Timeout Error"), text, Prompter::Icon::None, Prompter::Buttons::Ok, nullptr);
}

void VirtualPanel::CommsLost(const QString& text) {
    // Unchecking runs the box's Click, which calls DisableComms and closes the port before the
    // user sees the message.
    view.UncheckComms();
    prompter.Ask(ChillerPort::MessageTitle, text, Prompter::Icon::Exclamation, Prompter::Buttons::Ok,
                 nullptr);
}

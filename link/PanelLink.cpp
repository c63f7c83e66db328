/*
 * Wraps a ChillerPort for the Virtual Panel. SendCommand starts the reply time-out, opens the port
 * on demand and writes. Each arrival stops the time-out and, when the panel's CommsEnabled
 * callback allows, appends the text to RxBuffer and runs HandlePanelReply. A port that cannot be
 * opened, or that reports a loss, stops the time-out and surfaces as CommsLost.
 */
#include "link/PanelLink.h"

#include "link/ChillerProtocol.h"
#include "platform/ProgramState.h"
#include "platform/SerialPort.h"

PanelLink::PanelLink(ProgramState& programState, std::unique_ptr<SerialPort> port, QObject* parent)
    : QObject(parent), state(programState), MSComm1(std::move(port)) {
    // The timers that pace the line keep to the millisecond; a coarse timer may fire 5 % late.
    tmrTimeOut.setTimerType(Qt::PreciseTimer);
    tmrTimeOut.setInterval(5000);
    connect(&MSComm1, &ChillerPort::Arrived, this, &PanelLink::Reception);
    connect(&MSComm1, &ChillerPort::Lost, this, &PanelLink::Lost);
}

PanelLink::~PanelLink() = default;

bool PanelLink::OpenPort(int port) {
    if (MSComm1.Open(port))
        return true;
    Lost(MSComm1.OpenFailureText(port));
    return false;
}

void PanelLink::SendCommand(const QByteArray& text, int port) {
    // A countdown that is already running is not restarted, so commands sent without replies still
    // time out 5000 ms after the first unanswered one.
    if (!tmrTimeOut.isActive())
        tmrTimeOut.start();
    if (!MSComm1.IsOpen() && !OpenPort(port))
        return;
    MSComm1.Write(text);
}

void PanelLink::ClosePort() {
    MSComm1.Close();
}

bool PanelLink::PortOpen() const {
    return MSComm1.IsOpen();
}

void PanelLink::Reception() {
    tmrTimeOut.stop(); // any notification counts as an answer
    // An unset callback counts as enabled; with the box unchecked the reception is read by nobody
    // and never reaches RxBuffer.
    if (CommsEnabled && !CommsEnabled())
        return;
    ChillerProtocol::AppendReceived(state.RxBuffer, MSComm1.Read());
    if (HandlePanelReply)
        HandlePanelReply();
}

void PanelLink::Lost(const QString& text) {
    tmrTimeOut.stop();
    emit CommsLost(text);
}

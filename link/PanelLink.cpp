#include "link/PanelLink.h"

#include "link/ChillerPort.h"
#include "link/ChillerProtocol.h"
#include "platform/ProgramState.h"
#include "platform/SerialPort.h"

PanelLink::PanelLink(ProgramState& programState, std::unique_ptr<SerialPort> port, Prompter& boxes,
                     QObject* parent)
    : QObject(parent), state(programState), MSComm1(std::move(port)), prompter(boxes) {
    // The timers that pace the line keep to the millisecond; a coarse timer may fire 5 % late.
    tmrTimeOut.setTimerType(Qt::PreciseTimer);
    tmrTimeOut.setInterval(5000);
    connect(MSComm1.get(), &SerialPort::OnComm, this, &PanelLink::Reception);
    connect(MSComm1.get(), &SerialPort::Failed, this, &PanelLink::PortFailed);
}

PanelLink::~PanelLink() = default;

bool PanelLink::OpenPort(int port) {
    if (MSComm1->PortOpen() && !MSComm1->SetPortOpen(false))
        return false;
    if (ChillerPort::Open(*MSComm1, port))
        return true;
    tmrTimeOut.stop();
    emit CommsLost();
    ChillerPort::ReportOpenFailure(*MSComm1, port, prompter);
    return false;
}

void PanelLink::SendCommand(const QByteArray& text, int port) {
    if (!tmrTimeOut.isActive())
        tmrTimeOut.start();
    if (!MSComm1->PortOpen() && !OpenPort(port))
        return;
    if (!MSComm1->Output(text))
        WriteFailed();
}

void PanelLink::ClosePort() {
    if (MSComm1->PortOpen())
        MSComm1->SetPortOpen(false);
}

bool PanelLink::PortOpen() const {
    return MSComm1->PortOpen();
}

void PanelLink::Reception() {
    tmrTimeOut.stop(); // any notification counts as an answer
    if (CommsEnabled && !CommsEnabled())
        return;
    ChillerProtocol::AppendReceived(state.RxBuffer, MSComm1->Input());
    if (HandlePanelReply)
        HandlePanelReply();
}

void PanelLink::WriteFailed() {
    // Closing first also keeps the port from announcing the same failure a second time.
    const QString reason = MSComm1->LastError();
    MSComm1->SetPortOpen(false);
    PortFailed(reason);
}

void PanelLink::PortFailed(const QString& reason) {
    tmrTimeOut.stop();
    emit CommsLost();
    ChillerPort::ReportFailure(*MSComm1, MSComm1->CommPort(), reason, prompter);
}

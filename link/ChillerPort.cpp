#include "link/ChillerPort.h"

#include "platform/Prompter.h"
#include "platform/SerialPort.h"

namespace {

const QString Title = QStringLiteral("COM PORT ERROR");

QString PortName(const SerialPort& port, int comPort) {
    return QStringLiteral("COM%1 (%2)").arg(comPort).arg(port.DeviceName());
}

} // namespace

namespace ChillerPort {

LineSettings Line() {
    LineSettings line;
    line.baudRate = 9600;
    line.parity = LineSettings::Parity::None;
    line.dataBits = 8;
    line.stopBits = LineSettings::StopBits::One;
    line.flowControl = LineSettings::FlowControl::RtsCtsXonXoff;
    return line;
}

bool Open(SerialPort& port, int comPort) {
    port.SetCommPort(comPort);
    port.SetLineSettings(Line());
    port.SetInputLen(0);
    return port.SetPortOpen(true);
}

void ReportOpenFailure(const SerialPort& port, int comPort, Prompter& prompter) {
    prompter.Show(
        Title,
        QStringLiteral("Cannot open ") + PortName(port, comPort) + QStringLiteral(":\r\n") +
            port.LastError() +
            QStringLiteral("\r\n\r\nCheck that the chiller's cable is plugged in, or choose another "
                           "port in 'Configure', 'Select COM Port'."),
        Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
}

void ReportFailure(const SerialPort& port, int comPort, const QString& reason, Prompter& prompter) {
    prompter.Show(Title,
                  PortName(port, comPort) + QStringLiteral(" stopped working and has been closed:\r\n") +
                      reason + QStringLiteral("\r\n\r\nCheck the cable and the chiller."),
                  Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
}

} // namespace ChillerPort

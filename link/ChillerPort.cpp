/*
 * Owns the serial port to the chiller and turns its troubles into user text. The constructor takes
 * over the port and routes its OnComm signal to Arrived and its Failed signal to Failed. Open
 * applies Line() to the chosen COM port, and Write and Read pass bytes through. A failed Write
 * closes the port and then goes the same way as a signalled failure: one Lost signal whose text
 * names the port and its device. OpenFailureText builds the message for a refused Open, with
 * advice chosen by the port's last error kind.
 */
#include "link/ChillerPort.h"

#include "platform/SerialPort.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#endif

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString PortName(const SerialPort& port, int comPort) {
    // Gives, for example, "COM2 (/dev/ttyUSB0)" for port 2 mapped to that device.
    return QStringLiteral("COM%1 (%2)").arg(comPort).arg(port.DeviceName());
}

// The group whose members may use the device. Serial devices usually belong to "dialout"; a device of the
// group root is never worth joining that group for, so that advice stays with "dialout" as well.
QString DeviceGroup(const QString& device) {
#ifdef Q_OS_UNIX
    struct stat info {};
    // A failed stat, a root-owned device, an unknown group id or a group with an empty name all
    // fall through to "dialout".
    if (::stat(QFile::encodeName(device).constData(), &info) == 0 && info.st_gid != 0) {
        if (const group* owner = ::getgrgid(info.st_gid); owner && owner->gr_name && *owner->gr_name)
            return QString::fromLocal8Bit(owner->gr_name);
    }
#else
    Q_UNUSED(device);
#endif
    return QStringLiteral("dialout");
}

// The system's text on a line of its own, when there is one.
QString SystemText(const QString& text) {
    // Callers add another CR LF after this, so with or without a reason exactly one blank line
    // separates it from the advice.
    return text.isEmpty() ? QString() : text + CrLf;
}

QString OpenAdvice(const SerialPort& port) {
    switch (port.LastErrorKind()) {
    case SerialPort::ErrorKind::Permission: {
        // The group is looked up from the device itself, so the suggested usermod command names
        // the device's own group.
        const QString group = DeviceGroup(port.DeviceName());
        return QStringLiteral("This user may not use the device. On Linux, add the user to the group that "
                              "owns the device, '") +
               group + QStringLiteral("':") + CrLf + QStringLiteral("    sudo usermod -aG ") + group +
               QStringLiteral(" $USER") + CrLf + QStringLiteral("then log out and log in again.");
    }
    case SerialPort::ErrorKind::Busy:
        return QStringLiteral("The port is in use by another program. Close that program, then try again.");
    case SerialPort::ErrorKind::NotFound:
        return QStringLiteral("The device does not exist. Check that the chiller's cable or USB adapter is "
                              "plugged in, or choose another port in 'Configure', 'Select COM Port'.");
    // Every other kind, Disconnected among them, gets the general cable-or-port advice.
    default:
        return QStringLiteral("Check that the chiller's cable is plugged in, or choose another port in "
                              "'Configure', 'Select COM Port'.");
    }
}

} // namespace

ChillerPort::ChillerPort(std::unique_ptr<SerialPort> serialPort, QObject* parent)
    : QObject(parent), port(std::move(serialPort)) {
    connect(port.get(), &SerialPort::OnComm, this, &ChillerPort::Arrived);
    connect(port.get(), &SerialPort::Failed, this, &ChillerPort::Failed);
}

ChillerPort::~ChillerPort() = default;

LineSettings ChillerPort::Line() {
    LineSettings line;
    line.baudRate = 9600;
    line.parity = LineSettings::Parity::None;
    line.dataBits = 8;
    line.stopBits = LineSettings::StopBits::One;
    line.flowControl = LineSettings::FlowControl::RtsCtsXonXoff;
    return line;
}

bool ChillerPort::Open(int comPort) {
    // An open port is closed before its settings change; if that close fails, Open returns false
    // with the port still open on its old settings.
    if (port->PortOpen() && !port->SetPortOpen(false))
        return false;
    port->SetCommPort(comPort);
    port->SetLineSettings(Line());
    return port->SetPortOpen(true);
}

void ChillerPort::Close() {
    // Closing a port that is already closed does nothing.
    if (port->PortOpen())
        port->SetPortOpen(false);
}

bool ChillerPort::IsOpen() const {
    return port->PortOpen();
}

bool ChillerPort::Write(const QByteArray& bytes) {
    if (port->Output(bytes))
        return true;
    // Closing first also keeps the port from announcing the same failure a second time.
    const QString reason = port->LastError();
    port->SetPortOpen(false);
    // Failed is called directly here, so the owner gets the same Lost signal as for a failure the
    // port signals itself.
    Failed(reason);
    return false;
}

QByteArray ChillerPort::Read() {
    return port->Input();
}

// Takes comPort from the caller rather than from the port, so the message names the port the
// caller tried to open.
QString ChillerPort::OpenFailureText(int comPort) const {
    return QStringLiteral("Cannot open ") + PortName(*port, comPort) + QStringLiteral(":") + CrLf +
           SystemText(port->LastError()) + CrLf + OpenAdvice(*port);
}

void ChillerPort::Failed(const QString& reason) {
    const QString name = PortName(*port, port->CommPort());
    // A Disconnected error kind adds the USB adapter to the advice; every other kind gets the
    // shorter cable-and-chiller text. The port number comes from the port's own CommPort.
    emit Lost(port->LastErrorKind() == SerialPort::ErrorKind::Disconnected
                  ? name +
                        QStringLiteral(": the device was disconnected or stopped responding, and the port "
                                       "has been closed.") +
                        CrLf + SystemText(reason) + CrLf +
                        QStringLiteral("Check the cable, the USB adapter and the chiller.")
                  : name + QStringLiteral(" stopped working and has been closed:") + CrLf +
                        SystemText(reason) + CrLf + QStringLiteral("Check the cable and the chiller."));
}

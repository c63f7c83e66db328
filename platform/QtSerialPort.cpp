#include "platform/QtSerialPort.h"

#include "platform/PortMap.h"

#include <QFile>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(LinkTrace, "glemo.link", QtInfoMsg)

namespace {

SerialPort::ErrorKind OpenErrorKind(QSerialPort::SerialPortError error, const QString& device) {
    using Kind = SerialPort::ErrorKind;
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return Kind::NotFound;
    case QSerialPort::PermissionError: {
#ifdef Q_OS_UNIX
        // Qt gives one code for "no access" and "in use" (busy, or locked by another program).
        if (::faccessat(AT_FDCWD, QFile::encodeName(device).constData(), R_OK | W_OK, AT_EACCESS) == 0)
            return Kind::Busy;
        return errno == EACCES || errno == EPERM ? Kind::Permission : Kind::Other;
#else
        Q_UNUSED(device);
        return Kind::Busy;
#endif
    }
    default:
        return Kind::Other;
    }
}

SerialPort::ErrorKind FailureKind(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::UnsupportedOperationError: // an unplugged adapter answers its ioctls so
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::DeviceNotFoundError:
        return SerialPort::ErrorKind::Disconnected;
    default:
        return SerialPort::ErrorKind::Other;
    }
}

} // namespace

QtSerialPort::QtSerialPort(const SettingsFolders& settingsFolders, QObject* parent)
    : SerialPort(parent), folders(settingsFolders) {
    // Queued: Qt raises no readyRead while a slot of it still runs, and a reception handler may wait for the
    // next reply inside itself (a message box, a command sent from it).
    connect(&port, &QSerialPort::readyRead, this, &SerialPort::OnComm, Qt::QueuedConnection);
    connect(&port, &QSerialPort::errorOccurred, this, &QtSerialPort::HandleError);
    // Qt writes its own copy of the terminal settings on every change, which drops XON/XOFF.
    connect(&port, &QSerialPort::flowControlChanged, this, &QtSerialPort::ApplySoftwareFlowControl);
    connect(&port, &QSerialPort::baudRateChanged, this, &QtSerialPort::ApplySoftwareFlowControl);
    connect(&port, &QSerialPort::dataBitsChanged, this, &QtSerialPort::ApplySoftwareFlowControl);
    connect(&port, &QSerialPort::parityChanged, this, &QtSerialPort::ApplySoftwareFlowControl);
    connect(&port, &QSerialPort::stopBitsChanged, this, &QtSerialPort::ApplySoftwareFlowControl);
}

QtSerialPort::~QtSerialPort() {
    // Closing here, before the members go, keeps a late error from reaching a half-destroyed object.
    port.disconnect(this);
    port.close();
}

void QtSerialPort::SetCommPort(int value) {
    commPort = value;
}

QString QtSerialPort::DeviceName() const {
    return fixedDevice.isEmpty() ? PortDevice(commPort, folders) : fixedDevice;
}

void QtSerialPort::SetLineSettings(const LineSettings& value) {
    settings = value;
    if (port.isOpen())
        ApplyLineSettings();
}

void QtSerialPort::ApplyLineSettings() {
    using Parity = LineSettings::Parity;
    using StopBits = LineSettings::StopBits;
    using FlowControl = LineSettings::FlowControl;

    port.setBaudRate(settings.baudRate);
    port.setParity(settings.parity == Parity::Even    ? QSerialPort::EvenParity
                   : settings.parity == Parity::Odd   ? QSerialPort::OddParity
                   : settings.parity == Parity::Mark  ? QSerialPort::MarkParity
                   : settings.parity == Parity::Space ? QSerialPort::SpaceParity
                                                      : QSerialPort::NoParity);
    port.setDataBits(settings.dataBits >= 5 && settings.dataBits <= 8
                         ? QSerialPort::DataBits(settings.dataBits)
                         : QSerialPort::Data8);
    port.setStopBits(settings.stopBits == StopBits::Two          ? QSerialPort::TwoStop
                     : settings.stopBits == StopBits::OneAndHalf ? QSerialPort::OneAndHalfStop
                                                                 : QSerialPort::OneStop);
    port.setFlowControl(settings.flowControl == FlowControl::RtsCts ||
                                settings.flowControl == FlowControl::RtsCtsXonXoff
                            ? QSerialPort::HardwareControl
                        : settings.flowControl == FlowControl::XonXoff ? QSerialPort::SoftwareControl
                                                                       : QSerialPort::NoFlowControl);
    ApplySoftwareFlowControl();
}

void QtSerialPort::ApplySoftwareFlowControl() {
#ifdef Q_OS_UNIX
    if (!port.isOpen() || settings.flowControl != LineSettings::FlowControl::RtsCtsXonXoff)
        return;
    termios tio{};
    if (::tcgetattr(port.handle(), &tio) != 0)
        return;
    tio.c_iflag |= IXON | IXOFF;
    tio.c_iflag &= ~IXANY;
    ::tcsetattr(port.handle(), TCSANOW, &tio);
#endif
}

bool QtSerialPort::SetPortOpen(bool open) {
    if (!open) {
        failing = false;
        port.close();
        return true;
    }
    if (port.isOpen())
        return true;
    failing = false;
    lastError.clear();
    lastErrorKind = ErrorKind::None;
    openedDevice = DeviceName();
    port.setPortName(openedDevice);
    if (!port.open(QIODevice::ReadWrite)) {
        lastError = port.errorString();
        lastErrorKind = OpenErrorKind(port.error(), openedDevice);
        port.clearError();
        return false;
    }
    ApplyLineSettings();
    return true;
}

bool QtSerialPort::Output(const QByteArray& bytes) {
    if (!port.isOpen() || failing) {
        Trace(">", bytes, port.isOpen() ? lastError : QStringLiteral("the port is closed"));
        return false; // LastError() holds the failure that is closing it
    }
    // Qt only buffers a write; handing it to the system now makes a dead line show up here and not later.
    if (port.write(bytes) != bytes.size()) {
        if (!failing) {
            lastError = port.errorString();
            lastErrorKind = FailureKind(port.error());
        }
        Trace(">", bytes, lastError);
        return false;
    }
    port.flush();
    Trace(">", bytes, failing ? lastError : QString());
    return !failing;
}

QByteArray QtSerialPort::Input() {
    if (!port.isOpen())
        return {};
    const QByteArray bytes = port.readAll();
    if (!bytes.isEmpty())
        Trace("<", bytes);
    return bytes;
}

void QtSerialPort::Trace(const char* direction, const QByteArray& bytes, const QString& failure) const {
    if (!LinkTrace().isDebugEnabled())
        return;
    QString line =
        QStringLiteral("COM%1 (%2) %3 %4")
            .arg(commPort)
            .arg(openedDevice, QLatin1String(direction), QString::fromLatin1(bytes.toHex(' ').toUpper()));
    if (!failure.isEmpty())
        line += QStringLiteral(" (not written: %1)").arg(failure);
    // The message form of the macro: the stream form without arguments is not strict C++17.
    qCDebug(LinkTrace, "%s", qUtf8Printable(line));
}

void QtSerialPort::HandleError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !port.isOpen() || failing)
        return;
    // A hung-up line raises the same error again at every turn of the event loop: close at the first one,
    // outside the port's own notification, and report it once.
    failing = true;
    lastError = port.errorString();
    lastErrorKind = FailureKind(error);
    QTimer::singleShot(0, this, [this] {
        if (!failing)
            return; // closed on purpose in the meantime
        port.close();
        port.clearError();
        emit Failed(lastError);
    });
}

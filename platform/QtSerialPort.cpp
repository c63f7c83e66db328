#include "platform/QtSerialPort.h"

#include "platform/PortMap.h"

#include <QTimer>

#ifdef Q_OS_UNIX
#include <termios.h>
#endif

QtSerialPort::QtSerialPort(const QString& folder, QObject* parent)
    : SerialPort(parent), programFolder(folder) {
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
    return PortDevice(commPort, programFolder);
}

void QtSerialPort::SetSettings(const QString& value) {
    settings = value;
    if (port.isOpen())
        ApplyLineSettings();
}

void QtSerialPort::SetHandshaking(int value) {
    handshaking = value;
    if (port.isOpen())
        ApplyLineSettings();
}

// Settings text "baud,parity,data bits,stop bits", e.g. "9600,N,8,1".
void QtSerialPort::ApplyLineSettings() {
    const QStringList parts = settings.split(QLatin1Char(','));
    const auto part = [&parts](int i) { return i < parts.size() ? parts[i].trimmed() : QString(); };

    port.setBaudRate(part(0).toInt() > 0 ? part(0).toInt() : 9600);

    const QString parity = part(1).toUpper();
    port.setParity(parity == QLatin1String("E")   ? QSerialPort::EvenParity
                   : parity == QLatin1String("O") ? QSerialPort::OddParity
                   : parity == QLatin1String("M") ? QSerialPort::MarkParity
                   : parity == QLatin1String("S") ? QSerialPort::SpaceParity
                                                  : QSerialPort::NoParity);

    const int dataBits = part(2).toInt();
    port.setDataBits(dataBits >= 5 && dataBits <= 8 ? QSerialPort::DataBits(dataBits) : QSerialPort::Data8);

    const QString stop = part(3);
    port.setStopBits(stop == QLatin1String("2")     ? QSerialPort::TwoStop
                     : stop == QLatin1String("1.5") ? QSerialPort::OneAndHalfStop
                                                    : QSerialPort::OneStop);

    port.setFlowControl(handshaking == RtsCts || handshaking == RtsCtsXonXoff ? QSerialPort::HardwareControl
                        : handshaking == XonXoff                              ? QSerialPort::SoftwareControl
                                                                              : QSerialPort::NoFlowControl);
    ApplySoftwareFlowControl();
}

void QtSerialPort::ApplySoftwareFlowControl() {
#ifdef Q_OS_UNIX
    if (!port.isOpen() || handshaking != RtsCtsXonXoff)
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
    port.setPortName(DeviceName());
    if (!port.open(QIODevice::ReadWrite)) {
        lastError = port.errorString();
        port.clearError();
        return false;
    }
    ApplyLineSettings();
    return true;
}

void QtSerialPort::Output(const QByteArray& bytes) {
    if (port.isOpen() && !failing)
        port.write(bytes);
}

QByteArray QtSerialPort::Input() {
    if (!port.isOpen())
        return {};
    return inputLen > 0 ? port.read(inputLen) : port.readAll();
}

void QtSerialPort::HandleError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !port.isOpen() || failing)
        return;
    // A hung-up line raises the same error again at every turn of the event loop: close at the first one,
    // outside the port's own notification, and report it once.
    failing = true;
    lastError = port.errorString();
    QTimer::singleShot(0, this, [this] {
        if (!failing)
            return; // closed on purpose in the meantime
        port.close();
        port.clearError();
        emit Failed(lastError);
    });
}

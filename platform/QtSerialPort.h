#pragma once

#include "platform/SerialPort.h"
#include "platform/SettingsFolders.h"

#include <QLoggingCategory>
#include <QSerialPort>

// A hex trace of every byte sent (">") and received ("<"), off by default:
// QT_LOGGING_RULES="glemo.link.debug=true" turns it on.
Q_DECLARE_LOGGING_CATEGORY(LinkTrace)

// The serial port of this machine. Flow control "RTS/CTS with XON/XOFF" is not offered by Qt as one mode, so
// the software half is set on the native handle and set again whenever Qt rewrites the line settings.
class QtSerialPort : public SerialPort {
    Q_OBJECT
public:
    // COM n is mapped to its device by the ports.ini files of `folders`.
    explicit QtSerialPort(const SettingsFolders& folders, QObject* parent = nullptr);
    ~QtSerialPort() override;

    // A device named directly (a program given "/dev/ttyUSB0" on its command line): every COM port is this
    // device, and ports.ini is not read. Empty for the mapping of COM n.
    void UseDevice(const QString& device) { fixedDevice = device; }

    void SetCommPort(int port) override;
    int CommPort() const override { return commPort; }
    void SetLineSettings(const LineSettings& value) override;
    bool PortOpen() const override { return port.isOpen(); }
    bool SetPortOpen(bool open) override;
    [[nodiscard]] bool Output(const QByteArray& bytes) override;
    QByteArray Input() override;
    QString DeviceName() const override;
    QString LastError() const override { return lastError; }
    ErrorKind LastErrorKind() const override { return lastErrorKind; }

private:
    void ApplyLineSettings();
    void ApplySoftwareFlowControl();
    void HandleError(QSerialPort::SerialPortError error);
    void Trace(const char* direction, const QByteArray& bytes, const QString& failure = {}) const;

    QSerialPort port;
    SettingsFolders folders;
    QString fixedDevice;
    int commPort = 1;
    QString openedDevice; // the device of the open port, for the trace
    LineSettings settings;
    QString lastError;
    ErrorKind lastErrorKind = ErrorKind::None;
    bool failing = false; // a failure while open is being reported; further errors of it are ignored
};

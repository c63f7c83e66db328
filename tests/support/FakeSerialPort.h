#pragma once

#include "platform/SerialPort.h"

#include <QList>

// An in-memory port: records what the logic writes and lets a test inject what the chiller answers.
class FakeSerialPort : public SerialPort {
    Q_OBJECT
public:
    using SerialPort::SerialPort;

    void SetCommPort(int port) override { commPort = port; }
    int CommPort() const override { return commPort; }
    void SetLineSettings(const LineSettings& value) override { settings = value; }
    void SetInputLen(int value) override { inputLen = value; }
    bool PortOpen() const override { return open; }
    bool SetPortOpen(bool value) override;
    [[nodiscard]] bool Output(const QByteArray& bytes) override;
    QByteArray Input() override;
    QString DeviceName() const override {
        return device.isEmpty() ? QStringLiteral("/dev/fake%1").arg(commPort) : device;
    }
    QString LastError() const override { return lastError; }
    ErrorKind LastErrorKind() const override { return lastErrorKind; }

    // Test side: queue bytes as if the chiller sent them and raise the notification.
    void Receive(const QByteArray& bytes);
    // Test side: make the port fail as an unplugged adapter does.
    void Fail(const QString& reason, ErrorKind kind = ErrorKind::Disconnected);

    int commPort = 0;
    QString device; // the device name shown, when not the made-up one
    LineSettings settings;
    int inputLen = -1;
    bool open = false;
    bool refuseOpen = false; // the next opens fail with lastError (no such device, unless set)
    bool failOutput = false; // writes fail as on a dead line, with lastError (disconnected, unless set)
    QString lastError;
    ErrorKind lastErrorKind = ErrorKind::None;
    int openCount = 0;
    int closeCount = 0;
    QList<QByteArray> written; // one entry per successful Output call
    QByteArray pending;
};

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
    void SetSettings(const QString& value) override { settings = value; }
    void SetHandshaking(int value) override { handshaking = value; }
    void SetInputLen(int value) override { inputLen = value; }
    bool PortOpen() const override { return open; }
    bool SetPortOpen(bool value) override;
    void Output(const QByteArray& bytes) override { written.append(bytes); }
    QByteArray Input() override;
    QString DeviceName() const override { return QStringLiteral("/dev/fake%1").arg(commPort); }
    QString LastError() const override { return lastError; }

    // Test side: queue bytes as if the chiller sent them and raise the notification.
    void Receive(const QByteArray& bytes);
    // Test side: make the port fail as an unplugged adapter does.
    void Fail(const QString& reason);

    int commPort = 0;
    QString settings;
    int handshaking = -1;
    int inputLen = -1;
    bool open = false;
    bool refuseOpen = false; // the next opens fail with lastError
    QString lastError;
    int openCount = 0;
    int closeCount = 0;
    QList<QByteArray> written; // one entry per Output call
    QByteArray pending;
};

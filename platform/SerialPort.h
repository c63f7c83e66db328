#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The communications control each tool window owns: exactly the operations the chiller link needs.
// Bytes pass unchanged in both directions; a read returns everything received so far.
class SerialPort : public QObject {
    Q_OBJECT
public:
    // Values of Handshaking.
    enum Handshake { NoHandshake = 0, XonXoff = 1, RtsCts = 2, RtsCtsXonXoff = 3 };

    using QObject::QObject;

    virtual void SetCommPort(int port) = 0; // COM1..COM4, set while closed
    virtual int CommPort() const = 0;
    virtual void SetSettings(const QString& settings) = 0; // "9600,N,8,1"
    virtual void SetHandshaking(int handshake) = 0;
    virtual void SetInputLen(int length) = 0; // 0: a read returns every waiting byte
    virtual bool PortOpen() const = 0;
    // Opens with the settings above or closes. False when the port could not be opened; LastError() tells
    // why.
    virtual bool SetPortOpen(bool open) = 0;
    virtual void Output(const QByteArray& bytes) = 0;
    virtual QByteArray Input() = 0;
    // The device that COM n stands for on this machine, shown to the user in messages.
    virtual QString DeviceName() const = 0;
    virtual QString LastError() const = 0;

signals:
    // Received bytes are waiting (raised on the user-interface thread).
    void OnComm();
    // The port failed while open (an unplugged adapter, a hung-up line). It is already closed; raised once.
    void Failed(const QString& reason);
};

using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;

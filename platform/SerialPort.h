#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// How the line is run: speed, character frame and flow control.
struct LineSettings {
    enum class Parity { None, Even, Odd, Mark, Space };
    enum class StopBits { One, OneAndHalf, Two };
    enum class FlowControl { None, RtsCts, XonXoff, RtsCtsXonXoff };

    qint32 baudRate = 9600;
    Parity parity = Parity::None;
    int dataBits = 8; // 5 to 8
    StopBits stopBits = StopBits::One;
    FlowControl flowControl = FlowControl::None;

    friend bool operator==(const LineSettings& a, const LineSettings& b) {
        return a.baudRate == b.baudRate && a.parity == b.parity && a.dataBits == b.dataBits &&
               a.stopBits == b.stopBits && a.flowControl == b.flowControl;
    }
    friend bool operator!=(const LineSettings& a, const LineSettings& b) { return !(a == b); }
};

// The communications control each tool window owns: exactly the operations the chiller link needs.
// Bytes pass unchanged in both directions; a read returns everything received so far.
class SerialPort : public QObject {
    Q_OBJECT
public:
    // Why the port could not be opened or failed while open, so that a message need not read the system's
    // text.
    enum class ErrorKind { None, NotFound, Permission, Busy, Disconnected, Other };

    using QObject::QObject;

    virtual void SetCommPort(int port) = 0; // COM1..COM4, set while closed
    virtual int CommPort() const = 0;
    virtual void SetLineSettings(const LineSettings& settings) = 0;
    virtual bool PortOpen() const = 0;
    // Opens with the settings above or closes. False when the port could not be opened; LastError() tells
    // why.
    virtual bool SetPortOpen(bool open) = 0;
    // Writes the bytes as they are. False when not all of them could be written: the port is closed, it
    // is failing, or the system refused the write; LastError() then tells why.
    [[nodiscard]] virtual bool Output(const QByteArray& bytes) = 0;
    virtual QByteArray Input() = 0;
    // The device that COM n stands for on this machine, shown to the user in messages.
    virtual QString DeviceName() const = 0;
    virtual QString LastError() const = 0; // the system's text
    virtual ErrorKind LastErrorKind() const = 0;

signals:
    // Received bytes are waiting (raised on the user-interface thread).
    void OnComm();
    // The port failed while open (an unplugged adapter, a hung-up line). It is already closed; raised once,
    // and not at all when the port is closed before the failure is announced.
    void Failed(const QString& reason);
};

using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;

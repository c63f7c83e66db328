#pragma once

#include "platform/SerialPort.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// The chiller's serial port as both tools use it: opened with the chiller's line, written, read and closed.
// It shows nothing: a port that fails while open, or refuses a write, is closed and reported through Lost
// with a message for the user, which the tool's logic shows; an open that fails is the caller's to tell.
class ChillerPort : public QObject {
    Q_OBJECT
public:
    static inline const QString MessageTitle = QStringLiteral("COM PORT ERROR");

    explicit ChillerPort(std::unique_ptr<SerialPort> port, QObject* parent = nullptr);
    ~ChillerPort() override;

    // The chiller's line: 9600 baud, 8 data bits, no parity, 1 stop bit, RTS/CTS together with XON/XOFF.
    static LineSettings Line();

    // Closes the port first when it is open, then sets COM n and the chiller's line and opens. False when it
    // cannot be opened; OpenFailureText() then says why.
    bool Open(int comPort);
    void Close();
    bool IsOpen() const;
    // Writes the bytes as they are. False when they could not be written: the port is closed and Lost told.
    bool Write(const QByteArray& bytes);
    // Everything received so far, taken from the port.
    QByteArray Read();
    SerialPort& Port() { return *port; }

    // The words suit the failure: no such device, no permission (and how to get it), in use, disconnected.
    QString OpenFailureText(int comPort) const;

signals:
    // Received bytes are waiting.
    void Arrived();
    // The port failed while open or refused a write; it is closed. `text` is the message for the user.
    void Lost(const QString& text);

private:
    void Failed(const QString& reason);

    std::unique_ptr<SerialPort> port;
};

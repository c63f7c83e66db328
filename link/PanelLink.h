#pragma once

#include "link/ChillerPort.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class SerialPort;
struct ProgramState;

// The Virtual Panel's side of the serial link: it opens the port when needed, sends without waiting, and
// hands each reception to the panel's reply handling. It shows nothing: a port that is lost is reported
// through CommsLost with the message for the user. The panel owns one.
class PanelLink : public QObject {
    Q_OBJECT
public:
    PanelLink(ProgramState& state, std::unique_ptr<SerialPort> port, QObject* parent = nullptr);
    ~PanelLink() override;

    // Closes the port first if it is open. False (CommsLost told) when it cannot be opened.
    bool OpenPort(int port);
    // Arms the time-out (a running countdown goes on), opens the port if needed and writes the text. A write
    // that fails closes the port and loses communications.
    void SendCommand(const QByteArray& text, int port);
    void ClosePort();
    bool PortOpen() const;
    SerialPort& Port() { return MSComm1.Port(); }

    QTimer tmrTimeOut;                      // 5000 ms reply time-out; its expiry is the panel's affair
    std::function<bool()> CommsEnabled;     // whether "Enable Communications" is checked
    std::function<void()> HandlePanelReply; // the panel's reply handling, run after each reception

signals:
    // The port could not be opened, failed while open or refused a write: communications must go off, and
    // the user be told `text` (title ChillerPort::MessageTitle).
    void CommsLost(const QString& text);

private:
    void Reception();
    void Lost(const QString& text);

    ProgramState& state;
    ChillerPort MSComm1;
};

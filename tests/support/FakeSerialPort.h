#pragma once

#include "platform/SerialPort.h"

#include <QList>
#include <QQueue>

// An in-memory port: records what the logic writes and lets a test inject what the chiller answers. Like the
// machine's port it announces received bytes and failures at the next turn of the event loop, never inside
// the call that caused them.
class FakeSerialPort : public SerialPort {
    Q_OBJECT
public:
    using SerialPort::SerialPort;

    void SetCommPort(int port) override { commPort = port; }
    int CommPort() const override { return commPort; }
    void SetLineSettings(const LineSettings& value) override { settings = value; }
    bool PortOpen() const override { return open; }
    bool SetPortOpen(bool value) override;
    [[nodiscard]] bool Output(const QByteArray& bytes) override;
    QByteArray Input() override;
    QString DeviceName() const override {
        return device.isEmpty() ? QStringLiteral("/dev/fake%1").arg(commPort) : device;
    }
    QString LastError() const override { return lastError; }
    ErrorKind LastErrorKind() const override { return lastErrorKind; }

    // Test side: bytes the chiller sends. They wait in `pending` at once; OnComm announces them at the next
    // turn of the event loop. A closed port receives nothing.
    void Receive(const QByteArray& bytes);
    // Test side: Receive, then run the event loop until OnComm has been delivered (false if it came inside
    // Receive or not within the time).
    [[nodiscard]] bool ReceiveAndWait(const QByteArray& bytes, int timeoutMs = 5000);
    // Test side: the chiller's answer to the next successful Output, received right after it as by Receive.
    // Several calls answer successive writes in order.
    void AnswerNextWrite(const QByteArray& bytes);
    // Test side: the port fails as an unplugged adapter does: writes fail from now on, and at the next turn
    // of the event loop it closes and raises Failed, unless it was closed before.
    void Fail(const QString& reason, ErrorKind kind = ErrorKind::Disconnected);
    // Test side: Fail, then run the event loop until Failed has been raised.
    [[nodiscard]] bool FailAndWait(const QString& reason, ErrorKind kind = ErrorKind::Disconnected,
                                   int timeoutMs = 5000);
    // Test side: runs the event loop until every notification announced so far has been delivered, so a
    // test can show that one of them changed nothing.
    [[nodiscard]] bool DeliverPending(int timeoutMs = 5000);

    int commPort = 0;
    QString device; // the device name shown, when not the made-up one
    LineSettings settings;
    bool open = false;
    bool refuseOpen = false; // the next opens fail with lastError (no such device, unless set)
    bool failOutput = false; // writes fail as on a dead line, with lastError (disconnected, unless set)
    bool failing = false;    // Fail was called; Failed is still to come
    QString lastError;
    ErrorKind lastErrorKind = ErrorKind::None;
    int openCount = 0;
    int closeCount = 0;
    QList<QByteArray> written;  // one entry per successful Output call
    QByteArray pending;         // received and not yet read; dropped on close, as the real port does
    QQueue<QByteArray> answers; // from AnswerNextWrite, for the coming writes
};

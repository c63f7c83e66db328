/*
 * Implements the in-memory port: opening or closing resets the received buffer and the failure
 * flag, while writes are recorded and may pull a queued answer into `pending`. Received bytes and
 * failures are announced through queued calls, so a test reaches them only by running the event
 * loop, which the Wait helpers and DeliverPending do.
 */
#include "FakeSerialPort.h"

#include <QSignalSpy>
#include <QTest>

bool FakeSerialPort::SetPortOpen(bool value) {
    // Asking for the state the port is already in changes nothing, so openCount and closeCount are
    // not bumped.
    if (value == open)
        return true;
    if (value && refuseOpen) {
        // Only empty error fields get the defaults, so a test can preset its own message or kind.
        if (lastError.isEmpty())
            lastError = QStringLiteral("No such file or directory");
        if (lastErrorKind == ErrorKind::None)
            lastErrorKind = ErrorKind::NotFound;
        return false;
    }
    open = value;
    // Clearing `failing` here makes a queued Fail callback return early, so a deliberate close
    // beats the failure.
    failing = false;
    pending.clear();
    ++(value ? openCount : closeCount);
    return true;
}

bool FakeSerialPort::Output(const QByteArray& bytes) {
    if (!open || failing)
        return false;
    if (failOutput) {
        if (lastError.isEmpty())
            lastError = QStringLiteral("Input/output error");
        if (lastErrorKind == ErrorKind::None)
            lastErrorKind = ErrorKind::Disconnected;
        return false;
    }
    written.append(bytes);
    // An answer is consumed only by a successful write; a refused write leaves the queue
    // untouched.
    if (!answers.isEmpty())
        Receive(answers.dequeue());
    return true;
}

QByteArray FakeSerialPort::Input() {
    QByteArray bytes;
    // Swapping hands over all pending bytes and leaves `pending` empty, so each byte is read once.
    bytes.swap(pending);
    return bytes;
}

void FakeSerialPort::Receive(const QByteArray& bytes) {
    if (!open)
        return;
    pending.append(bytes);
    QMetaObject::invokeMethod(
        this, [this] { emit OnComm(); }, Qt::QueuedConnection);
}

bool FakeSerialPort::ReceiveAndWait(const QByteArray& bytes, int timeoutMs) {
    if (!open)
        return false;
    QSignalSpy announced(this, &SerialPort::OnComm);
    Receive(bytes);
    // The spy must still be empty straight after Receive, which shows OnComm did not come
    // synchronously.
    return announced.isEmpty() && announced.wait(timeoutMs);
}

void FakeSerialPort::AnswerNextWrite(const QByteArray& bytes) {
    answers.enqueue(bytes);
}

void FakeSerialPort::Fail(const QString& reason, ErrorKind kind) {
    if (!open || failing)
        return;
    failing = true;
    lastError = reason;
    lastErrorKind = kind;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!failing)
                return; // closed on purpose in the meantime
            failing = false;
            open = false;
            pending.clear();
            ++closeCount;
            emit Failed(lastError);
        },
        Qt::QueuedConnection);
}

bool FakeSerialPort::FailAndWait(const QString& reason, ErrorKind kind, int timeoutMs) {
    if (!open || failing)
        return false;
    QSignalSpy failed(this, &SerialPort::Failed);
    Fail(reason, kind);
    return failed.isEmpty() && failed.wait(timeoutMs);
}

bool FakeSerialPort::DeliverPending(int timeoutMs) {
    // Posted after every notification so far, so it arrives after all of them.
    bool delivered = false;
    QMetaObject::invokeMethod(
        this, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&delivered] { return delivered; }, timeoutMs);
}

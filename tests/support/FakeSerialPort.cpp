#include "FakeSerialPort.h"

bool FakeSerialPort::SetPortOpen(bool value) {
    if (value == open)
        return true;
    if (value && refuseOpen) {
        if (lastError.isEmpty())
            lastError = QStringLiteral("No such file or directory");
        if (lastErrorKind == ErrorKind::None)
            lastErrorKind = ErrorKind::NotFound;
        return false;
    }
    open = value;
    ++(value ? openCount : closeCount);
    return true;
}

bool FakeSerialPort::Output(const QByteArray& bytes) {
    if (!open)
        return false;
    if (failOutput) {
        if (lastError.isEmpty())
            lastError = QStringLiteral("Input/output error");
        if (lastErrorKind == ErrorKind::None)
            lastErrorKind = ErrorKind::Disconnected;
        return false;
    }
    written.append(bytes);
    return true;
}

QByteArray FakeSerialPort::Input() {
    QByteArray bytes;
    bytes.swap(pending);
    return bytes;
}

void FakeSerialPort::Receive(const QByteArray& bytes) {
    pending.append(bytes);
    emit OnComm();
}

void FakeSerialPort::Fail(const QString& reason, ErrorKind kind) {
    lastError = reason;
    lastErrorKind = kind;
    open = false;
    ++closeCount;
    emit Failed(reason);
}

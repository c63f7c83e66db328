#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT and SIGTERM as a Qt signal. The handler only writes the signal's number to a pipe; the event loop
// reads it, so what the signal asks (Stop) runs as any other handler, never inside the interrupted code.
// One instance at a time; the default actions come back when it goes.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // False when the pipe or the handlers could not be set up.
    bool Installed() const { return notifier != nullptr; }

signals:
    void Caught(int signalNumber);

private:
    void Read();

    int pipe[2] = {-1, -1};
    QSocketNotifier* notifier = nullptr;
};

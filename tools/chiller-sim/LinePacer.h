#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

class Pty;

// Releases the simulator's output to the line no faster than the baud rate allows (10 bits a byte), in small
// bursts every 10 ms, and honours pauses between pieces.
class LinePacer : public QObject {
    Q_OBJECT
public:
    // baud 0 sends everything at once.
    LinePacer(Pty& line, int baud, QObject* parent = nullptr);

    // Queues bytes; pauseBeforeMs holds them back that long after everything queued before has gone out.
    void Send(const QByteArray& bytes, int pauseBeforeMs = 0);
    void Clear();

private:
    struct Segment {
        QByteArray bytes;
        int pauseMs;
    };

    void Pump();
    double NowMs() const { return static_cast<double>(clock.nsecsElapsed()) / 1e6; }

    Pty& pty;
    double byteMs;
    QList<Segment> queue;
    qsizetype queued = 0;
    QTimer tick;
    QElapsedTimer clock;
    double lineFreeAtMs = 0;
    double holdUntilMs = -1;
};

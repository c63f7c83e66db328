#pragma once

#include <QByteArray>
#include <QString>

// What a run without a window tells the world as it goes: standard output always, an MQTT broker when asked.
// The runner calls each listener on the program's one thread; a listener returns at once (it never waits on a
// network or a disk).
class RunEvents {
public:
    virtual ~RunEvents() = default;
    // The run's status word changed ("Running", "Monitoring", "Stopped", "Canceled").
    virtual void Status(const QString& status) = 0;
    // A record was stored in the data file: its text exactly as written, without CR LF, and its number
    // from 1.
    virtual void Record(qint64 number, const QByteArray& line) = 0;
    // The chiller sent an alarm or stop line (">ALARM: 12", ">STOP: 0"), as received.
    virtual void Alarm(const QByteArray& line) = 0;
    // What the window would have shown in a box: its title and text.
    virtual void Message(const QString& title, const QString& text) = 0;
};

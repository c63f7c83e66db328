#pragma once

#include "RunEvents.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

class Clock;

// The run told on standard output: one line an event, beginning with its time in ISO 8601 (local time with
// its offset from UTC), then its kind:
//   2026-01-05T10:15:32+01:00 status Running
//   2026-01-05T10:15:32+01:00 record 1 >ON: 0.000 +20.1 +20.0
//   2026-01-05T10:15:40+01:00 alarm >ALARM: 12
//   2026-01-05T10:16:02+01:00 message Timeout Error: Timeout error has occurred ! Please, check ...
// Records only when asked (-v). Chiller text is shown as Windows-1252 in UTF-8; a control character in it
// is written \xHH, so that an event never takes more than its line.
class StdoutEvents : public RunEvents {
public:
    // Takes each line with its "\n", and passes it on at once (unbuffered).
    using Sink = std::function<void(const QByteArray& line)>;

    StdoutEvents(const Clock& clock, bool records, Sink sink);

    void Status(const QString& status) override;
    void Record(qint64 number, const QByteArray& line) override;
    void Alarm(const QByteArray& line) override;
    void Message(const QString& title, const QString& text) override;

    // A box's text on one line: each of its lines without the blanks around it, joined by one blank.
    static QString OneLine(const QString& text);
    // A moment as the lines begin: ISO 8601 with the offset from UTC ("Z" for UTC).
    static QString TimeStamp(const QDateTime& moment);

private:
    void Write(const char* kind, const QString& text);

    const Clock& clock;
    const bool records;
    Sink sink;
};

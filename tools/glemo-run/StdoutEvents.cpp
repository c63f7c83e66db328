/*
 * Writes each run event as one UTF-8 line (time stamp, kind, text) and hands it to the sink at
 * once. Chiller bytes are escaped before the code-page conversion, and box text is flattened, so
 * no event spans two lines.
 */
#include "StdoutEvents.h"

#include "platform/Clock.h"
#include "platform/Text8.h"

#include <QDateTime>
#include <QRegularExpression>

#include <utility>

namespace {

// Chiller text to show: control characters escaped, the rest through the 8-bit code page.
QString ChillerText(const QByteArray& bytes) {
    QByteArray shown;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped as well, so a literal "\x0D" in chiller text cannot pass for an
        // escaped CR; byte 0x0D becomes \x0D, 0x7F becomes \x7F, a backslash \x5C.
        if (byte < 0x20 || byte == 0x7F || c == '\\')
            shown += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        else
            shown += c;
    }
    return Text8::ToDisplay(shown);
}

} // namespace

StdoutEvents::StdoutEvents(const Clock& theClock, bool withRecords, Sink lineSink)
    : clock(theClock), records(withRecords), sink(std::move(lineSink)) {}

void StdoutEvents::Status(const QString& status) {
    Write("status", status);
}

void StdoutEvents::Record(qint64 number, const QByteArray& line) {
    // Without -v records are dropped here; the other kinds are always written.
    if (records)
        Write("record", QString::number(number) + QLatin1Char(' ') + ChillerText(line));
}

void StdoutEvents::Alarm(const QByteArray& line) {
    Write("alarm", ChillerText(line));
}

void StdoutEvents::Message(const QString& title, const QString& text) {
    Write("message", title + QStringLiteral(": ") + OneLine(text));
}

QString StdoutEvents::OneLine(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n]+"));
    QStringList lines;
    for (const QString& line : text.split(lineBreak)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines.join(QLatin1Char(' '));
}

QString StdoutEvents::TimeStamp(const QDateTime& moment) {
    // Moving the moment to a fixed offset from UTC, its own, makes the ISO text carry that offset,
    // e.g. +01:00, or Z at zero.
    return moment.toOffsetFromUtc(moment.offsetFromUtc()).toString(Qt::ISODate);
}

void StdoutEvents::Write(const char* kind, const QString& text) {
    // The time stamp is taken from the clock when the line is written.
    sink(TimeStamp(clock.Now()).toUtf8() + ' ' + kind + ' ' + text.toUtf8() + '\n');
}

#include "cycling/DataRecord.h"

#include <algorithm>
#include <utility>

namespace DataRecord {

namespace {

bool IsSign(char c) {
    return c == '+' || c == '-';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The fields of the readings part: split at blanks, and before a sign that follows anything but a blank.
QList<QByteArray> Fields(const QByteArray& text) {
    QList<QByteArray> fields;
    QByteArray field;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            if (!field.isEmpty())
                fields.append(std::exchange(field, QByteArray()));
            continue;
        }
        if (IsSign(c) && !field.isEmpty())
            fields.append(std::exchange(field, QByteArray()));
        field += c;
    }
    if (!field.isEmpty())
        fields.append(field);
    return fields;
}

int Decimals(const QByteArray& field) {
    const qsizetype point = std::max(field.indexOf('.'), field.indexOf(','));
    return point < 0 ? 0 : int(field.size() - point - 1);
}

// The state word of a record: ">ON:", ">OFF:" or ">PON:" at its start.
QByteArray StateWord(const QByteArray& line) {
    for (const char* word : {"ON", "OFF", "PON"}) {
        const QByteArray head = QByteArray(">") + word + ':';
        if (line.startsWith(head))
            return word;
    }
    return {};
}

} // namespace

std::optional<double> Number(const QByteArray& text) {
    qsizetype i = 0;
    if (i < text.size() && IsSign(text[i]))
        ++i;
    bool digits = false;
    bool separator = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            digits = true;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    QByteArray plain = text;
    plain.replace(',', '.');
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QByteArray MessageKind(const QByteArray& message) {
    const qsizetype colon = message.indexOf(':');
    const qsizetype from = message.startsWith('>') ? 1 : 0;
    return colon > from ? message.mid(from, colon - from) : message.mid(from);
}

TimeUnit DetectTimeUnit(const QByteArray& line) {
    const QByteArray state = StateWord(line);
    if (state.isEmpty())
        return TimeUnit::None;
    const qsizetype messages = line.indexOf(" >");
    const QList<QByteArray> fields =
        Fields(line.mid(state.size() + 2, messages < 0 ? -1 : messages - state.size() - 2));
    if (fields.size() < 2 || IsSign(fields[0][0]) || !IsSign(fields[1][0]) || !Number(fields[0]))
        return TimeUnit::None;
    switch (Decimals(fields[0])) {
    case 5:
        return TimeUnit::Hours;
    case 3:
        return TimeUnit::Minutes;
    case 1:
        return TimeUnit::Seconds;
    default:
        return TimeUnit::None;
    }
}

Record Parse(const QByteArray& line, TimeUnit unit) {
    Record record;
    record.state = StateWord(line);
    if (record.state.isEmpty()) {
        record.problem = QStringLiteral("no state word (>ON:, >OFF: or >PON:) at its start");
        return record;
    }
    // Messages stand after the readings, each from its '>' on; the first after two blanks, the next after
    // one.
    QByteArray readings = line.mid(record.state.size() + 2);
    const qsizetype first = readings.indexOf(" >");
    if (first >= 0) {
        const QByteArray attached = readings.mid(first + 1);
        readings.truncate(first);
        qsizetype from = 0;
        while (from < attached.size()) {
            qsizetype next = attached.indexOf(" >", from);
            if (next < 0)
                next = attached.size();
            const QByteArray message = attached.mid(from, next - from).trimmed();
            if (!message.isEmpty())
                record.messages.append(message);
            from = next + 1;
        }
    }

    QList<QByteArray> fields = Fields(readings);
    if (unit != TimeUnit::None) {
        if (fields.isEmpty()) {
            record.problem = QStringLiteral("no run time");
            return record;
        }
        record.runTime = Number(fields.takeFirst());
        if (!record.runTime)
            record.problem = QStringLiteral("the run time is no number");
    }
    for (const QByteArray& field : fields) {
        const auto value = Number(field);
        if (!value) {
            if (record.problem.isEmpty())
                record.problem =
                    QStringLiteral("a reading is no number: ") + QString::fromLatin1(field.left(20));
            continue;
        }
        record.readings.append(*value);
    }
    return record;
}

bool LineReader::Next(QByteArray& line) {
    for (;;) {
        const qsizetype end = Buffer.indexOf('\n', Start);
        if (end >= 0) {
            const qsizetype length = end - Start - (end > Start && Buffer[end - 1] == '\r' ? 1 : 0);
            line = Buffer.mid(Start, length);
            Start = end + 1;
            ++Number;
            return true;
        }
        if (Ended) {
            if (Start >= Buffer.size())
                return false;
            line = Buffer.mid(Start);
            if (line.endsWith('\r'))
                line.chop(1);
            Start = Buffer.size();
            Cut = true;
            ++Number;
            return true;
        }
        // Keep only the unfinished line, then read the next block after it.
        Buffer.remove(0, Start);
        Start = 0;
        const QByteArray block = Device.read(1 << 16);
        if (block.isEmpty()) {
            Ended = true;
            if (!Device.atEnd())
                Failure = Device.errorString();
        }
        Buffer += block;
    }
}

} // namespace DataRecord

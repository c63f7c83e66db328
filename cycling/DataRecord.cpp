#include "cycling/DataRecord.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace DataRecord {

namespace {

bool IsSign(char c) {
    return c == '+' || c == '-';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A field of a line: where it starts and how long it is. Records are read by the hundred thousand, so their
// fields are places in the line rather than copies of it.
struct Span {
    qsizetype from;
    qsizetype size;
};
using Spans = QVarLengthArray<Span, 16>;

// The fields of line[from, to): split at blanks, and before a sign that follows anything but a blank.
Spans Fields(const QByteArray& line, qsizetype from, qsizetype to) {
    Spans fields;
    qsizetype start = -1;
    for (qsizetype i = from; i < to; ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            if (start >= 0)
                fields.append({start, i - start});
            start = -1;
            continue;
        }
        if (IsSign(c) && start >= 0)
            fields.append({start, i - start});
        if (start < 0 || IsSign(c))
            start = i;
    }
    if (start >= 0)
        fields.append({start, to - start});
    return fields;
}

int Decimals(const char* text, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] == '.' || text[i] == ',')
            return int(size - i - 1);
    }
    return 0;
}

// The number `text` holds (see Number), without copying it where it is short, as every reading is.
std::optional<double> NumberOf(const char* text, qsizetype size) {
    qsizetype i = 0;
    if (i < size && IsSign(text[i]))
        ++i;
    bool digits = false;
    bool separator = false;
    for (qsizetype j = i; j < size; ++j) {
        const char c = text[j];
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
    // from_chars takes neither a '+' nor a comma: the sign is dropped and applied, the comma made a point.
    const bool negative = i > 0 && text[0] == '-';
    char shortText[64];
    QByteArray longText;
    const char* digitsText = text + i;
    const qsizetype length = size - i;
    if (separator) {
        char* copy = shortText;
        if (length > qsizetype(sizeof shortText)) {
            longText.resize(length);
            copy = longText.data();
        }
        for (qsizetype j = 0; j < length; ++j)
            copy[j] = digitsText[j] == ',' ? '.' : digitsText[j];
        digitsText = copy;
    }
    double value = 0;
    const auto result = std::from_chars(digitsText, digitsText + length, value, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != digitsText + length)
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> NumberOf(const QByteArray& line, Span field) {
    return NumberOf(line.constData() + field.from, field.size);
}

// The state word of a record: ">ON:", ">OFF:" or ">PON:" at its start. Shared, not copied.
QByteArray StateWord(const QByteArray& line) {
    static const QByteArray words[] = {QByteArrayLiteral("ON"), QByteArrayLiteral("OFF"),
                                       QByteArrayLiteral("PON")};
    if (line.size() < 4 || line[0] != '>')
        return {};
    for (const QByteArray& word : words) {
        if (line.size() > word.size() + 1 && line[word.size() + 1] == ':' &&
            std::memcmp(line.constData() + 1, word.constData(), size_t(word.size())) == 0)
            return word;
    }
    return {};
}

} // namespace

std::optional<double> Number(const QByteArray& text) {
    return NumberOf(text.constData(), text.size());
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
    const Spans fields = Fields(line, state.size() + 2, messages < 0 ? line.size() : messages);
    if (fields.size() < 2 || IsSign(line[fields[0].from]) || !IsSign(line[fields[1].from]) ||
        !NumberOf(line, fields[0]))
        return TimeUnit::None;
    switch (Decimals(line.constData() + fields[0].from, fields[0].size)) {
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
    const qsizetype from = std::min(record.state.size() + 2, line.size());
    qsizetype to = line.indexOf(" >", from);
    if (to >= 0) {
        const QByteArray attached = line.mid(to + 1);
        qsizetype at = 0;
        while (at < attached.size()) {
            qsizetype next = attached.indexOf(" >", at);
            if (next < 0)
                next = attached.size();
            const QByteArray message = attached.mid(at, next - at).trimmed();
            if (!message.isEmpty())
                record.messages.append(message);
            at = next + 1;
        }
    } else {
        to = line.size();
    }

    const Spans fields = Fields(line, from, to);
    qsizetype first = 0;
    if (unit != TimeUnit::None) {
        if (fields.isEmpty()) {
            record.problem = QStringLiteral("no run time");
            return record;
        }
        record.runTime = NumberOf(line, fields[0]);
        if (!record.runTime)
            record.problem = QStringLiteral("the run time is no number");
        first = 1;
    }
    record.readings.reserve(fields.size() - first);
    for (qsizetype i = first; i < fields.size(); ++i) {
        const auto value = NumberOf(line, fields[i]);
        if (!value) {
            if (record.problem.isEmpty())
                record.problem = QStringLiteral("a reading is no number: ") +
                                 QString::fromLatin1(line.constData() + fields[i].from,
                                                     std::min<qsizetype>(fields[i].size, 20));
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
            // Into the caller's line, whose room a loop over the file uses again and again.
            line.resize(length);
            std::memcpy(line.data(), Buffer.constData() + Start, size_t(length));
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

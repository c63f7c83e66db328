// Any data line through the TE4a reformatting, at any run time and unit: no blank runs are left, and apart
// from blanks the record is the line's head, the time column and the line's tail, in that order.
#include "FuzzInput.h"

#include "cycling/Recorder.h"

namespace {

QByteArray WithoutBlanks(QByteArray text) {
    text.replace(' ', QByteArray());
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint8_t setup = input.Byte();
    const auto unit = CycleSettings::TimeUnit(setup % 3);
    const QChar separator = setup & 0x80 ? QLatin1Char(',') : QLatin1Char('.');
    // Run minutes as the clock gives them: whole seconds of up to some days.
    quint32 seconds = 0;
    for (int i = 0; i < 3; ++i)
        seconds = (seconds << 8) | input.Byte();
    const float runMinutes = float(seconds) / 60.0f;
    const QByteArray line = input.Rest();

    const QByteArray record = FormatTE4aLine(line, runMinutes, unit, separator);
    Require(!record.contains("  "), "every run of blanks is single");
    Require(record.size() <= 2 * (line.size() + 20), "the record grows by at most a blank per sign");

    const QByteArray head = WithoutBlanks(line.left(5));
    const QByteArray tail = WithoutBlanks(line.mid(5));
    const QByteArray all = WithoutBlanks(record);
    Require(all.startsWith(head) && all.endsWith(tail) && all.size() > head.size() + tail.size(),
            "apart from blanks the record is head, time and tail");
    // What stands between them is the time column, with its regional separator.
    const QByteArray time = all.mid(head.size(), all.size() - head.size() - tail.size());
    Require(time.contains(separator.toLatin1()), "the time column has its decimals");
    return 0;
}

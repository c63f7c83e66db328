// Number writing and reading: any typed text is read without a fault, and every number written is read back
// as the same value, within the precision it was written with.
#include "FuzzInput.h"

#include "platform/NumberText.h"

#include <cmath>
#include <cstring>

namespace {

double DoubleOf(FuzzInput& input) {
    std::uint8_t raw[sizeof(double)];
    for (std::uint8_t& b : raw)
        b = input.Byte();
    double value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

// The point is the only separator a typed text is read with; a regional comma is read as the point.
double ReadBack(QString text, QChar separator) {
    if (separator != QLatin1Char('.'))
        text.replace(separator, QLatin1Char('.'));
    return NumberText::Value(text);
}

void CheckClose(double back, double value, double absolute, const char* what) {
    // Fifteen significant digits are written: the relative error stays below a unit in the fifteenth.
    const double allowed = absolute + std::fabs(value) * 1e-14;
    Require(std::fabs(back - value) <= allowed, what);
}

const char* const Patterns[] = {"#0", "#0.", "#0.0", "#0.00", "#0.000", "#0.00000", "0.0000000000"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const QChar separator = input.Byte() % 2 ? QLatin1Char(',') : QLatin1Char('.');
    switch (input.Byte() % 4) {
    case 0: { // a typed text: read, then written in general form and read again gives the same value
        const QString typed = QString::fromLatin1(input.Rest());
        const double value = NumberText::Value(typed);
        if (std::isfinite(value))
            CheckClose(ReadBack(NumberText::General(value, separator), separator), value, 0,
                       "a value read from text survives the general form");
        break;
    }
    case 1: { // any double in general form
        const double value = DoubleOf(input);
        const QString text = NumberText::General(value, separator);
        Require(!text.isEmpty() && text.size() <= 24, "the general form is short");
        if (std::isfinite(value))
            CheckClose(ReadBack(text, separator), value, 0, "the general form reads back");
        break;
    }
    case 2: { // any double in a fixed pattern
        const char* pattern = Patterns[input.Byte() % std::size(Patterns)];
        const double value = DoubleOf(input);
        const QString text = NumberText::Pattern(value, QString::fromLatin1(pattern), separator);
        if (!std::isfinite(value))
            break;
        const char* point = std::strchr(pattern, '.');
        const int decimals = point ? int(std::strlen(point + 1)) : 0;
        CheckClose(ReadBack(text, separator), value, 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9),
                   "a fixed pattern reads back within its decimals");
        if (point)
            Require(text.size() - text.indexOf(separator) - 1 == decimals,
                    "a fixed pattern has its decimals");
        break;
    }
    case 3: { // an integer with the blank for its sign
        qint64 value = 0;
        for (int i = 0; i < 8; ++i)
            value = (value << 8) | input.Byte();
        // Exact up to 2^53, as far as a double holds every integer.
        value %= qint64(1) << 53;
        const QString text = NumberText::SignedInt(value);
        Require(text.front() == (value < 0 ? QLatin1Char('-') : QLatin1Char(' ')), "the sign place is kept");
        Require(NumberText::Value(text) == double(value), "an integer reads back exactly");
        break;
    }
    }
    return 0;
}

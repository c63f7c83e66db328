/*
 * Converts numbers to and from text without regional rules. Pattern rounds the digits of a
 * 15-significant-digit scientific form by hand, General relies on printf's %g, and Value collects
 * a typed number as plain text for Qt to convert, estimating the decimal power when that
 * conversion fails. The decimal separator is always passed in as a parameter.
 */
#include "platform/NumberText.h"

#include <QByteArray>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Only space and tab count as blanks; any other character, a line break included, ends a number in
// Value.
bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Adds one unit in the last place of a string of decimal digits; "99" becomes "100".
void IncrementDigits(QByteArray& digits) {
    // The carry runs leftward and turns each 9 into 0; when every digit was 9, a new leading 1 is
    // added.
    for (int i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.prepend('1');
}

// The power of ten of the first significant digit of a mantissa such as "-0.0012" (-3) or "250" (2); only
// asked of a mantissa with a significant digit.
qint64 LeadingPower(const QByteArray& mantissa) {
    const qsizetype point = mantissa.indexOf('.');
    const qsizetype end = point < 0 ? mantissa.size() : point;
    qsizetype first = 0;
    // Skips the sign and any leading zeros. If a digit is left before the point, the power is the
    // count of digits before the point minus one.
    while (first < mantissa.size() && (mantissa[first] == '-' || mantissa[first] == '0'))
        ++first;
    if (first < end)
        return end - first - 1;
    // Otherwise the power is minus the distance to the first nonzero fraction digit. For
    // "-0.0012", i stops at index 5 and the point is at index 2, giving -3.
    qsizetype i = end + 1;
    while (i < mantissa.size() && mantissa[i] == '0')
        ++i;
    return -(i - end);
}

} // namespace

QString NumberText::SignedInt(qint64 value) {
    const QString digits = QString::number(value);
    return value < 0 ? digits : QLatin1Char(' ') + digits;
}

QString NumberText::Pattern(double value, const QString& pattern, QChar decimalSeparator) {
    // Infinity and NaN have no digits to round.
    if (!std::isfinite(value))
        return General(value, decimalSeparator);

    const int point = pattern.indexOf(QLatin1Char('.'));
    const QString integerPattern = point < 0 ? pattern : pattern.left(point);
    const QString fractionPattern = point < 0 ? QString() : pattern.mid(point + 1);
    // Only '0' characters count: "#0.00" asks for at least one integer digit and two decimals, and
    // '#' adds nothing.
    const int minIntegerDigits = integerPattern.count(QLatin1Char('0'));
    const int decimals = fractionPattern.count(QLatin1Char('0'));

    // Taking the value at 15 significant digits first makes 2.675 round to 2.68 as a reader expects, although
    // the nearest double lies just below 2.675.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const QByteArray scientific(buffer);
    const int e = scientific.indexOf('e');
    // Only the digits and the exponent are read, so whatever separator printf writes at index 1 is
    // skipped. "2.67500000000000e+00" gives "267500000000000" and exponent 0.
    const QByteArray significant = scientific.left(1) + scientific.mid(2, e - 2);
    const int exponent = scientific.mid(e + 1).toInt();

    QByteArray integerDigits;
    QByteArray fractionDigits;
    // With exponent 18, three zeros are appended to the 15 digits. For 0.05 the exponent is -2, so
    // one zero goes before the digits: "0500…".
    if (exponent >= 0) {
        integerDigits = significant.left(exponent + 1);
        integerDigits.append(QByteArray(qMax(0, exponent + 1 - int(significant.size())), '0'));
        fractionDigits = significant.mid(exponent + 1);
    } else {
        integerDigits = "0";
        fractionDigits = QByteArray(-exponent - 1, '0') + significant;
    }

    // Rounds the magnitude, so halves go away from zero. Only the first dropped digit decides: for
    // 2.675 with two decimals it is the '5' of "675", and "267" becomes "268".
    const bool roundUp = fractionDigits.size() > decimals && fractionDigits[decimals] >= '5';
    fractionDigits = fractionDigits.left(decimals);
    fractionDigits.append(QByteArray(decimals - int(fractionDigits.size()), '0'));
    QByteArray all = integerDigits + fractionDigits;
    if (roundUp)
        IncrementDigits(all);
    // A carry can add a digit: 99.96 with one decimal gives "999", then "1000", which splits into
    // "100" and "0".
    integerDigits = all.left(all.size() - decimals);
    fractionDigits = all.right(decimals);

    // Leading zeros are stripped, then restored only up to the minimum. 0.25 gives "0.3" with
    // "#0.0" and ".3" with ".0".
    int firstSignificant = 0;
    while (firstSignificant < integerDigits.size() && integerDigits[firstSignificant] == '0')
        ++firstSignificant;
    integerDigits = integerDigits.mid(firstSignificant);
    if (integerDigits.size() < minIntegerDigits)
        integerDigits.prepend(QByteArray(minIntegerDigits - integerDigits.size(), '0'));

    // A value that rounds to zero is written without its minus.
    const bool isZero = all.count('0') == all.size();
    QString result = QString::fromLatin1(integerDigits);
    if (point >= 0)
        result += decimalSeparator + QString::fromLatin1(fractionDigits);
    if (value < 0 && !isZero)
        result.prepend(QLatin1Char('-'));
    return result;
}

QString NumberText::General(double value, QChar decimalSeparator) {
    // Also true for -0, which %g would write as "-0".
    if (value == 0)
        return QStringLiteral("0"); // -0 included
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    QString result = QString::fromLatin1(buffer);
    result.replace(QLatin1Char('e'), QLatin1Char('E'));
    result.replace(QLatin1Char('.'), decimalSeparator);
    return result;
}

double NumberText::Value(const QString& text) {
    const int n = text.size();
    int i = 0;
    // The index is shared, and blanks are skipped before the sign, between digits and around the
    // exponent, so "1 000" reads 1000.
    auto skipBlanks = [&] {
        while (i < n && IsBlank(text[i]))
            ++i;
    };

    // Gathered as C-locale text, so the conversion does not depend on the regional settings.
    QByteArray number;
    skipBlanks();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-'))
            number += '-';
        ++i;
    }
    bool hasDigits = false;
    bool hasPoint = false;
    for (;;) {
        skipBlanks();
        if (i >= n)
            break;
        if (IsAsciiDigit(text[i])) {
            number += char(text[i].unicode());
            hasDigits = true;
        } else if (text[i] == QLatin1Char('.') && !hasPoint) {
            number += '.';
            hasPoint = true;
        } else {
            break;
        }
        ++i;
    }
    if (!hasDigits)
        return 0;

    // Any blank between the last digit and the 'e' has already been skipped by the loop above.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        QByteArray exponent = "e";
        skipBlanks();
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            exponent += char(text[i++].unicode());
        bool hasExponentDigits = false;
        for (;;) {
            skipBlanks();
            if (i >= n || !IsAsciiDigit(text[i]))
                break;
            exponent += char(text[i++].unicode());
            hasExponentDigits = true;
        }
        // "1e" and "1e+" keep the number read so far.
        if (hasExponentDigits)
            number += exponent;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (ok)
        return value;
    // Only a number out of range fails: one too large is the largest number, with its sign, one too small 0.
    const qsizetype e = number.indexOf('e');
    const QByteArray mantissa = e < 0 ? number : number.left(e);
    const QByteArray exponent = e < 0 ? QByteArray() : number.mid(e + 1);
    const bool negativeExponent = exponent.startsWith('-');
    qint64 power = 0;
    // The exponent's sign is tested separately. Capping at 1000000 stops power * 10 from
    // overflowing on a long run of digits.
    for (const char c : exponent) {
        if (c >= '0' && c <= '9')
            power = qMin<qint64>(power * 10 + (c - '0'), 1000000);
    }
    // "123e500" gives 2 + 500, so the largest number; "0.001e-400" gives -3 - 400, so 0.
    power = LeadingPower(mantissa) + (negativeExponent ? -power : power);
    if (power < 0)
        return 0;
    const double largest = std::numeric_limits<double>::max();
    return mantissa.startsWith('-') ? -largest : largest;
}

QChar NumberText::DecimalSeparator(const QLocale& locale) {
    // An empty separator falls back to '.', and only the first character of a longer one is used.
    const QString separator = locale.decimalPoint();
    return separator.isEmpty() ? QLatin1Char('.') : separator.at(0);
}

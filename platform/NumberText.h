#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

// The writing and reading of numbers shared by the windows, the messages and the files.
namespace NumberText {

// An integer with a blank in the place of its sign: 3 gives " 3", -3 gives "-3".
QString SignedInt(qint64 value);

// A fixed pattern of the "#0.00" family: "#0" (no decimals), "#0." (no decimals, trailing separator),
// "#0.0000" (four decimals) ... Rounds half away from zero on the value taken at 15 significant digits (2.675
// gives "2.68"); a value that rounds to zero has no minus. The separator is the regional one given.
QString Pattern(double value, const QString& pattern, QChar decimalSeparator);

// The general form: optional minus, digits, a fraction only when there is one, at most 15 significant
// digits, no leading blank, no thousands separators, -0 written "0"; from 1E+15 up and below 0.0001 the
// "1E+20" / "1E-05" form.
QString General(double value, QChar decimalSeparator);

// The numeric value of a typed text: the number it begins with, blanks before and inside skipped, the point
// as separator, an optional exponent; 0 when the text does not begin with a number ("12abc" is 12,
// "2 0" is 20, "1,5" is 1, "abc" and "" are 0).
double Value(const QString& text);

// The regional decimal separator of a locale.
QChar DecimalSeparator(const QLocale& locale);

} // namespace NumberText

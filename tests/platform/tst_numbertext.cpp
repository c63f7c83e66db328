/*
 * Checks the number-text helpers against fixed tables: integers with a blank where a plus sign
 * would stand, decimals set by a "#0.00"-style pattern, a general form with up to 15 significant
 * digits, reading a number from the front of free text, and the decimal separator of a locale.
 * Each _data function lists rows, and its test function fetches one row and compares a single
 * call.
 */
#include "platform/NumberText.h"

#include <QTest>

#include <limits>

class tst_NumberText : public QObject {
    Q_OBJECT
private slots:
    void signedInt_data();
    void signedInt();
    void pattern_data();
    void pattern();
    void general_data();
    void general();
    void value_data();
    void value();
    void decimalSeparator_data();
    void decimalSeparator();
};

// Values that are not negative get a leading blank where the minus would stand: 3 gives " 3", -3
// gives "-3". The smallest qint64 has no positive counterpart, and its row requires all 19 digits.
void tst_NumberText::signedInt_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero has a blank") << qint64(0) << " 0";
    QTest::newRow("port digit") << qint64(3) << " 3";
    QTest::newRow("negative keeps its minus") << qint64(-3) << "-3";
    QTest::newRow("several digits") << qint64(1234567) << " 1234567";
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9223372036854775808";
}

void tst_NumberText::signedInt() {
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QCOMPARE(NumberText::SignedInt(value), expected);
}

// The number of digits after the point follows the zeros in the pattern, and the separator
// argument stands in for the point. Halves round away from zero, judged on the decimal as written:
// 2.675 and 1.005 lie just below their halves as doubles, yet must come out as 2.68 and 1.01.
void tst_NumberText::pattern_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");
    const QChar point(u'.');
    QTest::newRow("#0 half away from zero") << 2.5 << "#0" << point << "3";
    QTest::newRow("#0 negative half") << -2.5 << "#0" << point << "-3";
    QTest::newRow("#0 odd half is not banker's") << 1.5 << "#0" << point << "2";
    QTest::newRow("#0 small negative to zero") << -0.4 << "#0" << point << "0";
    // A pattern that ends in the point keeps the separator with no digits after it: 12.7 rounds to
    // 13 and gives "13,".
    QTest::newRow("#0. trailing point") << 3.0 << "#0." << point << "3.";
    QTest::newRow("#0. trailing comma") << 12.7 << "#0." << QChar(u',') << "13,";
    QTest::newRow("#0.00 pads") << 12.5 << "#0.00" << point << "12.50";
    QTest::newRow("#0.00 decimal comma") << 12.5 << "#0.00" << QChar(u',') << "12,50";
    QTest::newRow("#0.00 leading zero") << 0.25 << "#0.00" << point << "0.25";
    QTest::newRow("#0.00 exact half") << 0.125 << "#0.00" << point << "0.13";
    QTest::newRow("#0.00 negative half") << -0.125 << "#0.00" << point << "-0.13";
    QTest::newRow("#0.00 half just below in binary") << 2.675 << "#0.00" << point << "2.68";
    QTest::newRow("#0.00 1.005") << 1.005 << "#0.00" << point << "1.01";
    // Rounding can carry into the integer part: 9.995 becomes 10.00, one digit longer.
    QTest::newRow("#0.00 carry into integer") << 9.995 << "#0.00" << point << "10.00";
    // A result that rounds to zero carries no minus, while -0.005 rounds away from zero to -0.01.
    QTest::newRow("#0.00 negative to zero has no minus") << -0.004 << "#0.00" << point << "0.00";
    QTest::newRow("#0.00 negative zero") << -0.0 << "#0.00" << point << "0.00";
    QTest::newRow("#0.00 negative half rounds away") << -0.005 << "#0.00" << point << "-0.01";
    QTest::newRow("#0.00 no thousands separator") << 1234567.891 << "#0.00" << point << "1234567.89";
    // Pattern never switches to an exponent: 1e20 comes out with all 21 digits.
    QTest::newRow("#0.00 large") << 1e20 << "#0.00" << point << "100000000000000000000.00";
    QTest::newRow("#0.00 tiny") << 1e-20 << "#0.00" << point << "0.00";
    QTest::newRow("#0.0 seconds") << 89.96 << "#0.0" << point << "90.0";
    QTest::newRow("#0.000 minutes") << 1.5 << "#0.000" << point << "1.500";
    QTest::newRow("#0.0000 third") << 1.0 / 3 << "#0.0000" << point << "0.3333";
    QTest::newRow("#0.0000 two thirds") << 2.0 / 3 << "#0.0000" << point << "0.6667";
    // The quotient is taken in float and then widened, so the value is near 0.025 but not exact;
    // five places still give 0.02500.
    QTest::newRow("#0.00000 hours") << double(1.5f / 60) << "#0.00000" << point << "0.02500";
}

void tst_NumberText::pattern() {
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(NumberText::Pattern(value, pattern, separator), expected);
}

// General keeps at most 15 significant digits and drops a fraction of zeros: 0.1 + 0.2, a double
// just above 0.3, shows as "0.3". An integer part of 16 digits takes the exponent form, so
// 123456789012345 stays plain while 1e15 gives "1E+15"; the exponent always has a sign and at
// least two digits.
void tst_NumberText::general_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");
    const QChar point(u'.');
    QTest::newRow("zero") << 0.0 << point << "0";
    QTest::newRow("negative zero") << -0.0 << point << "0";
    QTest::newRow("integer has no fraction") << 200.0 << point << "200";
    QTest::newRow("negative, no blank") << -55.0 << point << "-55";
    QTest::newRow("fraction") << 255.5 << point << "255.5";
    QTest::newRow("decimal comma") << 255.5 << QChar(u',') << "255,5";
    QTest::newRow("binary noise hidden") << 0.1 + 0.2 << point << "0.3";
    QTest::newRow("15 significant digits") << 1.0 / 3 << point << "0.333333333333333";
    QTest::newRow("15 digit integer") << 123456789012345.0 << point << "123456789012345";
    QTest::newRow("small without exponent") << 0.0001 << point << "0.0001";
    QTest::newRow("large exponent") << 1e20 << point << "1E+20";
    QTest::newRow("16 digits take the exponent") << 1e15 << point << "1E+15";
    QTest::newRow("small exponent") << 1e-5 << point << "1E-05";
    QTest::newRow("exponent with comma") << -1.5e-7 << QChar(u',') << "-1,5E-07";
    QTest::newRow("three digit exponent") << 2.5e100 << point << "2.5E+100";
}

void tst_NumberText::general() {
    QFETCH(double, value);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(NumberText::General(value, separator), expected);
}

// Value skips leading blanks and tabs, ignores blanks inside the number ("2 0" gives 20, "- 5"
// gives -5), and stops at the first character that cannot continue it: a comma, a letter, a second
// point or a sign after digits. An exponent letter without digits is ignored, and text with no
// digits gives 0.
void tst_NumberText::value_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("leading blanks and unit") << "  7.5 h" << 7.5;
    QTest::newRow("leading tab") << "\t3" << 3.0;
    QTest::newRow("negative") << "-3" << -3.0;
    QTest::newRow("plus sign") << "+4" << 4.0;
    QTest::newRow("comma ends the number") << "1,5" << 1.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks only") << "   " << 0.0;
    QTest::newRow("trailing letters") << "12abc" << 12.0;
    QTest::newRow("blank inside") << "2 0" << 20.0;
    QTest::newRow("blanks around the point") << "12 . 5" << 12.5;
    QTest::newRow("letters only") << "abc" << 0.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("upper-case exponent with sign") << "25E-1" << 2.5;
    QTest::newRow("exponent without digits") << "1e" << 1.0;
    QTest::newRow("exponent sign without digits") << "1e+" << 1.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("two signs") << "--5" << 0.0;
    QTest::newRow("sign after digits ends") << "5-3" << 5.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("second point ends") << "1.2.3" << 1.2;
    QTest::newRow("blank after sign") << "- 5" << -5.0;
    QTest::newRow("many digits") << "25.55" << 25.55;
    // Past the range of a number the value is the largest one, with its sign, not 0.
    const double largest = std::numeric_limits<double>::max();
    QTest::newRow("largest in general form") << "1.79769313486232E+308" << largest;
    QTest::newRow("exponent past the range") << "1e400" << largest;
    QTest::newRow("negative past the range") << "-1e400" << -largest;
    QTest::newRow("digits past the range") << QString(310, QLatin1Char('9')) << largest;
    QTest::newRow("exponent of many digits") << "2e99999999999999999999" << largest;
    // A zero mantissa stays 0 whatever the exponent, and a value below the smallest double becomes
    // 0.
    QTest::newRow("zero with a large exponent") << "0e400" << 0.0;
    QTest::newRow("below the smallest is zero") << "1e-400" << 0.0;
    QTest::newRow("fraction below the smallest")
        << QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1") << 0.0;
    // The range is judged on the whole value: 1 followed by 400 zeros would pass the largest
    // double on its own, but the exponent -390 brings it to 1e10.
    QTest::newRow("large digits, small exponent")
        << QStringLiteral("1") + QString(400, QLatin1Char('0')) + QStringLiteral("e-390") << 1e10;
}

void tst_NumberText::value() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(NumberText::Value(text), expected);
}

// German and French use a comma, C and US English a point.
void tst_NumberText::decimalSeparator_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QChar>("expected");
    QTest::newRow("C") << QLocale::c() << QChar(u'.');
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << QChar(u'.');
    QTest::newRow("German comma") << QLocale(QLocale::German, QLocale::Germany) << QChar(u',');
    QTest::newRow("French comma") << QLocale(QLocale::French, QLocale::France) << QChar(u',');
}

void tst_NumberText::decimalSeparator() {
    QFETCH(QLocale, locale);
    QFETCH(QChar, expected);
    QCOMPARE(NumberText::DecimalSeparator(locale), expected);
}

// No application object is created, since these functions need no widgets or event loop.
QTEST_APPLESS_MAIN(tst_NumberText)
#include "tst_numbertext.moc"

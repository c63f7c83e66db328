/*
 * Tests DataRecord's line parser, its time-unit detection and its LineReader. Parse splits a
 * record line into a state word, an optional run time (read only when a time unit is given),
 * signed readings and trailing '>' messages. When something cannot be read it sets problem and
 * still returns what it could read. DetectTimeUnit infers the unit from the values of a line.
 * LineReader yields the lines of a QIODevice with CR LF or LF stripped, numbers them and flags a
 * last line without its break.
 */
#include "cycling/DataRecord.h"

#include <QBuffer>
#include <QtTest>

using DataRecord::TimeUnit;

// Lets TimeUnit serve as a QTest column type and be fetched with QFETCH.
Q_DECLARE_METATYPE(TimeUnit)

class tst_DataRecord : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void detectTimeUnit_data();
    void detectTimeUnit();
    void lines_data();
    void lines();
    void linesAcrossBlocks();
};

void tst_DataRecord::parse_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<TimeUnit>("unit");
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QVariant>("runTime"); // invalid: none
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<bool>("readable");
    using L = QList<double>;
    using M = QList<QByteArray>;
    const QVariant none;
    // Without a time unit every number after the state is a reading, whether there are 1, 3 or 6
    // of them.
    QTest::newRow("TE1") << QByteArray(">OFF: +21.9") << TimeUnit::None << QByteArray("OFF") << none
                         << L{21.9} << M{} << true;
    QTest::newRow("TE2") << QByteArray(">ON: +20.1 +9.8 -5.0") << TimeUnit::None << QByteArray("ON") << none
                         << L{20.1, 9.8, -5.0} << M{} << true;
    QTest::newRow("TE4") << QByteArray(">OFF: +22.0 +22.0 +22.0 +20.0 +10.0 +5.0") << TimeUnit::None
                         << QByteArray("OFF") << none << L{22, 22, 22, 20, 10, 5} << M{} << true;
    // A double blank between two groups neither splits nor drops values.
    QTest::newRow("TE3 joined") << QByteArray(">ON: +20.1 +9.8 +5.0  +20.0 +10.0 +5.0") << TimeUnit::None
                                << QByteArray("ON") << none << L{20.1, 9.8, 5, 20, 10, 5} << M{} << true;
    // With a unit, the first number is the run time and is left out of the readings. It may lack a
    // sign, and a comma counts as the decimal point, so "1,50000" gives 1.5.
    QTest::newRow("TE4a hours") << QByteArray(">OFF: 0.00028 +21.0 +15.8 +13.2 +20.0 +10.0 +5.0")
                                << TimeUnit::Hours << QByteArray("OFF") << QVariant(0.00028)
                                << L{21, 15.8, 13.2, 20, 10, 5} << M{} << true;
    QTest::newRow("TE4a regional comma") << QByteArray(">OFF: 1,50000 +21.0") << TimeUnit::Hours
                                         << QByteArray("OFF") << QVariant(1.5) << L{21} << M{} << true;
    QTest::newRow("TE4a sign moved before the time")
        << QByteArray(">ON: +0.500 20.0 -5.5") << TimeUnit::Minutes << QByteArray("ON") << QVariant(0.5)
        << L{20, -5.5} << M{} << true;
    // A sign starts a new number, so "-4-5" is read as -4 and -5, and readings without a sign are
    // accepted.
    QTest::newRow("TE4a signs left glued")
        << QByteArray(">OFF: 0.000 1 -2 -3 -4-5") << TimeUnit::Minutes << QByteArray("OFF") << QVariant(0.0)
        << L{1, -2, -3, -4, -5} << M{} << true;
    QTest::newRow("glued signs") << QByteArray(">OFF:+12.5-3.0") << TimeUnit::None << QByteArray("OFF")
                                 << none << L{12.5, -3} << M{} << true;
    // 70 zeros check that long digit runs are read whole: "0," with 70 zeros then "1" gives 1e-71,
    // and "+" with 70 zeros then "2.5" gives 2.5.
    QTest::newRow("a long number, regional comma")
        << QByteArray(">ON: 0," + QByteArray(70, '0') + "1 +" + QByteArray(70, '0') + "2.5")
        << TimeUnit::Seconds << QByteArray("ON") << QVariant(1e-71) << L{2.5} << M{} << true;
    QTest::newRow("PON") << QByteArray(">PON: +1.5") << TimeUnit::None << QByteArray("PON") << none << L{1.5}
                         << M{} << true;
    // A '>' after the readings starts a message, which runs to the next '>'; each message keeps
    // its own prefix and loses the blanks that separate it from the next.
    QTest::newRow("one message") << QByteArray(">ON: 7.0 +20.5 +19.4  >ALARM: 12") << TimeUnit::Seconds
                                 << QByteArray("ON") << QVariant(7.0) << L{20.5, 19.4}
                                 << M{QByteArray(">ALARM: 12")} << true;
    QTest::newRow("two messages") << QByteArray(">OFF: 8.0 +20.3  >ALARM: 3 >STOP: 0") << TimeUnit::Seconds
                                  << QByteArray("OFF") << QVariant(8.0) << L{20.3}
                                  << M{QByteArray(">ALARM: 3"), QByteArray(">STOP: 0")} << true;
    QTest::newRow("no readings") << QByteArray(">OFF:") << TimeUnit::None << QByteArray("OFF") << none << L{}
                                 << M{} << true;
    QTest::newRow("message, no readings")
        << QByteArray(">OFF:  >STOP: 0") << TimeUnit::None << QByteArray("OFF") << none << L{}
        << M{QByteArray(">STOP: 0")} << true;
    // Message bytes are kept as raw bytes, so a byte outside ASCII passes through unchanged.
    QTest::newRow("Windows-1252 in a message") << QByteArray(">ON: +1.0  >ALARM: 20\xb0"
                                                             "C")
                                               << TimeUnit::None << QByteArray("ON") << none << L{1}
                                               << M{QByteArray(">ALARM: 20\xb0"
                                                               "C")}
                                               << true;
    // From here on each row sets problem: without a leading '>' nothing at all is read.
    QTest::newRow("no state word") << QByteArray("ON: +1.0") << TimeUnit::None << QByteArray() << none << L{}
                                   << M{} << false;
    // "ERR" is skipped while 20.1 and 3.0 are kept; "+2.0.1" yields no reading; with a unit but no
    // time, only the state is kept.
    QTest::newRow("a reading no number") << QByteArray(">ON: +20.1 ERR +3.0") << TimeUnit::None
                                         << QByteArray("ON") << none << L{20.1, 3} << M{} << false;
    QTest::newRow("two points") << QByteArray(">ON: +2.0.1") << TimeUnit::None << QByteArray("ON") << none
                                << L{} << M{} << false;
    QTest::newRow("TE4a without its time")
        << QByteArray(">ON:") << TimeUnit::Seconds << QByteArray("ON") << none << L{} << M{} << false;
}

void tst_DataRecord::parse() {
    QFETCH(QByteArray, line);
    QFETCH(TimeUnit, unit);
    QFETCH(QByteArray, state);
    QFETCH(QVariant, runTime);
    QFETCH(QList<double>, readings);
    QFETCH(QList<QByteArray>, messages);
    QFETCH(bool, readable);

    const DataRecord::Record record = DataRecord::Parse(line, unit);

    QCOMPARE(record.state, state);
    QCOMPARE(record.runTime.has_value(), runTime.isValid());
    if (runTime.isValid())
        QCOMPARE(*record.runTime, runTime.toDouble());
    QCOMPARE(record.readings, readings);
    QCOMPARE(record.messages, messages);
    // Only whether problem is empty is checked, not its wording.
    QCOMPARE(record.problem.isEmpty(), readable);
}

// In these rows an unsigned first value followed by signed readings is a time, and its decimals go
// with the unit: five for hours, three for minutes, one for seconds, with a comma accepted. Lines
// that are all signed or all unsigned, or that are no record, give None.
void tst_DataRecord::detectTimeUnit_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<TimeUnit>("unit");
    QTest::newRow("TE4") << QByteArray(">OFF: +22.0 +22.0 +22.0 +20.0 +10.0 +5.0") << TimeUnit::None;
    QTest::newRow("TE1") << QByteArray(">OFF: +21.9") << TimeUnit::None;
    QTest::newRow("hours") << QByteArray(">OFF: 0.00028 +21.0 +15.8") << TimeUnit::Hours;
    QTest::newRow("minutes") << QByteArray(">ON: 1.500 +12.5 -3.0") << TimeUnit::Minutes;
    QTest::newRow("seconds") << QByteArray(">ON: 90.0 +20.1") << TimeUnit::Seconds;
    QTest::newRow("seconds with a message") << QByteArray(">ON: 7.0 +20.5  >ALARM: 12") << TimeUnit::Seconds;
    QTest::newRow("regional comma") << QByteArray(">ON: 0,017 +20.1") << TimeUnit::Minutes;
    QTest::newRow("unsigned readings") << QByteArray(">ON: 20.1 9.8") << TimeUnit::None;
    QTest::newRow("no record") << QByteArray("garbage") << TimeUnit::None;
}

void tst_DataRecord::detectTimeUnit() {
    QFETCH(QByteArray, line);
    QFETCH(TimeUnit, unit);
    QCOMPARE(DataRecord::DetectTimeUnit(line), unit);
}

void tst_DataRecord::lines_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<bool>("cutShort");
    QTest::newRow("CR LF") << QByteArray(">ON: +1\r\n>ON: +2\r\n") << QList<QByteArray>{">ON: +1", ">ON: +2"}
                           << false;
    // A last line without its break is still returned and CutShort reports it; a lone CR at the
    // very end is dropped with the break it began.
    QTest::newRow("last line cut short")
        << QByteArray(">ON: +1\r\n>ON: +") << QList<QByteArray>{">ON: +1", ">ON: +"} << true;
    QTest::newRow("cut between CR and LF") << QByteArray(">ON: +1\r") << QList<QByteArray>{">ON: +1"} << true;
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b"} << false;
    // An empty line between two breaks is returned as an empty line, not skipped.
    QTest::newRow("empty line kept") << QByteArray("a\r\n\r\nb\r\n") << QList<QByteArray>{"a", "", "b"}
                                     << false;
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{} << false;
}

void tst_DataRecord::lines() {
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(bool, cutShort);
    QBuffer device(&file);
    QVERIFY(device.open(QIODevice::ReadOnly));
    DataRecord::LineReader reader(device);
    QList<QByteArray> read;
    QByteArray line;
    bool cut = false;
    while (reader.Next(line)) {
        read.append(line);
        // LineNumber counts the lines returned so far, so it is 1 after the first.
        QCOMPARE(reader.LineNumber(), qint64(read.size()));
        // Only the value after the last Next matters, so cut ends as CutShort for the final line.
        cut = reader.CutShort();
    }
    QCOMPARE(read, lines);
    QCOMPARE(cut, cutShort);
    QVERIFY(reader.Error().isEmpty());
}

// Lines that straddle the reader's blocks come out whole, each once, in order.
void tst_DataRecord::linesAcrossBlocks() {
    // Every line carries its own number, so a line lost, repeated or split at a block edge fails
    // the comparison at that number.
    QByteArray file;
    for (int i = 0; i < 20000; ++i)
        file += ">ON: " + QByteArray::number(i) + " +20.0 +10.0\r\n";
    QBuffer device(&file);
    QVERIFY(device.open(QIODevice::ReadOnly));
    DataRecord::LineReader reader(device);
    QByteArray line;
    int count = 0;
    while (reader.Next(line)) {
        QCOMPARE(line, ">ON: " + QByteArray::number(count) + " +20.0 +10.0");
        ++count;
    }
    QCOMPARE(count, 20000);
    QVERIFY(!reader.CutShort());
}

QTEST_MAIN(tst_DataRecord)
#include "tst_datarecord.moc"

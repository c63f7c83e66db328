/*
 * Tests the viewer window on a run's data file: the text for elapsed time, the chart filled and
 * extended as the follower finds records, the latest readings, gaps judged from the manual clock
 * against the file's last write time, and a start over when the file is emptied. Record writes
 * TE4a-style records with the run time in hours. Touch dates the file the way the run's own write
 * would, and Tick re-checks age and gaps at the clock's present time. init gives every test the
 * same three records.
 */
#include "ViewWindow.h"

#include "QuietHeadless.h"
#include "TestPlatform.h"

#include <QChart>
#include <QFile>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>

namespace {

// A TE4a record of a monitor run `second` seconds in.
QByteArray Record(int second, double t1) {
    // The run time is in hours to 5 decimals, and a negative reading carries its own sign instead
    // of "+". For example, Record(5, -3.5) is ">OFF: 0.00139 -3.5 +15.0 +10.0 +20.0 +10.0
    // +5.0\r\n", since 5 / 3600 = 0.001388….
    return QByteArray(">OFF: ") + QByteArray::number(second / 3600.0, 'f', 5) + (t1 < 0 ? " " : " +") +
           QByteArray::number(t1, 'f', 1) + " +15.0 +10.0 +20.0 +10.0 +5.0\r\n";
}

bool Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::Append) {
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

// Dates the file's last write, as the run's write at that moment would have.
bool Touch(const QString& path, const QDateTime& at) {
    QFile file(path);
    // setFileTime needs an open file. ReadWrite opens it without truncating, so the records stay.
    return file.open(QIODevice::ReadWrite) && file.setFileTime(at, QFileDevice::FileModificationTime);
}

// One count per line series, in the chart's order.
QList<int> PointCounts(const RunChart& chart) {
    QList<int> counts;
    for (const QLineSeries* line : chart.Lines())
        counts << line->count();
    return counts;
}

} // namespace

class tst_DataView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QuietenHeadlessWarnings(); }
    void init();
    void elapsed_data();
    void elapsed();
    void followsAGrowingRun();
    void gapWhileTheRunGoesOn();
    void finishedRunHasNoGap();
    void newRunStartsOver();

private:
    QTemporaryDir folder;
    QString path;
    // A member, so the clock's time carries over from test to test. The tests only advance it, or
    // set it from the file's own write time.
    ManualClock clock;
};

void tst_DataView::init() {
    path = folder.filePath(QStringLiteral("RUN.DAT"));
    // Records at seconds 1, 2 and 3, with T1 falling 21.0, 20.9, 20.8.
    QVERIFY(Write(path, Record(1, 21.0) + Record(2, 20.9) + Record(3, 20.8),
                  QIODevice::WriteOnly | QIODevice::Truncate));
}

void tst_DataView::elapsed_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // Only the two largest units are shown. 245 s is 4 min 5 s, while 3 h 20 min 9 s drops its
    // seconds and 2 d 5 h 1 s drops everything below hours.
    QTest::newRow("seconds") << qint64(59) << QStringLiteral("59 s");
    QTest::newRow("minutes") << qint64(245) << QStringLiteral("4 min 5 s");
    QTest::newRow("hours") << qint64(3 * 3600 + 20 * 60 + 9) << QStringLiteral("3 h 20 min");
    QTest::newRow("days") << qint64(2 * 86400 + 5 * 3600 + 1) << QStringLiteral("2 d 5 h");
}

void tst_DataView::elapsed() {
    QFETCH(qint64, seconds);
    QTEST(ElapsedText(seconds), "text");
}

void tst_DataView::followsAGrowingRun() {
    ViewWindow window(path, 0, clock);
    QVERIFY(window.Start(3600 * 1000));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The lines are filled once the chart knows its width.
    QTRY_VERIFY(window.Chart().Columns() > 0);
    // Six series, T1 to S3, with the three records each.
    QCOMPARE(PointCounts(window.Chart()), QList<int>(6, 3));
    QCOMPARE(window.Latest(), (QStringList{QStringLiteral("T1 +20.8 °C"), QStringLiteral("T2 +15.0 °C"),
                                           QStringLiteral("T3 +10.0 °C"), QStringLiteral("S1 +20.0 °C"),
                                           QStringLiteral("S2 +10.0 °C"), QStringLiteral("S3 +5.0 °C")}));
    const QByteArray fourth = Record(4, 20.7);
    // The first 20 bytes of record 4 are no whole line, so the data keeps three records.
    QVERIFY(Write(path, fourth.left(20)));
    QVERIFY(window.Follower().Check());
    QCOMPARE(window.Data().Size(), 3);
    // The rest of record 4 and all of record 5 arrive in one Check.
    QVERIFY(Write(path, fourth.mid(20) + Record(5, -3.5)));
    QVERIFY(window.Follower().Check());
    QCOMPARE(window.Data().Size(), 5);
    QCOMPARE(PointCounts(window.Chart()), QList<int>(6, 5));
    // 5 / 3600 h, written to 5 decimals, is 0.00139.
    QCOMPARE(window.Chart().Lines().first()->points().last(), QPointF(0.00139, -3.5));
    QCOMPARE(window.Latest().first(), QStringLiteral("T1 -3.5 °C"));
    QVERIFY2(window.Chart().YAxis()->min() <= -3.5, "the value axis grew to hold the new reading");
    QCOMPARE(window.Unreadable(), 0);
}

void tst_DataView::gapWhileTheRunGoesOn() {
    ViewWindow window(path, 0, clock);
    QVERIFY(window.Start(3600 * 1000));
    QVERIFY(Write(path, Record(4, 20.7)));
    // Dating the write at clock.now makes LastRecordWritten equal the clock's present time.
    QVERIFY(Touch(path, clock.now));
    QVERIFY(window.Follower().Check());
    QCOMPARE(window.Follower().LastRecordWritten(), clock.now);
    clock.Advance(3);
    window.Tick();
    // 3 s after the write, and the last record's run time is 4 / 3600 h, shown as 0.00111.
    QCOMPARE(window.Age(), QStringLiteral("Last record 3 s ago, at 0.00111 h"));
    QCOMPARE(window.Data().Gaps().size(), size_t(0));
    // More than three intervals of a second (the median step of TE4a's run time).
    clock.Advance(1);
    window.Tick();
    // The silence of 4 s now passes three 1 s intervals. 3 is the zero-based index of the fourth
    // and last record before it.
    QCOMPARE(window.Data().Gaps(), std::vector<qsizetype>{3});
    QVERIFY2(window.Status().startsWith(QStringLiteral("Gap: no record for 4 s")),
             qPrintable(window.Status()));
    // The window is never shown in this test, so the chart may have no columns and then draws no
    // mark.
    QCOMPARE(window.Chart().GapMarks()->count(), window.Chart().Columns() > 0 ? 1 : 0);
    // The run goes on: the gap stays marked where it began, and only there.
    clock.Advance(22);
    // Record 30 arrives 26 s after record 4; the gap found earlier is not moved or added to.
    QVERIFY(Write(path, Record(30, 20.0)));
    QVERIFY(Touch(path, clock.now));
    QVERIFY(window.Follower().Check());
    QCOMPARE(window.Data().Gaps(), std::vector<qsizetype>{3});
    QVERIFY2(window.Status().startsWith(QStringLiteral("Following")), qPrintable(window.Status()));
}

void tst_DataView::finishedRunHasNoGap() {
    ViewWindow window(path, 0, clock);
    QVERIFY(window.Start(3600 * 1000));
    // The last write was 26 h ago, but no record has arrived since the window opened, and no gap
    // is expected.
    clock.now = window.Follower().LastRecordWritten().addSecs(86400 + 7200);
    window.Tick();
    // The last of init's records has a run time of 3 / 3600 h, shown as 0.00083.
    QCOMPARE(window.Age(), QStringLiteral("Last record 1 d 2 h ago, at 0.00083 h"));
    QCOMPARE(window.Data().Gaps().size(), size_t(0));
}

void tst_DataView::newRunStartsOver() {
    ViewWindow window(path, 0, clock);
    QVERIFY(window.Start(3600 * 1000));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.Chart().Columns() > 0);
    // Emptying the file clears the data, the latest readings and the age.
    QVERIFY(Write(path, QByteArray(), QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(window.Follower().Check());
    QCOMPARE(window.Data().Size(), 0);
    QCOMPARE(window.Latest(), QStringList());
    QCOMPARE(window.Age(), QStringLiteral("No record yet"));
    // Two records with one reading and no run time, the second with an alarm on the same line.
    // This gives one series plotted by record number and one message mark.
    QVERIFY(Write(path, ">ON: +12.5\r\n>ON: +12.0  >ALARM: 12\r\n"));
    QVERIFY(window.Follower().Check());
    QCOMPARE(PointCounts(window.Chart()), QList<int>{2});
    QCOMPARE(window.Chart().XAxis()->titleText(), QStringLiteral("Record"));
    QCOMPARE(window.Chart().MessageMarks()->count(), 1);
    QCOMPARE(window.Chart().MarkText(window.Chart().MessageMarks(), window.Chart().MessageMarks()->at(0)),
             QStringLiteral("Line 2, record 2: >ALARM: 12"));
    QCOMPARE(window.Latest(), QStringList{QStringLiteral("T1 +12.0 °C")});
}

QTEST_MAIN(tst_DataView)
#include "tst_dataview.moc"

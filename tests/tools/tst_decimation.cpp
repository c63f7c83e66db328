/*
 * Tests thinning of chart points into columns across an x range. Decimate keeps, in each column,
 * its lowest and highest point in the order they came. Decimation does the same for points added
 * one at a time and reports the index from which its kept list changed. The table cases fix the
 * rule for each column; the long run checks the size bounds and that single-record spikes survive.
 * The growing case checks that copying only the changed tail after each Add rebuilds exactly what
 * one Decimate of the whole run gives.
 */
#include "Decimation.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>

using Points = QList<QPointF>;

class tst_Decimation : public QObject {
    Q_OBJECT

private slots:
    void columns_data();
    void columns();
    void longRunKeepsItsExtremes();
    void growingRunMatchesTheWhole();
};

void tst_Decimation::columns_data() {
    QTest::addColumn<Points>("points");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("columns");
    QTest::addColumn<Points>("kept");
    const Points few{{0, 1}, {1, 5}, {2, 3}};
    QTest::newRow("fewer points than columns: all of them") << few << 0.0 << 10.0 << 10 << few;
    // One column: the minimum 1 at x 0.1 comes before the maximum 9 at x 0.2, and both are kept in
    // that order.
    QTest::newRow("lowest, then highest") << Points{{0, 5}, {0.1, 1}, {0.2, 9}, {0.3, 3}, {0.4, 4}} << 0.0
                                          << 1.0 << 1 << Points{{0.1, 1}, {0.2, 9}};
    QTest::newRow("highest, then lowest")
        << Points{{0, 5}, {0.1, 9}, {0.2, 1}, {0.3, 4}} << 0.0 << 1.0 << 1 << Points{{0.1, 9}, {0.2, 1}};
    // When lowest equals highest, one point stands for the whole column.
    QTest::newRow("a flat column: its first point")
        << Points{{0, 2}, {0.1, 2}, {0.2, 2}} << 0.0 << 1.0 << 1 << Points{{0, 2}};
    QTest::newRow("equal extremes: the first of each")
        << Points{{0, 1}, {0.1, 3}, {0.2, 1}, {0.3, 3}} << 0.0 << 1.0 << 1 << Points{{0, 1}, {0.1, 3}};
    // Two columns of width 1. The first keeps 20 at x 0 and the spike 35 at x 0.2; the second is
    // flat at 20 and keeps only x 1.0.
    QTest::newRow("a one-record spike stays")
        << Points{{0, 20}, {0.1, 20}, {0.2, 35}, {0.3, 20}, {1.0, 20}, {1.5, 20}} << 0.0 << 2.0 << 2
        << Points{{0, 20}, {0.2, 35}, {1.0, 20}};
    // The first column keeps 1 and 3; the second keeps its highest, 5 at x 1.1, before its lowest,
    // 4 at x 1.5.
    QTest::newRow("each column apart") << Points{{0.1, 1}, {0.5, 3}, {0.9, 2}, {1.1, 5}, {1.5, 4}, {1.9, 4.5}}
                                       << 0.0 << 2.0 << 2 << Points{{0.1, 1}, {0.5, 3}, {1.1, 5}, {1.5, 4}};
    // x -5 falls into the first column and x 9 into the last, so each column holds two points and
    // keeps both.
    QTest::newRow("outside the range: the edge columns")
        << Points{{-5, 7}, {0.5, 1}, {1.5, 2}, {9, 3}} << 0.0 << 2.0 << 2
        << Points{{-5, 7}, {0.5, 1}, {1.5, 2}, {9, 3}};
    // A point whose x goes back to 0.5 after 2.5 is kept where it comes, not merged into the first
    // column.
    QTest::newRow("x going back: the current column")
        << Points{{0.5, 1}, {2.5, 4}, {0.5, 0}} << 0.0 << 3.0 << 3 << Points{{0.5, 1}, {2.5, 4}, {0.5, 0}};
    // With from equal to to, all points share one column despite the 100 asked for: lowest 1, then
    // highest 3.
    QTest::newRow("an empty range: one column")
        << Points{{1, 1}, {1, 3}, {1, 2}} << 1.0 << 1.0 << 100 << Points{{1, 1}, {1, 3}};
}

void tst_Decimation::columns() {
    QFETCH(Points, points);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, columns);
    QFETCH(Points, kept);
    QCOMPARE(Decimate(points, from, to, columns), kept);
}

// A noisy 48-hour run at a record a second, on a plot 640 pixels wide.
void tst_Decimation::longRunKeepsItsExtremes() {
    // A fixed seed gives the same run every time.
    QRandomGenerator random(19);
    Points points;
    // 48 h × 3600 records per hour. x is in hours.
    const int records = 172800;
    for (int i = 0; i < records; ++i)
        points.append({i / 3600.0, 20 + 5 * std::sin(i / 5000.0) + random.bounded(1.0)});
    points[12345].setY(60); // a single record's spike
    points[150000].setY(-40);
    const Points kept = Decimate(points, 0, 48, 640);
    // At most a lowest and a highest for each of the 640 columns.
    QVERIFY2(kept.size() <= 2 * 640, qPrintable(QString::number(kept.size())));
    // Each column covers 48 / 640 h = 270 s, which holds 270 records, so no column is empty and
    // each keeps at least one point.
    QVERIFY(kept.size() >= 640);
    QVERIFY(kept.contains(points[12345]));
    QVERIFY(kept.contains(points[150000]));
    QVERIFY(std::is_sorted(kept.begin(), kept.end(),
                           [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
}

// Points added one at a time, the tail copied after each as a live chart does, give the same as the
// whole run decimated at once.
void tst_Decimation::growingRunMatchesTheWhole() {
    QRandomGenerator random(7);
    Points all;
    // Columns 20 wide. x runs from 0 to 999.8, so every point lies inside the range.
    Decimation growing(0, 1000, 50);
    Points shown;
    for (int i = 0; i < 5000; ++i) {
        const QPointF point(i / 5.0, random.bounded(100.0));
        all.append(point);
        growing.Add(point);
        const Points& kept = growing.Points();
        // An Add may only change the current column's pair or append after it, so at most the last
        // two kept points are rewritten.
        QVERIFY(growing.ChangedFrom() >= kept.size() - 2);
        // The changed tail is dropped, the new tail copied, and Synced marks the copy as taken.
        shown.resize(growing.ChangedFrom());
        shown.append(kept.mid(growing.ChangedFrom()));
        growing.Synced();
    }
    QCOMPARE(shown, Decimate(all, 0, 1000, 50));
}

QTEST_GUILESS_MAIN(tst_Decimation)
#include "tst_decimation.moc"

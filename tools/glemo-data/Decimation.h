#pragma once

#include <QList>
#include <QPointF>

// Thins a series to what a chart can show: the x range is cut into as many columns as the plot has pixel
// columns, and of the points in each column only the lowest and the highest are kept, in the order they
// came. A peak or a dip a single record long stays visible, while the points drawn stay at most twice the
// plot's width whatever the length of the run.
class Decimation {
public:
    // Points between `from` and `to` are spread over `columns` columns; points outside go to the first or
    // the last one.
    Decimation(double from, double to, int columns);

    // Takes the next point, its coordinates finite; points come in x order (one that goes back stays in the
    // current column).
    void Add(const QPointF& point);

    // The points kept so far, in x order.
    const QList<QPointF>& Points() const { return Kept; }

    // The first of Points() that changed or was added since the last Synced(): the points before it stay
    // as they were, so a chart that follows a growing run replaces only its tail.
    qsizetype ChangedFrom() const { return Changed; }
    void Synced() { Changed = Kept.size(); }

private:
    double From;
    double Scale; // columns per unit of x
    int Columns;
    qsizetype Column = -1;  // the column of the last point
    qsizetype ColumnAt = 0; // where the column's points start in Kept
    QPointF Low, High;      // the column's lowest and highest point so far
    qint64 LowOrder = 0;    // when they came, to keep them in order
    qint64 HighOrder = 0;
    qint64 Count = 0;
    QList<QPointF> Kept;
    qsizetype Changed = 0;
};

// The points of `points` (in x order) that a plot of `columns` pixel columns between `from` and `to` needs.
QList<QPointF> Decimate(const QList<QPointF>& points, double from, double to, int columns);

/*
 * Sorts each point by its x into a pixel column and keeps that column's lowest and highest,
 * rewriting only the current column's tail of Kept.
 */
#include "Decimation.h"

#include <algorithm>
#include <cmath>

// Scale is 0 for an empty or reversed range, which puts every point in column 0; with from 0, to
// 100 and 50 columns, x 37 lands in column floor(18.5) = 18.
Decimation::Decimation(double from, double to, int columns)
    : From(from), Scale(to > from ? columns / (to - from) : 0), Columns(std::max(columns, 1)) {}

void Decimation::Add(const QPointF& point) {
    const double at = std::floor((point.x() - From) * Scale);
    const qsizetype column = std::isfinite(at) ? qsizetype(std::clamp(at, 0.0, double(Columns - 1))) : 0;
    const qint64 order = Count++;
    if (column > Column) {
        Column = column;
        ColumnAt = Kept.size();
        Low = High = point;
        LowOrder = HighOrder = order;
        Kept.append(point);
        return;
    }
    bool moved = false;
    if (point.y() < Low.y()) {
        Low = point;
        LowOrder = order;
        moved = true;
    }
    if (point.y() > High.y()) {
        High = point;
        HighOrder = order;
        moved = true;
    }
    if (!moved)
        return;
    // The column's points are dropped and its low and high written again in the order they came.
    Kept.resize(ColumnAt);
    if (LowOrder < HighOrder) {
        Kept.append(Low);
        Kept.append(High);
    } else {
        Kept.append(High);
        Kept.append(Low);
    }
    Changed = std::min(Changed, ColumnAt);
}

QList<QPointF> Decimate(const QList<QPointF>& points, double from, double to, int columns) {
    Decimation decimation(from, to, columns);
    for (const QPointF& point : points)
        decimation.Add(point);
    return decimation.Points();
}

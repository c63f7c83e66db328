#pragma once

#include "Decimation.h"
#include "RunData.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QtNumeric>

#include <vector>

class QChart;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

// The chart of a run, shared by `plot` and `view`: one line per reading column over the run time (or the
// record number), a mark where messages were attached and where a gap begins, both axes titled, the file
// named in the title. Each line is decimated to the plot's width (see Decimation); a growing run is
// followed by appending to the lines' tails, and drawn again only when an axis or the width changes.
class RunChart : public QObject {
    Q_OBJECT
public:
    // Fit: the axes just hold the data (a plot). Follow: the x axis leaves room ahead, so a growing run
    // rescales it only now and then (the live view).
    enum class Axes { Fit, Follow };

    RunChart(const RunData& data, const QString& title, Axes axes, QObject* parent = nullptr);

    // The chart; whatever shows it (a chart view, a scene) owns it.
    QChart* Chart() const { return Graph; }

    // Sets the plot's width in pixel columns, which bounds the points of each line; 0 leaves the lines
    // empty until it is known. Redraws the lines when it changed.
    void SetColumns(int columns);
    int Columns() const { return PlotColumns; }

    // Brings the chart up to date with the data.
    void Update();

    const QList<QLineSeries*>& Lines() const { return Series; }
    QScatterSeries* MessageMarks() const { return MessageSeries; }
    QScatterSeries* GapMarks() const { return GapSeries; }
    QValueAxis* XAxis() const { return AxisX; }
    QValueAxis* YAxis() const { return AxisY; }

    // What the mark at `point` of MessageMarks() or GapMarks() stands for: the messages with their lines and
    // run times, or the gap's length. Empty when there is no mark there.
    QString MarkText(const QScatterSeries* marks, const QPointF& point) const;

private:
    void CreateLines();
    bool UpdateXAxis(); // true when the x range changed
    void UpdateYAxis();
    void Refill();
    void Extend();
    void RebuildMarks();
    qsizetype ColumnOf(double x) const;
    QPointF MarkPoint(qsizetype record) const;

    const RunData& Data;
    Axes Mode;
    QChart* Graph;
    QValueAxis* AxisX;
    QValueAxis* AxisY;
    QList<QLineSeries*> Series;
    std::vector<Decimation> Thinned;
    QScatterSeries* MessageSeries;
    QScatterSeries* GapSeries;
    // Of each message mark, the first of the data's messages it stands for (the rest of its column follow).
    std::vector<size_t> MessageAt;
    std::vector<size_t> GapAt;
    int PlotColumns = 0;
    qsizetype Synced = 0; // records in the lines so far
    bool Redo = true;
    quint64 SeenRun = 0;
    quint64 SeenMarks = 0;
    // The axes' ranges; not a number until first set.
    double XLow = qQNaN(), XHigh = qQNaN(), YLow = qQNaN(), YHigh = qQNaN();
};

/*
 * Draws a RunData as a chart: a line per data column and two scatter series marking messages and
 * gaps. Update brings it level with the data: it compares revisions and column names with what it
 * saw, rebuilds lines when names change, refits both axes, then thins every record again through
 * Refill or feeds only new ones through Extend. Each line has a Decimation over XLow..XHigh with
 * one column per pixel of the width SetColumns sets. Fit fits the x axis to the data; Follow
 * leaves room ahead and moves an axis only when the data leave it.
 */
#include "RunChart.h"

#include "platform/Text8.h"

#include <QChart>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// A channel's temperature and its set-point share a colour; the set-point is dashed.
QColor ColourOf(const QString& name, int index) {
    // T and S names pick by the number after the letter, so T1 and S1 share the first colour and
    // T2 and S2 the second; other names pick by their position among the columns.
    static const QColor channels[] = {QColor(0x1f, 0x5f, 0xbf), QColor(0xc0, 0x39, 0x2b),
                                      QColor(0x2e, 0x8b, 0x3a)};
    static const QColor others[] = {QColor(0x1f, 0x5f, 0xbf), QColor(0xc0, 0x39, 0x2b),
                                    QColor(0x2e, 0x8b, 0x3a), QColor(0x8e, 0x44, 0xad),
                                    QColor(0xd3, 0x7a, 0x00), QColor(0x16, 0x8a, 0x8a),
                                    QColor(0x7f, 0x5a, 0x3c), QColor(0xc2, 0x3b, 0x8c),
                                    QColor(0x55, 0x6b, 0x2f), QColor(0x44, 0x44, 0x44)};
    if (name.startsWith(QLatin1Char('T')) || name.startsWith(QLatin1Char('S')))
        return channels[(name.mid(1).toInt() - 1) % 3];
    return others[index % int(std::size(others))];
}

struct NiceRange {
    double low;
    double high;
    double step;
    int decimals;
};

// A range holding low..high that starts and ends on a round step (1, 2 or 5 times a power of ten), with
// about eight steps; `tight` keeps low and high as they are, with the ticks still on round values.
NiceRange Nice(double low, double high, bool tight = false) {
    // An empty or reversed range becomes one unit wide, so raw is above zero and its logarithm
    // finite.
    if (!(high > low))
        high = low + 1;
    const double raw = (high - low) / 8;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // raw / magnitude lies in [1, 10): the step is 1, 2 or 5 times the magnitude when one covers
    // raw, else ten times it; e.g. raw 7 gives step 10.
    double step = magnitude * 10;
    for (const double m : {1.0, 2.0, 5.0}) {
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    }
    // The decimals show one digit of the step: step 5 gives 0, step 0.2 gives 1; the 1e-9 keeps
    // log10 of a step such as 0.1 from landing a hair under -1 and gaining a decimal.
    NiceRange range{low, high, step, std::max(0, int(-std::floor(std::log10(step) + 1e-9)))};
    if (!tight) {
        // E.g. 0..37 gives raw 4.625, step 5 and the range 0..40; the max keeps the range at least
        // one step wide.
        range.low = std::floor(low / step) * step;
        range.high = std::max(std::ceil(high / step) * step, range.low + step);
    }
    return range;
}

void Apply(QValueAxis* axis, const NiceRange& range) {
    // The step and the range change in the order that never asks for more ticks than either shows: a
    // new range under the old, finer step would lay out thousands of labels and grid lines on the way.
    if (range.step > axis->tickInterval()) {
        axis->setTickInterval(range.step);
        axis->setRange(range.low, range.high);
    } else {
        axis->setRange(range.low, range.high);
        axis->setTickInterval(range.step);
    }
    // Dynamic ticks anchored at 0 fall on multiples of the step, and the label format, e.g. %.1f,
    // prints as many decimals as the step needs.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(range.decimals) + QStringLiteral("f"));
}

void ShowInLegend(QChart* chart, QScatterSeries* marks) {
    for (QLegendMarker* marker : chart->legend()->markers(marks)) {
        // A marker already in the right state is left alone, so the legend is not laid out again
        // for nothing.
        if (marker->isVisible() == (marks->count() > 0))
            continue;
        marker->setVisible(marks->count() > 0);
        // The legend does not lay itself out again for a marker shown or hidden.
        chart->legend()->layout()->invalidate();
    }
}

} // namespace

RunChart::RunChart(const RunData& data, const QString& title, Axes axes, QObject* parent)
    : QObject(parent), Data(data), Mode(axes), Graph(new QChart), AxisX(new QValueAxis),
      AxisY(new QValueAxis), MessageSeries(new QScatterSeries), GapSeries(new QScatterSeries) {
    Graph->setTitle(title);
    QFont font = Graph->titleFont();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    Graph->setTitleFont(font);
    Graph->legend()->setAlignment(Qt::AlignBottom);
    // A set-point's dashed line shows in the legend as such.
    Graph->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    Graph->addAxis(AxisX, Qt::AlignBottom);
    Graph->addAxis(AxisY, Qt::AlignLeft);
    MessageSeries->setName(QStringLiteral("Messages"));
    MessageSeries->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    MessageSeries->setMarkerSize(12);
    MessageSeries->setColor(QColor(0xe6, 0x7e, 0x00));
    MessageSeries->setBorderColor(QColor(0x80, 0x40, 0x00));
    GapSeries->setName(QStringLiteral("Gaps"));
    GapSeries->setMarkerShape(QScatterSeries::MarkerShapeRotatedRectangle);
    GapSeries->setMarkerSize(12);
    GapSeries->setColor(QColor(0x60, 0x60, 0x60));
    GapSeries->setBorderColor(QColor(0x20, 0x20, 0x20));
    // Added while there are no lines; once the data have columns, CreateLines removes and adds
    // them again after the lines.
    for (QScatterSeries* marks : {MessageSeries, GapSeries}) {
        Graph->addSeries(marks);
        marks->attachAxis(AxisX);
        marks->attachAxis(AxisY);
        ShowInLegend(Graph, marks);
    }
    // Fills the chart from the data at once; lines stay unthinned until SetColumns gives a width.
    Update();
}

void RunChart::SetColumns(int columns) {
    // A negative width counts as none; a new width needs every line thinned again, as its columns
    // moved.
    columns = std::max(columns, 0);
    if (columns == PlotColumns)
        return;
    PlotColumns = columns;
    Redo = true;
    Update();
}

void RunChart::Update() {
    if (Data.RunRevision() != SeenRun) {
        SeenRun = Data.RunRevision();
        Redo = true;
    }
    QStringList names;
    for (const QLineSeries* line : Series)
        names << line->name();
    if (names != Data.ColumnNames())
        CreateLines();
    if (AxisX->titleText() != Data.XTitle())
        AxisX->setTitleText(Data.XTitle());
    if (AxisY->titleText() != Data.YTitle())
        AxisY->setTitleText(Data.YTitle());
    // The thinning columns are tied to XLow..XHigh, so an x axis that moved makes the kept points
    // wrong and all are thinned again.
    if (UpdateXAxis())
        Redo = true;
    UpdateYAxis();
    // Redo thins every record again; otherwise only records past Synced are fed to the thinning.
    if (PlotColumns > 0) {
        if (Redo)
            Refill();
        else if (Synced < Data.Size())
            Extend();
    }
    if (Redo || Data.MarksRevision() != SeenMarks) {
        SeenMarks = Data.MarksRevision();
        RebuildMarks();
    }
    // Without a width the lines wait for one.
    Redo = PlotColumns <= 0;
}

void RunChart::CreateLines() {
    // removeSeries hands the series back to the caller, so it is deleted here.
    for (QLineSeries* line : Series) {
        Graph->removeSeries(line);
        delete line;
    }
    Series.clear();
    // The Decimations belonged to the old lines; Redo makes Refill build one per new line.
    Thinned.clear();
    // The marks go after the lines, in the legend too.
    for (QScatterSeries* marks : {MessageSeries, GapSeries})
        Graph->removeSeries(marks);
    const QStringList& names = Data.ColumnNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* line = new QLineSeries;
        line->setName(names[i]);
        QPen pen(ColourOf(names[i], i), 1.5);
        if (names[i].startsWith(QLatin1Char('S')))
            pen.setStyle(Qt::DashLine);
        line->setPen(pen);
        Graph->addSeries(line);
        line->attachAxis(AxisX);
        line->attachAxis(AxisY);
        Series.append(line);
    }
    for (QScatterSeries* marks : {MessageSeries, GapSeries}) {
        Graph->addSeries(marks);
        marks->attachAxis(AxisX);
        marks->attachAxis(AxisY);
    }
    Redo = true;
}

bool RunChart::UpdateXAxis() {
    double low = 0;
    double high = 1;
    if (Data.Size() > 0) {
        low = std::min(0.0, Data.XLeast());
        high = Data.XMost();
        if (Mode == Axes::Follow) {
            // Follow keeps its axis while the data stay inside it, so a growing run is not thinned
            // again with every record.
            if (!Redo && low >= XLow && high <= XHigh)
                return false;
            // Room ahead for a quarter of what the run has covered so far.
            high += (high - low) / 4;
        }
    }
    // Fit keeps the data's own ends; only the ticks fall on round values.
    const NiceRange range = Nice(low, high, Mode == Axes::Fit);
    if (range.low == XLow && range.high == XHigh)
        return false;
    XLow = range.low;
    XHigh = range.high;
    Apply(AxisX, range);
    return true;
}

void RunChart::UpdateYAxis() {
    double low = 0;
    double high = 1;
    if (Data.Size() > 0 && Data.Low() <= Data.High()) {
        low = Data.Low();
        high = Data.High();
        if (Mode == Axes::Follow && !Redo && low >= YLow && high <= YHigh)
            return;
        // E.g. readings 20..25 in Fit: pad max(0.25, 0.5) = 0.5 gives 19.5..25.5, which Nice
        // rounds to 19..26 in steps of 1.
        const double pad = std::max((high - low) * (Mode == Axes::Follow ? 0.1 : 0.05), 0.5);
        low -= pad;
        high += pad;
    }
    const NiceRange range = Nice(low, high);
    // The y axis is not tied to the thinning, so a change here thins nothing again.
    if (range.low == YLow && range.high == YHigh)
        return;
    YLow = range.low;
    YHigh = range.high;
    Apply(AxisY, range);
}

void RunChart::Refill() {
    Thinned.clear();
    for (int column = 0; column < Series.size(); ++column) {
        Decimation thinned(XLow, XHigh, PlotColumns);
        for (qsizetype record = 0; record < Data.Size(); ++record) {
            const float value = Data.Value(column, record);
            // Non-finite readings are skipped, leaving no point for a record without that reading.
            if (std::isfinite(value))
                thinned.Add(QPointF(Data.X(record), value));
        }
        // Synced() before replace: the whole list is now shown, so the next Extend touches only
        // what changes after it.
        thinned.Synced();
        Series[column]->replace(thinned.Points());
        Thinned.push_back(std::move(thinned));
    }
    Synced = Data.Size();
}

void RunChart::Extend() {
    for (int column = 0; column < Series.size(); ++column) {
        Decimation& thinned = Thinned[size_t(column)];
        for (qsizetype record = Synced; record < Data.Size(); ++record) {
            const float value = Data.Value(column, record);
            if (std::isfinite(value))
                thinned.Add(QPointF(Data.X(record), value));
        }
        // Only the tail changed: its points are replaced, the new ones appended.
        QLineSeries* line = Series[column];
        const QList<QPointF>& points = thinned.Points();
        const int shown = line->count();
        // E.g. a line showing 10 points, changed from 8, now holding 11: points 8 and 9 are
        // replaced and point 10 appended.
        for (qsizetype i = thinned.ChangedFrom(); i < std::min<qsizetype>(shown, points.size()); ++i)
            line->replace(int(i), points[i]);
        if (points.size() > shown)
            line->append(points.mid(shown));
        thinned.Synced();
    }
    Synced = Data.Size();
}

qsizetype RunChart::ColumnOf(double x) const {
    // Same formula as Decimation, so a mark falls in the pixel column its record's points do; x
    // outside the axis goes to the first or last column.
    const double at = std::floor((x - XLow) * PlotColumns / (XHigh - XLow));
    return qsizetype(std::clamp(at, 0.0, double(std::max(PlotColumns - 1, 0))));
}

QPointF RunChart::MarkPoint(qsizetype record) const {
    // On the first reading of the record, so the mark sits on its line.
    for (int column = 0; column < Data.Columns(); ++column) {
        const float value = Data.Value(column, record);
        if (std::isfinite(value))
            return QPointF(Data.X(record), value);
    }
    // With no finite reading the mark sits on the bottom of the y axis.
    return QPointF(Data.X(record), YLow);
}

void RunChart::RebuildMarks() {
    // One mark per pixel column at most; its text tells all the column holds.
    QList<QPointF> points;
    MessageAt.clear();
    qsizetype column = -1;
    const auto& messages = Data.Messages();
    // Messages next to each other in one column make one mark; MessageAt keeps the index of each
    // mark's first message, so MarkText can list them all.
    for (size_t i = 0; PlotColumns > 0 && i < messages.size(); ++i) {
        const qsizetype at = ColumnOf(Data.X(messages[i].record));
        if (at == column)
            continue;
        column = at;
        points.append(MarkPoint(messages[i].record));
        MessageAt.push_back(i);
    }
    MessageSeries->replace(points);
    points.clear();
    GapAt.clear();
    column = -1;
    const auto& gaps = Data.Gaps();
    for (size_t i = 0; PlotColumns > 0 && i < gaps.size(); ++i) {
        const qsizetype at = ColumnOf(Data.X(gaps[i]));
        if (at == column)
            continue;
        column = at;
        points.append(MarkPoint(gaps[i]));
        GapAt.push_back(i);
    }
    GapSeries->replace(points);
    ShowInLegend(Graph, MessageSeries);
    ShowInLegend(Graph, GapSeries);
}

QString RunChart::MarkText(const QScatterSeries* marks, const QPointF& point) const {
    // The mark is found by an exact match of its point; the first match wins.
    const QList<QPointF> points = marks->points();
    qsizetype mark = -1;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (points[i] == point) {
            mark = i;
            break;
        }
    }
    const bool isMessages = marks == MessageSeries;
    const std::vector<size_t>& starts = isMessages ? MessageAt : GapAt;
    if (mark < 0 || size_t(mark) >= starts.size())
        return {};
    // A mark covers the entries from its start up to the next mark's start or the end of the list;
    // e.g. starts {0, 3, 15} and mark 1 give 12 entries, 8 listed and "… and 4 more".
    const size_t from = starts[size_t(mark)];
    const size_t to = size_t(mark) + 1 < starts.size() ? starts[size_t(mark) + 1]
                      : isMessages                     ? Data.Messages().size()
                                                       : Data.Gaps().size();
    constexpr size_t shown = 8;
    QStringList lines;
    for (size_t i = from; i < std::min(to, from + shown); ++i) {
        if (isMessages) {
            const RunData::Message& message = Data.Messages()[i];
            lines << QStringLiteral("Line %1, %2: %3")
                         .arg(message.line)
                         .arg(Data.XText(Data.X(message.record)), Text8::ToDisplay(message.text));
        } else {
            const qsizetype record = Data.Gaps()[i];
            // The gap lies after `record`: with a following record both ends are named, else only
            // its start.
            lines << (record + 1 < Data.Size()
                          ? QStringLiteral("Gap: no record from %1 to %2")
                                .arg(Data.XText(Data.X(record)), Data.XText(Data.X(record + 1)))
                          : QStringLiteral("Gap: no record after %1").arg(Data.XText(Data.X(record))));
        }
    }
    if (to - from > shown)
        lines << QStringLiteral("… and %1 more").arg(to - from - shown);
    return lines.join(QLatin1Char('\n'));
}

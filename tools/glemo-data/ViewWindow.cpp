/*
 * Shows a growing data file live, driven by DataFollower's signals: Appended goes to Take,
 * StartedOver to StartOver, and each poll to Tick. Take adds readable lines to the shared RunData,
 * prints unreadable ones on standard error, finds gaps and updates the RunChart built on that same
 * data. ShowLatest keeps one label per column showing the last reading in its line's colour. Tick
 * refreshes the age and status labels and, once the run has been seen growing, marks a gap when no
 * record came for more than three intervals. Hovering a message or gap mark shows its text as a
 * tool tip.
 */
#include "ViewWindow.h"

#include "platform/Clock.h"

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace {

// A reading as the chiller writes it, sign first: "+20.1", "-3.0".
QString ReadingText(float value) {
    // A value on a tenth within 1e-3 uses one decimal with a sign: 20.1 gives "+20.1", -3 gives
    // "-3.0", and 0 gives "+0.0". Other values get up to seven significant digits, with "+" added
    // for positive ones.
    const double tenths = double(value) * 10;
    if (std::abs(tenths - std::round(tenths)) < 1e-3)
        return QString::asprintf("%+.1f", double(value));
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(double(value), 'g', 7);
}

} // namespace

// Shows the two largest units, truncated: 59 gives "59 s", 3725 gives "1 h 2 min", and 90000 gives
// "1 d 1 h".
QString ElapsedText(qint64 seconds) {
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    if (seconds < 86400)
        return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
    return QStringLiteral("%1 d %2 h").arg(seconds / 86400).arg(seconds % 86400 / 3600);
}

// The chart holds Records by reference, so it draws whatever Take adds to them.
ViewWindow::ViewWindow(const QString& path, double interval, const Clock& clock, QWidget* parent)
    : QWidget(parent), Time(clock), Records(interval), Follow(path),
      Graph(new RunChart(Records, QFileInfo(path).fileName(), RunChart::Axes::Follow, this)),
      View(new QChartView(Graph->Chart())), LatestRow(new QHBoxLayout), AgeLabel(new QLabel),
      StatusLabel(new QLabel) {
    setWindowTitle(QStringLiteral("%1 - glemo-data view").arg(QFileInfo(path).fileName()));
    View->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(View, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(LatestRow);
    bottom->addStretch(1);
    bottom->addWidget(AgeLabel);
    layout->addLayout(bottom);
    layout->addWidget(StatusLabel);
    resize(1000, 620);

    // The lines hold no more points than the plot is wide; the width is known once the chart is laid out.
    connect(
        Graph->Chart(), &QChart::plotAreaChanged, this,
        [this](const QRectF& area) { Graph->SetColumns(int(area.width())); }, Qt::QueuedConnection);
    // Both mark series share ShowMark; each lambda passes its own series so MarkText searches the
    // right marks.
    for (QScatterSeries* marks : {Graph->MessageMarks(), Graph->GapMarks()})
        connect(marks, &QScatterSeries::hovered, this,
                [this, marks](const QPointF& point, bool state) { ShowMark(marks, point, state); });
    connect(&Follow, &DataFollower::Appended, this, &ViewWindow::Take);
    connect(&Follow, &DataFollower::StartedOver, this, &ViewWindow::StartOver);
    connect(&Follow, &DataFollower::Polled, this, &ViewWindow::Tick);
    // With no records, Columns() is 0, so no labels are made yet.
    ShowLatest();
}

// Following is set only after Follow.Start, so records taken before that do not count as the run
// going on.
bool ViewWindow::Start(int pollMs) {
    Follow.Start(pollMs);
    Following = true;
    Tick();
    return Follow.Error().isEmpty();
}

void ViewWindow::Take(const QList<DataFollower::Line>& lines) {
    // The unit is taken from the follower whenever the data is empty, which includes after a
    // StartOver.
    if (Records.Size() == 0)
        Records.SetUnit(Follow.Unit());
    const QByteArray file = QFile::encodeName(Follow.Path());
    // `before` tells whether this batch added any readable record.
    const qsizetype before = Records.Size();
    for (const DataFollower::Line& line : lines) {
        if (!line.record.problem.isEmpty()) {
            ++UnreadableLines;
            std::fprintf(stderr, "%s:%lld: %s\n", file.constData(), static_cast<long long>(line.number),
                         line.record.problem.toLocal8Bit().constData());
            continue;
        }
        Records.Add(line.number, line.record);
    }
    // Records that come after the first read are the run going on.
    Live = Live || (Following && Records.Size() > before);
    // Gaps are found before the chart update so the new marks are drawn with the lines.
    Records.FindGaps();
    Graph->Update();
    ShowLatest();
    Tick();
}

void ViewWindow::StartOver() {
    // Clear bumps the run revision, so the chart's Update draws again from nothing.
    Records.Clear();
    Graph->Update();
    ShowLatest();
    Tick();
}

void ViewWindow::ShowLatest() {
    const QStringList latest = Latest();
    // Labels are added or deleted so there is one per column.
    while (LatestLabels.size() > latest.size())
        delete LatestLabels.takeLast();
    while (LatestLabels.size() < latest.size()) {
        auto* label = new QLabel;
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        LatestRow->addWidget(label);
        LatestLabels.append(label);
    }
    for (int i = 0; i < latest.size(); ++i) {
        // Only a label whose text changed gets its colour again, taken from the chart line of the
        // same index when there is one.
        if (LatestLabels[i]->text() == latest[i])
            continue;
        LatestLabels[i]->setText(latest[i]);
        QPalette palette = LatestLabels[i]->palette();
        if (i < Graph->Lines().size())
            palette.setColor(QPalette::WindowText, Graph->Lines()[i]->pen().color());
        LatestLabels[i]->setPalette(palette);
    }
}

QStringList ViewWindow::Latest() const {
    QStringList latest;
    // With no records `last` is -1, but then there are no columns, so Value is never called.
    const qsizetype last = Records.Size() - 1;
    const QString unit = Records.Temperatures() ? QStringLiteral(" °C") : QString();
    for (int column = 0; column < Records.Columns(); ++column) {
        const float value = Records.Value(column, last);
        latest << Records.ColumnNames()[column] + QLatin1Char(' ') +
                      (std::isfinite(value) ? ReadingText(value) + unit : QStringLiteral("-"));
    }
    return latest;
}

QString ViewWindow::Age() const {
    return AgeLabel->text();
}

QString ViewWindow::Status() const {
    return StatusLabel->text();
}

void ViewWindow::Tick() {
    QString age = QStringLiteral("No record yet");
    QString status;
    const QDateTime written = Follow.LastRecordWritten();
    // The seconds since the follower's last record time are clamped at 0 when the clock is behind
    // it, and are 0 while no time is known.
    const qint64 seconds = written.isValid() ? std::max<qint64>(0, written.msecsTo(Time.Now()) / 1000) : 0;
    if (Records.Size() > 0 && written.isValid()) {
        age = QStringLiteral("Last record %1 ago, at %2")
                  .arg(ElapsedText(seconds), Records.XText(Records.X(Records.Size() - 1)));
        // With an interval of 10 s, 31 s of silence after live growth marks a gap; MarkGapAtEnd
        // ignores repeats on the same record, so each tick adds no extra mark.
        const double interval = Records.IntervalSeconds();
        // A run that goes on and then stays silent: a time-out, a pulled cable.
        if (Live && interval > 0 && seconds > 3 * interval) {
            status = QStringLiteral("Gap: no record for %1 (more than three intervals of %2 s)")
                         .arg(ElapsedText(seconds), QString::number(interval, 'g', 3));
            Records.MarkGapAtEnd();
            Graph->Update();
        }
    }
    // A read error replaces any gap status.
    if (!Follow.Error().isEmpty())
        status = QStringLiteral("Cannot read %1: %2").arg(Follow.Path(), Follow.Error());
    if (status.isEmpty()) {
        status = QStringLiteral("Following %1: %2 records").arg(Follow.Path()).arg(Records.Size());
        if (UnreadableLines > 0)
            status += QStringLiteral(", %1 lines unreadable").arg(UnreadableLines);
    }
    if (AgeLabel->text() != age)
        AgeLabel->setText(age);
    if (StatusLabel->text() != status)
        StatusLabel->setText(status);
}

void ViewWindow::ShowMark(const QScatterSeries* marks, const QPointF& point, bool hovered) {
    // Leaving a mark hides the tool tip; MarkText gives empty text when no mark lies at the point.
    if (!hovered) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(QCursor::pos(), Graph->MarkText(marks, point), View);
}

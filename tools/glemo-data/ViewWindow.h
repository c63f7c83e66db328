#pragma once

#include "DataFollower.h"
#include "RunChart.h"
#include "RunData.h"

#include <QList>
#include <QString>
#include <QWidget>

class Clock;
class QChartView;
class QHBoxLayout;
class QLabel;
class QScatterSeries;

// How long ago something was, as the view shows it: "12 s", "4 min 5 s", "3 h 20 min", "2 d 5 h".
QString ElapsedText(qint64 seconds);

// glemo-data view: the chart of a run that follows its data file as the run writes it, with the latest
// value of each column, the time since the last record (ticking once a second) and a mark where a gap
// begins: no record for more than three intervals.
class ViewWindow : public QWidget {
    Q_OBJECT
public:
    // `interval`: the seconds between records (--interval), 0 to take TE4a's median step.
    ViewWindow(const QString& path, double interval, const Clock& clock, QWidget* parent = nullptr);

    // Reads the file and starts following it, looking every `pollMs` milliseconds besides the change
    // notices. False when the file cannot be read; Follower().Error() says why.
    bool Start(int pollMs = 1000);

    DataFollower& Follower() { return Follow; }
    const RunData& Data() const { return Records; }
    const RunChart& Chart() const { return *Graph; }
    // The latest value of each column, as shown: "T1 +20.1 °C".
    QStringList Latest() const;
    // The time since the last record and the state of the file, as shown.
    QString Age() const;
    QString Status() const;
    // Lines that could not be read so far (each named on standard error).
    qint64 Unreadable() const { return UnreadableLines; }

    // Looks at the time since the last record: shows it, and marks a gap when it has grown too long.
    void Tick();

private:
    void Take(const QList<DataFollower::Line>& lines);
    void StartOver();
    void ShowLatest();
    void ShowMark(const QScatterSeries* marks, const QPointF& point, bool hovered);

    const Clock& Time;
    RunData Records;
    DataFollower Follow;
    RunChart* Graph;
    QChartView* View;
    QHBoxLayout* LatestRow;
    QList<QLabel*> LatestLabels;
    QLabel* AgeLabel;
    QLabel* StatusLabel;
    bool Following = false; // the first read is done
    bool Live = false;      // a record came after it: the run is going on
    qint64 UnreadableLines = 0;
};

/*
 * Tests the `plot` tool from data file to picture and exit code. Each data file is a byte array
 * loaded through LoadRun into a RunData. That RunData becomes a Plot whose RunChart is checked for
 * lines, marks, axes and decimation. The Plot is written as SVG or PNG into the shared temporary
 * folder and read back. Finally RunPlot is called with whole command lines. The SVG check parses
 * the written file with QXmlStreamReader and counts points per line, keyed by stroke colour and
 * dash, so each count can be matched to its series.
 */
#include "ChartCommands.h"
#include "Plot.h"
#include "RunChart.h"
#include "RunData.h"

#include <QBuffer>
#include <QChart>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// The run of a data file as `plot` reads it; unreadable lines are counted.
struct Loaded {
    RunData data;
    qint64 reported = 0;
    // The interval goes to RunData before loading. The buffer serves the bytes from memory as a
    // read-only device. The per-line callback and the error text are ignored, and reported keeps
    // what LoadRun returns.
    explicit Loaded(const QByteArray& file, double interval = 0) : data(interval) {
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        QString error;
        reported = LoadRun(
            buffer, data, [](qint64, const QString&) {}, error);
    }
};

// A line's key in the SVG: its colour, and whether it is dashed (a set-point shares its channel's colour).
QString KeyOf(const QLineSeries* line) {
    // The "-" suffix mirrors the stroke-dasharray check in PointsDrawn, so a dashed set-point and
    // the solid channel of the same colour get different keys.
    return line->pen().color().name() +
           (line->pen().style() == Qt::SolidLine ? QString() : QStringLiteral("-"));
}

// The points each line was drawn with, read back from the SVG: under a group placed at the plot area whose
// stroke is the line's colour, either segments one after the other (a polyline of two points each) or one
// path (M, then an L per point).
QMap<QString, int> PointsDrawn(const QByteArray& svg, const QPointF& plotOrigin) {
    QMap<QString, int> drawn;
    QXmlStreamReader xml(svg);
    // One entry is pushed for every opened group, even groups that are not lines. This keeps each
    // removeLast on a closing group matched to its own start.
    QList<QString> keys; // of the open groups; empty where a group is not a line of the plot
    QMap<QString, QString> lastEnd;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("g")) {
            keys.removeLast();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("g")) {
            // Matched as text against the SVG's transform. For example, a plot area at (62, 40)
            // must appear as "matrix(1,0,0,1,62,40)", or the group is not taken for a line.
            const QString at =
                QStringLiteral("matrix(1,0,0,1,%1,%2)").arg(plotOrigin.x()).arg(plotOrigin.y());
            const bool line = a.value(QLatin1String("fill")) == QLatin1String("none") &&
                              a.value(QLatin1String("transform")) == at;
            keys.append(line ? a.value(QLatin1String("stroke")).toString() +
                                   (a.hasAttribute(QLatin1String("stroke-dasharray")) ? QStringLiteral("-")
                                                                                      : QString())
                             : QString());
            continue;
        }
        // Only the innermost open group decides, so shapes in axis, legend or mark groups are
        // never counted.
        if (keys.isEmpty() || keys.last().isEmpty())
            continue;
        const QString& key = keys.last();
        if (xml.name() == QLatin1String("polyline")) {
            const QStringList points =
                a.value(QLatin1String("points")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // A segment that goes on from the last one adds one point.
            drawn[key] += points.size() - (points.value(0) == lastEnd.value(key) ? 1 : 0);
            lastEnd[key] = points.value(points.size() - 1);
        } else if (xml.name() == QLatin1String("path")) {
            const QString d = a.value(QLatin1String("d")).toString();
            // For example, "M0,10 L5,12 L9,11" counts one M and two L: 3 points.
            drawn[key] += int(d.count(QLatin1Char('M')) + d.count(QLatin1Char('L')));
        }
    }
    return drawn;
}

// Ten TE4a records a second apart, messages on the fourth and the seventh, a gap after the eighth and an
// unreadable line between.
const QByteArray Te4a = ">ON: 0.00028 +20.0 +15.0 +10.0 +15.0 +10.0 +5.0\r\n"
                        ">ON: 0.00056 +19.9 +15.0 +10.0 +15.0 +10.0 +5.0\r\n"
                        ">ON: 0.00083 +19.8 +14.9 +10.1 +15.0 +10.0 +5.0\r\n"
                        ">ON: 0.00111 +19.7 +14.9 +10.1 +15.0 +10.0 +5.0  >ALARM: 12\r\n"
                        ">ON: 0.00139 +19.6 +14.8 +10.2 +15.0 +10.0 +5.0\r\n"
                        "garbled\r\n"
                        ">ON: 0.00167 +19.5 +14.8 +10.2 +15.0 +10.0 +5.0\r\n"
                        ">OFF: 0.00194 +19.4 +14.7 +10.3 +15.0 +10.0 +5.0  >ALARM: 3 >STOP: 0\r\n"
                        ">OFF: 0.00222 +19.5 +14.7 +10.3 +15.0 +10.0 +5.0\r\n"
                        ">OFF: 0.00556 +19.9 +14.9 +10.1 +15.0 +10.0 +5.0\r\n"
                        ">OFF: 0.00583 +20.0 +15.0 +10.0 +15.0 +10.0 +5.0\r\n";

} // namespace

class tst_RunPlot : public QObject {
    Q_OBJECT

private slots:
    void chart_data();
    void chart();
    void svgHasEveryPoint_data();
    void svgHasEveryPoint();
    void pngHasTheSize();
    void marksTellWhatTheyStandFor();
    void exitCodes_data();
    void exitCodes();

private:
    QTemporaryDir folder;
};

void tst_RunPlot::chart_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<double>("interval");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("points"); // of each line
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("gaps");
    QTest::addColumn<QString>("xTitle");
    QTest::addColumn<QString>("yTitle");
    QTest::addColumn<double>("xMax");
    const QStringList six{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"),
                          QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")};
    // The garbled line is skipped, so ten records remain. The three set-points follow the three
    // temperatures. The messages on the fourth and seventh records give two marks. The step from
    // 0.00222 h to 0.00556 h is the one gap. The x axis ends at the last run time.
    QTest::newRow("TE4a: run time, messages, a gap")
        << Te4a << 0.0 << six << 10 << 2 << 1 << QStringLiteral("Run time (h)")
        << QStringLiteral("Temperature (°C)") << 0.00583;
    // With a 10 s interval, 1 s to 11 s is exactly one interval and is expected as no gap. 11 s to
    // 50 s is expected as one gap.
    QTest::newRow("TE4a, seconds, interval given: gaps against it")
        << QByteArray(">ON: 1.0 +20.0\r\n>ON: 11.0 +20.1\r\n>ON: 50.0 +20.2\r\n") << 10.0
        << QStringList{QStringLiteral("T1")} << 3 << 0 << 1 << QStringLiteral("Run time (s)")
        << QStringLiteral("Temperature (°C)") << 50.0;
    // TE2 has no time column, so x is the record number and the third record ends the axis at 3.
    // The third line, without spaces, still yields three values.
    QTest::newRow("TE2: record numbers")
        << QByteArray(">OFF: +21.6 +19.7 +18.8\r\n>OFF: +21.6 +19.4 +18.3\r\n>OFF:+21.5+19.1+17.9\r\n") << 0.0
        << QStringList{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")} << 3 << 0 << 0
        << QStringLiteral("Record") << QStringLiteral("Temperature (°C)") << 3.0;
    // With a 30 s interval and three records, the axis is expected to end at 90 s. That places the
    // first record at 30 s rather than 0.
    QTest::newRow("TE1 with an interval: time")
        << QByteArray(">OFF: +21.9\r\n>OFF: +21.9\r\n>OFF: +21.8\r\n") << 30.0
        << QStringList{QStringLiteral("T1")} << 3 << 0 << 0 << QStringLiteral("Time (s)")
        << QStringLiteral("Temperature (°C)") << 90.0;
    // Two plain readings are named R1 and R2 under "Reading". The message on the first record
    // gives one mark.
    QTest::newRow("two readings: R columns")
        << QByteArray(">ON: +1.5 +2.5  >STOP: 0\r\n>ON: +1.6 +2.4\r\n") << 0.0
        << QStringList{QStringLiteral("R1"), QStringLiteral("R2")} << 2 << 1 << 0 << QStringLiteral("Record")
        << QStringLiteral("Reading") << 2.0;
}

void tst_RunPlot::chart() {
    QFETCH(QByteArray, file);
    QFETCH(double, interval);
    QFETCH(QStringList, lines);
    QFETCH(int, points);
    QFETCH(int, messages);
    QFETCH(int, gaps);
    Loaded run(file, interval);
    Plot plot(run.data, QStringLiteral("RUN.DAT"), QSize(800, 500));
    const RunChart& chart = plot.Chart();
    QCOMPARE(chart.Chart()->title(), QStringLiteral("RUN.DAT"));
    QStringList names;
    // Names are collected in order, so the comparison below also checks the order of the lines.
    for (const QLineSeries* line : chart.Lines()) {
        names << line->name();
        QCOMPARE(line->count(), points);
    }
    QCOMPARE(names, lines);
    QCOMPARE(chart.MessageMarks()->count(), messages);
    QCOMPARE(chart.GapMarks()->count(), gaps);
    QTEST(chart.XAxis()->titleText(), "xTitle");
    QTEST(chart.YAxis()->titleText(), "yTitle");
    QTEST(chart.XAxis()->max(), "xMax");
}

void tst_RunPlot::svgHasEveryPoint_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("width");
    QTest::newRow("ten records") << Te4a << 800;
    // Three hours a record a second, decimated to the plot's width.
    QByteArray day;
    // The temperature steps through a 97-record cycle so that neighbouring records differ and
    // decimation has something to pick. The run time counts hours with five decimals.
    for (int i = 1; i <= 10800; ++i)
        day += QByteArray(">ON: ") + QByteArray::number(i / 3600.0, 'f', 5) + " +" +
               QByteArray::number(20 + (i % 97) / 10.0, 'f', 1) + " +15.0 +10.0 +15.0 +10.0 +5.0\r\n";
    QTest::newRow("10800 records") << day << 700;
}

void tst_RunPlot::svgHasEveryPoint() {
    QFETCH(QByteArray, file);
    QFETCH(int, width);
    // No interval is given; the run time in the records sets the unit, checked to be hours.
    Loaded run(file);
    QCOMPARE(run.data.Unit(), DataRecord::TimeUnit::Hours);
    Plot plot(run.data, QStringLiteral("RUN.DAT"), QSize(width, 450));
    const QString path = folder.filePath(QStringLiteral("run.svg"));
    QString error;
    QVERIFY2(plot.Write(path, error), qPrintable(error));
    QFile svg(path);
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const RunChart& chart = plot.Chart();
    // The plot area width is truncated to whole pixels. The chart must have decimated to that same
    // column count.
    const int columns = int(chart.Chart()->plotArea().width());
    QCOMPARE(chart.Columns(), columns);
    const QMap<QString, int> drawn = PointsDrawn(svg.readAll(), chart.Chart()->plotArea().topLeft());
    // Every line must have its own key. Two lines sharing colour and dash would be merged and the
    // sizes would differ.
    QCOMPARE(drawn.size(), chart.Lines().size());
    for (int column = 0; column < chart.Lines().size(); ++column) {
        const QLineSeries* line = chart.Lines()[column];
        QList<QPointF> all;
        for (qsizetype record = 0; record < run.data.Size(); ++record)
            all.append({run.data.X(record), run.data.Value(column, record)});
        // Each series must equal Decimate over all records for the axis range. For ten records it
        // is all ten points; for 10800 records it is at most two per pixel column.
        QCOMPARE(line->points(), Decimate(all, chart.XAxis()->min(), chart.XAxis()->max(), columns));
        QVERIFY(line->count() <= 2 * columns);
        // The SVG must draw exactly the points the series holds, none dropped by the SVG writer.
        QCOMPARE(drawn.value(KeyOf(line)), line->count());
    }
}

void tst_RunPlot::pngHasTheSize() {
    Loaded run(Te4a);
    Plot plot(run.data, QStringLiteral("RUN.DAT"), QSize(640, 400));
    const QString path = folder.filePath(QStringLiteral("run.png"));
    QString error;
    QVERIFY2(plot.Write(path, error), qPrintable(error));
    const QImage image(path);
    QCOMPARE(image.size(), QSize(640, 400));
    // Something was drawn: the first line's colour is in it.
    const QColor blue = plot.Chart().Lines().first()->pen().color();
    bool found = false;
    // The scan stops at the first pixel whose colour exactly matches the first line's pen.
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() && !found; ++x)
            found = image.pixelColor(x, y) == blue;
    QVERIFY(found);
}

// A mark stands for all messages of its pixel column; the text shown when pointing at it names them all.
void tst_RunPlot::marksTellWhatTheyStandFor() {
    // Records at 1 s and 2 s carry messages. Records from 3 s to 10 s hold 0.5. The record at 1000
    // s makes a gap from 10 s.
    QByteArray file = ">ON: 1.0 +0.0  >ALARM: 12\r\n>ON: 2.0 +0.0  >ALARM: 3 >STOP: 0\r\n";
    for (int second = 3; second <= 10; ++second)
        file += ">ON: " + QByteArray::number(second) + ".0 +0.5\r\n";
    file += ">ON: 1000.0 +0.2\r\n";
    Loaded run(file);
    Plot plot(run.data, QStringLiteral("RUN.DAT"), QSize(300, 200));
    const RunChart& chart = plot.Chart();
    // The x range is about 1000 s over fewer than 500 columns, so each column spans more than 2 s.
    QVERIFY(chart.Columns() < 500); // the first two records, 1 s apart in 1000 s, share a column
    // One mark stands for both messages and sits at the first record's point.
    QCOMPARE(chart.MessageMarks()->points(), QList<QPointF>{QPointF(1, 0)});
    QCOMPARE(chart.MarkText(chart.MessageMarks(), QPointF(1, 0)),
             QStringLiteral("Line 1, 1.0 s: >ALARM: 12\nLine 2, 2.0 s: >ALARM: 3 >STOP: 0"));
    // The gap mark sits on the last record before the gap.
    QCOMPARE(chart.GapMarks()->points(), QList<QPointF>{QPointF(10, 0.5)});
    QCOMPARE(chart.MarkText(chart.GapMarks(), QPointF(10, 0.5)),
             QStringLiteral("Gap: no record from 10.0 s to 1000.0 s"));
    // A point with no mark has no text.
    QCOMPARE(chart.MarkText(chart.GapMarks(), QPointF(11, 0.5)), QString());
}

void tst_RunPlot::exitCodes_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("options"); // RUN.DAT and OUT stand for the file and the picture
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("written");
    const QString run = QStringLiteral("RUN.DAT");
    const QString o = QStringLiteral("-o");
    const QString svg = QStringLiteral("OUT.svg");
    // Cut before the garbled line, the file has no unreadable line, so the run ends with 0.
    QTest::newRow("done") << Te4a.left(Te4a.indexOf("garbled")) << QStringList{run, o, svg} << 0 << true;
    QTest::newRow("png, size and interval") << QByteArray(">OFF: +21.9\r\n")
                                            << QStringList{run,
                                                           o,
                                                           QStringLiteral("OUT.png"),
                                                           QStringLiteral("--size"),
                                                           QStringLiteral("300x200"),
                                                           QStringLiteral("--interval"),
                                                           QStringLiteral("2")}
                                            << 0 << true;
    // Code 1 means a picture was written but a line could not be read. Code 2 means nothing was
    // written.
    QTest::newRow("an unreadable record: written, reported") << Te4a << QStringList{run, o, svg} << 1 << true;
    QTest::newRow("a last line cut short")
        << QByteArray(">OFF: +21.9\r\n>OFF: +2") << QStringList{run, o, svg} << 1 << true;
    QTest::newRow("help") << QByteArray() << QStringList{QStringLiteral("--help")} << 0 << false;
    // Only RUN.DAT is ever created, so missing.dat does not exist in the folder.
    QTest::newRow("a missing file") << QByteArray() << QStringList{QStringLiteral("missing.dat"), o, svg} << 2
                                    << false;
    QTest::newRow("a folder") << QByteArray() << QStringList{QStringLiteral("."), o, svg} << 2 << false;
    QTest::newRow("no output") << Te4a << QStringList{run} << 2 << false;
    QTest::newRow("output neither svg nor png")
        << Te4a << QStringList{run, o, QStringLiteral("OUT.pdf")} << 2 << false;
    QTest::newRow("interval no number")
        << Te4a << QStringList{run, o, svg, QStringLiteral("--interval"), QStringLiteral("x")} << 2 << false;
    QTest::newRow("interval zero") << Te4a
                                   << QStringList{run, o, svg, QStringLiteral("--interval"),
                                                  QStringLiteral("0")}
                                   << 2 << false;
    QTest::newRow("size too small") << Te4a
                                    << QStringList{run, o, svg, QStringLiteral("--size"),
                                                   QStringLiteral("20x20")}
                                    << 2 << false;
    QTest::newRow("an unknown option")
        << Te4a << QStringList{run, o, svg, QStringLiteral("--colour")} << 2 << false;
    QTest::newRow("two files") << Te4a << QStringList{run, run, o, svg} << 2 << false;
    // The path still contains "OUT.", so it is moved under the temporary folder, where no/such
    // does not exist.
    QTest::newRow("output into a missing folder")
        << Te4a << QStringList{run, o, QStringLiteral("no/such/OUT.svg")} << 2 << false;
}

void tst_RunPlot::exitCodes() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    const QString input = folder.filePath(QStringLiteral("RUN.DAT"));
    QFile data(input);
    // RUN.DAT is rewritten for every row, empty rows included, so no row sees an earlier row's
    // data.
    QVERIFY(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
    data.write(file);
    data.close();
    QString output;
    for (QString& option : options) {
        // The placeholders are turned into paths inside the temporary folder. The OUT path is kept
        // so the written check can find it.
        if (option == QLatin1String("RUN.DAT") || option == QLatin1String("missing.dat") ||
            option == QLatin1String("."))
            option = folder.filePath(option);
        else if (option.contains(QLatin1String("OUT.")))
            option = output = folder.filePath(option);
    }
    // Removing the picture first means "written" can only be true for a file this call of RunPlot
    // produced.
    if (!output.isEmpty())
        QFile::remove(output);
    QTEST(RunPlot(options), "code");
    // An empty picture file counts as not written.
    QTEST(!output.isEmpty() && QFileInfo(output).size() > 0, "written");
}

// The moc include is needed because the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(tst_RunPlot)
#include "tst_runplot.moc"

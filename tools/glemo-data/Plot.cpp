/*
 * Lays a RunChart out in an off-screen scene at a fixed size, then paints that scene into an SVG
 * generator or a white RGB32 image written to a newly created regular file.
 */
#include "Plot.h"

#include "platform/RegularFile.h"

#include <QChart>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSvgGenerator>

Plot::Plot(const RunData& data, const QString& title, const QSize& size)
    : Size(size), Graph(data, title, RunChart::Axes::Fit) {
    QChart* chart = Graph.Chart();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(8, 8, 16, 8));
    Scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    // The axes' labels and the legend take their room first; the lines then fill the plot area that is
    // left. Lines no wider than it change no label, so the second round settles it.
    for (int round = 0; round < 3; ++round) {
        // The chart lays itself out through posted events; sending them now makes plotArea()
        // current before its width is read.
        QCoreApplication::sendPostedEvents();
        if (Graph.Columns() == int(chart->plotArea().width()))
            break;
        // A new width thins the lines again; at most three rounds are taken should the width keep
        // changing.
        Graph.SetColumns(int(chart->plotArea().width()));
    }
}

bool Plot::Write(const QString& path, QString& error) {
    const QString ending = QFileInfo(path).suffix().toLower();
    // The ending is checked before CreateRegularFile, so a wrong name leaves no file behind.
    if (ending != QLatin1String("svg") && ending != QLatin1String("png")) {
        error = QStringLiteral("%1: the file must end in .svg or .png").arg(path);
        return false;
    }
    FileError failure;
    std::FILE* handle = CreateRegularFile(path, failure);
    if (!handle) {
        error = QStringLiteral("%1: %2").arg(path, failure.description);
        return false;
    }
    QFile file;
    // AutoCloseHandle makes the QFile close the stdio handle when it is closed or destroyed, on
    // the failure paths too.
    file.open(handle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    const QRectF area(QPointF(0, 0), QSizeF(Size));
    bool written = true;
    if (ending == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(Size);
        svg.setViewBox(area);
        // Text keeps the size it was laid out with.
        const QScreen* screen = QGuiApplication::primaryScreen();
        svg.setResolution(screen ? int(screen->logicalDotsPerInchY()) : 96);
        svg.setTitle(Graph.Chart()->title());
        QPainter painter(&svg);
        Scene.render(&painter, area, area);
        written = painter.end();
    } else {
        QImage image(Size, QImage::Format_RGB32);
        // A new QImage holds no defined pixels; white is the background under the chart.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        Scene.render(&painter, area, area);
        painter.end();
        written = image.save(&file, "PNG");
    }
    // Flushing first lets a failed write show in file.error() before success is reported.
    file.flush();
    if (!written || file.error() != QFileDevice::NoError) {
        error = QStringLiteral("%1: %2").arg(path, file.error() != QFileDevice::NoError
                                                       ? file.errorString()
                                                       : QStringLiteral("cannot be written"));
        return false;
    }
    file.close();
    return true;
}

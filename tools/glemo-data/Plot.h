#pragma once

#include "RunChart.h"
#include "RunData.h"

#include <QGraphicsScene>
#include <QSize>
#include <QString>

// A run's chart laid out at a size of its own, without a window or a screen, to be written as SVG or PNG.
class Plot {
public:
    Plot(const RunData& data, const QString& title, const QSize& size);

    const RunChart& Chart() const { return Graph; }

    // Writes the chart to `path`: SVG when it ends in .svg, PNG when it ends in .png. False with `error`
    // set when it cannot.
    bool Write(const QString& path, QString& error);

private:
    QSize Size;
    QGraphicsScene Scene;
    RunChart Graph;
};

#pragma once

#include <QStringList>

// glemo-data plot: takes the arguments after its name and returns the exit code.
int RunPlot(const QStringList& arguments);

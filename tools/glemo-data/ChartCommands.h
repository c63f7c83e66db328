#pragma once

#include <QStringList>

// glemo-data plot and view: each takes the arguments after its name and returns the exit code.
int RunPlot(const QStringList& arguments);
int RunView(const QStringList& arguments);

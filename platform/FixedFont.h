#pragma once

#include <QFont>

// The fixed-pitch font of the text boxes whose columns must line up.
QFont FixedFont(qreal pointSize);

#pragma once

#include "ManualPages.h"
#include "MessageTexts.h"

#include <QStringList>

// What is wrong with the manual, one line each: a link, anchor or picture that does not resolve, a picture no
// page shows, a window whose F1 topic is missing, and a title or fixed text of a message box that the
// troubleshooting chapter does not quote. Empty when the manual is whole.
QStringList CheckManual(const Manual& manual, const BoxTexts& boxes);

/*
 * Converts twips to pixels as twips × logical dpi ÷ 1440, rounded: 1440 twips at 96 dpi give 96.
 */
#include "platform/Twips.h"

#include <QWidget>

int TwipsX(const QWidget* widget, int twips) {
    return qRound(double(twips) * widget->logicalDpiX() / TwipsPerInch);
}

int TwipsY(const QWidget* widget, int twips) {
    return qRound(double(twips) * widget->logicalDpiY() / TwipsPerInch);
}

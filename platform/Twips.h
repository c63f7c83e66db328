#pragma once

class QWidget;

// Window measures are given in twips; these turn them into a widget's pixels at its screen's logical dpi.
constexpr int TwipsPerInch = 1440;

int TwipsX(const QWidget* widget, int twips);
int TwipsY(const QWidget* widget, int twips);

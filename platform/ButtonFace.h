#pragma once

#include <QColor>

#include <optional>

class QPushButton;

// Gives a push button a face of exactly `colour` in any style: the style still draws the button's border, its
// focus and default marks and its caption, and a pressed button shows a darker face, a disabled one a faded
// face. Without a colour the button gets back its ordinary face. The button's size is never changed.
void SetButtonFace(QPushButton* button, std::optional<QColor> colour);

#pragma once

#include <QAccessible>

class QWidget;

// Gives a widget the role assistive technology reports for it where Qt's own choice misleads a screen
// reader: a plain top-level widget reads as a client area, not as a window with a title, and a plain frame
// cannot be a status bar. Call it in the widget's constructor, before anything reads the widget; the first
// call installs the accessibility factory that serves the role.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);

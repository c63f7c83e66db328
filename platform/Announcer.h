#pragma once

class QString;
class QWidget;

// Tells a screen reader of a change the user did not ask for from the keyboard (a lamp goes on, a message
// comes from the chiller, the run stops), without moving the keyboard focus and without drawing anything: the
// text is given to assistive technology as a notification that appears in the window of `where`, and readers
// speak a notification as it appears. Nothing is told while that window is hidden.
void Announce(QWidget* where, const QString& text);

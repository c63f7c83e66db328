#pragma once

#include <QList>

class QRadioButton;

// Makes Tab enter a group of option buttons on its selected button, as a native option group does, so a
// screen reader names the selection on entry ("TE4a radio button checked"). Qt alone keeps the tab stop on
// whichever button last had the focus, and at first on the group's first button. The selected button is the
// group's one tab stop, or its first enabled button while the selected one is disabled; the others still take
// the focus from a click and from the arrow keys. The buttons must share one parent.
void TabEntersOnSelected(const QList<QRadioButton*>& options);

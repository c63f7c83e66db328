/*
 * Turns the view's status bar and alert calls into run events.
 */
#include "HeadlessView.h"

HeadlessView::HeadlessView(RunEvents& runEvents) : events(runEvents) {}

void HeadlessView::ShowStatusBars(const StatusBarPanels& panels) {
    // Only a changed status word is told.
    const QString& shown = panels.StatusBar2[1];
    if (shown == status)
        return;
    status = shown;
    events.Status(status);
}

void HeadlessView::AlertMessage(const QByteArray& text) {
    QByteArray line = text;
    // Strips any mix of trailing CR and LF, so "A\r\n" becomes "A".
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    events.Alarm(line);
}

#include "link/frmAlert.h"

#include "platform/AccessibleRoles.h"
#include "platform/LogBox.h"

#include <QPlainTextEdit>
#include <QResizeEvent>

namespace {

constexpr int Margin = 120;

} // namespace

frmAlert::frmAlert(QWidget* owner) : LogWindow(owner) {
    // A screen reader presents the chiller's messages as an alert, under the window's title.
    SetAccessibleRole(this, QAccessible::AlertMessage);
    setObjectName(QStringLiteral("frmAlert"));
    setWindowTitle(QStringLiteral("Alert"));
    setAccessibleName(QStringLiteral("Alert"));

    txtAlert = NewLogBox(this, QStringLiteral("txtAlert"), QStringLiteral("Alert messages"),
                         QStringLiteral("These are the unsolicited messages from the chiller."));
    txtAlert->setGeometry(PxX(45), PxY(15), PxX(4410), PxY(2115));

    // No move(): the window system places the window as it places any new one.
    resize(PxX(4515), PxY(2220));
}

void frmAlert::resizeEvent(QResizeEvent* event) {
    LogWindow::resizeEvent(event);
    const QSize inner = event->size();
    // A window too narrow to hold anything (as when minimised on some systems) leaves the box as it is.
    if (qint64(inner.width()) * TwipsPerInch <= qint64(Margin) * logicalDpiX())
        return;
    const int height = inner.height() - PxY(Margin);
    // Too low for any text: the box keeps its last height rather than vanishing.
    txtAlert->setGeometry(txtAlert->x(), txtAlert->y(), inner.width() - PxX(Margin),
                          height > 0 ? height : txtAlert->height());
}

#include "link/frmAlert.h"

#include "platform/AccessibleRoles.h"
#include "platform/LogBox.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>

namespace {

constexpr int Margin = 120;

} // namespace

frmAlert::frmAlert(QWidget* owner)
    // A dialog-type window, modeless: X11 window managers keep only those in front of their owner.
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    // A screen reader presents the chiller's messages as an alert, under the window's title.
    SetAccessibleRole(this, QAccessible::AlertMessage);
    setObjectName(QStringLiteral("frmAlert"));
    setWindowTitle(QStringLiteral("Alert"));
    setAccessibleName(QStringLiteral("Alert"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A message arrives while the user works in the tool window; the log must not take the keyboard away.
    setAttribute(Qt::WA_ShowWithoutActivating);

    txtAlert = NewLogBox(this, QStringLiteral("txtAlert"), QStringLiteral("Alert messages"),
                         QStringLiteral("These are the unsolicited messages from the chiller."));
    txtAlert->setGeometry(PxX(45), PxY(15), PxX(4410), PxY(2115));

    // No move(): the window system places the window as it places any new one.
    resize(PxX(4515), PxY(2220));
}

void frmAlert::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        setAccessibleName(windowTitle());
}

void frmAlert::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize inner = event->size();
    // A window too narrow to hold anything (as when minimised on some systems) leaves the box as it is.
    if (qint64(inner.width()) * TwipsPerInch <= qint64(Margin) * logicalDpiX())
        return;
    const int height = inner.height() - PxY(Margin);
    // Too low for any text: the box keeps its last height rather than vanishing.
    txtAlert->setGeometry(txtAlert->x(), txtAlert->y(), inner.width() - PxX(Margin),
                          height > 0 ? height : txtAlert->height());
}

#include "platform/AccessibleRoles.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {

const char* const RoleProperty = "glemoAccessibleRole";

// Only widgets given a role here are served; every other object keeps Qt's own interface.
QAccessibleInterface* RoleFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(RoleProperty);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}

} // namespace

void SetAccessibleRole(QWidget* widget, QAccessible::Role role) {
    // Installed with the first widget that needs it, so the program and every test that builds such a
    // window read the same roles without a set-up step of their own.
    static const bool installed = [] {
        QAccessible::installFactory(RoleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(RoleProperty, int(role));
    // Qt may already hold an interface made with its own role (a name or title set before this call makes
    // one); it is dropped so that the next reader gets the role given here.
    QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(widget);
    if (cached && cached->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

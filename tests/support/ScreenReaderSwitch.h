#pragma once

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

// Turns Qt's accessibility on or off as a screen reader's bridge does: Qt sends accessibility events only
// while it is on, and QAccessible::setActive only tells observers. False where the platform has no such
// switch. A suite that includes this links Qt6::GuiPrivate.
inline bool SetScreenReaderListening(bool active) {
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility* accessibility = integration ? integration->accessibility() : nullptr;
    if (!accessibility)
        return false;
    accessibility->setActive(active);
    return QAccessible::isActive() == active;
}

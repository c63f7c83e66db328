#include "app/HelpKeyFilter.h"

#include "app/Help.h"

#include <QCoreApplication>
#include <QKeyEvent>

HelpKeyFilter::HelpKeyFilter(HelpLauncher& launcher, QObject* parent) : QObject(parent), Launcher(launcher) {
    // An application shortcut would be blocked by modal dialogs; an application filter sees every key.
    QCoreApplication::instance()->installEventFilter(this);
}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return QObject::eventFilter(watched, event);

    // Accepting the override keeps F1 away from shortcuts and text boxes and brings the key press here.
    // The key press is consumed where it is first seen (the window, or the widget it is sent to), so it
    // does not propagate to further receivers and opens the manual once.
    event->accept();
    if (type == QEvent::KeyPress && !key->isAutoRepeat())
        Launcher.Open();
    return true;
}

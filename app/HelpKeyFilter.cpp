#include "app/HelpKeyFilter.h"

#include "app/Help.h"
#include "app/HelpTopics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>

HelpKeyFilter::HelpKeyFilter(HelpLauncher& launcher, QObject* parent) : QObject(parent), Launcher(launcher) {
    // An application shortcut would be blocked by modal dialogs; an application filter sees every key.
    QCoreApplication::instance()->installEventFilter(this);
}

namespace {

QWidget* WidgetOf(QObject* receiver) {
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget;
    // A key reaches the window system's window of a widget before the widget itself.
    if (auto* window = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* topLevel : QApplication::topLevelWidgets()) {
            if (topLevel->windowHandle() == window)
                return topLevel;
        }
    }
    return QApplication::focusWidget();
}

} // namespace

QString HelpKeyFilter::TopicOf(QObject* receiver) {
    QWidget* widget = WidgetOf(receiver);
    for (QWidget* window = widget ? widget->window() : nullptr; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (window->objectName() == QLatin1String("HelpWindow"))
            return {};
        if (qobject_cast<QMessageBox*>(window))
            return HelpTopics::ForMessage(window->windowTitle());
        const QString topic = HelpTopics::ForWindow(window->objectName());
        if (!topic.isEmpty())
            return topic;
    }
    return HelpTopics::Home;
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
    if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
        const QString topic = TopicOf(watched);
        if (!topic.isEmpty())
            Launcher.Open(topic);
    }
    return true;
}

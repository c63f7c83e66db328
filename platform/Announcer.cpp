#include "platform/Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QWidget>

namespace {

// The notification a window speaks through: one pixel in the window's corner that draws nothing, takes
// neither the mouse nor the focus, and is shown again for every text.
class Announcement : public QWidget {
public:
    explicit Announcement(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("announcement"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        hide();
    }
};

QAccessibleInterface* NotificationRole(const QString&, QObject* object) {
    if (auto* note = dynamic_cast<Announcement*>(object))
        return new QAccessibleWidget(note, QAccessible::Notification);
    return nullptr;
}

} // namespace

void Announce(QWidget* where, const QString& text) {
    if (!where)
        return;
    // Factories installed later are asked first, and the widgets' own one comes with the application object.
    static const bool installed = [] {
        QAccessible::installFactory(NotificationRole);
        return true;
    }();
    Q_UNUSED(installed);

    QWidget* window = where->window();
    Announcement* note = nullptr;
    for (QObject* child : window->children())
        if ((note = dynamic_cast<Announcement*>(child)))
            break;
    if (!note)
        note = new Announcement(window);
    note->setAccessibleName(text);
    note->hide();
    note->show();
}

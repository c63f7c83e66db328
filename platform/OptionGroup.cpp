#include "platform/OptionGroup.h"

#include <QEvent>
#include <QObject>
#include <QRadioButton>

namespace {

// Moves the group's tab stop whenever the selection or a button's enabled state changes. Owned by the
// buttons' parent.
class TabStop : public QObject {
public:
    TabStop(const QList<QRadioButton*>& buttons, QObject* parent) : QObject(parent), options(buttons) {
        for (QRadioButton* option : options) {
            connect(option, &QRadioButton::toggled, this, &TabStop::Update);
            option->installEventFilter(this);
        }
        Update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Leaving a button the focus came to without selecting it gives the stop back to the selection.
        if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FocusOut)
            Update();
        return QObject::eventFilter(watched, event);
    }

private:
    void Update() {
        QRadioButton* stop = nullptr;
        for (QRadioButton* option : options)
            if (option->isChecked() && option->isEnabled())
                stop = option;
        for (QRadioButton* option : options)
            if (!stop && option->isEnabled())
                stop = option;
        for (QRadioButton* option : options) {
            const Qt::FocusPolicy policy = option == stop ? Qt::StrongFocus : Qt::ClickFocus;
            if (option->focusPolicy() != policy)
                option->setFocusPolicy(policy);
        }
    }

    QList<QRadioButton*> options;
};

} // namespace

void TabEntersOnSelected(const QList<QRadioButton*>& options) {
    if (!options.isEmpty())
        new TabStop(options, options.first()->parent());
}

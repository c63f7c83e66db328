#include "platform/ButtonFace.h"

#include <QEvent>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

const char* const PainterName = "ButtonFacePainter";

// Reaches the button's own style option, so the face is drawn for exactly the state the button is in.
struct OptionOf : QPushButton {
    using QPushButton::initStyleOption;
};

// Paints the button as the style does, with the face between border and caption filled in one colour.
// Styles such as Fusion turn the palette's button colour into a pale gradient, so the palette alone cannot.
class FacePainter : public QObject {
public:
    FacePainter(QPushButton* button, const QColor& face) : QObject(button), colour(face) {
        setObjectName(QLatin1String(PainterName));
    }
    QColor colour;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        Paint(static_cast<QPushButton*>(watched));
        return true;
    }

private:
    void Paint(QPushButton* button) const {
        QStyleOptionButton option;
        (button->*(&OptionOf::initStyleOption))(&option);
        const QStyle* style = button->style();
        QStylePainter painter(button);

        painter.drawControl(QStyle::CE_PushButtonBevel, option);

        // Inside the border and the default-button mark the style may draw around it.
        int inset = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button) + 1;
        if (option.features & (QStyleOptionButton::DefaultButton | QStyleOptionButton::AutoDefaultButton))
            inset += style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, button);
        QColor face = colour;
        if (!button->isEnabled())
            face = Mixed(colour, option.palette.color(QPalette::Disabled, QPalette::Button));
        else if (button->isDown())
            face = colour.darker(115);
        painter.fillRect(option.rect.adjusted(inset, inset, -inset, -inset), face);

        QStyleOptionButton label = option;
        label.rect = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        painter.drawControl(QStyle::CE_PushButtonLabel, label);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.rect = style->subElementRect(QStyle::SE_PushButtonFocusRect, &option, button);
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }

    static QColor Mixed(const QColor& a, const QColor& b) {
        return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
    }
};

} // namespace

void SetButtonFace(QPushButton* button, std::optional<QColor> colour) {
    auto* painter = dynamic_cast<FacePainter*>(
        button->findChild<QObject*>(QLatin1String(PainterName), Qt::FindDirectChildrenOnly));
    if (!colour) {
        if (painter) {
            button->removeEventFilter(painter);
            delete painter;
        }
    } else if (painter) {
        painter->colour = *colour;
    } else {
        button->installEventFilter(new FacePainter(button, *colour));
    }
    button->update();
}

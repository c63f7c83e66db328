#pragma once

#include "platform/LogWindow.h"
#include "platform/Twips.h"

class QPlainTextEdit;
class QResizeEvent;

// The Alert window itself, the widget: the log of the messages the chiller sends of its own accord. Its
// handle, AlertWindow (AlertWindow.h), loads it, writes to it and keeps its text. Owned by the tool window
// that shows it; it deletes itself when the user closes it.
class frmAlert : public LogWindow {
    Q_OBJECT
public:
    explicit frmAlert(QWidget* owner);

    QPlainTextEdit* txtAlert;

    int PxX(int twips) const { return TwipsX(this, twips); }
    int PxY(int twips) const { return TwipsY(this, twips); }

protected:
    // The text box follows the window, 120 twips short of its inner width and height.
    void resizeEvent(QResizeEvent* event) override;
};

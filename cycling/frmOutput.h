#pragma once

#include "platform/LogWindow.h"
#include "platform/Twips.h"

#include <QColor>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QResizeEvent;
class QScrollBar;

// The Output window itself, the widget: the lines of a run as they happen, a font-size control, a switch for
// the feed and a button that stops the run. Its handle, OutputWindow (OutputWindow.h), creates it, writes to
// it and keeps its text. Owned by the Cycle/Logging window; it deletes itself when closed, so each opening
// starts from these defaults.
class frmOutput : public LogWindow {
    Q_OBJECT
public:
    explicit frmOutput(QWidget* owner);

    // The face of "Stop Cycling" while a run may be stopped with it.
    static const QColor LightRed;

    QPlainTextEdit* txtOutput;
    QScrollBar* VScroll1;
    QLabel* Label1;
    QCheckBox* chkUpdateOutput;
    QPushButton* cmdStop2;
    QPushButton* cndClose;
    QFrame* Image1;

    int PxX(int twips) const { return TwipsX(this, twips); }
    int PxY(int twips) const { return TwipsY(this, twips); }

protected:
    // The text box follows the window's width, 120 twips short of it; nothing else moves.
    void resizeEvent(QResizeEvent* event) override;

private:
    void VScroll1_Change(int value);
    void Layout();
};

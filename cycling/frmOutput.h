#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QResizeEvent;
class QScrollBar;

// The Output window: the lines of a run as they happen, with a font-size control, a switch for the feed and
// a button that stops the run. A top-level window owned by the Cycle/Logging window; it deletes itself when
// closed, so each opening starts from these defaults.
class frmOutput : public QWidget {
    Q_OBJECT
public:
    explicit frmOutput(QWidget* owner);

    QPlainTextEdit* txtOutput;
    QScrollBar* VScroll1;
    QLabel* Label1;
    QCheckBox* chkUpdateOutput;
    QPushButton* cmdStop2;
    QPushButton* cndClose;
    QLabel* Image1;

    // Design measures in twips converted to this window's pixels (15 twips a pixel at 96 dpi).
    int PxX(int twips) const;
    int PxY(int twips) const;

protected:
    // The text box follows the window's width, 120 twips short of it; nothing else moves.
    void resizeEvent(QResizeEvent* event) override;

private:
    void VScroll1_Change(int value);
    void Layout();
};

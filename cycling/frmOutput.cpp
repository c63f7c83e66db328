#include "cycling/frmOutput.h"

#include "platform/AccessibleRoles.h"
#include "platform/ButtonFace.h"
#include "platform/LogBox.h"
#include "platform/SvgPicture.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>

namespace {

constexpr int Margin = 120;

// The window's outer size and the frame of a sizeable window (4-pixel borders, 19-pixel caption) that
// it includes; the window system adds its own frame around the client area.
constexpr int OuterWidth = 8490;
constexpr int OuterHeight = 4065;
constexpr int FrameWidth = 120;
constexpr int FrameHeight = 405;

constexpr int TextLeft = 60;
constexpr int TextTop = 60;
constexpr int TextHeight = 2610;
constexpr int RowTop = 2745;
constexpr int RowHeight = 840;
constexpr int Gap = 150;
constexpr double LogoAspect = 300.0 / 88.0;

} // namespace

const QColor frmOutput::LightRed(255, 192, 192);

frmOutput::frmOutput(QWidget* owner) : LogWindow(owner) {
    // Read by a screen reader as a window with its title, not as a nameless client area.
    SetAccessibleRole(this, QAccessible::Window);
    setObjectName(QStringLiteral("frmOutput"));
    setWindowTitle(QStringLiteral("Output"));
    setAccessibleName(QStringLiteral("Output"));

    txtOutput = NewLogBox(this, QStringLiteral("txtOutput"), QStringLiteral("Output text"),
                          QStringLiteral("These are the data transmisssions from the chiller."));

    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setAccessibleName(QStringLiteral("Font size"));
    VScroll1->setRange(0, 6);
    VScroll1->setSingleStep(1);
    VScroll1->setPageStep(1);
    VScroll1->setValue(2);

    Label1 = new QLabel(QStringLiteral("Font Size"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleName(Label1->text());
    Label1->setToolTip(QStringLiteral("Changes the font size in this window."));
    Label1->setBuddy(VScroll1);

    chkUpdateOutput = new QCheckBox(QStringLiteral("Continuous Update"), this);
    chkUpdateOutput->setObjectName(QStringLiteral("chkUpdateOutput"));
    chkUpdateOutput->setAccessibleName(chkUpdateOutput->text());
    chkUpdateOutput->setToolTip(QStringLiteral(
        "Uncheck to prevent the updating of this screen from interfering with other windows."));
    chkUpdateOutput->setChecked(true);

    cmdStop2 = new QPushButton(QStringLiteral("Stop Cycling"), this);
    cmdStop2->setObjectName(QStringLiteral("cmdStop2"));
    cmdStop2->setAccessibleName(cmdStop2->text());
    cmdStop2->setToolTip(QStringLiteral("Stops cycling and returns to Cycling window."));
    SetButtonFace(cmdStop2, LightRed);

    cndClose = new QPushButton(QStringLiteral("Close Window"), this);
    cndClose->setObjectName(QStringLiteral("cndClose"));
    cndClose->setAccessibleName(cndClose->text());
    connect(cndClose, &QPushButton::clicked, this, &QWidget::close);

    Image1 = new SvgPicture(QStringLiteral(":/pictures/logo.svg"), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Glemo"));
    Image1->setToolTip(QStringLiteral("The best Chillers are from Glemo!"));
    Image1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Image1->setLineWidth(1);

    // Only a change of the bar resizes the text: until then it keeps its first size of 9.75 points.
    connect(VScroll1, &QScrollBar::valueChanged, this, &frmOutput::VScroll1_Change);

    Layout();
    // No move(): the window system places the window as it places any new one.
    resize(PxX(OuterWidth - FrameWidth), PxY(OuterHeight - FrameHeight));
}

void frmOutput::Layout() {
    const int clientWidth = PxX(OuterWidth - FrameWidth);
    txtOutput->setGeometry(PxX(TextLeft), PxY(TextTop), clientWidth - PxX(Margin), PxY(TextHeight));

    // The lower controls stand in one row under the text box; their widths follow the captions' fonts so no
    // caption is cut, and the resize handling leaves them where they are.
    const int rowTop = PxY(RowTop);
    const int rowHeight = PxY(RowHeight);
    const auto centred = [&](int height) { return rowTop + (rowHeight - height) / 2; };
    int x = PxX(TextLeft);

    VScroll1->setGeometry(x, rowTop, VScroll1->sizeHint().width(), rowHeight);
    x += VScroll1->width() + PxX(60);

    const QSize label = Label1->sizeHint();
    Label1->setGeometry(x, centred(label.height()), label.width(), label.height());
    x += label.width() + PxX(Gap);

    const QSize check = chkUpdateOutput->sizeHint();
    chkUpdateOutput->setGeometry(x, centred(check.height()), check.width(), check.height());
    x += check.width() + PxX(Gap);

    const int buttonHeight =
        qMax(PxY(405), qMax(cmdStop2->sizeHint().height(), cndClose->sizeHint().height()));
    const int buttonWidth = qMax(PxX(1200), qMax(cmdStop2->sizeHint().width(), cndClose->sizeHint().width()));
    cmdStop2->setGeometry(x, centred(buttonHeight), buttonWidth, buttonHeight);
    x += buttonWidth + PxX(Gap / 2);
    cndClose->setGeometry(x, centred(buttonHeight), buttonWidth, buttonHeight);
    x += buttonWidth + PxX(Gap);

    // The logo takes the rest of the row, in its picture's proportions, and ends where the text box ends.
    const int right = txtOutput->geometry().right() + 1;
    const int logoWidth = qBound(PxX(1200), right - x, qRound(rowHeight * LogoAspect));
    const int logoHeight = qRound(logoWidth / LogoAspect);
    Image1->setGeometry(right - logoWidth, centred(logoHeight), logoWidth, logoHeight);
}

void frmOutput::VScroll1_Change(int value) {
    QFont font = txtOutput->font();
    font.setPointSize(12 - value);
    txtOutput->setFont(font);
}

void frmOutput::resizeEvent(QResizeEvent* event) {
    LogWindow::resizeEvent(event);
    const int width = event->size().width();
    // A window too narrow to hold anything (as when minimised on some systems) leaves the box as it is.
    if (qint64(width) * TwipsPerInch <= qint64(Margin) * logicalDpiX())
        return;
    txtOutput->setGeometry(txtOutput->x(), txtOutput->y(), width - PxX(Margin), txtOutput->height());
}

/*
 * Builds the About box. The constructor creates the icon, the caption labels, a read-only notes
 * pane, a two-line separator, the logo and OK. It lays them out with sizes taken through TwipsX
 * and TwipsY, fixes the dialog's size and calls Load. Load overwrites the placeholder captions
 * with the program title, the description and a version built from the GLEMO_VERSION macros.
 * SetNotes, called after construction, replaces the pane's placeholder with the release notes.
 */
#include "app/frmAbout.h"

#include "platform/FixedFont.h"
#include "platform/LogBox.h"
#include "platform/SvgPicture.h"
#include "platform/Twips.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Used twice: once after "About " in the window caption and once as lblTitle's text.
const QString AppTitle = QStringLiteral("Glemo Vizevo");

// A horizontal rule `width` pixels high in `color`; without setAutoFillBackground the palette's
// Window colour would not be painted.
QFrame* NewLine(QWidget* parent, const QString& name, const QColor& color, int width) {
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFixedHeight(width);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

} // namespace

// CustomizeWindowHint shows only the listed decorations: a title, a system menu and a close
// button, with no minimise or maximise.
frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAbout"));
    // A placeholder; Load replaces it.
    setWindowTitle(QStringLiteral("About MyApp"));

    auto* icon = new SvgPicture(QStringLiteral(":/icons/glemo.svg"), this);
    icon->setFixedSize(TwipsX(this, 480), TwipsY(this, 480));
    picIcon = icon;
    picIcon->setObjectName(QStringLiteral("picIcon"));

    lblTitle = new QLabel(QStringLiteral("Application Title"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    // One and a half times the default size, bold: a 9 pt font becomes 13.5 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);

    lblVersion = new QLabel(QStringLiteral("Version"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));

    lblDescription = new QLabel(QStringLiteral("App Description"), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Version notes"));
    // The notes pane is read-only but selectable, so the notes can be copied. NoWrap keeps each
    // note line whole, and scroll bars appear only when the text overflows.
    Text1->setReadOnly(true);
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Text1->setFont(FixedFont(9));
    // Stays until SetNotes is called.
    Text1->setPlainText(QStringLiteral("Version Notes:\n"));

    // A grey 1-pixel line above a white 2-pixel one; the separator layout stacks them with no gap.
    Line1[0] = NewLine(this, QStringLiteral("Line1_0"), QColor(0x80, 0x80, 0x80), 1);
    Line1[1] = NewLine(this, QStringLiteral("Line1_1"), QColor(0xFF, 0xFF, 0xFF), 2);

    auto* logo = new SvgPicture(QStringLiteral(":/pictures/logo.svg"), this);
    logo->setFrameStyle(QFrame::Box | QFrame::Plain);
    logo->setLineWidth(1);
    logo->setFixedSize(TwipsX(this, 2280), TwipsY(this, 675));
    Image1 = logo;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setToolTip(QStringLiteral("The best Chillers are from Glemo!"));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Being the default button, OK is pressed by Enter.
    cmdOK->setDefault(true);
    cmdOK->setMinimumSize(TwipsX(this, 1260), TwipsY(this, 345));
    // Esc reaches the dialog's reject(); both close the box, as the cancel button would.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* captions = new QVBoxLayout;
    captions->setSpacing(2);
    captions->addWidget(lblTitle);
    captions->addWidget(lblVersion);
    captions->addWidget(lblDescription);
    captions->addStretch();

    auto* top = new QHBoxLayout;
    top->setSpacing(TwipsX(this, 270));
    top->addWidget(picIcon, 0, Qt::AlignTop);
    // Stretch 1 gives the caption column all the spare width beside the top-aligned icon.
    top->addLayout(captions, 1);

    auto* separator = new QVBoxLayout;
    separator->setSpacing(0);
    separator->addWidget(Line1[0]);
    separator->addWidget(Line1[1]);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Image1, 0, Qt::AlignBottom);
    bottom->addStretch();
    bottom->addWidget(cmdOK, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(TwipsX(this, 180), TwipsY(this, 180), TwipsX(this, 180), TwipsY(this, 180));
    layout->setSpacing(TwipsY(this, 90));
    layout->addLayout(top);
    // Stretch 1 lets the notes pane take whatever height the fixed-size dialog has left.
    layout->addWidget(Text1, 1);
    layout->addLayout(separator);
    layout->addLayout(bottom);

    // The fixed size overrides the layout's preferred size, so the contents must fit in 5730 by
    // 3900.
    setFixedSize(TwipsX(this, 5730), TwipsY(this, 3900));
    cmdOK->setFocus();
    // Runs last, because it writes to labels that must already exist.
    Load();
}

void frmAbout::Load() {
    lblDescription->setText(QStringLiteral("Vizevo Chiller Control Program for Glemo chillers"));
    setWindowTitle(QStringLiteral("About ") + AppTitle);
    lblVersion->setText(QStringLiteral("Version %1.%2.%3")
                            .arg(GLEMO_VERSION_MAJOR)
                            .arg(GLEMO_VERSION_MINOR)
                            .arg(GLEMO_VERSION_PATCH));
    lblTitle->setText(AppTitle);
}

void frmAbout::SetNotes(const QByteArray& versionNotes) {
    // The bytes pass through LogBoxDisplay first. setPlainText discards the placeholder and any
    // notes set earlier.
    Text1->setPlainText(LogBoxDisplay(versionNotes));
}

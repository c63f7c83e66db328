#include "app/frmAbout.h"

#include "platform/Text8.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

static void InitResources() {
    // The pictures live in a static library; naming them here keeps them in every program that shows the box.
    Q_INIT_RESOURCE(glemo);
}

namespace {

const QString AppTitle = QStringLiteral("Glemo Vizevo");

// A picture drawn from its SVG at the control's size, stretched to it and sharp at any screen scale.
class SvgPicture : public QFrame {
public:
    SvgPicture(const QString& source, QWidget* parent) : QFrame(parent), Renderer(source) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter painter(this);
        Renderer.render(&painter, QRectF(contentsRect()));
    }

private:
    QSvgRenderer Renderer;
};

// The box is laid out in twips, 15 to a pixel at the standard scale.
constexpr int Px(int twips) {
    return twips / 15;
}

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

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    InitResources();
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About MyApp"));

    auto* icon = new SvgPicture(QStringLiteral(":/icons/glemo.svg"), this);
    icon->setFixedSize(Px(480), Px(480));
    picIcon = icon;
    picIcon->setObjectName(QStringLiteral("picIcon"));

    lblTitle = new QLabel(QStringLiteral("Application Title"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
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
    Text1->setReadOnly(true);
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Fontconfig has no Courier New on most Linux systems; the fallbacks keep the notes monospaced.
    QFont notesFont(QStringLiteral("Courier New"), 9);
    notesFont.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                           QStringLiteral("DejaVu Sans Mono")});
    notesFont.setStyleHint(QFont::TypeWriter);
    Text1->setFont(notesFont);
    Text1->setPlainText(QStringLiteral("Version Notes:\n"));

    Line1[0] = NewLine(this, QStringLiteral("Line1_0"), QColor(0x80, 0x80, 0x80), 1);
    Line1[1] = NewLine(this, QStringLiteral("Line1_1"), QColor(0xFF, 0xFF, 0xFF), 2);

    auto* logo = new SvgPicture(QStringLiteral(":/pictures/logo.svg"), this);
    logo->setFrameStyle(QFrame::Box | QFrame::Plain);
    logo->setLineWidth(1);
    logo->setFixedSize(Px(2280), Px(675));
    Image1 = logo;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setToolTip(QStringLiteral("The best Chillers are from Glemo!"));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setMinimumSize(Px(1260), Px(345));
    // Esc reaches the dialog's reject(); both close the box, as the cancel button would.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* captions = new QVBoxLayout;
    captions->setSpacing(2);
    captions->addWidget(lblTitle);
    captions->addWidget(lblVersion);
    captions->addWidget(lblDescription);
    captions->addStretch();

    auto* top = new QHBoxLayout;
    top->setSpacing(Px(270));
    top->addWidget(picIcon, 0, Qt::AlignTop);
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
    layout->setContentsMargins(Px(180), Px(180), Px(180), Px(180));
    layout->setSpacing(Px(90));
    layout->addLayout(top);
    layout->addWidget(Text1, 1);
    layout->addLayout(separator);
    layout->addLayout(bottom);

    setFixedSize(Px(5730), Px(3900));
    cmdOK->setFocus();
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
    QString text = Text8::ToDisplay(versionNotes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Text1->setPlainText(text);
}

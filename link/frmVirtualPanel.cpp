#include "link/frmVirtualPanel.h"

#include "link/AlertWindow.h"
#include "platform/Announcer.h"
#include "platform/ButtonFace.h"
#include "platform/FixedFont.h"
#include "platform/ProgramState.h"
#include "platform/SvgPicture.h"
#include "platform/Text8.h"
#include "platform/ToolHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>

#include <functional>
#include <optional>

namespace {

// A key of the panel picture: an invisible click area over the picture. A click never takes the focus; the
// keyboard reaches one key at a time, moves with the arrows and presses with Space or Enter. Assistive
// technology sees it as a push button named after the key's legend.
class PanelKey : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

    std::function<void(KeyDirection)> Move;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus())
            return;
        // The picture shows the key; the focus is a frame in the highlight colour with a light inner line,
        // which stands out on dark and light parts of the picture alike.
        QPainter painter(this);
        const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(frame);
        painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1));
        painter.drawRect(frame.adjusted(1.5, 1.5, -1.5, -1.5));
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (IsPress(event)) {
            // A held key repeats its press events: the chiller gets one key press, as from one click.
            if (!event->isAutoRepeat())
                click();
            return;
        }
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            const auto direction = Direction(event->key());
            if (direction && Move) {
                Move(*direction);
                return;
            }
        }
        QAbstractButton::keyPressEvent(event);
    }

    void keyReleaseEvent(QKeyEvent* event) override {
        if (!IsPress(event))
            QAbstractButton::keyReleaseEvent(event);
    }

private:
    static bool IsPress(const QKeyEvent* event) {
        const int key = event->key();
        if (key == Qt::Key_Space)
            return event->modifiers() == Qt::NoModifier;
        return (key == Qt::Key_Return || key == Qt::Key_Enter) &&
               (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }

    static std::optional<KeyDirection> Direction(int key) {
        switch (key) {
        case Qt::Key_Left:
            return KeyDirection::Left;
        case Qt::Key_Right:
            return KeyDirection::Right;
        case Qt::Key_Up:
            return KeyDirection::Up;
        case Qt::Key_Down:
            return KeyDirection::Down;
        default:
            return std::nullopt;
        }
    }
};

struct KeyPlace {
    int left, top, width, height;
    const char* legend;
};

// Client twips of the keys under the picture, in the order of their command letters A to Z.
const KeyPlace Keys[26] = {
    {615, 1890, 555, 525, "PAGE UP"},   {600, 2610, 555, 525, "PAGE DOWN"},
    {630, 3315, 555, 525, "CH 1"},      {600, 4005, 555, 525, "CH 2"},
    {630, 4725, 555, 525, "CH 3"},      {2025, 1935, 555, 525, "CLEAR"},
    {2715, 1890, 1245, 525, "ENTER"},   {1995, 2595, 555, 525, "7"},
    {2715, 2595, 555, 525, "8"},        {3390, 2580, 555, 525, "9"},
    {2010, 3300, 555, 525, "4"},        {2700, 3315, 555, 525, "5"},
    {3390, 3300, 555, 525, "6"},        {1980, 4005, 555, 525, "1"},
    {2730, 3990, 555, 525, "2"},        {3390, 3975, 555, 525, "3"},
    {1995, 4725, 1245, 525, "0"},       {3420, 4695, 555, 525, "."},
    {4785, 1890, 555, 525, "+/-"},      {4755, 2595, 555, 1230, "UP"},
    {4770, 4020, 555, 1215, "DOWN"},    {6180, 1845, 1230, 525, "RUN/STOP"},
    {6180, 2550, 1245, 525, "PUMP"},    {6195, 3285, 1245, 525, "MENU"},
    {6180, 3990, 1260, 525, "DISPLAY"}, {6210, 4665, 1155, 525, "ALARM RESET"},
};

// The keys' areas as the arrows see them.
QList<QRect> KeyAreas() {
    QList<QRect> areas;
    for (const KeyPlace& place : Keys)
        areas.append(QRect(place.left, place.top, place.width, place.height));
    return areas;
}

// A lamp's accessible name carries its state, so that a screen reader says it with the lamp.
QString LampName(VirtualPanelView::Lamp lamp, bool on) {
    static const char* const names[] = {"Power lamp", "Compressor lamp", "Pump lamp", "Alarm lamp"};
    return QStringLiteral("%1: %2").arg(QLatin1String(names[int(lamp)]),
                                        on ? QStringLiteral("on") : QStringLiteral("off"));
}

QColor Colour(quint32 rgb) {
    return QColor::fromRgb(QRgb(rgb));
}

// Every frame repeats the lamps' colours; a colour that is shown already is not set again.
void SetBackground(QWidget* widget, QPalette::ColorRole role, quint32 rgb) {
    const QColor colour = Colour(rgb);
    if (widget->palette().color(role) == colour)
        return;
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

frmVirtualPanel::frmVirtualPanel(ToolHost& host)
    : ToolWindow(host, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint),
      panel(host.State(), host.Seams(), *this) {
    setObjectName(QStringLiteral("frmVirtualPanel"));
    setFixedSize(PxX(9000), PxY(5715));
    // The cached picture covers every pixel of the window, so its background need not be filled first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InitPictures();
    imgDisplay = new QSvgRenderer(QStringLiteral(":/pictures/panel.svg"), this);
    imgDisplay->setObjectName(QStringLiteral("imgDisplay"));

    const int displayTops[2] = {465, 735};
    for (int line = 0; line < 2; ++line) {
        QLineEdit* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtDisplay%1").arg(line));
        box->setAccessibleName(QStringLiteral("Display line %1").arg(line + 1));
        box->setFrame(false);
        box->setReadOnly(true);
        box->setMaxLength(80);
        box->setFont(FixedFont(11.25));
        box->setTextMargins(0, 0, 0, 0);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Text, Qt::black);
        box->setPalette(palette);
        box->setGeometry(PxX(1245), PxY(displayTops[line]), PxX(5550), PxY(285));
        txtDisplay[line] = box;
    }

    lblPowerLed = MakeLamp("lblPowerLed", Lamp::Power, 8025, 720);
    lblCompressorLed = MakeLamp("lblCompressorLed", Lamp::Compressor, 8040, 2085);
    lblPumpLed = MakeLamp("lblPumpLed", Lamp::Pump, 8040, 2790);
    lblAlarmLed = MakeLamp("lblAlarmLed", Lamp::Alarm, 8040, 3480);

    for (int index = 0; index < 26; ++index) {
        const KeyPlace& place = Keys[index];
        const QChar letter(char16_t(u'A' + index));
        const QString legend = QString::fromLatin1(place.legend);
        PanelKey* key = new PanelKey(this);
        key->setObjectName(QStringLiteral("lblKeyPad%1").arg(index));
        // The keypad is one stop in the Tab order: only the current key takes the focus, and only from Tab.
        key->setFocusPolicy(index == currentKey ? Qt::TabFocus : Qt::NoFocus);
        key->setToolTip(QStringLiteral("%1: %2").arg(letter).arg(legend));
        key->setAccessibleName(QStringLiteral("%1 (key %2)").arg(legend).arg(letter));
        key->setGeometry(PxX(place.left), PxY(place.top), PxX(place.width), PxY(place.height));
        key->Move = [this](KeyDirection direction) { MoveKeyFocus(direction); };
        connect(key, &QAbstractButton::clicked, this, [this, key, index] {
            // Only the key with the keyboard focus: a mouse click never gives a key the focus.
            if (key->hasFocus() && CommsChecked())
                tellNextDisplay = true;
            panel.lblKeyPad_Click(index);
        });
        lblKeyPad[index] = key;
    }

    ChkGo = new QPushButton(QStringLiteral("Enable Communications"), this);
    ChkGo->setObjectName(QStringLiteral("ChkGo"));
    ChkGo->setCheckable(true);
    ChkGo->setToolTip(QStringLiteral("This enables the COM port to receive and transmit data."));
    ChkGo->setGeometry(PxX(465), PxY(5295), PxX(2520), PxY(345));
    chkShowAlert = new QCheckBox(QStringLiteral("Show Alert Messages"), this);
    chkShowAlert->setObjectName(QStringLiteral("chkShowAlert"));
    chkShowAlert->setToolTip(QStringLiteral(
        "Allows unsolicited messages received from the chiller to be displayed in a separate window."));
    chkShowAlert->setGeometry(PxX(3240), PxY(5295), PxX(2520), PxY(345));
    cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setGeometry(PxX(7650), PxY(5295), PxX(1125), PxY(345));

    // Tab runs down the window: the display lines, the keypad, then the buttons along the bottom.
    setTabOrder(txtDisplay[0], txtDisplay[1]);
    setTabOrder(txtDisplay[1], lblKeyPad[0]);
    for (int index = 0; index + 1 < 26; ++index)
        setTabOrder(lblKeyPad[index], lblKeyPad[index + 1]);
    setTabOrder(lblKeyPad[25], ChkGo);
    setTabOrder(ChkGo, chkShowAlert);
    setTabOrder(chkShowAlert, cmdExit);

    connect(ChkGo, &QAbstractButton::toggled, this, [this](bool checked) {
        // A pressed-in toggle looks much like a raised one in most styles: colour it while communications are
        // on.
        SetButtonFace(ChkGo, checked ? std::optional(QColor(0xC0, 0xFF, 0xC0)) : std::nullopt);
        panel.ChkGo_Click(checked);
    });
    connect(chkShowAlert, &QAbstractButton::toggled, this,
            [this](bool checked) { panel.chkShowAlert_Click(checked); });
    // Queued, so that Exit never deletes the button under its own click.
    connect(cmdExit, &QAbstractButton::clicked, this, &frmVirtualPanel::cmdExit_Click, Qt::QueuedConnection);

    // Load, in its order: caption, the logic's defaults, then the Alert window hidden with its heading.
    setWindowTitle(QStringLiteral("Glemo Vizevo") + PortSuffix(host.State().ComPort));
    panel.Load();
    alert = new AlertWindow(this, host.State());
    alert->Prepare();
    PlaceCentred();
}

frmVirtualPanel::~frmVirtualPanel() = default;

QLabel* frmVirtualPanel::MakeLamp(const char* name, Lamp which, int left, int top) {
    QLabel* lamp = new QLabel(this);
    lamp->setObjectName(QLatin1String(name));
    lamp->setAccessibleName(LampName(which, false));
    lamp->setAutoFillBackground(true);
    lamp->setGeometry(PxX(left), PxY(top), PxX(255), PxY(135));
    return lamp;
}

void frmVirtualPanel::PlaceCentred() {
    const QScreen* where = Host().HostWindow()->screen();
    if (!where)
        return;
    // The frame is not known before the window is mapped; the title bar's share is small enough to ignore.
    const QRect area = where->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void frmVirtualPanel::SetDisplayText(int line, const QByteArray& text) {
    // The chiller repeats its display on every poll: a line that shows the text already is not set again, so
    // it neither repaints nor tells assistive technology of a change.
    QLineEdit* box = txtDisplay[line];
    const QString shown = Text8::ToDisplay(text);
    if (line == 0)
        displayToldThisFrame = false;
    if (box->text() != shown) {
        box->setText(shown);
        box->setCursorPosition(0); // the first column stays in view
        // A screen reader does not speak a text the program changes: a changed line is told while the line
        // has the focus, and once after a key pressed from the keyboard, as the chiller's answer to it.
        const QString spoken = shown.simplified();
        if ((box->hasFocus() || tellNextDisplay) && !spoken.isEmpty()) {
            Announce(box, spoken);
            displayToldThisFrame = true;
        }
    }
    // Line 1 ends the frame.
    if (line == 1 && displayToldThisFrame)
        tellNextDisplay = false;
}

void frmVirtualPanel::SetDisplayColour(int line, quint32 rgb) {
    SetBackground(txtDisplay[line], QPalette::Base, rgb);
}

QLabel* frmVirtualPanel::LampLabel(Lamp lamp) const {
    QLabel* const lamps[] = {lblPowerLed, lblCompressorLed, lblPumpLed, lblAlarmLed};
    return lamps[int(lamp)];
}

void frmVirtualPanel::SetLampColour(Lamp lamp, quint32 rgb) {
    SetBackground(LampLabel(lamp), QPalette::Window, rgb);
    SetLampState(lamp, rgb != PanelColour::Grey);
}

// The one place where a lamp goes on or off. Every frame repeats the lamps, so an unchanged state sets
// nothing and assistive technology hears of real changes only.
void frmVirtualPanel::SetLampState(Lamp lamp, bool on) {
    QLabel* label = LampLabel(lamp);
    const QString name = LampName(lamp, on);
    if (label->accessibleName() == name)
        return;
    label->setAccessibleName(name);
    // The lamps never take the focus, so a screen reader is told.
    Announce(label, name);
}

void frmVirtualPanel::FocusKey(int index) {
    if (index < 0 || index >= 26)
        return;
    // The new key joins the Tab order before it takes the focus, and the old one leaves it after.
    QAbstractButton* previous = lblKeyPad[currentKey];
    currentKey = index;
    lblKeyPad[index]->setFocusPolicy(Qt::TabFocus);
    lblKeyPad[index]->setFocus(Qt::OtherFocusReason);
    if (previous != lblKeyPad[index])
        previous->setFocusPolicy(Qt::NoFocus);
}

void frmVirtualPanel::MoveKeyFocus(KeyDirection direction) {
    static const QList<QRect> areas = KeyAreas();
    FocusKey(NextKey(areas, currentKey, direction));
}

bool frmVirtualPanel::CommsChecked() const {
    return ChkGo->isChecked();
}

void frmVirtualPanel::UncheckComms() {
    ChkGo->setChecked(false);
}

void frmVirtualPanel::AlertMessage(const QByteArray& text) {
    alert->AlertMessage(text);
}

void frmVirtualPanel::RenderPicture(qreal ratio) {
    QPixmap canvas((QSizeF(size()) * ratio).toSize());
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(palette().color(backgroundRole()));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture is a little taller than the client area: its top 240 twips lie above it.
    imgDisplay->render(&painter, QRectF(0, PxY(-240), PxX(9000), PxY(5955)));
    painter.end();
    picture = canvas;
    ++pictureRenders;
}

void frmVirtualPanel::paintEvent(QPaintEvent* event) {
    // Drawing the picture costs far more than copying it, and the display lines repaint what lies under them.
    const qreal ratio = devicePixelRatioF();
    if (picture.isNull() || picture.devicePixelRatio() != ratio ||
        picture.size() != (QSizeF(size()) * ratio).toSize())
        RenderPicture(ratio);
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawPixmap(0, 0, picture);
}

void frmVirtualPanel::changeEvent(QEvent* event) {
    // The picture lies on the window's background colour.
    if (event->type() == QEvent::PaletteChange)
        picture = QPixmap();
    QWidget::changeEvent(event);
}

void frmVirtualPanel::cmdExit_Click() {
    Exit();
}

void frmVirtualPanel::ReleaseLink() {
    panel.ClosePort();
}

void frmVirtualPanel::UnloadCompanions() {
    alert->Unload();
    hide();
}

void frmVirtualPanel::StopTimers() {
    panel.tmr1second.stop();
    panel.tmrTimeOut.stop();
}

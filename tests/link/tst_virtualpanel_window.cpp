// The Virtual Panel window's painting: the panel picture is drawn once per window size and pixel ratio and
// copied from then on, and a display frame changes in the window only what it changes on the chiller. Its
// keypad from the keyboard, and what assistive technology learns of the keys and lamps.
#include "AccessibleEvents.h"
#include "FakeSerialPort.h"
#include "HeardNotifications.h"
#include "LaunchPadFixture.h"
#include "StringLists.h"

#include "link/frmVirtualPanel.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Lamp = VirtualPanelView::Lamp;

// A display frame as the chiller sends it: two 40-character lines, the status byte, CR LF.
QByteArray Frame(const QByteArray& line1, const QByteArray& line2, char status) {
    return "!" + line1.leftJustified(40, ' ') + "  " + line2.leftJustified(40, ' ') + status + "  \r\n";
}

// Counts the palette changes of the widgets it watches and collects what they painted.
class WidgetEvents : public QObject {
public:
    void Watch(QWidget* widget) {
        widget->installEventFilter(this);
        palettes[widget] = 0;
        painted[widget] = QRegion();
    }
    int PaletteChanges(QWidget* widget) const { return palettes.value(widget); }
    QRegion Painted(QWidget* widget) const { return painted.value(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange)
            ++palettes[watched];
        else if (event->type() == QEvent::Paint)
            painted[watched] += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QHash<QObject*, int> palettes;
    QHash<QObject*, QRegion> painted;
};

// The part of a widget that its siblings overlap, in its own coordinates: it repaints with them.
QRegion OverlappedBy(const QWidget* widget, const QList<QWidget*>& siblings) {
    QRegion overlap;
    for (const QWidget* sibling : siblings)
        if (sibling != widget)
            overlap += widget->geometry().intersected(sibling->geometry());
    return overlap.translated(-widget->pos());
}

// The screens of the test platform, by name.
QScreen* Screen(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

// The launch pad with every seam faked and the Virtual Panel open.
struct Fixture : LaunchPadFixture {
    Fixture() {
        test.platform.NewSerialPort = [this] {
            auto made = std::make_unique<FakeSerialPort>();
            port = made.get();
            return made;
        };
        Show(true);
        panel = OpenVirtualPanel();
    }

    bool SwitchOn() {
        panel->ChkGo->click();
        return port && port->PortOpen();
    }

    // The chiller answers the poll with a frame: the panel handles it when the port's notification arrives,
    // and the window then paints what the frame changed.
    void Answer(const QByteArray& frame) {
        port->Receive(frame);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }

    // The panel as the active window, so that its widgets take the keyboard focus.
    bool Activate() {
        panel->activateWindow();
        return QTest::qWaitForWindowActive(panel);
    }

    QLabel* LampLabel(Lamp lamp) const {
        QLabel* const lamps[] = {panel->lblPowerLed, panel->lblCompressorLed, panel->lblPumpLed,
                                 panel->lblAlarmLed};
        return lamps[int(lamp)];
    }

    FakeSerialPort* port = nullptr;
    frmVirtualPanel* panel = nullptr;
};

quint32 Rgb(const QWidget* widget, QPalette::ColorRole role) {
    return widget->palette().color(role).rgb() & 0xFFFFFF;
}

// The panel picture as the window must show it: stretched over the window, its top 240 twips above it, on the
// window's background.
QImage ExpectedPicture(const frmVirtualPanel& window, qreal ratio) {
    QImage image((QSizeF(window.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(window.palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(QStringLiteral(":/pictures/panel.svg"))
        .render(&painter, QRectF(0, window.PxY(-240), window.PxX(9000), window.PxY(5955)));
    return image;
}

// Pixels of the window's own picture that differ from the expected one; the controls drawn over it are left
// out.
int PictureDifferences(const frmVirtualPanel& window, const QImage& shown, const QImage& expected) {
    QRegion covered;
    // The keys are bare click areas: the picture shows through them.
    for (const QWidget* control : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (control->isVisible() && qstrcmp(control->metaObject()->className(), "QAbstractButton") != 0)
            covered += control->geometry();
    const qreal ratio = expected.devicePixelRatio();
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = expected.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return -1;
    int differences = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!covered.contains(QPoint(int(x / ratio), int(y / ratio))) && a.pixel(x, y) != b.pixel(x, y))
                ++differences;
    return differences;
}

// Presses a key on the widget that has the keyboard focus, as the keyboard does.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(key), modifiers);
}

// The keys that take the focus from Tab: the keypad's one stop.
QList<int> TabStops(const frmVirtualPanel& window) {
    QList<int> stops;
    for (int index = 0; index < 26; ++index)
        if (window.lblKeyPad[index]->focusPolicy() & Qt::TabFocus)
            stops.append(index);
    return stops;
}

// The four lamps' accessible names, in the order power, compressor, pump, alarm.
QStringList LampNames(const frmVirtualPanel& window) {
    return {window.lblPowerLed->accessibleName(), window.lblCompressorLed->accessibleName(),
            window.lblPumpLed->accessibleName(), window.lblAlarmLed->accessibleName()};
}

} // namespace

class tst_VirtualPanelWindow : public QObject {
    Q_OBJECT
public:
    // Two screens, the second with two device pixels to a point, so that a window can change its pixel ratio.
    // The offscreen platform reads them from the file its platform argument names.
    static void initMain() {
        static QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("screens.json"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"screens": [
                {"name": "1x", "x": 0, "y": 0, "width": 1280, "height": 1024,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                {"name": "2x", "x": 1280, "y": 0, "width": 1280, "height": 1024,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}]})");
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
    }

private slots:
    void theScreensHaveOneAndTwoPixelsAPoint() {
        QVERIFY(Screen(QStringLiteral("1x")) && Screen(QStringLiteral("2x")));
        QCOMPARE(QGuiApplication::primaryScreen(), Screen(QStringLiteral("1x")));
        QCOMPARE(Screen(QStringLiteral("1x"))->devicePixelRatio(), 1.0);
        QCOMPARE(Screen(QStringLiteral("2x"))->devicePixelRatio(), 2.0);
    }

    void aFrameChangesOnlyWhatItChanges_data() {
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<QList<int>>("changedLines");
        QTest::addColumn<QList<Lamp>>("changedLamps");

        // The frame shown before each row's frame: stopped, nothing on.
        QTest::newRow("the same frame again")
            << Frame("CH1  TEMP  22.0", "STOPPED", '0') << QList<int>{} << QList<Lamp>{};
        QTest::newRow("first line changed")
            << Frame("CH1  TEMP  21.9", "STOPPED", '0') << QList<int>{0} << QList<Lamp>{};
        QTest::newRow("second line changed")
            << Frame("CH1  TEMP  22.0", "RUNNING", '0') << QList<int>{1} << QList<Lamp>{};
        QTest::newRow("both lines changed")
            << Frame("SET", "NEW SET CH1: 2_", '0') << QList<int>{0, 1} << QList<Lamp>{};
        QTest::newRow("compressor and pump on") << Frame("CH1  TEMP  22.0", "STOPPED", '3') << QList<int>{}
                                                << QList<Lamp>{Lamp::Compressor, Lamp::Pump};
        QTest::newRow("alarm on") << Frame("CH1  TEMP  22.0", "STOPPED", '4') << QList<int>{}
                                  << QList<Lamp>{Lamp::Alarm};
        QTest::newRow("a line and the pump")
            << Frame("CH1  TEMP  22.0", "PUMP ON", '1') << QList<int>{1} << QList<Lamp>{Lamp::Pump};
    }

    void aFrameChangesOnlyWhatItChanges() {
        QFETCH(QByteArray, next);
        QFETCH(QList<int>, changedLines);
        QFETCH(QList<Lamp>, changedLamps);

        Fixture f;
        QVERIFY(f.panel);
        QVERIFY(f.SwitchOn());
        f.Answer(Frame("CH1  TEMP  22.0", "STOPPED", '0'));
        QCOMPARE(f.panel->txtDisplay[0]->text(), QStringLiteral("CH1  TEMP  22.0").leftJustified(40));

        QSignalSpy texts0(f.panel->txtDisplay[0], &QLineEdit::textChanged);
        QSignalSpy texts1(f.panel->txtDisplay[1], &QLineEdit::textChanged);
        QSignalSpy* const texts[2] = {&texts0, &texts1};
        WidgetEvents events;
        for (QLineEdit* line : f.panel->txtDisplay)
            events.Watch(line);
        const Lamp lamps[] = {Lamp::Power, Lamp::Compressor, Lamp::Pump, Lamp::Alarm};
        for (Lamp lamp : lamps)
            events.Watch(f.LampLabel(lamp));
        AccessibleEvents accessible;
        QVERIFY(accessible.Recording());

        f.Answer(next);
        // The frame was taken, and the poll goes on.
        QVERIFY(f.state.RxBuffer.isEmpty());
        QVERIFY(f.panel->Panel().tmr1second.isActive());

        // The display lines overlap by a pixel: an unchanged line repaints the strip its changed neighbour
        // covers.
        QList<QWidget*> changedWidgets;
        for (int line : changedLines)
            changedWidgets.append(f.panel->txtDisplay[line]);
        for (Lamp lamp : changedLamps)
            changedWidgets.append(f.LampLabel(lamp));

        for (int line = 0; line < 2; ++line) {
            const bool changed = changedLines.contains(line);
            QLineEdit* box = f.panel->txtDisplay[line];
            QCOMPARE(box->text(), QString::fromLatin1(next.mid(line == 0 ? 1 : 43, 40)));
            QCOMPARE(texts[line]->count(), changed ? 1 : 0);
            if (changed)
                QVERIFY((QRegion(box->rect()) - events.Painted(box)).isEmpty());
            else
                QVERIFY((events.Painted(box) - OverlappedBy(box, changedWidgets)).isEmpty());
            QCOMPARE(events.PaletteChanges(box), 0);
            QCOMPARE(Rgb(box, QPalette::Base), PanelColour::LightGreen);
        }
        // A screen reader hears of changed lines only: an unchanged one would reset its review of the
        // display.
        QStringList rewritten = accessible.Of(QAccessible::TextUpdated) +
                                accessible.Of(QAccessible::TextInserted) +
                                accessible.Of(QAccessible::TextRemoved);
        rewritten.removeDuplicates();
        rewritten.sort();
        QStringList expectedRewritten;
        for (int line : changedLines)
            expectedRewritten << QStringLiteral("txtDisplay%1").arg(line);
        QCOMPARE(rewritten, expectedRewritten);

        const int status = next.at(83) - '0';
        const quint32 shown[] = {PanelColour::Yellow, status & 2 ? PanelColour::Green : PanelColour::Grey,
                                 status & 1 ? PanelColour::Green : PanelColour::Grey,
                                 status & 4 ? PanelColour::Red : PanelColour::Grey};
        for (Lamp lamp : lamps) {
            QLabel* label = f.LampLabel(lamp);
            const bool changed = changedLamps.contains(lamp);
            QCOMPARE(Rgb(label, QPalette::Window), shown[int(lamp)]);
            QCOMPARE(events.PaletteChanges(label), changed ? 1 : 0);
            if (changed)
                QVERIFY((QRegion(label->rect()) - events.Painted(label)).isEmpty());
            else
                QVERIFY((events.Painted(label) - OverlappedBy(label, changedWidgets)).isEmpty());
            // Assistive technology reads the lamp's state in its name.
            const QString name[] = {QStringLiteral("Power lamp"), QStringLiteral("Compressor lamp"),
                                    QStringLiteral("Pump lamp"), QStringLiteral("Alarm lamp")};
            QCOMPARE(label->accessibleName(),
                     name[int(lamp)] + (shown[int(lamp)] == PanelColour::Grey ? QStringLiteral(": off")
                                                                              : QStringLiteral(": on")));
        }
    }

    void arrowsMoveBetweenKeysAsThePictureShowsThem_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("arrow");
        QTest::addColumn<int>("expected");

        // Keys by index: 0-4 PAGE UP, PAGE DOWN, CH 1-3; 5 CLEAR, 6 ENTER; 7-15 the digits 7 to 3; 16 "0",
        // 17 "."; 18 +/-, 19 UP, 20 DOWN; 21-25 RUN/STOP, PUMP, MENU, DISPLAY, ALARM RESET.
        QTest::newRow("Right from CLEAR to ENTER") << 5 << int(Qt::Key_Right) << 6;
        QTest::newRow("Right from 9 to UP") << 9 << int(Qt::Key_Right) << 19;
        QTest::newRow("Down from UP to DOWN") << 19 << int(Qt::Key_Down) << 20;
        QTest::newRow("Up from DOWN to UP") << 20 << int(Qt::Key_Up) << 19;
        QTest::newRow("Up from UP to +/-") << 19 << int(Qt::Key_Up) << 18;
        QTest::newRow("Down from PAGE UP to PAGE DOWN") << 0 << int(Qt::Key_Down) << 1;
        QTest::newRow("Right from PAGE UP to CLEAR") << 0 << int(Qt::Key_Right) << 5;
        QTest::newRow("Right from PAGE DOWN to 7") << 1 << int(Qt::Key_Right) << 7;
        QTest::newRow("Right from CH 3 to wide 0") << 4 << int(Qt::Key_Right) << 16;
        QTest::newRow("Left from wide 0 to CH 3") << 16 << int(Qt::Key_Left) << 4;
        QTest::newRow("Left from CLEAR to PAGE UP") << 5 << int(Qt::Key_Left) << 0;
        QTest::newRow("Left from 4 to CH 1") << 10 << int(Qt::Key_Left) << 2;
        QTest::newRow("Down from CLEAR to 7") << 5 << int(Qt::Key_Down) << 7;
        QTest::newRow("Down from wide ENTER to 8, its left half") << 6 << int(Qt::Key_Down) << 8;
        QTest::newRow("Up from 9 to wide ENTER") << 9 << int(Qt::Key_Up) << 6;
        QTest::newRow("Up from 8 to wide ENTER") << 8 << int(Qt::Key_Up) << 6;
        QTest::newRow("Down from 2 to wide 0") << 14 << int(Qt::Key_Down) << 16;
        QTest::newRow("Up from wide 0 to 1, its left half") << 16 << int(Qt::Key_Up) << 13;
        QTest::newRow("Right from wide 0 to .") << 16 << int(Qt::Key_Right) << 17;
        QTest::newRow("Up from . to 3") << 17 << int(Qt::Key_Up) << 15;
        QTest::newRow("Right from . to tall DOWN") << 17 << int(Qt::Key_Right) << 20;
        QTest::newRow("Right from 6 to tall UP") << 12 << int(Qt::Key_Right) << 19;
        QTest::newRow("Left from tall UP to 9, its top row") << 19 << int(Qt::Key_Left) << 9;
        QTest::newRow("Left from tall DOWN to 3, its top row") << 20 << int(Qt::Key_Left) << 15;
        QTest::newRow("Right from wide ENTER to +/-") << 6 << int(Qt::Key_Right) << 18;
        QTest::newRow("Left from +/- to wide ENTER") << 18 << int(Qt::Key_Left) << 6;
        QTest::newRow("Right from +/- to RUN/STOP") << 18 << int(Qt::Key_Right) << 21;
        QTest::newRow("Right from tall UP to PUMP, its top row") << 19 << int(Qt::Key_Right) << 22;
        QTest::newRow("Right from tall DOWN to DISPLAY, its top row") << 20 << int(Qt::Key_Right) << 24;
        QTest::newRow("Left from RUN/STOP to +/-") << 21 << int(Qt::Key_Left) << 18;
        QTest::newRow("Left from MENU to tall UP") << 23 << int(Qt::Key_Left) << 19;
        QTest::newRow("Left from ALARM RESET to tall DOWN") << 25 << int(Qt::Key_Left) << 20;
        QTest::newRow("Down from MENU to DISPLAY") << 23 << int(Qt::Key_Down) << 24;
        QTest::newRow("Up from PAGE UP stays") << 0 << int(Qt::Key_Up) << 0;
        QTest::newRow("Left from PAGE UP stays") << 0 << int(Qt::Key_Left) << 0;
        QTest::newRow("Left from CH 2 stays") << 3 << int(Qt::Key_Left) << 3;
        QTest::newRow("Down from CH 3 stays") << 4 << int(Qt::Key_Down) << 4;
        QTest::newRow("Up from CLEAR stays") << 5 << int(Qt::Key_Up) << 5;
        QTest::newRow("Up from wide ENTER stays") << 6 << int(Qt::Key_Up) << 6;
        QTest::newRow("Down from wide 0 stays") << 16 << int(Qt::Key_Down) << 16;
        QTest::newRow("Down from . stays") << 17 << int(Qt::Key_Down) << 17;
        QTest::newRow("Up from +/- stays") << 18 << int(Qt::Key_Up) << 18;
        QTest::newRow("Down from tall DOWN stays") << 20 << int(Qt::Key_Down) << 20;
        QTest::newRow("Up from RUN/STOP stays") << 21 << int(Qt::Key_Up) << 21;
        QTest::newRow("Right from MENU stays") << 23 << int(Qt::Key_Right) << 23;
        QTest::newRow("Down from ALARM RESET stays") << 25 << int(Qt::Key_Down) << 25;
    }

    void arrowsMoveBetweenKeysAsThePictureShowsThem() {
        QFETCH(int, start);
        QFETCH(int, arrow);
        QFETCH(int, expected);

        Fixture f;
        QVERIFY(f.panel);
        QVERIFY(f.Activate());
        QVERIFY(f.SwitchOn());
        f.port->written.clear();
        f.panel->FocusKey(start);
        QCOMPARE(QApplication::focusWidget(), f.panel->lblKeyPad[start]);

        Press(arrow);
        QCOMPARE(QApplication::focusWidget(), f.panel->lblKeyPad[expected]);
        QCOMPARE(f.panel->CurrentKey(), expected);
        QCOMPARE(TabStops(*f.panel), QList<int>{expected});
        // Moving presses nothing.
        QCOMPARE(f.port->written, QList<QByteArray>{});
    }

    void spaceAndEnterPressTheFocusedKeyAsAClickDoes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("commsOn");
        QTest::addColumn<QList<QByteArray>>("sent");

        const QList<QByteArray> enter{"XG;"};
        QTest::newRow("Space, communications on")
            << int(Qt::Key_Space) << Qt::KeyboardModifiers() << true << enter;
        QTest::newRow("Return, communications on")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true << enter;
        QTest::newRow("keypad Enter, communications on")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true << enter;
        QTest::newRow("Space, communications off")
            << int(Qt::Key_Space) << Qt::KeyboardModifiers() << false << QList<QByteArray>{};
        QTest::newRow("Return, communications off")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false << QList<QByteArray>{};
        QTest::newRow("keypad Enter, communications off")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false
            << QList<QByteArray>{};
    }

    void spaceAndEnterPressTheFocusedKeyAsAClickDoes() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, commsOn);
        QFETCH(QList<QByteArray>, sent);

        Fixture f;
        QVERIFY(f.panel);
        QVERIFY(f.Activate());
        if (commsOn)
            QVERIFY(f.SwitchOn());
        QVERIFY(f.port);
        FakeSerialPort* port = f.port;
        port->written.clear();
        QAbstractButton* enter = f.panel->lblKeyPad[6];

        // A click, as the mouse gives it, leaves the focus where it was, even on the keypad's Tab stop.
        f.panel->FocusKey(6);
        f.panel->txtDisplay[0]->setFocus();
        QTest::mouseClick(enter, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), f.panel->txtDisplay[0]);
        const QList<QByteArray> clicked = port->written;
        QCOMPARE(clicked, sent);
        port->written.clear();

        f.panel->FocusKey(6);
        Press(key, modifiers);
        QCOMPARE(port->written, clicked);

        // A held key repeats its press: the chiller gets the one press only.
        port->written.clear();
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
        for (int repeat = 0; repeat < 3; ++repeat) {
            QKeyEvent held(QEvent::KeyPress, key, modifiers, text, true);
            QApplication::sendEvent(enter, &held);
        }
        QKeyEvent released(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(enter, &released);
        QCOMPARE(port->written, QList<QByteArray>{});

        // The key took the press; nothing else in the window did.
        QCOMPARE(QApplication::focusWidget(), enter);
        QCOMPARE(f.panel->ChkGo->isChecked(), commsOn);
        QVERIFY(!f.panel->chkShowAlert->isChecked());
        QCoreApplication::processEvents();
        QVERIFY(f.panel->isVisible());
    }

    void theKeypadIsOneStopInTheTabOrder() {
        Fixture f;
        QVERIFY(f.panel);
        frmVirtualPanel& w = *f.panel;
        QVERIFY(f.Activate());
        const QList<QWidget*> order{w.txtDisplay[1], w.lblKeyPad[0], w.ChkGo,
                                    w.chkShowAlert,  w.cmdExit,      w.txtDisplay[0]};

        w.txtDisplay[0]->setFocus();
        QList<QWidget*> forward;
        for (int stop = 0; stop < order.size(); ++stop) {
            Press(Qt::Key_Tab);
            forward.append(QApplication::focusWidget());
        }
        QCOMPARE(forward, order);

        // Back from Enable Communications, then along the keypad and out of it.
        w.ChkGo->setFocus();
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w.lblKeyPad[0]);
        Press(Qt::Key_Right);
        Press(Qt::Key_Right);
        Press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), w.lblKeyPad[8]);
        Press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.ChkGo);
        // The keypad keeps the key it was left on.
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w.lblKeyPad[8]);
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w.txtDisplay[1]);
        Press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.lblKeyPad[8]);
        QCOMPARE(TabStops(w), QList<int>{8});
    }

    void aFrameIsDrawnRoundTheKeyOnlyWhileItHasTheFocus() {
        Fixture f;
        QVERIFY(f.panel);
        frmVirtualPanel& w = *f.panel;
        QVERIFY(f.Activate());
        QAbstractButton* enter = w.lblKeyPad[6];
        auto shown = [&] { return w.grab(enter->geometry().adjusted(-2, -2, 2, 2)).toImage(); };

        // The key is the keypad's Tab stop, but the focus is elsewhere.
        w.FocusKey(6);
        w.txtDisplay[0]->setFocus();
        const QImage plain = shown();
        // A click takes no focus and draws nothing.
        QTest::mouseClick(enter, Qt::LeftButton);
        QVERIFY(!enter->hasFocus());
        QCOMPARE(shown(), plain);

        w.FocusKey(6);
        QVERIFY(enter->hasFocus());
        const QImage framed = shown();
        QVERIFY(framed != plain);
        // The frame is in the highlight colour on the key's edge, and nothing around the key changed.
        const QColor highlight = enter->palette().color(QPalette::Highlight);
        const QPoint inset(2 + 1, 2 + enter->height() / 2);
        QCOMPARE(framed.pixelColor(inset * framed.devicePixelRatio()), highlight);
        const QImage outside = framed.copy(0, 0, framed.width(), 2);
        QCOMPARE(outside, plain.copy(0, 0, plain.width(), 2));

        Press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.ChkGo);
        QCOMPARE(shown(), plain);
    }

    void theFocusedKeyIsAPushButtonNamedAfterItsLegend() {
        Fixture f;
        QVERIFY(f.panel);
        frmVirtualPanel& w = *f.panel;
        QVERIFY(f.Activate());

        w.FocusKey(6);
        QAccessibleInterface* enter = QAccessible::queryAccessibleInterface(w.lblKeyPad[6]);
        QVERIFY(enter);
        QCOMPARE(enter->role(), QAccessible::PushButton);
        QCOMPARE(enter->text(QAccessible::Name), QStringLiteral("ENTER (key G)"));
        QVERIFY(enter->state().focusable);
        QVERIFY(enter->state().focused);

        Press(Qt::Key_Right);
        QAccessibleInterface* plusMinus = QAccessible::queryAccessibleInterface(w.lblKeyPad[18]);
        QVERIFY(plusMinus);
        QCOMPARE(plusMinus->role(), QAccessible::PushButton);
        QCOMPARE(plusMinus->text(QAccessible::Name), QStringLiteral("+/- (key S)"));
        QVERIFY(plusMinus->state().focusable);
        QVERIFY(plusMinus->state().focused);
        QVERIFY(!enter->state().focused);
    }

    void assistiveTechnologyHearsOfTheKeyThatTakesTheFocus() {
        Fixture f;
        QVERIFY(f.panel);
        frmVirtualPanel& w = *f.panel;
        QVERIFY(f.Activate());
        AccessibleEvents events;
        QVERIFY(events.Recording());

        w.FocusKey(6);
        QCOMPARE(events.Of(QAccessible::Focus), L({"lblKeyPad6"}));
        events.Clear();
        Press(Qt::Key_Right);
        QCOMPARE(events.Of(QAccessible::Focus), L({"lblKeyPad18"}));
        // At the edge the focus stays, and nothing is announced again.
        events.Clear();
        Press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), w.lblKeyPad[18]);
        QCOMPARE(events.Of(QAccessible::Focus), QStringList());
    }

    void theLampsSayTheirStateInTheirNames() {
        Fixture f;
        QVERIFY(f.panel);
        frmVirtualPanel& w = *f.panel;
        const QStringList allOff =
            L({"Power lamp: off", "Compressor lamp: off", "Pump lamp: off", "Alarm lamp: off"});
        QCOMPARE(LampNames(w), allOff);
        QAccessibleInterface* alarm = QAccessible::queryAccessibleInterface(w.lblAlarmLed);
        QVERIFY(alarm);
        QCOMPARE(alarm->text(QAccessible::Name), QStringLiteral("Alarm lamp: off"));

        // Status code 6: alarm and compressor on, pump off; the power lamp is on with communications.
        QVERIFY(f.SwitchOn());
        f.Answer(Frame("CH1  TEMP  22.0", "ALARM", '6'));
        QCOMPARE(LampNames(w),
                 (L({"Power lamp: on", "Compressor lamp: on", "Pump lamp: off", "Alarm lamp: on"})));
        QCOMPARE(alarm->text(QAccessible::Name), QStringLiteral("Alarm lamp: on"));
        // The state is said once, in the name.
        QCOMPARE(alarm->text(QAccessible::Description), QString());

        QTest::mouseClick(w.ChkGo, Qt::LeftButton);
        QVERIFY(!w.ChkGo->isChecked());
        QCOMPARE(LampNames(w), allOff);
    }

    void aLampIsRenamedAndToldOnlyWhenItsStateChanges() {
        Fixture f;
        QVERIFY(f.panel);
        frmVirtualPanel& w = *f.panel;
        AccessibleEvents events;
        QVERIFY(events.Recording());
        HeardNotifications reader;
        // The lamps' own renames; the announcement's notification is renamed with every text it tells.
        const auto lampsRenamed = [&events] {
            QStringList renamed = events.Of(QAccessible::NameChanged).filter(QStringLiteral("Led"));
            renamed.sort();
            return renamed;
        };

        QVERIFY(f.SwitchOn());
        const QByteArray frame = Frame("CH1  TEMP  22.0", "ALARM", '6');
        f.Answer(frame);
        QCOMPARE(lampsRenamed(), L({"lblAlarmLed", "lblCompressorLed", "lblPowerLed"}));
        QStringList heard = reader.Texts();
        heard.sort();
        QCOMPARE(heard, L({"Alarm lamp: on", "Compressor lamp: on", "Power lamp: on"}));

        // The chiller repeats its display: the same frame renames and tells nothing.
        events.Clear();
        reader.Clear();
        f.Answer(frame);
        QVERIFY(f.state.RxBuffer.isEmpty());
        QCOMPARE(events.Of(QAccessible::NameChanged), QStringList());
        QCOMPARE(reader.Texts(), QStringList());

        // One lamp changes: one name changes, and it alone is told.
        f.Answer(Frame("CH1  TEMP  22.0", "ALARM", '7'));
        QCOMPARE(lampsRenamed(), L({"lblPumpLed"}));
        QCOMPARE(w.lblPumpLed->accessibleName(), QStringLiteral("Pump lamp: on"));
        QCOMPARE(reader.Texts(), L({"Pump lamp: on"}));
        QCOMPARE(reader.focusChanges, 0);
    }

    // The display is told as a screen reader would not speak it by itself: while a line has the focus, and
    // once after a key pressed from the keyboard; never while the user is elsewhere, nor after a mouse click.
    void theDisplayIsToldWhereTheUserListens() {
        Fixture f;
        QVERIFY(f.panel);
        frmVirtualPanel& w = *f.panel;
        QVERIFY(f.Activate());
        QVERIFY(f.SwitchOn());
        HeardNotifications reader;

        w.ChkGo->setFocus();
        f.Answer(Frame("CH1  TEMP  22.0", "RUNNING", '0'));
        QCOMPARE(reader.Texts(), QStringList());

        // A line with the focus: its changes, and only its own.
        w.txtDisplay[1]->setFocus();
        reader.Clear();
        f.Answer(Frame("CH1  TEMP  22.1", "STOPPED", '0'));
        QCOMPARE(reader.Texts(), L({"STOPPED"}));
        reader.Clear();
        f.Answer(Frame("CH1  TEMP  22.1", "STOPPED", '0'));
        QCOMPARE(reader.Texts(), QStringList());

        // A key from the keyboard: the next changed frame, both lines, once.
        w.FocusKey(19); // UP
        f.port->written.clear();
        Press(Qt::Key_Space);
        QCOMPARE(f.port->written, QList<QByteArray>{"XT;"});
        reader.Clear();
        f.Answer(Frame("CH1  TEMP  22.1", "STOPPED", '0'));
        QCOMPARE(reader.Texts(), QStringList());
        f.Answer(Frame("SETPOINT 1", "22.5 C", '0'));
        QCOMPARE(reader.Texts(), L({"SETPOINT 1", "22.5 C"}));
        reader.Clear();
        f.Answer(Frame("SETPOINT 1", "22.6 C", '0'));
        QCOMPARE(reader.Texts(), QStringList());

        // A mouse click on a key, with the focus on another: nothing told.
        QTest::mouseClick(w.lblKeyPad[20], Qt::LeftButton);
        f.Answer(Frame("SETPOINT 1", "22.4 C", '0'));
        QCOMPARE(reader.Texts(), QStringList());
        QCOMPARE(reader.focusChanges, 0);
    }

    void thePictureIsDrawnOncePerSizeAndPixelRatio() {
        Fixture f;
        QVERIFY(f.panel);
        frmVirtualPanel& w = *f.panel;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.repaint();
        QCOMPARE(w.PictureRenders(), 1);

        // Repaints of the window and of the controls over it copy the picture.
        w.repaint();
        w.txtDisplay[0]->repaint();
        QVERIFY(f.SwitchOn());
        f.Answer(Frame("CH1  TEMP  22.0", "RUNNING", '3'));
        QCOMPARE(w.txtDisplay[1]->text(), QStringLiteral("RUNNING").leftJustified(40));
        QCOMPARE(w.PictureRenders(), 1);

        // A new size.
        w.setFixedSize(w.width() + 15, w.height() + 15);
        w.repaint();
        QCOMPARE(w.PictureRenders(), 2);
        w.repaint();
        QCOMPARE(w.PictureRenders(), 2);

        // Another background colour under the picture.
        QPalette palette = w.palette();
        palette.setColor(QPalette::Window, Qt::darkBlue);
        w.setPalette(palette);
        w.repaint();
        QCOMPARE(w.PictureRenders(), 3);
        w.repaint();
        QCOMPARE(w.PictureRenders(), 3);

        // A screen with another pixel ratio.
        w.setScreen(Screen(QStringLiteral("2x")));
        QCoreApplication::processEvents();
        w.repaint();
        QCOMPARE(w.devicePixelRatioF(), 2.0);
        QCOMPARE(w.PictureRenders(), 4);
        w.repaint();
        QCOMPARE(w.PictureRenders(), 4);
    }

    void theWindowShowsThePictureAtItsPixelRatio_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("one pixel a point") << QStringLiteral("1x");
        QTest::newRow("two pixels a point") << QStringLiteral("2x");
    }

    void theWindowShowsThePictureAtItsPixelRatio() {
        QFETCH(QString, screen);
        Fixture f;
        QVERIFY(f.panel);
        frmVirtualPanel& w = *f.panel;
        w.setScreen(Screen(screen));
        QCoreApplication::processEvents();
        const qreal ratio = w.devicePixelRatioF();
        QCOMPARE(ratio, Screen(screen)->devicePixelRatio());

        const QImage shown = w.grab().toImage();
        QCOMPARE(shown.size(), (QSizeF(w.size()) * ratio).toSize());
        QCOMPARE(PictureDifferences(w, shown, ExpectedPicture(w, ratio)), 0);
    }
};

QTEST_MAIN(tst_VirtualPanelWindow)
#include "tst_virtualpanel_window.moc"

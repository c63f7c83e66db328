// The Virtual Panel window's painting: the panel picture is drawn once per window size and pixel ratio and
// copied from then on, and a display frame changes in the window only what it changes on the chiller.
#include "FakeSerialPort.h"
#include "TestPlatform.h"

#include "app/MDIForm1.h"
#include "link/frmVirtualPanel.h"
#include "platform/ProgramState.h"

#include <QAction>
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
struct Fixture {
    Fixture() {
        test.platform.NewSerialPort = [this] {
            auto made = std::make_unique<FakeSerialPort>();
            port = made.get();
            return made;
        };
        pad = std::make_unique<MDIForm1>(state, test.platform);
        pad->SetTools([](ToolHost& host) -> QWidget* { return new frmVirtualPanel(host); }, nullptr);
        pad->Load();
        pad->show();
        pad->mnuVirtualPanel->trigger();
        panel = pad->findChild<frmVirtualPanel*>();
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

    QLabel* LampLabel(Lamp lamp) const {
        QLabel* const lamps[] = {panel->lblPowerLed, panel->lblCompressorLed, panel->lblPumpLed,
                                 panel->lblAlarmLed};
        return lamps[int(lamp)];
    }

    TestPlatform test;
    ProgramState state;
    FakeSerialPort* port = nullptr;
    std::unique_ptr<MDIForm1> pad;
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
            QCOMPARE(label->accessibleDescription(),
                     shown[int(lamp)] == PanelColour::Grey ? QStringLiteral("Off") : QStringLiteral("On"));
        }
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

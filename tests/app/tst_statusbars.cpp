// The Cycle/Logging window's status bars as a run updates them, ten times a second: only the panels whose
// text changed are drawn again, and only they are named anew to assistive technology.
#include "AccessibleEvents.h"
#include "QuietHeadless.h"
#include "TestPlatform.h"

#include "app/MDIForm1.h"
#include "cycling/frmCycleLogging.h"
#include "platform/ProgramState.h"

#include <QAction>
#include <QLabel>
#include <QtTest>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace {

// Collects which widgets paint.
class Paints : public QObject {
public:
    void Watch(QWidget* widget) { widget->installEventFilter(this); }
    // Each name appears once however often that widget painted, and the list is sorted to compare
    // with the sorted expected lists.
    QStringList Painted() const {
        QStringList names = painted.values();
        names.sort();
        return names;
    }
    // Forgets what was painted so far.
    void Clear() { painted.clear(); }

protected:
    // The filter never consumes an event, so the watched widgets still paint as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted.insert(watched->objectName());
        return false;
    }

private:
    QSet<QString> painted;
};

// Lays out and paints what is pending.
void Settle() {
    // Two rounds, so that events posted while the first round is handled are handled too.
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}

// The panels of a running monitor run in minutes; the changes below are made to a copy.
StatusBarPanels Running() {
    // StatusBar1 has six panels and StatusBar2 has four. An index i in a data row is the panel
    // named Panel(i+1).
    StatusBarPanels panels;
    panels.StatusBar1 = {QStringLiteral("At temperature step #"),
                         QStringLiteral("1"),
                         QStringLiteral("     Minutes remaining at this step:"),
                         QStringLiteral("119.50 "),
                         QStringLiteral("     Total minutes running :"),
                         QStringLiteral("0.50 ")};
    panels.StatusBar2 = {QStringLiteral("Status:"), QStringLiteral("Monitoring"),
                         QStringLiteral("    Data : "), QStringLiteral(">ON: +20.0 +19.9")};
    return panels;
}

// The launch pad with the real Cycle/Logging factory.
struct Fixture {
    Fixture() {
        pad = std::make_unique<MDIForm1>(state, test.platform);
        // Only the Cycle/Logging tool is given a factory here.
        pad->SetTools(nullptr, [](ToolHost& host) -> QWidget* { return new frmCycleLogging(host); });
        pad->show();
    }
    frmCycleLogging* Open() {
        // The window is opened through its menu action and then looked up among the pad's
        // children. The result is nullptr if the action made none.
        pad->mnuCycling->trigger();
        return pad->findChild<frmCycleLogging*>();
    }

    TestPlatform test;
    ProgramState state;
    // The pad is declared last, so it is destroyed first, while the state and the platform it was
    // built with still exist.
    std::unique_ptr<MDIForm1> pad;
};

// The rectangles of every panel in both bars, used to tell whether a change moved any panel.
QList<QRect> Geometries(const frmCycleLogging& window) {
    QList<QRect> geometries;
    for (const QLabel* panel : window.StatusBar1Panels)
        geometries << panel->geometry();
    for (const QLabel* panel : window.StatusBar2Panels)
        geometries << panel->geometry();
    return geometries;
}

QStringList Names(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names)
        list << QLatin1String(name);
    return list;
}

} // namespace

class tst_StatusBars : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QuietenHeadlessWarnings(); }
    void onlyChangedPanelsRedraw_data();
    void onlyChangedPanelsRedraw();
    void panelsShowTheWindowColour_data();
    void panelsShowTheWindowColour();
};

void tst_StatusBars::onlyChangedPanelsRedraw_data() {
    // The texts shown after the running panels, and the panels whose text that changes.
    QTest::addColumn<QStringList>("bar1");
    QTest::addColumn<QStringList>("bar2");
    QTest::addColumn<QStringList>("changed");

    const StatusBarPanels running = Running();
    const QStringList bar1(running.StatusBar1.begin(), running.StatusBar1.end());
    const QStringList bar2(running.StatusBar2.begin(), running.StatusBar2.end());
    // Copies the texts with one panel replaced. For example, index 3 of bar1 is StatusBar1_Panel4,
    // which holds "119.50 ".
    const auto with = [](QStringList texts, int panel, const QString& text) {
        texts[panel] = text;
        return texts;
    };
    // The same texts again must repaint nothing and rename nothing.
    QTest::newRow("a tick within the second") << bar1 << bar2 << QStringList();
    QTest::newRow("a second passes") << with(with(bar1, 3, QStringLiteral("119.48 ")), 5,
                                             QStringLiteral("0.52 "))
                                     << bar2 << Names({"StatusBar1_Panel4", "StatusBar1_Panel6"});
    QTest::newRow("a reading") << bar1 << with(bar2, 3, QStringLiteral(">ON: +20.1 +19.9"))
                               << Names({"StatusBar2_Panel4"});
    QTest::newRow("a longer reading") << bar1 << with(bar2, 3, QStringLiteral(">ON: +20.1 +19.9 >ALARM: 12"))
                                      << Names({"StatusBar2_Panel4"});
    QTest::newRow("the run stops") << bar1 << with(bar2, 1, QStringLiteral("Stopped"))
                                   << Names({"StatusBar2_Panel2"});
    // Switching to hours replaces the label and value pairs at indexes 2 to 5, which are panels 3
    // to 6.
    QTest::newRow("hours instead of minutes")
        << with(with(with(with(bar1, 2, QStringLiteral("       Hours remaining at this step:")), 3,
                          QStringLiteral("1.9917 ")),
                     4, QStringLiteral("       Total hours running :")),
                5, QStringLiteral("0.0083 "))
        << bar2
        << Names({"StatusBar1_Panel3", "StatusBar1_Panel4", "StatusBar1_Panel5", "StatusBar1_Panel6"});
}

void tst_StatusBars::onlyChangedPanelsRedraw() {
    QFETCH(QStringList, bar1);
    QFETCH(QStringList, bar2);
    QFETCH(QStringList, changed);

    Fixture f;
    frmCycleLogging* window = f.Open();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->SetRunControls(true);
    // The first texts are shown and settled before anything is watched, so only the second update
    // is counted.
    window->ShowStatusBars(Running());
    Settle();

    const QList<QRect> geometries = Geometries(*window);
    Paints paints;
    paints.Watch(window);
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (widget->objectName() != QLatin1String("announcement"))
            paints.Watch(widget);
    // Recording starts after the first update, so only names changed by the second update are
    // seen.
    AccessibleEvents accessible;
    QVERIFY(accessible.Recording());
    StatusBarPanels next;
    std::copy(bar1.begin(), bar1.end(), next.StatusBar1.begin());
    std::copy(bar2.begin(), bar2.end(), next.StatusBar2.begin());
    window->ShowStatusBars(next);
    Settle();

    // A panel that grows or shrinks moves the others, and the bar is drawn again; otherwise only the changed
    // panels are, without the bar and the window under them.
    if (Geometries(*window) == geometries) {
        QCOMPARE(paints.Painted(), changed);
    } else {
        for (const QString& name : changed)
            QVERIFY2(paints.Painted().contains(name), qPrintable(name));
    }
    // The names that changed, filtered to the status bar panels and sorted, must be exactly the
    // changed panels, each once.
    QStringList renamed = accessible.Of(QAccessible::NameChanged).filter(QStringLiteral("StatusBar"));
    renamed.sort();
    QCOMPARE(renamed, changed);
    for (const QString& name : changed) {
        const QLabel* panel = window->findChild<QLabel*>(name);
        QVERIFY(panel);
        // Each renamed panel now shows one of the new texts.
        QVERIFY(bar1.contains(panel->text()) || bar2.contains(panel->text()));
    }
}

void tst_StatusBars::panelsShowTheWindowColour_data() {
    QTest::addColumn<bool>("running");
    QTest::newRow("idle: the run's panels disabled") << false;
    QTest::newRow("running") << true;
}

void tst_StatusBars::panelsShowTheWindowColour() {
    QFETCH(bool, running);

    // A theme may give disabled controls another background than the window's.
    const QPalette before = QApplication::palette();
    QPalette palette = before;
    // The disabled window colour is made red, so that any panel painting it would differ from the
    // bar's background.
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(255, 0, 0));
    QApplication::setPalette(palette);
    // The application palette is restored when the test returns, even when a QCOMPARE returns
    // early.
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });

    Fixture f;
    frmCycleLogging* window = f.Open();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->SetRunControls(running);
    window->ShowStatusBars(Running());
    Settle();
    // When idle, the run's bar is disabled, so the disabled colours apply to it.
    QCOMPARE(window->StatusBar1->isEnabled(), running);

    const QImage shown = window->grab().toImage();
    // The corner of a bar, outside its panels, is the window's background; so is the empty end of a panel.
    for (const QFrame* bar : {window->StatusBar1, window->StatusBar2}) {
        // The bar's top-left pixel is taken as its background.
        const QColor background = shown.pixelColor(bar->mapTo(window, QPoint(0, 0)));
        for (const QLabel* panel : bar->findChildren<QLabel*>()) {
            const QRect inside = panel->contentsRect();
            // One pixel inside the right edge of the panel's contents, at mid-height.
            const QPoint end = panel->mapTo(window, QPoint(inside.right() - 1, inside.center().y()));
            QCOMPARE(shown.pixelColor(end), background);
        }
    }
}

QTEST_MAIN(tst_StatusBars)
#include "tst_statusbars.moc"

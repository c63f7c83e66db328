// What a screen reader finds in the program's windows, and what it hears as the keyboard moves through them.
#include "AccessibleEvents.h"
#include "HeardNotifications.h"
#include "LaunchPadFixture.h"
#include "QuietHeadless.h"
#include "ScreenReaderSwitch.h"

#include "app/frmAbout.h"
#include "app/frmComSelect.h"
#include "cycling/OutputWindow.h"
#include "cycling/frmCycleLogging.h"
#include "cycling/frmOutput.h"
#include "cycling/frmTemperatures.h"
#include "link/AlertWindow.h"
#include "link/frmAlert.h"
#include "link/frmVirtualPanel.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Every object under `root`, depth first in the order a reader walks them.
void Walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit) {
    // A child reported as null is skipped; each object is visited before its own children, which
    // gives the reader's depth-first order.
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (!child)
            continue;
        visit(child);
        Walk(child, visit);
    }
}

// What a reader's status bar command speaks: the on-screen texts under the status bar, in order. A label
// reads as its name.
QStringList Spoken(QAccessibleInterface* bar) {
    QStringList spoken;
    // Only visible static texts with a non-blank name count, so empty panels drop out just as
    // PanelTexts removes empty strings.
    Walk(bar, [&spoken](QAccessibleInterface* item) {
        if (item->role() == QAccessible::StaticText && !item->state().invisible &&
            !item->text(QAccessible::Name).trimmed().isEmpty())
            spoken << item->text(QAccessible::Name);
    });
    return spoken;
}

// Bar 1's panels, then bar 2's, in order, with empty texts removed: the list Spoken must reproduce
// from the accessibility tree.
QStringList PanelTexts(const frmCycleLogging& window) {
    QStringList texts;
    for (const QLabel* panel : window.StatusBar1Panels)
        texts << panel->text();
    for (const QLabel* panel : window.StatusBar2Panels)
        texts << panel->text();
    texts.removeAll(QString());
    return texts;
}

} // namespace

class tst_Accessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowRoles_data();
    void windowRoles();
    void oneStatusBarReadsEveryPanel_data();
    void oneStatusBarReadsEveryPanel();
    void statusBarsLookAsBefore();
    void statusWordChangesAreTold();
    void tabEntersOptionGroupOnCheckedButton_data();
    void tabEntersOptionGroupOnCheckedButton();
    void aboutNotesBoxIsNamed();
    void ctrlTabLandsOnTheSelectedTab_data();
    void ctrlTabLandsOnTheSelectedTab();
};

void tst_Accessibility::initTestCase() {
    QuietenHeadlessWarnings();
    // Qt sends its accessibility events only while assistive technology listens; the platform's
    // accessibility is told that one does, as a screen reader's bridge would tell it.
    QVERIFY(SetScreenReaderListening(true));
}

// Each row names the window by its object name and gives the role a reader must hear for it:
// AlertMessage for the alert, Dialog for the modal boxes, Window for the pad and the tools.
void tst_Accessibility::windowRoles_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("role");
    QTest::newRow("launch pad") << "MDIForm1" << int(QAccessible::Window);
    QTest::newRow("Virtual Panel") << "frmVirtualPanel" << int(QAccessible::Window);
    QTest::newRow("Cycle/Logging") << "frmCycleLogging" << int(QAccessible::Window);
    QTest::newRow("Alert") << "frmAlert" << int(QAccessible::AlertMessage);
    QTest::newRow("Temperature Matrix") << "frmTemperatures" << int(QAccessible::Dialog);
    QTest::newRow("Output") << "frmOutput" << int(QAccessible::Window);
    QTest::newRow("About box") << "frmAbout" << int(QAccessible::Dialog);
    QTest::newRow("COM port dialog") << "frmComSelect" << int(QAccessible::Dialog);
}

void tst_Accessibility::windowRoles() {
    QFETCH(QString, window);
    QFETCH(int, role);

    LaunchPadFixture f(2);
    f.Show().Load();
    QWidget* shown = nullptr;
    // Windows made here are owned and deleted at the end of the row; those opened through the
    // fixture are left to it.
    std::unique_ptr<QWidget> owned;
    if (window == QLatin1String("MDIForm1")) {
        shown = f.pad.get();
    } else if (window == QLatin1String("frmVirtualPanel")) {
        shown = f.OpenVirtualPanel();
    } else if (window == QLatin1String("frmAbout")) {
        owned = std::make_unique<frmAbout>(f.pad.get());
        shown = owned.get();
    } else if (window == QLatin1String("frmComSelect")) {
        owned = std::make_unique<frmComSelect>(*f.pad);
        shown = owned.get();
    } else {
        frmCycleLogging* cycling = f.OpenCycling();
        QVERIFY(cycling);
        if (window == QLatin1String("frmCycleLogging")) {
            shown = cycling;
        } else if (window == QLatin1String("frmAlert")) {
            // An alarm message makes the Cycle/Logging window bring up its alert window, so there
            // is one to check.
            cycling->AlertMessage("ALARM: 1\r\n");
            shown = cycling->Alert().Window();
        } else if (window == QLatin1String("frmTemperatures")) {
            shown = &cycling->Temperatures();
        } else if (window == QLatin1String("frmOutput")) {
            // The output window is shown only with Show Output checked; a line of output is
            // appended to give it content.
            cycling->chkShowOutput->click();
            cycling->AppendOutput("+20.0\r\n");
            shown = cycling->Output().Window();
        }
    }
    QVERIFY(shown);
    // The object name is compared so that a row cannot silently check some other window.
    QCOMPARE(shown->objectName(), window);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    // The role checked is that of the accessible interface Qt builds for the shown widget.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(accessible);
    QCOMPARE(int(accessible->role()), role);
    // "Read title" speaks the window's name, which is its caption.
    QVERIFY(!shown->windowTitle().isEmpty());
    QCOMPARE(accessible->text(QAccessible::Name), shown->windowTitle());
}

void tst_Accessibility::oneStatusBarReadsEveryPanel_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("lastData");
    QTest::addColumn<int>("unit");
    // A unit of -1 leaves the window exactly as loaded, with no run state set.
    QTest::newRow("stopped at load") << QString() << QByteArray() << -1;
    QTest::newRow("running, minutes")
        << "Running" << QByteArray("+20.0 +19.9") << int(CycleSettings::TimeUnit::Min);
    QTest::newRow("canceled, seconds")
        << "Canceled" << QByteArray("<OFF: +20.0") << int(CycleSettings::TimeUnit::Sec);
    QTest::newRow("monitoring, hours")
        << "Monitoring" << QByteArray("+21.5") << int(CycleSettings::TimeUnit::Hr);
}

void tst_Accessibility::oneStatusBarReadsEveryPanel() {
    QFETCH(QString, status);
    QFETCH(QByteArray, lastData);
    QFETCH(int, unit);

    LaunchPadFixture f(2);
    f.Show();
    frmCycleLogging* window = f.OpenCycling();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The run's fields are set directly and UpdateStatusBars redraws every panel from them.
    if (unit >= 0) {
        window->Settings().SetUnit(CycleSettings::TimeUnit(unit));
        CycleRunState& run = window->Logic().Run();
        run.CurrentStep = 3;
        run.StepMinutes = 1.5f;
        run.RunMinutes = 250.25f;
        run.StatusText = status;
        run.LastDataText = lastData;
        window->UpdateStatusBars();
    }

    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    QVERIFY(root);
    QList<QAccessibleInterface*> bars;
    // Every object in the window with the status bar role is collected, however deeply it lies.
    Walk(root, [&bars](QAccessibleInterface* item) {
        if (item->role() == QAccessible::StatusBar)
            bars << item;
    });
    // A reader's status bar command reads the first status bar it finds, so all the panels are under one.
    QCOMPARE(bars.size(), 1);
    QAccessibleInterface* bar = bars.first();
    QVERIFY(!bar->state().invisible);
    QVERIFY(!bar->text(QAccessible::Name).isEmpty());
    // The texts spoken must match the panels one for one and in the same order.
    QCOMPARE(Spoken(bar), PanelTexts(*window));
    if (unit >= 0) {
        QVERIFY(Spoken(bar).contains(status));
        QVERIFY(Spoken(bar).contains(QString::fromLatin1(lastData)));
    } else {
        // A window that has not run shows the status word Stopped.
        QVERIFY(Spoken(bar).contains(QStringLiteral("Stopped")));
    }
    // The two bars inside keep their names, for a reader that walks the window.
    QStringList groups;
    // Only the bar's direct children are looked at; the two inner bars appear there as groupings.
    for (int i = 0; i < bar->childCount(); ++i)
        if (bar->child(i)->role() == QAccessible::Grouping)
            groups << bar->child(i)->text(QAccessible::Name);
    QCOMPARE(groups, (QStringList{QStringLiteral("Run progress"), QStringLiteral("Run status")}));
}

void tst_Accessibility::statusBarsLookAsBefore() {
    LaunchPadFixture f(2);
    f.Show();
    frmCycleLogging* window = f.OpenCycling();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QWidget* bars = window->StatusBars;
    // The container holds exactly the two bars, one above the other, at the window's bottom, and paints
    // nothing of its own.
    QCOMPARE(bars->parentWidget(), window);
    QCOMPARE(window->StatusBar1->parentWidget(), bars);
    QCOMPARE(window->StatusBar2->parentWidget(), bars);
    // The container's rectangle equals the two bars together, so it adds no space of its own.
    QCOMPARE(bars->rect(), window->StatusBar1->geometry().united(window->StatusBar2->geometry()));
    QVERIFY(!bars->autoFillBackground());
    QCOMPARE(bars->contentsMargins(), QMargins());
    // Bar 1's bottom edge meets bar 2's top edge exactly.
    QCOMPARE(window->StatusBar1->mapTo(window, QPoint(0, window->StatusBar1->height())),
             window->StatusBar2->mapTo(window, QPoint(0, 0)));
    // Bar 2's bottom edge lies on the window's bottom edge.
    QCOMPARE(window->StatusBar2->mapTo(window, QPoint(0, window->StatusBar2->height())),
             QPoint(0, window->height()));
    QCOMPARE(window->StatusBar1->width(), window->width());
    QCOMPARE(window->StatusBar2->width(), window->width());
}

void tst_Accessibility::statusWordChangesAreTold() {
    LaunchPadFixture f(2);
    f.Show();
    frmCycleLogging* window = f.OpenCycling();
    QVERIFY(window);
    HeardNotifications reader;
    CycleRunState& run = window->Logic().Run();
    // Seven redraws with repeats: only the four changes of the word, Running, Canceled, Stopped
    // and Monitoring, may be announced.
    for (const char* word :
         {"Running", "Running", "Running", "Canceled", "Canceled", "Stopped", "Monitoring"}) {
        run.StatusText = QLatin1String(word);
        window->UpdateStatusBars();
    }
    // Each change told once, however often the clock redraws the bars, and the focus left where it was.
    QCOMPARE(reader.Texts(),
             (QStringList{QStringLiteral("Status: Running"), QStringLiteral("Status: Canceled"),
                          QStringLiteral("Status: Stopped"), QStringLiteral("Status: Monitoring")}));
    // Announcing a change must not move the keyboard focus.
    QCOMPARE(reader.focusChanges, 0);
    // The second panel of bar 2 holds the status word itself.
    QCOMPARE(window->StatusBar2Panels[1]->text(), QStringLiteral("Monitoring"));
}

void tst_Accessibility::tabEntersOptionGroupOnCheckedButton_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QString>("entered");
    // Columns: the option group, the control focused before the key, the button checked
    // beforehand, whether Shift+Tab is used, the control that must get the focus, and the button
    // checked after a Down arrow.
    QTest::addColumn<QString>("arrowDown");
    QTest::newRow("format, TE4a") << "Frame5"
                                  << "chkMonitorMode"
                                  << "optTE4a" << false << "optTE4a"
                                  << "optTE4a";
    QTest::newRow("format, TE2") << "Frame5"
                                 << "chkMonitorMode"
                                 << "optTE2" << false << "optTE2"
                                 << "optTE4";
    QTest::newRow("format, TE1, Shift+Tab") << "Frame5"
                                            << "chkShowOutput"
                                            << "optTE1" << true << "optTE1"
                                            << "optTE2";
    // TE3 is never offered: a template's TE3 leaves the group entered on its first button, as before.
    QTest::newRow("format, TE3 from a template") << "Frame5"
                                                 << "chkMonitorMode"
                                                 << "optTE3" << false << "optTE1"
                                                 << "optTE3";
    QTest::newRow("units, Sec") << "FraTimeUnits"
                                << "txtTimeInput5"
                                << "OptSec" << false << "OptSec"
                                << "OptSec";
    QTest::newRow("units, Hr") << "FraTimeUnits"
                               << "txtTimeInput5"
                               << "OptHr" << false << "OptHr"
                               << "OptMin";
    QTest::newRow("units, Min, Shift+Tab") << "FraTimeUnits"
                                           << "cmdFillDown"
                                           << "OptMin" << true << "OptMin"
                                           << "OptSec";
}

void tst_Accessibility::tabEntersOptionGroupOnCheckedButton() {
    QFETCH(QString, group);
    QFETCH(QString, before);
    QFETCH(QString, checked);
    QFETCH(bool, backwards);
    QFETCH(QString, entered);
    QFETCH(QString, arrowDown);

    LaunchPadFixture f(2);
    f.Show();
    frmCycleLogging* cycling = f.OpenCycling();
    QVERIFY(cycling);
    const bool format = group == QLatin1String("Frame5");
    // The format group lies in the Cycle/Logging window, the unit group on the matrix's time tab.
    QWidget* window = format ? static_cast<QWidget*>(cycling) : &cycling->Temperatures();
    // The button is checked before the window takes the keyboard, as a loaded template would leave
    // it.
    window->findChild<QRadioButton*>(checked)->setChecked(true);

    QString focused, announced, afterArrow;
    // Starts at -1, so a step that never reached the key press fails the count check below.
    int announcements = -1;
    const auto step = [&] {
        // Index 3 is selected so that the time tab's controls, the unit group among them, can take
        // the focus.
        if (!format)
            cycling->Temperatures().tbsOptions->setCurrentIndex(3);
        auto* start = window->findChild<QWidget*>(before);
        start->setFocus(Qt::OtherFocusReason);
        // When the start control refuses the focus, the step gives up, leaving `focused` empty and
        // the count at -1 so the checks fail.
        if (QApplication::focusWidget() != start)
            return;
        // Constructed just before the key press; events.All then gives the focus events it
        // recorded.
        AccessibleEvents events;
        QTest::keyClick(start, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        announcements = 0;
        // Only focus events of radio buttons are counted; exactly one is expected, and `announced`
        // keeps the name of the last.
        for (const AccessibleEvents::Seen& seen : events.All(QAccessible::Focus))
            if (seen.role == QAccessible::RadioButton) {
                ++announcements;
                announced = seen.object->objectName();
            }
        // The arrows still move the selection within the group.
        if (QWidget* button = QApplication::focusWidget())
            QTest::keyClick(button, Qt::Key_Down);
        // After the Down arrow, the group's checked button is looked up by scanning all its radio
        // buttons.
        for (QRadioButton* option : window->findChild<QWidget*>(group)->findChildren<QRadioButton*>())
            if (option->isChecked())
                afterArrow = option->objectName();
    };
    if (format) {
        QVERIFY(QTest::qWaitForWindowActive(window));
        step();
    } else {
        // The step is queued before Open() is called, so it runs once the matrix is up; OK is
        // clicked in every case so that Open() can return.
        QTimer::singleShot(0, window, [&] {
            if (QTest::qWaitForWindowActive(window))
                step();
            cycling->Temperatures().cmdOK->click();
        });
        cycling->Temperatures().Open();
    }

    QCOMPARE(focused, entered);
    QCOMPARE(announced, entered);
    // One announcement only: the group entered on its checked button, not on each button the focus
    // passes.
    QCOMPARE(announcements, 1);
    QCOMPARE(afterArrow, arrowDown);
}

void tst_Accessibility::aboutNotesBoxIsNamed() {
    // The About box is made without a parent and never shown; the accessible name does not depend
    // on showing it.
    frmAbout about(nullptr);
    about.SetNotes("\r\n*** PRESS THE F1 KEY TO VIEW THE USERS MANUAL ***\r\n");
    auto* notes = about.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    QVERIFY(notes);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(notes);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Version notes"));
    // The name leaves the notes themselves to the box's text.
    QVERIFY(accessible->textInterface());
    QVERIFY(accessible->textInterface()
                ->text(0, accessible->textInterface()->characterCount())
                .contains(QStringLiteral("PRESS THE F1 KEY")));
}

void tst_Accessibility::ctrlTabLandsOnTheSelectedTab_data() {
    // Columns: the control that has the focus, the tab selected at the start, and the tab that
    // Ctrl+Tab must select; from the last tab, 3, the selection wraps to 0.
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("selected");
    QTest::newRow("from a temperature box") << "txtTempInput2_0" << 0 << 1;
    QTest::newRow("from Enable Channel 3") << "chkEnableChannel_2" << 2 << 3;
    QTest::newRow("from a time box") << "txtTimeInput1" << 3 << 0;
    QTest::newRow("from the unit buttons") << "OptMin" << 3 << 0;
    QTest::newRow("from OK") << "cmdOK" << 1 << 2;
    QTest::newRow("from the tabs") << "tbsOptions" << 2 << 3;
}

void tst_Accessibility::ctrlTabLandsOnTheSelectedTab() {
    QFETCH(QString, from);
    QFETCH(int, tab);
    QFETCH(int, selected);

    // Default settings are enough: only the tab strip and the focus are looked at.
    CycleSettings settings;
    frmTemperatures window(settings, nullptr);
    window.tbsOptions->setCurrentIndex(tab);
    QString focused, lastAnnounced;
    // NoRole and an empty name stay when no focus event was seen, so the final checks then fail.
    QAccessible::Role lastRole = QAccessible::NoRole;
    // Stays -1 if the window never became active or refused the focus.
    int currentTab = -1;
    QTimer::singleShot(0, &window, [&] {
        if (QTest::qWaitForWindowActive(&window)) {
            auto* start = window.findChild<QWidget*>(from);
            start->setFocus(Qt::OtherFocusReason);
            if (QApplication::focusWidget() == start) {
                AccessibleEvents events;
                QTest::keyClick(start, Qt::Key_Tab, Qt::ControlModifier);
                currentTab = window.tbsOptions->currentIndex();
                focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
                const QList<AccessibleEvents::Seen> focus = events.All(QAccessible::Focus);
                if (!focus.isEmpty()) {
                    lastAnnounced = focus.last().name;
                    lastRole = focus.last().role;
                }
            }
        }
        // OK is clicked whatever happened above, so that Open() below returns.
        window.cmdOK->click();
    });
    window.Open();

    QCOMPARE(currentTab, selected);
    // The keyboard lands on the tab strip, and a reader hears the newly selected tab, as with Ctrl+Tab in any
    // tabbed dialog.
    QCOMPARE(focused, QStringLiteral("tbsOptions"));
    QCOMPARE(lastRole, QAccessible::PageTab);
    // The last focus event must name the tab now selected, read from the tab strip's own text.
    QCOMPARE(lastAnnounced, window.tbsOptions->tabText(selected));
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"

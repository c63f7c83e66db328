/*
 * Tests the temperatures window against the CycleSettings it is built on: its controls and layout,
 * how step boxes are greyed by the channel and step checks, the two-way link between boxes and
 * settings, tab switching from the keyboard, Copy to all, and which actions close it. WhileOpen
 * queues a step on a zero-delay timer before the modal Open, so the step runs inside the open
 * window and OK ends it. LookOf copies a box's state into a BoxLook so checks can run after the
 * window has closed. PanelBoxes gives one panel's five boxes by index. Each test builds its own
 * settings and window, and changes made to the settings from code reach the window even while it
 * is hidden.
 */
#include "cycling/CycleSettings.h"
#include "cycling/frmTemperatures.h"

#include "EnterText.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// How an input box is presented, and its text.
struct BoxLook {
    // Enabled relative to the panel, so a box on a hidden panel still reports its own state.
    bool enabled;
    // False once the box's focus policy is NoFocus, so Tab skips it.
    bool inTabOrder;
    // True only when both the Disabled and Active Base colours of the box equal the application's
    // Active Base, so a change to either role counts as greyed.
    bool windowBackground;
    QString text;
};

// Takes the text as well, so a test can show that greying leaves the contents alone.
BoxLook LookOf(const QLineEdit* box, const QWidget* panel) {
    // isEnabledTo: the box's own state, whether or not its panel is the one in view.
    const QColor windowBackground = QGuiApplication::palette().color(QPalette::Active, QPalette::Base);
    return {box->isEnabledTo(panel), box->focusPolicy() != Qt::NoFocus,
            box->palette().color(QPalette::Disabled, QPalette::Base) == windowBackground &&
                box->palette().color(QPalette::Active, QPalette::Base) == windowBackground,
            box->text()};
}

// Panels 0 to 2 give one channel's column of txtTempInput, one box per step; any higher index
// gives the five time boxes. For example, PanelBoxes(window, 1)[2] is txtTempInput[2][1], the step
// 3 temperature of channel 2.
QList<QLineEdit*> PanelBoxes(frmTemperatures& window, int panel) {
    QList<QLineEdit*> boxes;
    for (int k = 0; k < 5; ++k)
        boxes << (panel < 3 ? window.txtTempInput[k][panel] : window.txtTimeInput[k]);
    return boxes;
}

// Opens the window modally, runs a step once it is active, and leaves it with OK.
void WhileOpen(frmTemperatures& window, const std::function<void()>& step) {
    // A zero-delay single shot fires only once Open's modal loop processes events, so the lambda
    // runs while the window is up; the window as context drops the call if the window is gone.
    QTimer::singleShot(0, &window, [&] {
        // If the window never becomes active the step is skipped, and the caller's checks then
        // fail on values that were never captured.
        if (QTest::qWaitForWindowActive(&window))
            step();
        // OK is the only expected way out of the window (see onlyOkCloses).
        window.cmdOK->click();
        // Ends the modal loop even if OK failed to hide the window, so a failing test cannot hang
        // in Open.
        if (window.isVisible())
            window.done(QDialog::Rejected);
    });
    window.Open();
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows its namesake runs once
// each.
class tst_Temperatures : public QObject {
    Q_OBJECT

private slots:
    void controlsAndLayout();
    void greying_data();
    void greying();
    void enableChannelRegreysAllPanels_data();
    void enableChannelRegreysAllPanels();
    void boxesAndSettingsFollowEachOther();
    void settingsFollowEveryWayOfEntering_data();
    void settingsFollowEveryWayOfEntering();
    void keyboard_data();
    void keyboard();
    void copyToAll();
    void okHidesAndKeepsTabAndValues();
    void onlyOkCloses();
};

void tst_Temperatures::controlsAndLayout() {
    CycleSettings settings;
    frmTemperatures window(settings, nullptr);

    QCOMPARE(window.windowTitle(), QStringLiteral("Temperatures"));
    const Qt::WindowFlags flags = window.windowFlags();
    // A customised title bar with none of the close, minimise, maximise or system-menu hints, so
    // the frame offers no way to close the window.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint)));
    // Equal minimum and maximum sizes keep the window a fixed size.
    QCOMPARE(window.minimumSize(), window.maximumSize());

    const QStringList captions{QStringLiteral("Channel 1"), QStringLiteral("Channel 2"),
                               QStringLiteral("Channel 3"), QStringLiteral("Time Interval")};
    const QStringList keys{QStringLiteral("Channel1"), QStringLiteral("Channel2"), QStringLiteral("Channel3"),
                           QStringLiteral("TimeInterval")};
    const QStringList tips{
        QStringLiteral("Set Temperatures for Channel 1"), QStringLiteral("Set Temperatures for Channel 2"),
        QStringLiteral("Set Temperatures for Channel 3"), QStringLiteral("Time Intervals per step.")};
    QCOMPARE(window.tbsOptions->count(), 4);
    for (int t = 0; t < 4; ++t) {
        QCOMPARE(window.tbsOptions->tabText(t), captions[t]);
        // Each tab carries a key string in its data alongside the caption shown.
        QCOMPARE(window.tbsOptions->tabData(t).toString(), keys[t]);
        QCOMPARE(window.tbsOptions->tabToolTip(t), tips[t]);
    }
    QCOMPARE(window.tbsOptions->currentIndex(), 0);

    // The selected panel lies at 735, 690 twips; all four are the same size.
    const double dpi = window.logicalDpiX();
    // 1440 twips make an inch, so at 96 dpi the panel is at 735 * 96 / 1440 = 49 and 690 * 96 /
    // 1440 = 46 pixels.
    const QPoint panelPos(qRound(735 * dpi / 1440), qRound(690 * dpi / 1440));
    QCOMPARE(window.picOptions[0]->pos(), panelPos);
    for (int p = 0; p < 4; ++p) {
        QCOMPARE(window.picOptions[p]->size(), window.picOptions[0]->size());
        // Only the panel of the current tab, index 0, is visible.
        QCOMPARE(window.picOptions[p]->isVisibleTo(&window), p == 0);
    }
    // The channel 2 and 3 panels start disabled as well as hidden.
    QVERIFY(!window.picOptions[1]->isEnabled() && !window.picOptions[2]->isEnabled());

    for (int c = 0; c < 3; ++c) {
        QCOMPARE(window.chkEnableChannel[c]->text(), QStringLiteral("Enable Channel %1").arg(c + 1));
        // Only channel 1 starts enabled.
        QCOMPARE(window.chkEnableChannel[c]->isChecked(), c == 0);
        QCOMPARE(window.fraSequenceTemps[c]->title(), QStringLiteral("Sequence   -   Temperature "));
        // Each channel's group box sits in that channel's own panel.
        QCOMPARE(window.fraSequenceTemps[c]->parentWidget(), window.picOptions[c]);
        for (int k = 1; k <= 5; ++k) {
            QLineEdit* box = window.txtTempInput[k - 1][c];
            QCOMPARE(box->text(), QStringLiteral("20"));
            QCOMPARE(box->accessibleName(),
                     QStringLiteral("Step %1 temperature, channel %2").arg(k).arg(c + 1));
        }
    }
    QCOMPARE(window.fraSequenceTimes->title(), QStringLiteral("Sequence   -   Time"));
    QCOMPARE(window.FraTimeUnits->title(), QStringLiteral("Units"));
    QCOMPARE(window.FraTimeUnits->parentWidget(), window.picOptions[3]);
    QStringList labels;
    // The labels are compared as an ordered list, so they must be found in step order.
    for (const QLabel* label : window.fraSequenceTimes->findChildren<QLabel*>())
        labels << label->text();
    QCOMPARE(labels,
             QStringList({QStringLiteral("Step 1"), QStringLiteral("Step 2"), QStringLiteral("Step 3"),
                          QStringLiteral("Step 4"), QStringLiteral("Step 5")}));
    for (int k = 1; k <= 5; ++k) {
        QCOMPARE(window.txtTimeInput[k - 1]->text(), QStringLiteral("120"));
        QCOMPARE(window.txtTimeInput[k - 1]->accessibleName(), QStringLiteral("Step %1 time").arg(k));
    }
    QCOMPARE(window.OptHr->text(), QStringLiteral("Hr"));
    QCOMPARE(window.OptMin->text(), QStringLiteral("Min"));
    QCOMPARE(window.OptSec->text(), QStringLiteral("Sec"));
    QVERIFY(window.OptMin->isChecked() && !window.OptHr->isChecked() && !window.OptSec->isChecked());
    QCOMPARE(window.cmdFillDown->text(), QStringLiteral("Copy to all"));
    QCOMPARE(window.cmdFillDown->toolTip(), QStringLiteral("Make all steps the same as Step 1"));
    // Checks only that some icon is set, not which one.
    QVERIFY(!window.cmdFillDown->icon().isNull());
    QCOMPARE(window.cmdOK->text(), QStringLiteral("OK"));
    // The OK button lies wholly below the panels.
    QVERIFY(window.cmdOK->geometry().top() > window.picOptions[0]->geometry().bottom());
}

void tst_Temperatures::greying_data() {
    // 0 to 2 are the channel panels and 3 is the time panel.
    QTest::addColumn<int>("panel");
    // Given to all three channels: 0 unchecked, 1 checked, 2 the grey third state.
    QTest::addColumn<int>("channelValue");
    // One check value per step, with the same 0, 1 and 2 meanings.
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QList<bool>>("available");

    const QList<int> allSteps{1, 1, 1, 1, 1};
    // One row per case: the panel, the channel value, the five step values and whether each of the
    // five boxes should be usable.
    QTest::newRow("channel 1 enabled, all steps") << 0 << 1 << allSteps << QList<bool>{1, 1, 1, 1, 1};
    QTest::newRow("channel 2 disabled") << 1 << 0 << allSteps << QList<bool>{0, 0, 0, 0, 0};
    QTest::newRow("channel 3 disabled, steps off too")
        << 2 << 0 << QList<int>{0, 1, 0, 1, 0} << QList<bool>{0, 0, 0, 0, 0};
    QTest::newRow("step 3 unchecked") << 1 << 1 << QList<int>{1, 1, 0, 1, 1} << QList<bool>{1, 1, 0, 1, 1};
    // A step value of 2 counts as checked: {2, 0, 2, 1, 0} leaves boxes {1, 0, 1, 1, 0} usable.
    QTest::newRow("grey steps count as checked")
        << 0 << 1 << QList<int>{2, 0, 2, 1, 0} << QList<bool>{1, 0, 1, 1, 0};
    QTest::newRow("grey channel counts as enabled")
        << 2 << 2 << QList<int>{0, 1, 1, 1, 1} << QList<bool>{0, 1, 1, 1, 1};
    QTest::newRow("no step checked") << 0 << 1 << QList<int>{0, 0, 0, 0, 0} << QList<bool>{0, 0, 0, 0, 0};
    QTest::newRow("time panel by steps only")
        << 3 << 0 << QList<int>{1, 2, 0, 1, 0} << QList<bool>{1, 1, 0, 1, 0};
}

void tst_Temperatures::greying() {
    QFETCH(int, panel);
    QFETCH(int, channelValue);
    QFETCH(QList<int>, steps);
    QFETCH(QList<bool>, available);

    CycleSettings settings;
    frmTemperatures window(settings, nullptr);
    for (int c = 0; c < 3; ++c)
        QVERIFY(settings.SetChkEnableChannel(c, channelValue));
    for (int i = 0; i < 5; ++i)
        QVERIFY(settings.SetChkStep(i, steps[i]));
    const QList<QLineEdit*> boxes = PanelBoxes(window, panel);
    // Distinct texts show that greying never rewrites a box.
    for (int k = 0; k < 5; ++k)
        boxes[k]->setText(QStringLiteral("t%1").arg(k));
    // The tab chosen before opening decides which panel is in view.
    window.tbsOptions->setCurrentIndex(panel);

    // Opening greys every panel by the settings of now, the step boxes included.
    QList<BoxLook> looks;
    bool panelInView = false;
    WhileOpen(window, [&] {
        // The panel under test must be shown and enabled, so a box's own greying is what the looks
        // measure.
        panelInView = window.picOptions[panel]->isVisible() && window.picOptions[panel]->isEnabled();
        for (QLineEdit* box : boxes)
            looks << LookOf(box, window.picOptions[panel]);
    });
    QVERIFY(panelInView);
    // Five looks prove the step ran inside the open window.
    QCOMPARE(looks.size(), 5);
    for (int k = 0; k < 5; ++k) {
        QCOMPARE(looks[k].enabled, available[k]);
        QCOMPARE(looks[k].inTabOrder, available[k]);
        // A greyed box also leaves the tab order and loses the window background.
        QCOMPARE(looks[k].windowBackground, available[k]);
        QCOMPARE(looks[k].text, QStringLiteral("t%1").arg(k));
    }

    // The same rule run directly on every panel, the hidden ones included.
    for (int p = 0; p < 4; ++p) {
        // Greys one panel by its index, whether it is in view or not.
        window.GreyoutTemperatures(qint16(p));
        for (int k = 0; k < 5; ++k) {
            // The rule: a box is usable when its step is checked and either the panel is the time
            // panel or the channel is not 0. For example, steps[0] = 1 with channel value 0 gives
            // false on panel 1 but true on panel 3.
            const bool expected = steps[k] != 0 && (p == 3 || channelValue != 0);
            QCOMPARE(LookOf(PanelBoxes(window, p)[k], window.picOptions[p]).enabled, expected);
        }
    }
}

void tst_Temperatures::enableChannelRegreysAllPanels_data() {
    QTest::addColumn<bool>("byClick");
    // The channel changes through the settings while the window is never shown.
    QTest::newRow("changed from code, window hidden") << false;
    QTest::newRow("clicked") << true;
}

void tst_Temperatures::enableChannelRegreysAllPanels() {
    QFETCH(bool, byClick);

    CycleSettings settings;
    frmTemperatures window(settings, nullptr);
    // Clicks need a window on screen.
    if (byClick)
        window.show();
    // Changes the channel 2 check and confirms that the other side follows: a click must reach the
    // settings, and a setting from code must reach the check box.
    auto setChannel2 = [&](int value) {
        if (byClick) {
            // Clicks near the left edge at half height, where the box itself is.
            QTest::mouseClick(window.chkEnableChannel[1], Qt::LeftButton, {},
                              QPoint(8, window.chkEnableChannel[1]->height() / 2));
            QCOMPARE(settings.chkEnableChannel(1), value);
        } else {
            QVERIFY(settings.SetChkEnableChannel(1, value));
            QCOMPARE(window.chkEnableChannel[1]->isChecked(), value == 1);
        }
    };
    // Which of a panel's five boxes are enabled, judged against that panel so hidden panels count
    // too.
    auto available = [&](int panel) {
        QList<bool> result;
        for (QLineEdit* box : PanelBoxes(window, panel))
            result << box->isEnabledTo(window.picOptions[panel]);
        return result;
    };
    if (byClick)
        window.tbsOptions->setCurrentIndex(1);

    // A step unchecked after the last greying shows only at the next regreying.
    QVERIFY(settings.SetChkStep(3, 0));
    // Step 4 has just been unchecked, yet all five time boxes are still usable because nothing has
    // regreyed them.
    QCOMPARE(available(3), QList<bool>({1, 1, 1, 1, 1}));
    // Step 3 of channel 2 gets a marker text, which must survive the greying that follows.
    QVERIFY(settings.SetTxtTempInput(3, 1, QStringLiteral("kept")));

    setChannel2(1);
    // Enabling channel 2 regreys every panel: step 4 is now greyed on all of them.
    QCOMPARE(available(1), QList<bool>({1, 1, 1, 0, 1}));
    QCOMPARE(available(0), QList<bool>({1, 1, 1, 0, 1}));
    // Channel 3 is still unchecked, so all of its panel is greyed.
    QCOMPARE(available(2), QList<bool>({0, 0, 0, 0, 0}));
    QCOMPARE(available(3), QList<bool>({1, 1, 1, 0, 1}));

    setChannel2(0);
    QCOMPARE(available(1), QList<bool>({0, 0, 0, 0, 0}));
    // Greying left the marker text in both the box, [2][1], and the settings, (3, 1).
    QCOMPARE(window.txtTempInput[2][1]->text(), QStringLiteral("kept"));
    QCOMPARE(settings.txtTempInput(3, 1), QStringLiteral("kept"));

    if (byClick) {
        // Grey shows as the third state; the user's click on it checks it, and no click brings grey back.
        QVERIFY(settings.SetChkEnableChannel(1, 2));
        QCOMPARE(window.chkEnableChannel[1]->checkState(), Qt::PartiallyChecked);
        QCOMPARE(available(1), QList<bool>({1, 1, 1, 0, 1}));
        // From grey a click gives 1, then 0, then 1: setChannel2 checks each value, so clicking
        // cycles between checked and unchecked only.
        setChannel2(1);
        setChannel2(0);
        setChannel2(1);
    }
}

void tst_Temperatures::boxesAndSettingsFollowEachOther() {
    CycleSettings settings;
    frmTemperatures window(settings, nullptr);

    // Code (a template recall) reaches the hidden window's boxes and options.
    QVERIFY(settings.SetTxtTempInput(4, 2, QStringLiteral("-5.5")));
    // Time step 5 lands in txtTimeInput[4]; the text is taken as it is, unit and all.
    QVERIFY(settings.SetTxtTimeInputN(5, QStringLiteral("7 h")));
    settings.SetUnit(CycleSettings::TimeUnit::Sec);
    QCOMPARE(window.txtTempInput[3][2]->text(), QStringLiteral("-5.5"));
    QCOMPARE(window.txtTimeInput[4]->text(), QStringLiteral("7 h"));
    QVERIFY(window.OptSec->isChecked() && !window.OptMin->isChecked());

    // The user's typing and choice reach the settings.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Keys reach the time boxes only while their panel is in view.
    window.tbsOptions->setCurrentIndex(3);
    // The box still holds "120" with the cursor at its end, so typing 5 leaves "1205" in the
    // settings for step 2.
    QTest::keyClicks(window.txtTimeInput[1], QStringLiteral("5"));
    QCOMPARE(settings.txtTimeInputN(2), QStringLiteral("1205"));
    window.tbsOptions->setCurrentIndex(0);
    // Selecting all first makes the typing replace the "20".
    window.txtTempInput[0][0]->selectAll();
    QTest::keyClicks(window.txtTempInput[0][0], QStringLiteral("1,5 "));
    // The text reaches the settings unparsed, comma and trailing space included.
    QCOMPARE(settings.txtTempInput(1, 0), QStringLiteral("1,5 "));
    window.tbsOptions->setCurrentIndex(3);
    QTest::mouseClick(window.OptHr, Qt::LeftButton, {}, QPoint(8, window.OptHr->height() / 2));
    QCOMPARE(settings.Unit(), CycleSettings::TimeUnit::Hr);
}

void tst_Temperatures::settingsFollowEveryWayOfEntering_data() {
    QTest::addColumn<QString>("way");
    // One row per way of entering text, each row named after its way.
    for (const QString& way : TextEntryWays())
        QTest::newRow(qPrintable(way)) << way;
}

void tst_Temperatures::settingsFollowEveryWayOfEntering() {
    QFETCH(QString, way);
    CycleSettings settings;
    // All three channels are enabled before the window is built, so every temperature box accepts
    // input.
    for (int c = 0; c < 3; ++c)
        settings.SetChkEnableChannel(c, 1);
    frmTemperatures window(settings, nullptr);
    int textChanges = 0;
    // Counts each TextChanged signal from the settings, to show how many changes one action makes.
    connect(&settings, &CycleSettings::TextChanged, this, [&textChanges] { ++textChanges; });

    // Every box, each to a text of its own; the box shows it and the settings hold it, changed once.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int k = 1; k <= 5; ++k) {
        for (int c = 0; c < 3; ++c) {
            window.tbsOptions->setCurrentIndex(c);
            // For example, step 2 of channel 1 gets "-2.1" and step 3's time gets "30 s", so each
            // box has a text no other box has.
            const QString text = QStringLiteral("-%1.%2").arg(k).arg(c);
            QVERIFY(EnterText(window.txtTempInput[k - 1][c], way, text));
            QCOMPARE(window.txtTempInput[k - 1][c]->text(), text);
            QCOMPARE(settings.txtTempInput(k, c), text);
        }
        window.tbsOptions->setCurrentIndex(3);
        const QString time = QStringLiteral("%1 s").arg(k * 10);
        QVERIFY(EnterText(window.txtTimeInput[k - 1], way, time));
        QCOMPARE(window.txtTimeInput[k - 1]->text(), time);
        QCOMPARE(settings.txtTimeInputN(k), time);
    }

    // "Copy to all" copies the step 1 time the box shows, one change for each of the other four boxes: a
    // box that shows a setting does not echo it back.
    QVERIFY(EnterText(window.txtTimeInput[0], way, QStringLiteral("45")));
    // The count is reset after step 1 holds "45", so only the copies are counted.
    textChanges = 0;
    window.cmdFillDown->click();
    // Four changes, one for each of steps 2 to 5; a fifth would mean a box echoed a value it was
    // shown back into the settings.
    QCOMPARE(textChanges, 4);
    for (int k = 1; k <= 5; ++k) {
        QCOMPARE(window.txtTimeInput[k - 1]->text(), QStringLiteral("45"));
        QCOMPARE(settings.txtTimeInputN(k), QStringLiteral("45"));
    }
}

void tst_Temperatures::keyboard_data() {
    QTest::addColumn<int>("startTab");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("expectedTab");

    const Qt::KeyboardModifiers ctrl(Qt::ControlModifier);
    const Qt::KeyboardModifiers ctrlShift(Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl+Tab moves to the next tab.
    QTest::newRow("Ctrl+Tab on Channel 1") << 0 << int(Qt::Key_Tab) << ctrl << 1;
    QTest::newRow("Ctrl+Tab on Channel 3") << 2 << int(Qt::Key_Tab) << ctrl << 3;
    // From the last tab, Ctrl+Tab wraps round to Channel 1.
    QTest::newRow("Ctrl+Tab on Time Interval") << 3 << int(Qt::Key_Tab) << ctrl << 0;
    // Ctrl+Shift+Tab, sent as Backtab, leaves the tab where it is, as do every other combination
    // and key below.
    QTest::newRow("Ctrl+Shift+Tab") << 2 << int(Qt::Key_Backtab) << ctrlShift << 2;
    QTest::newRow("Ctrl+Shift+Tab on Channel 1") << 0 << int(Qt::Key_Backtab) << ctrlShift << 0;
    QTest::newRow("Ctrl+Shift with Tab") << 1 << int(Qt::Key_Tab) << ctrlShift << 1;
    QTest::newRow("Ctrl+Alt+Tab") << 1 << int(Qt::Key_Tab)
                                  << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << 1;
    QTest::newRow("Ctrl+PageDown") << 1 << int(Qt::Key_PageDown) << ctrl << 1;
    QTest::newRow("Tab alone") << 1 << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << 1;
    // Tab alone never changes the tab, even on the last panel.
    QTest::newRow("Tab alone on Time Interval") << 3 << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << 3;
}

void tst_Temperatures::keyboard() {
    QFETCH(int, startTab);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, expectedTab);

    CycleSettings settings;
    for (int c = 0; c < 3; ++c)
        settings.SetChkEnableChannel(c, 1);
    frmTemperatures window(settings, nullptr);
    window.tbsOptions->setCurrentIndex(startTab);

    int tabAfter = -1;
    QList<bool> panelsInView;
    QString focusBefore;
    QString focusAfter;
    WhileOpen(window, [&] {
        // Focus goes to the first box of the starting panel, so the key comes from inside the
        // window as a user's would.
        QLineEdit* start = PanelBoxes(window, startTab)[0];
        start->setFocus(Qt::OtherFocusReason);
        focusBefore = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // The key is sent to whichever widget holds focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        tabAfter = window.tbsOptions->currentIndex();
        for (QWidget* panel : window.picOptions)
            panelsInView << (panel->isVisible() && panel->isEnabled());
        focusAfter = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    });
    // Confirms that focus really was on that box before the key.
    QCOMPARE(focusBefore, PanelBoxes(window, startTab)[0]->objectName());
    QCOMPARE(tabAfter, expectedTab);
    // Exactly one panel, the expected one, must be both visible and enabled.
    QList<bool> expectedPanels{false, false, false, false};
    expectedPanels[expectedTab] = true;
    QCOMPARE(panelsInView, expectedPanels);
    // Tab alone still moves between the boxes.
    if (key == Qt::Key_Tab && modifiers == Qt::NoModifier)
        QCOMPARE(focusAfter, PanelBoxes(window, startTab)[1]->objectName());
}

void tst_Temperatures::copyToAll() {
    CycleSettings settings;
    frmTemperatures window(settings, nullptr);
    // Step 4 is unchecked before opening, so its time box is greyed when the window opens.
    QVERIFY(settings.SetChkStep(3, 0));
    window.tbsOptions->setCurrentIndex(3);

    QList<BoxLook> looks;
    WhileOpen(window, [&] {
        // Step 1's "120" is replaced by "45" before Copy to all.
        window.txtTimeInput[0]->selectAll();
        QTest::keyClicks(window.txtTimeInput[0], QStringLiteral("45"));
        // Clicked with the mouse, as a user would.
        QTest::mouseClick(window.cmdFillDown, Qt::LeftButton);
        for (QLineEdit* box : window.txtTimeInput)
            looks << LookOf(box, window.picOptions[3]);
    });
    QCOMPARE(looks.size(), 5);
    for (int k = 1; k <= 5; ++k) {
        QCOMPARE(looks[k - 1].text, QStringLiteral("45"));
        QCOMPARE(settings.txtTimeInputN(k), QStringLiteral("45"));
    }
    // The greyed step 4 got it too and stays greyed; unit and temperatures are untouched.
    QVERIFY(!looks[3].enabled);
    QCOMPARE(settings.Unit(), CycleSettings::TimeUnit::Min);
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k <= 5; ++k)
            QCOMPARE(settings.txtTempInput(k, c), QStringLiteral("20"));
}

void tst_Temperatures::okHidesAndKeepsTabAndValues() {
    CycleSettings settings;
    // Channel 3 is enabled so its step 2 box accepts typing.
    settings.SetChkEnableChannel(2, 1);
    frmTemperatures window(settings, nullptr);

    bool visibleAfterOK = true;
    // A timer of its own instead of WhileOpen, so visibility can be read right after the OK click.
    QTimer::singleShot(0, &window, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.tbsOptions->setCurrentIndex(2);
        window.txtTempInput[1][2]->selectAll();
        QTest::keyClicks(window.txtTempInput[1][2], QStringLiteral("-12"));
        QTest::mouseClick(window.cmdOK, Qt::LeftButton);
        visibleAfterOK = window.isVisible();
        // Ends the modal loop if OK did not hide the window, so Open returns.
        if (window.isVisible())
            window.done(QDialog::Rejected);
    });
    window.Open();
    QVERIFY(!visibleAfterOK);
    // Box [1][2] is step 2 of channel 3 in the settings' numbering.
    QCOMPARE(settings.txtTempInput(2, 2), QStringLiteral("-12"));

    // Reopened: the same tab in view, the value still there.
    int tabWhenReopened = -1;
    bool panelInView = false;
    QString text;
    WhileOpen(window, [&] {
        tabWhenReopened = window.tbsOptions->currentIndex();
        // Panel 3 showing and panel 1 hidden prove the reopened window kept the tab rather than
        // resetting to Channel 1.
        panelInView = window.picOptions[2]->isVisible() && !window.picOptions[0]->isVisible();
        text = window.txtTempInput[1][2]->text();
    });
    QCOMPARE(tabWhenReopened, 2);
    QVERIFY(panelInView);
    QCOMPARE(text, QStringLiteral("-12"));
}

void tst_Temperatures::onlyOkCloses() {
    CycleSettings settings;
    frmTemperatures window(settings, nullptr);

    QList<bool> visibleAfter;
    bool visibleAfterEnterOnOK = true;
    WhileOpen(window, [&] {
        window.txtTempInput[0][0]->setFocus(Qt::OtherFocusReason);
        // Escape in a box leaves the window open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        visibleAfter << window.isVisible();
        // Return in a box leaves it open too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        visibleAfter << window.isVisible();
        // A close request leaves it open as well.
        window.close();
        visibleAfter << window.isVisible();
        window.cmdOK->setFocus(Qt::OtherFocusReason);
        // Only Return with OK focused, which presses OK, closes the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        visibleAfterEnterOnOK = window.isVisible();
    });
    QCOMPARE(visibleAfter, QList<bool>({true, true, true}));
    QVERIFY(!visibleAfterEnterOnOK);
}

// A full application object, since the tests build widgets.
QTEST_MAIN(tst_Temperatures)
#include "tst_temperatures.moc"

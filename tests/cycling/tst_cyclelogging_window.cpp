// The Cycle/Logging window opened from the launch pad: its load, the idle and running control states, the
// monitor-mode switching, its coupling with the Output window and the Temperature Matrix, and Exit.
#include "EnterText.h"
#include "FacePixel.h"
#include "FakeSerialPort.h"
#include "LaunchPadFixture.h"
#include "QueuedEvents.h"
#include "QuietHeadless.h"
#include "TestPlatform.h"

#include "app/MDIForm1.h"
#include "cycling/OutputWindow.h"
#include "cycling/TemplateFile.h"
#include "cycling/frmCycleLogging.h"
#include "cycling/frmOutput.h"
#include "cycling/frmTemperatures.h"
#include "link/AlertWindow.h"
#include "link/frmAlert.h"
#include "platform/ProgramState.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include <memory>

using CheckField = CycleSettings::CheckField;

namespace {

// The launch pad with its tools, in the given regional settings.
struct Fixture : LaunchPadFixture {
    // The locale is set before Show(), so the launch pad and any window opened from it start under
    // these regional settings. The port defaults to 1; loadCaptionAndCompanions passes 3 and reads
    // it back in the caption.
    explicit Fixture(qint16 port = 1, const QLocale& locale = QLocale::c()) : LaunchPadFixture(port) {
        test.platform.Locale = locale;
        Show();
    }
    // Delegates to the launch-pad fixture's OpenCycling; callers QVERIFY the result where a null
    // window would matter.
    frmCycleLogging* Open() { return OpenCycling(); }
};

// Turns a check box's tristate into the digit the settings use for it (0 clear, 1 checked, 2
// grey), so control lines compare directly with DefaultsSnapshot's text; anything not checked or
// partial reads as 0.
QString State(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Checked:
        return QStringLiteral("1");
    case Qt::PartiallyChecked:
        return QStringLiteral("2");
    default:
        return QStringLiteral("0");
    }
}

// The controls whose enabled state the window manages, by name.
const QStringList Managed = {QStringLiteral("StatusBar1"),
                             QStringLiteral("cmdStop"),
                             QStringLiteral("cmdStart"),
                             QStringLiteral("cmdExit"),
                             QStringLiteral("chkMonitorMode"),
                             QStringLiteral("cmdSetTemperatures"),
                             QStringLiteral("chkStep_0"),
                             QStringLiteral("chkStep_1"),
                             QStringLiteral("chkStep_2"),
                             QStringLiteral("chkStep_3"),
                             QStringLiteral("chkStep_4"),
                             QStringLiteral("chkRepeat"),
                             QStringLiteral("optTE1"),
                             QStringLiteral("optTE2"),
                             QStringLiteral("optTE3"),
                             QStringLiteral("optTE4"),
                             QStringLiteral("optTE4a"),
                             QStringLiteral("cmdFileNew"),
                             QStringLiteral("txtIntervalInput"),
                             QStringLiteral("txtTimeInput"),
                             QStringLiteral("cmdTemplateRecall"),
                             QStringLiteral("cmdTemplateSave"),
                             QStringLiteral("txtTemplateName"),
                             QStringLiteral("chkFileLog"),
                             QStringLiteral("chkShowOutput"),
                             QStringLiteral("chkShowAlert"),
                             QStringLiteral("cmdChart"),
                             QStringLiteral("Frame1"),
                             QStringLiteral("Frame4"),
                             QStringLiteral("Label3")};

// Walks Managed in its own order, so the result keeps that order whatever the widget tree's order.
// A name not found is reported as "missing <name>" so a renamed control fails every comparison
// instead of silently counting as disabled. QWidget::isEnabled is false when any ancestor is
// disabled, so a control inside a disabled frame counts as disabled here.
QStringList Enabled(const frmCycleLogging& window) {
    QStringList names;
    for (const QString& name : Managed) {
        const QWidget* control = window.findChild<QWidget*>(name);
        if (!control)
            names << QStringLiteral("missing ") + name;
        else if (control->isEnabled())
            names << name;
    }
    return names;
}

// Takes the list by value and removes every occurrence of each removed name, keeping the order of
// what is left; Without(Managed, Enabled(w)) therefore lists the disabled controls in Managed's
// order.
QStringList Without(QStringList names, const QStringList& removed) {
    for (const QString& name : removed)
        names.removeAll(name);
    return names;
}

// What the user can see of the settings, the Temperature Matrix's included.
QStringList Values(frmCycleLogging& window) {
    // findChildren searches recursively, so the Temperature Matrix's boxes are included because
    // the matrix is a child of the window; loadCaptionAndCompanions checks that parentage. Only
    // checked radio buttons produce a line, one per selected option.
    QStringList lines;
    for (const QCheckBox* box : window.findChildren<QCheckBox*>())
        lines << box->objectName() + QLatin1Char('=') + State(box);
    for (const QLineEdit* box : window.findChildren<QLineEdit*>())
        lines << box->objectName() + QLatin1Char('=') + box->text();
    for (const QRadioButton* option : window.findChildren<QRadioButton*>())
        if (option->isChecked())
            lines << option->objectName() + QStringLiteral(" selected");
    // Sorting makes the list independent of the order in which the child widgets were created,
    // which is what lets it be compared with the hand-built DefaultsSnapshot.
    lines.sort();
    return lines;
}

// The values, and which of the managed controls are disabled.
QStringList Snapshot(frmCycleLogging& window) {
    // The disabled line is appended after Values has sorted, so it is always the last line, and
    // its names follow Managed's order rather than alphabetical order.
    return Values(window) << QStringLiteral("disabled: ") +
                                 Without(Managed, Enabled(window)).join(QLatin1Char(' '));
}

// Builds by hand what Snapshot gives for a freshly opened window: sorted value lines, then the
// disabled line unsorted. The disabled line comes last, as Snapshot appends it after sorting.
QStringList DefaultsSnapshot() {
    QStringList lines;
    for (int i = 0; i < 5; ++i)
        lines << QStringLiteral("chkStep_%1=1").arg(i);
    lines << QStringLiteral("chkRepeat=1") << QStringLiteral("chkMonitorMode=0")
          << QStringLiteral("chkShowOutput=0") << QStringLiteral("chkShowAlert=1")
          << QStringLiteral("chkFileLog=0") << QStringLiteral("chkEnableChannel_0=1")
          << QStringLiteral("chkEnableChannel_1=0") << QStringLiteral("chkEnableChannel_2=0")
          << QStringLiteral("txtIntervalInput=30") << QStringLiteral("txtTimeInput=48")
          << QStringLiteral("txtFilename=") << QStringLiteral("txtTemplateName=")
          << QStringLiteral("optTE4a selected") << QStringLiteral("OptMin selected");
    // Five steps (k from 1) by three channels (c from 0): fifteen temperature boxes at 20, e.g.
    // txtTempInput1_0 through txtTempInput5_2, plus one time box per step at 120.
    for (int k = 1; k <= 5; ++k) {
        for (int c = 0; c < 3; ++c)
            lines << QStringLiteral("txtTempInput%1_%2=20").arg(k).arg(c);
        lines << QStringLiteral("txtTimeInput%1=120").arg(k);
    }
    lines.sort();
    // The seven names are written in Managed's order because Snapshot builds this line from
    // Managed; they are the same seven that setRunControls_data removes for idle cycle mode.
    lines << QStringLiteral("disabled: StatusBar1 cmdStop optTE3 txtTimeInput cmdChart Frame4 Label3");
    return lines;
}

// What the button shows: a face of exactly that colour, or the ordinary face of a button in its state.
bool Coloured(QPushButton* button, const QColor& colour) {
    // An exact QColor equality on the sample FacePixel takes, with no tolerance, so a colour off
    // by one component fails.
    return FacePixel(button) == colour;
}

// True when the sample equals what OrdinaryFacePixel reports for the same button, i.e. the button
// shows no custom colour for its current enabled or disabled state.
bool FaceColour(QPushButton* button) {
    return FacePixel(button) == OrdinaryFacePixel(button);
}

} // namespace

// Each slot builds its own Fixture, so no window, setting or queued dialog answer carries over
// from one test to the next.
class tst_CycleLoggingWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test slot.
    void initTestCase() { QuietenHeadlessWarnings(); }
    void loadCaptionAndCompanions();
    void textsAndNames_data();
    void textsAndNames();
    void setRunControls_data();
    void setRunControls();
    void monitorModeSwitching_data();
    void monitorModeSwitching();
    void controlsAndSettingsFollowEachOther();
    void settingsFollowEveryWayOfEntering_data();
    void settingsFollowEveryWayOfEntering();
    void statusBarsShowTexts();
    void outputWindowCoupling();
    void temperatureMatrixOpensModally();
    void runOperationsReachTheirWindows();
    void templateButtonsReachTheLogic();
    void exitAndReopenGivesDefaults();
    void leftOnlyByExit();
    void browseStartStop();
};

void tst_CycleLoggingWindow::loadCaptionAndCompanions() {
    // Port 3 is used so the caption's port number, with its two spaces before the digit, can be
    // checked.
    Fixture f(3);
    // Filled before opening so that the empty buffer afterwards proves that opening the window
    // clears it.
    f.state.RxBuffer = "from the Virtual Panel";
    frmCycleLogging* window = f.Open();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Cycle/Logging on COM Port  3"));
    QVERIFY(window->windowTitle().endsWith(QStringLiteral("Port  3")));
    QVERIFY(window->isVisible());
    QVERIFY(f.state.RxBuffer.isEmpty());
    // While the window is open the launch pad's Configure, Tools and Help menus are disabled;
    // exitAndReopenGivesDefaults checks they come back after Exit.
    for (QMenu* menu : {f.pad->mnuConfigure, f.pad->mnuTools, f.pad->mnuHelp})
        QVERIFY(!menu->menuAction()->isEnabled());

    // Compares every visible value and the whole disabled set at once; any default that changes
    // must change DefaultsSnapshot with it.
    QCOMPARE(Snapshot(*window), DefaultsSnapshot());
    // Idle: Start shows light green and Stop its ordinary face; setRunControls checks the reverse
    // while running.
    QVERIFY(Coloured(window->cmdStart, QColor(192, 255, 192)));
    QVERIFY(FaceColour(window->cmdStop));
    // Line[0] is visible in cycle mode; monitorModeSwitching checks that all the Line frames are
    // hidden in monitor mode.
    QVERIFY(window->Line[0]->isVisible());

    // The Temperature Matrix and the Alert window are loaded hidden; the Output window waits for its first
    // line.
    QVERIFY(!window->Temperatures().isVisible());
    // This parentage is why Values and Snapshot see the matrix's check boxes and text boxes.
    QCOMPARE(window->Temperatures().parentWidget(), window);
    QVERIFY(window->Alert().Window());
    QVERIFY(!window->Alert().Window()->isVisible());
    // A new window's Alert text holds only the banner line; exitAndReopenGivesDefaults expects the
    // same banner again after an alarm and a reopen.
    QCOMPARE(window->Alert().Text(), QByteArray("Messages from Chiller...\r\n"));
    QVERIFY(!window->Output().Window());

    // The status bars: StatusBar1 above StatusBar2, at the bottom, with the texts they open with.
    const auto inWindow = [window](const QWidget* control) {
        // Maps each control's origin into window coordinates so widgets nested in different frames
        // can be compared in one space.
        return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
    };
    QVERIFY(inWindow(window->StatusBar1).bottom() < inWindow(window->StatusBar2).top());
    // QRect::bottom() is top + height − 1, so a status bar flush with the window's lower edge has
    // bottom() equal to height() − 1.
    QCOMPARE(inWindow(window->StatusBar2).bottom(), window->height() - 1);
    QVERIFY(inWindow(window->cmdExit).bottom() < inWindow(window->StatusBar1).top());
    QCOMPARE(window->StatusBar2Panels[1]->text(), QStringLiteral("Stopped"));
    QCOMPARE(window->StatusBar1Panels[2]->text(), QStringLiteral("     Minutes remaining at this step:"));
}

// Each row names a child by objectName, a QObject property by name, and the string that property
// must hold.
void tst_CycleLoggingWindow::textsAndNames_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Repeat tooltip") << "chkRepeat"
                                    << "toolTip"
                                    << "Continue looping through steps  i.e. 1,2,3,1,2,3,...";
    QTest::newRow("TE4a tooltip")
        << "optTE4a"
        << "toolTip"
        << "TE4 Chiller Data, plus \"time\" column added and cleaner data for easier "
           "parsing.";
    QTest::newRow("matrix tooltip") << "cmdSetTemperatures"
                                    << "toolTip"
                                    << "Array of temperatutes and time for each step and each channel.";
    QTest::newRow("logo tooltip") << "Image1"
                                  << "toolTip"
                                  << "The best Chillers are from Glemo!";
    QTest::newRow("TE3 tooltip") << "optTE3"
                                 << "toolTip"
                                 << "Chiller Data will be from the TE3 command.";
    QTest::newRow("Log Com caption") << "chkFileLog"
                                     << "text"
                                     << "Log Com to File?";
    QTest::newRow("interval name") << "txtIntervalInput"
                                   << "accessibleName"
                                   << "Store data every (seconds)";
    QTest::newRow("monitor time name") << "txtTimeInput"
                                       << "accessibleName"
                                       << "Monitor for (hours)";
    QTest::newRow("data file name") << "txtFilename"
                                    << "accessibleName"
                                    << "Data file name";
    QTest::newRow("template name") << "txtTemplateName"
                                   << "accessibleName"
                                   << "Template name";
    // Panel object names count from 1: this accessibleDescription is the one statusBarsShowTexts
    // expects of StatusBar1Panels[1].
    QTest::newRow("step panel") << "StatusBar1_Panel2"
                                << "accessibleDescription"
                                << "Current temperature step";
    QTest::newRow("step panel tooltip") << "StatusBar1_Panel2"
                                        << "toolTip"
                                        << "Current temperature step.";
    QTest::newRow("remaining panel") << "StatusBar1_Panel4"
                                     << "accessibleDescription"
                                     << "Time remaining at current temperature step";
    QTest::newRow("total panel") << "StatusBar1_Panel6"
                                 << "toolTip"
                                 << "Total run time";
    QTest::newRow("status panel") << "StatusBar2_Panel2"
                                  << "toolTip"
                                  << "Stopped / Running";
    QTest::newRow("data caption") << "StatusBar2_Panel3"
                                  << "text"
                                  << "    Data : ";
    QTest::newRow("data panel") << "StatusBar2_Panel4"
                                << "accessibleDescription"
                                << "Last data";
}

// Opens a fresh window per row and reads the named property through QObject::property.
void tst_CycleLoggingWindow::textsAndNames() {
    QFETCH(QString, control);
    QFETCH(QString, property);
    QFETCH(QString, expected);
    Fixture f;
    frmCycleLogging* window = f.Open();
    const QWidget* widget = window->findChild<QWidget*>(control);
    QVERIFY(widget);
    // QObject::property takes a const char*, hence the Latin-1 conversion of the column's QString.
    QCOMPARE(widget->property(property.toLatin1().constData()).toString(), expected);
    // The matrix button also carries a distinct look: bold italic 12-point text and an icon.
    if (control == QLatin1String("cmdSetTemperatures")) {
        const QFont font = widget->font();
        QVERIFY(font.bold() && font.italic());
        QCOMPARE(font.pointSize(), 12);
        QVERIFY(!window->cmdSetTemperatures->icon().isNull());
    }
}

// Rows pair a monitor-box value and an active flag with the exact set of managed controls that
// must be enabled afterwards.
void tst_CycleLoggingWindow::setRunControls_data() {
    // chkMonitorMode's value: 0 clear, 1 checked, 2 grey.
    QTest::addColumn<int>("monitor");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QStringList>("enabled");

    const QStringList steps = {QStringLiteral("chkStep_0"), QStringLiteral("chkStep_1"),
                               QStringLiteral("chkStep_2"), QStringLiteral("chkStep_3"),
                               QStringLiteral("chkStep_4")};
    // Idle cycle mode: all 30 managed controls except seven, 23 enabled.
    const QStringList idleCycle =
        Without(Managed, {QStringLiteral("StatusBar1"), QStringLiteral("cmdStop"), QStringLiteral("optTE3"),
                          QStringLiteral("txtTimeInput"), QStringLiteral("cmdChart"),
                          QStringLiteral("Frame4"), QStringLiteral("Label3")});
    // Idle monitor mode disables the steps, Repeat, Frame1 and the matrix button, and opens
    // txtTimeInput, Frame4 and Label3. Twelve are removed (seven named plus five steps), leaving
    // 18 of 30.
    const QStringList idleMonitor = Without(
        Managed, QStringList{QStringLiteral("StatusBar1"), QStringLiteral("cmdStop"),
                             QStringLiteral("optTE3"), QStringLiteral("cmdChart"), QStringLiteral("Frame1"),
                             QStringLiteral("cmdSetTemperatures"), QStringLiteral("chkRepeat")} +
                     steps);
    // While running only Stop, the two show boxes, the status bar and the frame of the current
    // mode stay enabled. Frame1 belongs to a cycle here; Frame4 and Label3 belong to monitor mode
    // in the next row.
    const QStringList activeCycle = {QStringLiteral("StatusBar1"), QStringLiteral("cmdStop"),
                                     QStringLiteral("chkShowOutput"), QStringLiteral("chkShowAlert"),
                                     QStringLiteral("Frame1")};
    QTest::newRow("idle, cycle") << 0 << false << idleCycle;
    QTest::newRow("active, cycle") << 0 << true << activeCycle;
    QTest::newRow("idle, monitor") << 1 << false << idleMonitor;
    QTest::newRow("active, monitor") << 1 << true
                                     << QStringList{
                                            QStringLiteral("StatusBar1"),    QStringLiteral("cmdStop"),
                                            QStringLiteral("chkShowOutput"), QStringLiteral("chkShowAlert"),
                                            QStringLiteral("Frame4"),        QStringLiteral("Label3")};
    // A template's grey monitor box runs a cycle, so the controls are those of a cycle.
    QTest::newRow("idle, monitor grey") << 2 << false << idleCycle;
    QTest::newRow("active, monitor grey") << 2 << true << activeCycle;
}

// Puts the window in the row's mode, records the values, then checks that SetRunControls changes
// which controls are enabled and the button colours, and no value.
void tst_CycleLoggingWindow::setRunControls() {
    QFETCH(int, monitor);
    QFETCH(bool, active);
    QFETCH(QStringList, enabled);

    Fixture f;
    frmCycleLogging* window = f.Open();
    // The click sets monitor mode, which also clears and disables the steps, as
    // monitorModeSwitching shows.
    if (monitor == 1) {
        window->chkMonitorMode->click();
    } else {
        // Only a template can make the box grey; a cycle keeps its step values through a run.
        if (monitor == 2)
            window->Settings().SetChkMonitorMode(2);
        // Step 3 is cleared so that a non-default step value must survive the SetRunControls calls
        // unchanged.
        window->chkStep[2]->click();
    }
    // Confirms the setup reached the settings before anything is measured.
    QCOMPARE(window->Settings().chkMonitorMode(), monitor);
    // Taken before SetRunControls, so the later comparison proves that enabling and disabling
    // touched no value.
    const QStringList values = Values(*window);

    // Idle is also checked on the way back from a run.
    window->SetRunControls(true);
    // Because the window was set active first, the idle rows check the transition from running
    // back to idle, not just the state after loading.
    window->SetRunControls(active);
    QStringList actual = Enabled(*window);
    // Enabled returns Managed's order and the rows list their own order, so both sides are sorted
    // before comparing.
    actual.sort();
    enabled.sort();
    QCOMPARE(actual, enabled);
    QCOMPARE(Values(*window), values);
    // Exactly one of the two buttons is coloured: Stop light red while active, Start light green
    // while idle, the other showing its ordinary face.
    QVERIFY(Coloured(window->cmdStop, QColor(255, 192, 192)) == active);
    QVERIFY(FaceColour(window->cmdStop) == !active);
    QVERIFY(Coloured(window->cmdStart, QColor(192, 255, 192)) == !active);
    QVERIFY(FaceColour(window->cmdStart) == active);
}

// Monitor mode is switched either by a click on the box or by setting the value in CycleSettings,
// as a template recall does.
void tst_CycleLoggingWindow::monitorModeSwitching_data() {
    QTest::addColumn<bool>("byClick");
    QTest::newRow("the user's click") << true;
    QTest::newRow("set in the settings, as a template does") << false;
}

void tst_CycleLoggingWindow::monitorModeSwitching() {
    QFETCH(bool, byClick);
    Fixture f;
    frmCycleLogging* window = f.Open();
    CycleSettings& settings = window->Settings();
    // A click toggles whatever `on` says, so the calls must alternate starting from clear, as they
    // do: on, then off.
    const auto setMonitor = [&](bool on) {
        if (byClick)
            window->chkMonitorMode->click();
        else
            settings.SetChkMonitorMode(on ? 1 : 0);
    };
    // Before monitor mode the steps and Repeat are moved off their defaults: step 2 cleared, step
    // 4 grey, Repeat cleared.
    window->chkStep[1]->click();
    settings.SetChkStep(3, 2);
    window->chkRepeat->click();

    setMonitor(true);
    QCOMPARE(window->chkMonitorMode->checkState(), Qt::Checked);
    QCOMPARE(settings.chkMonitorMode(), 1);
    // Entering monitor mode clears and disables all five steps, whatever values they held.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(window->chkStep[i]->checkState(), Qt::Unchecked);
        QCOMPARE(settings.chkStep(i), 0);
        QVERIFY(!window->chkStep[i]->isEnabled());
    }
    QCOMPARE(window->chkRepeat->checkState(), Qt::Unchecked);
    QCOMPARE(settings.chkRepeat(), 0);
    QVERIFY(!window->chkRepeat->isEnabled());
    QVERIFY(!window->Frame1->isEnabled());
    QVERIFY(!window->cmdSetTemperatures->isEnabled());
    for (QFrame* line : window->Line)
        QVERIFY(line->isHidden());
    // Monitor mode opens the run-length box and its frame and label, which cycle mode keeps
    // disabled.
    QVERIFY(window->Frame4->isEnabled() && window->txtTimeInput->isEnabled() && window->Label3->isEnabled());
    // The hidden lines keep their room: the steps stay where they were.
    QCoreApplication::processEvents();
    // Recorded while the lines are hidden and compared once they are shown again.
    const QPoint stepFive = window->chkStep[4]->pos();

    // Leaving monitor mode checks all five steps and Repeat again: the cleared step 2, the grey
    // step 4 and the cleared Repeat from before are not restored.
    setMonitor(false);
    QCOMPARE(window->chkMonitorMode->checkState(), Qt::Unchecked);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(window->chkStep[i]->checkState(), Qt::Checked);
        QCOMPARE(settings.chkStep(i), 1);
        QVERIFY(window->chkStep[i]->isEnabled());
    }
    QCOMPARE(window->chkRepeat->checkState(), Qt::Checked);
    QVERIFY(window->chkRepeat->isEnabled());
    QVERIFY(window->Frame1->isEnabled());
    QVERIFY(window->cmdSetTemperatures->isEnabled());
    for (QFrame* line : window->Line)
        QVERIFY(!line->isHidden());
    QVERIFY(!window->Frame4->isEnabled() && !window->txtTimeInput->isEnabled() &&
            !window->Label3->isEnabled());
    QCoreApplication::processEvents();
    QCOMPARE(window->chkStep[4]->pos(), stepFive);
}

// Checks the binding in both directions: setters on CycleSettings update the controls, and clicks
// or typing update CycleSettings and the run state.
void tst_CycleLoggingWindow::controlsAndSettingsFollowEachOther() {
    Fixture f;
    frmCycleLogging* window = f.Open();
    CycleSettings& settings = window->Settings();

    // Settings changed from code reach the controls; grey shows as partly checked.
    settings.SetChkStep(3, 2);
    // Value 2 from the settings shows as PartiallyChecked.
    QCOMPARE(window->chkStep[3]->checkState(), Qt::PartiallyChecked);
    settings.SetChkFileLog(1);
    QVERIFY(window->chkFileLog->isChecked());
    settings.SetTxtIntervalInput(QStringLiteral("15"));
    QCOMPARE(window->txtIntervalInput->text(), QStringLiteral("15"));
    settings.SetTxtFilename(QStringLiteral("/data/run 1.DAT"));
    QCOMPARE(window->txtFilename->text(), QStringLiteral("/data/run 1.DAT"));
    // Selecting TE3 deselects TE4a, so the format options act as one exclusive choice.
    settings.SetFormat(ChillerProtocol::TE3);
    QVERIFY(window->optTE3->isChecked() && !window->optTE4a->isChecked());
    settings.SetChkShowAlert(0);
    QVERIFY(!window->chkShowAlert->isChecked());
    // The run state's ShowAlert follows the setting, not only the box.
    QCOMPARE(window->Logic().Run().ShowAlert, false);

    // The user's changes reach the settings and their effects.
    window->chkStep[3]->click();
    QCOMPARE(window->chkStep[3]->checkState(), Qt::Checked);
    QCOMPARE(settings.chkStep(3), 1);
    window->chkStep[3]->click();
    QCOMPARE(settings.chkStep(3), 0); // no longer tristate: a click does not bring grey back
    // The box is cleared first because keyClicks inserts at the cursor; typing "45" must leave
    // exactly "45" in the settings.
    window->txtIntervalInput->clear();
    QTest::keyClicks(window->txtIntervalInput, QStringLiteral("45"));
    QCOMPARE(settings.txtIntervalInput(), QStringLiteral("45"));
    window->optTE2->click();
    QCOMPARE(settings.Format(), ChillerProtocol::TE2);
    // chkShowAlert was set to 0 above, so this click makes it 1 and switches the run's ShowAlert
    // back on.
    window->chkShowAlert->click();
    QCOMPARE(settings.chkShowAlert(), 1);
    QCOMPARE(window->Logic().Run().ShowAlert, true);
    window->chkShowOutput->click();
    QCOMPARE(window->Logic().Run().ShowOutput, true);
}

// One row per way of entering text that EnterText knows.
void tst_CycleLoggingWindow::settingsFollowEveryWayOfEntering_data() {
    QTest::addColumn<QString>("way");
    for (const QString& way : TextEntryWays())
        QTest::newRow(qPrintable(way)) << way;
}

void tst_CycleLoggingWindow::settingsFollowEveryWayOfEntering() {
    QFETCH(QString, way);
    Fixture f;
    frmCycleLogging* window = f.Open();
    // Waits until the window is on screen before text is entered into it.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CycleSettings& settings = window->Settings();
    // Monitor mode opens txtTimeInput to the keys.
    window->chkMonitorMode->click();

    // The same value must appear in the box and in the settings, whichever way it was entered.
    QVERIFY(EnterText(window->txtIntervalInput, way, QStringLiteral("12")));
    QCOMPARE(window->txtIntervalInput->text(), QStringLiteral("12"));
    QCOMPARE(settings.txtIntervalInput(), QStringLiteral("12"));
    QVERIFY(EnterText(window->txtTimeInput, way, QStringLiteral("0.25")));
    QCOMPARE(window->txtTimeInput->text(), QStringLiteral("0.25"));
    QCOMPARE(settings.txtTimeInput(), QStringLiteral("0.25"));

    // The file name box is read-only: whatever way gets through, the settings hold what the box shows.
    QVERIFY(EnterText(window->txtFilename, way, QStringLiteral("/data/other.DAT")));
    // Only the equality of box and settings is required for every way; the exact path is only
    // required for setText, which gets past the read-only state.
    QCOMPARE(settings.txtFilename(), window->txtFilename->text());
    if (way == QLatin1String("setText"))
        QCOMPARE(settings.txtFilename(), QStringLiteral("/data/other.DAT"));

    // And the other way round, without an echo: one change in the settings, the box set once.
    int textChanges = 0;
    connect(&settings, &CycleSettings::TextChanged, this, [&textChanges] { ++textChanges; });
    int boxChanges = 0;
    connect(window->txtIntervalInput, &QLineEdit::textChanged, this, [&boxChanges] { ++boxChanges; });
    settings.SetTxtIntervalInput(QStringLiteral("7"));
    QCOMPARE(window->txtIntervalInput->text(), QStringLiteral("7"));
    QCOMPARE(textChanges, 1);
    QCOMPARE(boxChanges, 1);
}

void tst_CycleLoggingWindow::statusBarsShowTexts() {
    // Run under German regional settings; the expected texts below are the panels' output there.
    Fixture f(1, QLocale(QLocale::German, QLocale::Germany));
    frmCycleLogging* window = f.Open();
    CycleRunState& run = window->Logic().Run();
    // With the unit in seconds, the 2.0 run minutes show as 120. The expected 90 equals the step's
    // default 120 less the 0.5 minutes taken as 30 seconds.
    window->Settings().SetUnit(CycleSettings::TimeUnit::Sec);
    run.CurrentStep = 2;
    run.StepMinutes = 0.5f;
    run.RunMinutes = 2.0f;
    run.StatusText = QStringLiteral("Running");
    // The data text is a byte string; the panel must show the single byte 0xB0 as the character
    // U+00B0, one character per byte.
    run.LastDataText = "<OFF: +20.0\xB0";

    // Fills both status bars from the run state and the settings just set.
    window->UpdateStatusBars();
    // StatusBar1's panels come first, then StatusBar2's; the expected list has six and four
    // entries, so the comparison also pins the panel counts.
    QStringList shown;
    for (const QLabel* panel : window->StatusBar1Panels)
        shown << panel->text();
    for (const QLabel* panel : window->StatusBar2Panels)
        shown << panel->text();
    QCOMPARE(shown,
             (QStringList{QStringLiteral("At temperature step #"), QStringLiteral("2"),
                          QStringLiteral("     Seconds remaining at this step:"), QStringLiteral("90, "),
                          QStringLiteral("     Total seconds running :"), QStringLiteral("120, "),
                          QStringLiteral("Status:"), QStringLiteral("Running"), QStringLiteral("    Data : "),
                          QStringLiteral("<OFF: +20.0\u00B0")}));

    // Assistive technology reads each value panel as the value shown, after its caption panel, and is told
    // what the value is.
    const struct {
        QLabel* panel;
        QString value;
        const char* meaning;
    } read[] = {
        {window->StatusBar1Panels[1], QStringLiteral("2"), "Current temperature step"},
        {window->StatusBar1Panels[3], QStringLiteral("90, "), "Time remaining at current temperature step"},
        {window->StatusBar1Panels[5], QStringLiteral("120, "), "Total run time"},
        {window->StatusBar2Panels[1], QStringLiteral("Running"), "Status"},
        {window->StatusBar2Panels[3], QStringLiteral("<OFF: +20.0\u00B0"), "Last data"}};
    // For each value panel the accessible Name must be the text shown and the Description must be
    // what that value means.
    for (const auto& r : read) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(r.panel);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), r.value);
        QCOMPARE(accessible->text(QAccessible::Description), QLatin1String(r.meaning));
    }
}

void tst_CycleLoggingWindow::outputWindowCoupling() {
    Fixture f;
    frmCycleLogging* window = f.Open();
    OutputWindow& output = window->Output();

    // With "Show Output Window" unchecked nothing is shown, not even created.
    window->AppendOutput("New Output from chiller...\r\n");
    QVERIFY(!output.Window());

    window->chkShowOutput->click();
    // The first line appended with the box checked creates the Output window and shows it.
    window->AppendOutput("+20.0 [STORED]\r\n");
    QPointer<frmOutput> shown = output.Window();
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(output.Text(), QByteArray("+20.0 [STORED]\r\n"));

    // "Continuous Update" off: the feed stops and "Show Output Window" is cleared with it.
    shown->chkUpdateOutput->click();
    QCOMPARE(window->Logic().Run().ShowOutput, false);
    QVERIFY(!window->chkShowOutput->isChecked());
    QCOMPARE(window->Settings().chkShowOutput(), 0);
    // With the feed off the line is dropped, so the text is unchanged.
    window->AppendOutput("+20.1\r\n");
    QCOMPARE(output.Text(), QByteArray("+20.0 [STORED]\r\n"));

    // Checking "Show Output Window" again resumes the feed and leaves the Output window's box alone.
    window->chkShowOutput->click();
    QCOMPARE(window->Logic().Run().ShowOutput, true);
    // The coupling runs one way: the Output window's own box stays clear after this window's box
    // is checked.
    QVERIFY(!shown->chkUpdateOutput->isChecked());
    window->AppendOutput("+20.2\r\n");
    QCOMPARE(output.Text(), QByteArray("+20.0 [STORED]\r\n+20.2\r\n"));

    // "Stop Cycling" closes and unloads the Output window.
    shown->cmdStop2->click();
    // Deletion is deferred; after DeleteClosedWindows the QPointer is null only if the window was
    // really destroyed.
    DeleteClosedWindows();
    QVERIFY(!shown);
    QVERIFY(!output.Window());
    // Unloading the Output window leaves the run's ShowOutput as it was.
    QCOMPARE(window->Logic().Run().ShowOutput, true);
}

void tst_CycleLoggingWindow::temperatureMatrixOpensModally() {
    Fixture f;
    frmCycleLogging* window = f.Open();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Step 3 (index 2) is cleared so the matrix must grey that step's time box when it opens.
    window->chkStep[2]->click();
    frmTemperatures& matrix = window->Temperatures();
    // The matrix's fourth tab is chosen before opening; the check inside the dialog expects its
    // panel to be visible.
    matrix.tbsOptions->setCurrentIndex(3);

    bool wasModal = false;
    bool stepThreeGreyed = false;
    bool stepTwoOffered = false;
    bool visibleAfterOK = true;
    // The click below blocks in the dialog's modal loop, so this zero-delay timer runs inside that
    // loop: it records the state, then presses OK.
    QTimer::singleShot(0, &matrix, [&] {
        wasModal = matrix.isVisible() && matrix.isModal() && QApplication::activeModalWidget() == &matrix;
        stepThreeGreyed = !matrix.txtTimeInput[2]->isEnabled();
        stepTwoOffered = matrix.txtTimeInput[1]->isEnabled() && matrix.picOptions[3]->isVisible();
        matrix.cmdOK->click();
        visibleAfterOK = matrix.isVisible();
        // Only so that a failing OK cannot leave the test hanging in the modal loop.
        if (visibleAfterOK)
            matrix.done(QDialog::Rejected);
    });
    // Returns only once the modal dialog has closed, so the flags are read after the timer has
    // run.
    window->cmdSetTemperatures->click();
    QVERIFY(wasModal);
    QVERIFY(stepThreeGreyed);
    QVERIFY(stepTwoOffered);
    // OK must hide the matrix.
    QVERIFY(!visibleAfterOK);
}

void tst_CycleLoggingWindow::runOperationsReachTheirWindows() {
    Fixture f;
    frmCycleLogging* window = f.Open();
    OutputWindow& output = window->Output();

    // A run's start touches "Stop Cycling" of a closed Output window: created, hidden, enabled and light red.
    window->SetStopCycling(true);
    // Setting Stop Cycling on creates the Output window if none exists, but does not show it.
    QPointer<frmOutput> created = output.Window();
    QVERIFY(created);
    QVERIFY(!created->isVisible());
    QVERIFY(created->cmdStop2->isEnabled());
    QVERIFY(Coloured(created->cmdStop2, QColor(255, 192, 192)));
    window->SetStopCycling(false);
    // Turning it off again reuses the same window rather than creating another.
    QCOMPARE(output.Window(), created.data());
    QVERIFY(!created->cmdStop2->isEnabled());
    QVERIFY(FaceColour(created->cmdStop2));

    window->UnloadOutput();
    // UnloadOutput closes the window; deletion is deferred until DeleteClosedWindows.
    DeleteClosedWindows();
    QVERIFY(!created);
    QVERIFY(!output.Window());

    // Each refusal of Start points at its control; txtTimeInput is only open in monitor mode.
    using Control = CycleLoggingView::Control;
    const struct {
        Control control;
        bool monitor;
        QWidget* expected;
    } targets[] = {{Control::cmdSetTemperatures, false, window->cmdSetTemperatures},
                   {Control::txtIntervalInput, false, window->txtIntervalInput},
                   {Control::cmdFileNew, false, window->cmdFileNew},
                   {Control::txtTimeInput, true, window->txtTimeInput}};
    // Focus is only reported for the active window, so the window is activated before any focus
    // check.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    for (const auto& target : targets) {
        // Monitor mode is set per target so that txtTimeInput is enabled when it is the one
        // expected to receive focus.
        window->Settings().SetChkMonitorMode(target.monitor ? 1 : 0);
        // Focus starts on Start each time, so a SetFocus call that moves nothing fails the
        // comparison.
        window->cmdStart->setFocus();
        QCOMPARE(QApplication::focusWidget(), window->cmdStart);
        window->SetFocus(target.control);
        QCOMPARE(QApplication::focusWidget(), target.expected);
    }
}

void tst_CycleLoggingWindow::templateButtonsReachTheLogic() {
    Fixture f;
    frmCycleLogging* window = f.Open();
    frmTemperatures& matrix = window->Temperatures();
    // Counted within channel 2's panel, which is disabled while out of view.
    const auto channelTwoOffered = [&] {
        // isEnabledTo(picOptions[1]) ignores the disabled state of the panel itself, so only boxes
        // greyed one by one are counted out. txtTempInput is indexed by step, then channel, and
        // [1] is channel 2.
        int offered = 0;
        for (const auto& step : matrix.txtTempInput)
            offered += step[1]->isEnabledTo(matrix.picOptions[1]) ? 1 : 0;
        return offered;
    };
    // As the matrix was last shown: channel 2 off, all its boxes greyed.
    matrix.GreyoutTemperatures(1);
    QCOMPARE(channelTwoOffered(), 0);

    // Save As writes the file, and the box shows its name without the folder.
    const QString saved = f.test.folder.filePath(QStringLiteral("bench 4.GLT"));
    // The queued answer is what the save dialog returns, so no dialog waits for a user.
    f.test.fileDialogs.saveAnswers.enqueue(saved);
    window->cmdTemplateSave->click();
    QCOMPARE(window->txtTemplateName->text(), QStringLiteral("bench 4.GLT"));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The saved bytes must match exactly what TemplateFile builds from the current settings for
    // that path.
    QCOMPARE(file.readAll(), TemplateFile::TemplateText(window->Settings(), saved));
    // The prompter records every message box; the last one shown must be the confirmation.
    QCOMPARE(f.test.prompter.boxes.constLast().title, QStringLiteral("File Saved"));

    // Recall applies the records with the effects of clicks: the enabled channel regreys the hidden matrix,
    // the format and the unit reach their buttons.
    const QString recalled = f.test.folder.filePath(QStringLiteral("channel 2.GLT"));
    QFile edited(recalled);
    QVERIFY(edited.open(QIODevice::WriteOnly));
    // Four records, one per CRLF line: step 3 cleared, channel 2 enabled, format TE1, unit
    // seconds.
    edited.write(
        "chkStep(2).Value=0\r\nchkEnableChannel(1).Value=1\r\noptTE1.Value=TRUE\r\noptSec.Value=TRUE\r\n");
    edited.close();
    f.test.fileDialogs.openAnswers.enqueue(recalled);
    window->cmdTemplateRecall->click();
    QCOMPARE(f.test.prompter.boxes.constLast().title, QStringLiteral("File Loaded"));
    QCOMPARE(window->txtTemplateName->text(), QStringLiteral("channel 2.GLT"));
    QVERIFY(!matrix.isVisible());
    // Channel 2 is enabled, so its boxes are offered again except for step 3, cleared by the
    // recall: 5 − 1 = 4.
    QCOMPARE(channelTwoOffered(), 4);
    // The one box still greyed is step 3's, index 2.
    QVERIFY(!matrix.txtTempInput[2][1]->isEnabledTo(matrix.picOptions[1]));
    QCOMPARE(matrix.chkEnableChannel[1]->checkState(), Qt::Checked);
    QCOMPARE(window->chkStep[2]->checkState(), Qt::Unchecked);
    QVERIFY(window->optTE1->isChecked());
    // Recalling TE1 deselects the default TE4a.
    QVERIFY(!window->optTE4a->isChecked());
    QVERIFY(matrix.OptSec->isChecked());

    // A cancelled dialog clears the box.
    window->cmdTemplateRecall->click();
    QCOMPARE(window->txtTemplateName->text(), QString());
}

void tst_CycleLoggingWindow::exitAndReopenGivesDefaults() {
    Fixture f;
    frmCycleLogging* window = f.Open();
    CycleSettings& settings = window->Settings();
    // Moves nearly every setting and both companion windows off their defaults so the reopened
    // window can prove none survived.
    window->chkMonitorMode->click();
    window->txtTimeInput->clear();
    QTest::keyClicks(window->txtTimeInput, QStringLiteral("0.5"));
    window->txtIntervalInput->clear();
    QTest::keyClicks(window->txtIntervalInput, QStringLiteral("5"));
    window->optTE1->click();
    window->chkFileLog->click();
    window->chkShowAlert->click();
    window->chkShowOutput->click();
    settings.SetChkEnableChannel(2, 1);
    settings.SetTxtTempInput(3, 2, QStringLiteral("-5.5"));
    settings.SetTxtTimeInputN(4, QStringLiteral("45"));
    settings.SetUnit(CycleSettings::TimeUnit::Sec);
    settings.SetTxtFilename(QStringLiteral("/tmp/run.DAT"));
    // An alarm shows the Alert window and a line with Show Output checked shows the Output window,
    // so Exit must deal with both.
    window->AlertMessage(">ALARM: 12\r\n");
    window->AppendOutput("+20.0\r\n");
    QPointer<frmAlert> alert = window->Alert().Window();
    QPointer<frmOutput> output = window->Output().Window();
    // QPointers become null when their object is destroyed; they show which windows Exit removes
    // at once and which only after deferred deletion.
    QPointer<frmTemperatures> matrix = &window->Temperatures();
    QVERIFY(alert && alert->isVisible() && output && output->isVisible());

    QPointer<frmCycleLogging> closing = window;
    window->cmdExit->click();
    // Delivers the clicks Exit queues before the checks below.
    DeliverQueuedClicks();
    QVERIFY(!closing->isVisible());
    // The matrix and the Alert window are destroyed during Exit itself, while this window and the
    // Output window wait for DeleteClosedWindows.
    QVERIFY(!matrix);
    QVERIFY(!alert);
    // Exit gives back the launch pad's menus that opening had disabled.
    for (QMenu* menu : {f.pad->mnuConfigure, f.pad->mnuTools, f.pad->mnuHelp})
        QVERIFY(menu->menuAction()->isEnabled());
    DeleteClosedWindows();
    QVERIFY(!closing);
    QVERIFY(!output);
    // No frmCycleLogging remains under the launch pad, so Ctrl+C below must create a new one.
    QVERIFY(!f.pad->findChild<frmCycleLogging*>());

    // Ctrl+C on the launch pad opens it again, with nothing of the last settings.
    f.pad->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.pad.get()));
    QTest::keyClick(f.pad.get(), Qt::Key_C, Qt::ControlModifier);
    frmCycleLogging* again = f.pad->findChild<frmCycleLogging*>();
    QVERIFY(again);
    QCOMPARE(Snapshot(*again), DefaultsSnapshot());
    // The time unit and the run flags are not part of Snapshot, so they are checked separately.
    QCOMPARE(again->Settings().Unit(), CycleSettings::TimeUnit::Min);
    QCOMPARE(again->Logic().Run().ShowOutput, false);
    QCOMPARE(again->Logic().Run().ShowAlert, true);
    // The alarm added before Exit is gone; only the banner remains.
    QCOMPARE(again->Alert().Text(), QByteArray("Messages from Chiller...\r\n"));
    QVERIFY(!again->Output().Window());
}

void tst_CycleLoggingWindow::leftOnlyByExit() {
    Fixture f;
    QPointer<frmCycleLogging> window = f.Open();
    // The window is created without a system menu and without close, minimise or maximise buttons,
    // leaving Exit as the way out.
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags & Qt::CustomizeWindowHint);
    for (const Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
                                        Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
        QVERIFY(!(flags & button));

    // What the window manager's close (Alt+F4 among them) asks is refused.
    QVERIFY(!window->close());
    DeleteClosedWindows();
    QVERIFY(window && window->isVisible());
    // A refused close leaves the window open and the launch pad's Tools menu still disabled.
    QVERIFY(!f.pad->mnuTools->menuAction()->isEnabled());

    window->cmdExit->click();
    DeleteClosedWindows();
    // Exit, unlike close(), destroys the window once deferred deletions run.
    QVERIFY(!window);
}

void tst_CycleLoggingWindow::browseStartStop() {
    // Browse, Start and Stop clicked in the window: the file chosen, the run's controls, the chiller's
    // commands.
    Fixture f;
    QPointer<frmCycleLogging> window = f.Open();
    const QString path = QDir(f.test.folder.path()).filePath(QStringLiteral("run.DAT"));
    // The queued answer is the file Browse "chooses".
    f.test.fileDialogs.openAnswers.enqueue(path);
    QTest::mouseClick(window->cmdFileNew, Qt::LeftButton);
    // QTRY_COMPARE polls until the name appears or the timeout passes.
    QTRY_COMPARE(window->txtFilename->text(), path);

    // The fixture's link runs over a FakeSerialPort, which this cast relies on to queue answers
    // and read what was written.
    auto& port = static_cast<FakeSerialPort&>(window->Logic().Link().Port());
    // Twenty queued "OK" answers are more than the writes the run makes here, so no command waits
    // for a reply.
    for (int i = 0; i < 20; ++i)
        port.AnswerNextWrite("OK\r\n");
    QTest::mouseClick(window->cmdStart, Qt::LeftButton);
    // Start completes asynchronously; the phase is polled until the engine reports Running.
    QTRY_COMPARE(window->Logic().Engine().CurrentPhase(), RunEngine::Phase::Running);
    QVERIFY(!window->cmdStart->isEnabled());
    QVERIFY(window->cmdStop->isEnabled());
    QVERIFY(!window->cmdFileNew->isEnabled());

    QTest::mouseClick(window->cmdStop, Qt::LeftButton);
    // Stop also completes asynchronously; Stop becoming disabled marks the return to idle.
    QTRY_VERIFY(!window->cmdStop->isEnabled());
    QVERIFY(window->cmdStart->isEnabled());
    // The exact command sequence the chiller received across start and stop, in order.
    QCOMPARE(port.written.join(), QByteArray("RO;TR0;SA200;GO;TR1;TE4;TR0;HA;RF;"));
    // The run created the data file chosen with Browse.
    QVERIFY(QFile::exists(path));
}

// Creates the application object and runs every private slot of the test class in declaration
// order.
QTEST_MAIN(tst_CycleLoggingWindow)
#include "tst_cyclelogging_window.moc"

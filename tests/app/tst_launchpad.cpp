/*
 * Tests the launch pad window, MDIForm1: the start-up configuration load and caption, the menu
 * layout and shortcuts, tool windows with the menu lockout while one is open, tool ownership,
 * ending the program with a tool still open, the COM port dialog, and saving the chosen port.
 * LaunchPadFixture supplies a temporary program folder, a ProgramState and faked platform seams.
 * The local Fixture sends every box to a WatchingPrompter that takes a snapshot of the window and
 * state at the moment each box appears. Most tests follow the order construct, Load, show, then
 * trigger. Modal dialogs are driven from a zero-delay timer that fires inside their own event
 * loop.
 */
#include "app/MDIForm1.h"
#include "app/frmComSelect.h"
#include "cycling/frmCycleLogging.h"
#include "link/frmVirtualPanel.h"
#include "platform/ProgramState.h"

#include "LaunchPadFixture.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

// The fixed caption; a port adds " on COM Port  " (two spaces) and the number, e.g. "...Launch Pad
// on COM Port  3".
const QString Title = QStringLiteral("Glemo Vizevo Control Launch Pad");

// Records, for each box, what the launch pad looked like while the box was up.
class WatchingPrompter : public ScriptedPrompter {
public:
    // The snapshot is taken before the base records the box, so it shows the state at the moment
    // the box came up. Either pointer may be null; its list is then left alone.
    Answer Show(const QString& title, const QString& text, Icon icon, Buttons buttons) override {
        if (window) {
            windowVisible.append(window->isVisible());
            captions.append(window->windowTitle());
        }
        if (state)
            notes.append(state->VersionNotes);
        return ScriptedPrompter::Show(title, text, icon, buttons);
    }
    QWidget* window = nullptr;
    const ProgramState* state = nullptr;
    QList<bool> windowVisible;
    QStringList captions;
    QList<QByteArray> notes;
};

// True only when the file opened and every byte was written. The QFile closes on return, so the
// data is on disk before the pad reads it.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Returns null when no action has that name; callers check it with QVERIFY.
QAction* Item(MDIForm1& pad, const QString& name) {
    return pad.findChild<QAction*>(name);
}

// Uses object names rather than captions, so the order checks do not depend on menu text or
// accelerators.
QStringList Names(const QList<QAction*>& actions) {
    QStringList names;
    for (const QAction* action : actions)
        names.append(action->objectName());
    return names;
}

// A tool window as the real ones are: it refuses to close except by its own Exit.
class StubbornTool : public QWidget {
public:
    // Qt::Window makes it a top-level window while it stays a child of its owner, so it is deleted
    // together with the owner.
    explicit StubbornTool(QWidget* owner) : QWidget(owner, Qt::Window) {}

protected:
    // Ignores every close, so ending the program cannot depend on the tool agreeing to close.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// A launch pad on a temporary program folder with every seam faked, its boxes asked of a watching prompter.
struct Fixture : LaunchPadFixture {
    // The platform is given this fixture's prompter before any pad is built, so even boxes shown
    // by Load are recorded.
    Fixture() { test.platform.prompter = &prompter; }
    ~Fixture() { pad.reset(); } // the launch pad goes before the prompter it asks
    // A derived member is destroyed before the base's members, and the pad lives in the base; that
    // is why the destructor resets the pad explicitly.
    WatchingPrompter prompter;
};

} // namespace

class tst_LaunchPad : public QObject {
    Q_OBJECT
private slots:
    void startUp_data();
    void startUp();
    void menus_data();
    void menus();
    void menuOrderAndInertItems();
    void openingATool();
    void toolsAreOwnedByTheLaunchPad_data();
    void toolsAreOwnedByTheLaunchPad();
    void closingEndsTheProgramWithAToolOpen();
    void comPortDialog_data();
    void comPortDialog();
    void chosenPortSavedForNextStart();
};

void tst_LaunchPad::startUp_data() {
    // A null QByteArray, unlike an empty one, means no file is written at all.
    QTest::addColumn<QByteArray>("file"); // null: no configuration file
    QTest::addColumn<QString>("boxTitle");
    QTest::addColumn<QString>("caption");
    QTest::newRow("no file") << QByteArray() << QStringLiteral("NO CONFIGURATION FILE")
                             << QStringLiteral("Glemo Vizevo Control Launch Pad on COM Port  1");
    QTest::newRow("PORT=COM3") << QByteArray("PORT=COM3\r\n") << QStringLiteral("CONFIGURATION LOADED")
                               << QStringLiteral("Glemo Vizevo Control Launch Pad on COM Port  3");
}

void tst_LaunchPad::startUp() {
    QFETCH(QByteArray, file);
    QFETCH(QString, boxTitle);
    QFETCH(QString, caption);

    Fixture f;
    if (!file.isNull())
        QVERIFY(WriteAll(f.test.folder.filePath(QStringLiteral("Glemo.ini")), file));
    f.state.ComPort = 4; // start-up sets the port to 1 before reading the file
    // The prompter is pointed at the pad only after construction, so only boxes shown from Load on
    // are watched.
    MDIForm1 pad(f.state, f.test.platform);
    f.prompter.window = &pad;
    f.prompter.state = &f.state;

    pad.Load();
    // Load shows the start-up box but does not show the window; the caller shows it.
    QVERIFY(!pad.isVisible());
    pad.show();

    QCOMPARE(f.prompter.boxes.size(), 1);
    QCOMPARE(f.prompter.boxes[0].title, boxTitle);
    // The box came up before the window, over the fixed caption, with the version notes already built.
    QCOMPARE(f.prompter.windowVisible, QList<bool>{false});
    QCOMPARE(f.prompter.captions, QStringList{Title});
    QCOMPARE(f.prompter.notes.size(), 1);
    QVERIFY(f.prompter.notes[0].startsWith("\r\n*** PRESS THE F1 KEY TO VIEW THE USERS MANUAL ***\r\n"));

    QCOMPARE(pad.windowTitle(), caption);
    // The port is read from the caption's last character, e.g. "COM Port  3" gives 3.
    QCOMPARE(f.state.ComPort, qint16(caption.right(1).toInt()));
    // The manual is looked for in the program folder.
    QCOMPARE(pad.Help().HelpFile(), f.test.folder.path() + QStringLiteral("/Glemo Vizevo Help.chm"));
}

// One row per menu item. Terminal, Diagnostics, Scripts and the Window menu must start disabled.
void tst_LaunchPad::menus_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("enabled");

    const auto row = [](const char* name, const char* caption, QKeySequence shortcut, bool enabled) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption) << shortcut
                            << enabled;
    };
    row("mnuConfigure", "&Configure", {}, true);
    row("mnuSelectComPort", "Select COM &Port", {}, true);
    row("mnuSaveDefaults", "&Save Defaults", {}, true);
    row("mnuTools", "&Tools", {}, true);
    row("mnuVirtualPanel", "&Virtual Panel", QKeySequence(QStringLiteral("Ctrl+V")), true);
    row("mnuCycling", "&Cycling/Logging", QKeySequence(QStringLiteral("Ctrl+C")), true);
    row("mnuTerminal", "&Terminal TTY", QKeySequence(QStringLiteral("Ctrl+T")), false);
    row("mnuDiagnostics", "&Diagnostic Screen", QKeySequence(QStringLiteral("Ctrl+D")), false);
    row("mnuScripts", "&User-defined Scripts", QKeySequence(QStringLiteral("Ctrl+U")), false);
    row("mnuWindow", "&Window", {}, false);
    row("mnuCloseAll", "&Close All", {}, true);
    row("mnuHelp", "&Help", {}, true);
    row("mnuAlarmCodes", "Alarm &Codes", {}, true);
    row("mnuAbout", "&About", {}, true);
    row("mnuManualHTML", "Press the F1 Key now for GlemoVuvuru User's Manual.", {}, true);
}

void tst_LaunchPad::menus() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, enabled);

    Fixture f;
    MDIForm1 pad(f.state, f.test.platform);
    pad.Load();

    QAction* item = Item(pad, name);
    QVERIFY(item);
    QCOMPARE(item->text(), caption);
    QCOMPARE(item->shortcut(), shortcut);
    QCOMPARE(item->isEnabled(), enabled);
    // A window-context shortcut fires only while the pad is the active window; it is checked only
    // for items that have a shortcut.
    if (!shortcut.isEmpty())
        QCOMPARE(item->shortcutContext(), Qt::WindowShortcut);
}

void tst_LaunchPad::menuOrderAndInertItems() {
    Fixture f;
    MDIForm1 pad(f.state, f.test.platform);
    pad.Load();
    // Load's start-up box is cleared, so the later counts begin at zero.
    f.prompter.boxes.clear();

    // The menu bar's actions are the menus' own actions; the test requires each of them to carry
    // its menu's name.
    QCOMPARE(Names(pad.menuBar()->actions()),
             (QStringList{QStringLiteral("mnuConfigure"), QStringLiteral("mnuTools"),
                          QStringLiteral("mnuWindow"), QStringLiteral("mnuHelp")}));
    QCOMPARE(Names(pad.mnuConfigure->actions()),
             (QStringList{QStringLiteral("mnuSelectComPort"), QStringLiteral("mnuSaveDefaults")}));
    QCOMPARE(Names(pad.mnuTools->actions()),
             (QStringList{QStringLiteral("mnuVirtualPanel"), QStringLiteral("mnuCycling"),
                          QStringLiteral("mnuTerminal"), QStringLiteral("mnuDiagnostics"),
                          QStringLiteral("mnuScripts")}));
    QCOMPARE(Names(pad.mnuWindow->actions()), QStringList{QStringLiteral("mnuCloseAll")});
    QCOMPARE(Names(pad.mnuHelp->actions()),
             (QStringList{QStringLiteral("mnuAlarmCodes"), QStringLiteral("mnuAbout"),
                          QStringLiteral("mnuManualHTML")}));

    // The manual item only points at F1; Close All sits in a menu that never opens.
    pad.mnuManualHTML->trigger();
    pad.mnuCloseAll->trigger();
    QVERIFY(f.prompter.boxes.isEmpty());
    QVERIFY(f.test.helpViewer.opened.isEmpty());

    // Alarm Codes is the one item here that must show a box.
    pad.mnuAlarmCodes->trigger();
    QCOMPARE(f.prompter.boxes.size(), 1);
    QCOMPARE(f.prompter.boxes[0].title, QStringLiteral("ALARM CODES"));
}

void tst_LaunchPad::openingATool() {
    Fixture f;
    MDIForm1 pad(f.state, f.test.platform);
    QList<QWidget*> opened;
    QList<bool> menusOffAtCreation;
    // Records whether the three menus were already disabled when the factory ran, which proves the
    // lockout happens before the tool exists. Each tool is a top-level window parented to the host
    // window.
    const auto factory = [&](ToolHost& host) {
        menusOffAtCreation.append(!pad.mnuTools->menuAction()->isEnabled() &&
                                  !pad.mnuConfigure->menuAction()->isEnabled() &&
                                  !pad.mnuHelp->menuAction()->isEnabled());
        auto* tool = new QWidget(host.HostWindow(), Qt::Window);
        tool->setObjectName(opened.isEmpty() ? QStringLiteral("firstTool") : QStringLiteral("secondTool"));
        opened.append(tool);
        return tool;
    };
    pad.Load();
    pad.show();
    QVERIFY(QTest::qWaitForWindowActive(&pad));
    f.prompter.boxes.clear();

    // Before the tools exist the items do nothing at all.
    pad.SetTools(nullptr, nullptr);
    pad.mnuVirtualPanel->trigger();
    QVERIFY(pad.mnuTools->menuAction()->isEnabled());

    pad.SetTools(factory, factory);
    // The pad was waited active above, so Ctrl+V reaches its window shortcut.
    QTest::keyClick(&pad, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(menusOffAtCreation, QList<bool>{true});
    QWidget* tool = opened[0];
    QVERIFY(tool->isWindow());
    QCOMPARE(tool->parentWidget(), &pad);
    QVERIFY(tool->isVisible());
    QVERIFY(!tool->isModal());

    // All four menus are off while the tool is open.
    for (QMenu* menu : {pad.mnuConfigure, pad.mnuTools, pad.mnuHelp, pad.mnuWindow})
        QVERIFY2(!menu->menuAction()->isEnabled(), qPrintable(menu->objectName()));

    // The shortcuts and the items of the disabled menus reach nothing while the tool is open.
    pad.TakeFocus();
    QVERIFY(QTest::qWaitForWindowActive(&pad));
    QTest::keyClick(&pad, Qt::Key_C, Qt::ControlModifier);
    for (QAction* item : {pad.mnuVirtualPanel, pad.mnuCycling, pad.mnuSaveDefaults, pad.mnuSelectComPort,
                          pad.mnuAlarmCodes, pad.mnuAbout})
        item->trigger();
    QCOMPARE(opened.size(), 1);
    QVERIFY(f.prompter.boxes.isEmpty());
    QVERIFY(!QFile::exists(f.test.folder.filePath(QStringLiteral("Glemo.ini"))));
    QVERIFY(!QApplication::activeModalWidget());

    // The tool's exit: menus back, focus back, the greyed items still greyed.
    tool->hide();
    pad.EnableToolMenus();
    pad.TakeFocus();
    QVERIFY(QTest::qWaitForWindowActive(&pad));
    for (QMenu* menu : {pad.mnuConfigure, pad.mnuTools, pad.mnuHelp})
        QVERIFY2(menu->menuAction()->isEnabled(), qPrintable(menu->objectName()));
    QVERIFY(!pad.mnuWindow->menuAction()->isEnabled());
    for (QAction* item : {pad.mnuTerminal, pad.mnuDiagnostics, pad.mnuScripts})
        QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));

    // Ctrl+C now opens a second tool through the cycling factory, and the menus lock again.
    QTest::keyClick(&pad, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(opened.size(), 2);
    QVERIFY(opened[1]->isVisible());
    QVERIFY(!pad.mnuTools->menuAction()->isEnabled());
}

void tst_LaunchPad::toolsAreOwnedByTheLaunchPad_data() {
    QTest::addColumn<bool>("cycling");
    QTest::newRow("Virtual Panel") << false;
    QTest::newRow("Cycle/Logging") << true;
}

void tst_LaunchPad::toolsAreOwnedByTheLaunchPad() {
    QFETCH(bool, cycling);
    Fixture f;
    // The pad is taken from the fixture; the tools opened below are owned by that same pad.
    MDIForm1& pad = f.Show(true);
    QVERIFY(QTest::qWaitForWindowExposed(&pad));

    // The casts give both branches of the conditional one type.
    QWidget* tool =
        cycling ? static_cast<QWidget*>(f.OpenCycling()) : static_cast<QWidget*>(f.OpenVirtualPanel());
    QVERIFY(tool);
    QVERIFY(QTest::qWaitForWindowExposed(tool));
    // The window system keeps an owned window in front of its owner and minimises the two together. X11
    // window managers are told the owner (WM_TRANSIENT_FOR) only of a dialog-type window.
    QVERIFY(tool->windowHandle());
    QVERIFY(pad.windowHandle());
    QCOMPARE(tool->windowHandle()->transientParent(), pad.windowHandle());
    QCOMPARE(tool->windowHandle()->type(), Qt::Dialog);
    QVERIFY(!tool->isModal());
}

// The close is queued so it runs inside exec(). exec() must return 0, meaning the program ended
// itself despite the tool that refuses to close. The 5-second guard instead exits with 1 and sets
// gaveUp.
void tst_LaunchPad::closingEndsTheProgramWithAToolOpen() {
    Fixture f;
    MDIForm1 pad(f.state, f.test.platform);
    pad.SetTools([](ToolHost& host) { return new StubbornTool(host.HostWindow()); }, nullptr);
    pad.Load();
    pad.show();
    pad.mnuVirtualPanel->trigger();

    bool gaveUp = false;
    QTimer::singleShot(0, &pad, &QWidget::close);
    QTimer::singleShot(5000, qApp, [&gaveUp] {
        gaveUp = true;
        QCoreApplication::exit(1);
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!gaveUp);
}

// The port starts at 2. OK keeps the option that is checked (2 if none was clicked) and rebuilds
// the caption; Cancel and the close box throw the click away and leave the caption alone.
void tst_LaunchPad::comPortDialog_data() {
    QTest::addColumn<int>("click");     // option clicked in the dialog, 0 for none
    QTest::addColumn<QString>("leave"); // "ok", "cancel" or "close"
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("captionRebuilt");

    QTest::newRow("OK untouched keeps 2") << 0 << "ok" << 2 << true;
    QTest::newRow("Cancel after COM 4 keeps 2") << 4 << "cancel" << 2 << false;
    QTest::newRow("close box after COM 1 keeps 2") << 1 << "close" << 2 << false;
    QTest::newRow("OK after COM 3 gives 3") << 3 << "ok" << 3 << true;
}

void tst_LaunchPad::comPortDialog() {
    QFETCH(int, click);
    QFETCH(QString, leave);
    QFETCH(int, port);
    QFETCH(bool, captionRebuilt);

    Fixture f;
    // Beside each port the dialog names its device: the default one, or the one ports.ini maps it to.
    QVERIFY(WriteAll(f.test.folder.filePath(QStringLiteral("ports.ini")),
                     "COM2=/dev/serial/by-id/usb chiller\n"));
    MDIForm1 pad(f.state, f.test.platform);
    pad.Load();
    pad.show();
    // Set after Load, so the dialog must open on 2 rather than on the start-up port.
    f.state.ComPort = 2;
    // OK rebuilds the caption from the fixed caption, not from the one it finds.
    pad.setWindowTitle(QStringLiteral("stale caption"));

    // Filled inside the timer and checked only after trigger() returns, because a failing QCOMPARE
    // inside the lambda would only return from the lambda.
    struct Seen {
        bool found = false;
        bool modal = false;
        QString caption;
        qint16 selectedAtOpen = 0;
        QList<bool> checked;
        QStringList texts, tips, devices, deviceNames;
        bool buttonsPlain = false;
        QString focus;
    } seen;
    // trigger() opens the dialog modally, so this zero-delay timer fires inside the dialog's loop.
    // If no dialog is found, seen.found stays false and the test fails below.
    QTimer::singleShot(0, &pad, [&] {
        auto* dialog = pad.findChild<frmComSelect*>();
        if (!dialog)
            return;
        seen.found = true;
        seen.modal = QApplication::activeModalWidget() == dialog;
        seen.caption = dialog->windowTitle();
        seen.selectedAtOpen = dialog->SelectedPort;
        // The keyboard starts on the selected option.
        if (QTest::qWaitForWindowActive(dialog))
            seen.focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                     : QStringLiteral("no focus");
        // A missing device label is recorded as a null string, so the check on deviceNames also
        // fails when a label is missing, not only when its accessible name is empty.
        for (int n = 1; n <= 4; ++n) {
            seen.checked.append(dialog->Option(n)->isChecked());
            seen.texts.append(dialog->Option(n)->text());
            seen.tips.append(dialog->Option(n)->toolTip());
            auto* device = dialog->findChild<QLabel*>(QStringLiteral("lblDevice%1").arg(n));
            seen.devices.append(device ? device->text() : QString());
            seen.deviceNames.append(device ? device->accessibleName() : QString());
        }
        // Neither button may be a default or auto-default button.
        seen.buttonsPlain = !dialog->cmdOK->autoDefault() && !dialog->cmdOK->isDefault() &&
                            !dialog->cmdCancel->autoDefault() && !dialog->cmdCancel->isDefault();
        if (click)
            QTest::mouseClick(dialog->Option(click), Qt::LeftButton);
        if (leave == QLatin1String("ok"))
            QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        else if (leave == QLatin1String("cancel"))
            QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
        else
            dialog->close();
    });
    // Returns only after the timer's code has closed the dialog.
    pad.mnuSelectComPort->trigger();

    QVERIFY(seen.found);
    QVERIFY(seen.modal);
    QCOMPARE(seen.caption, QStringLiteral("Com Port Selection"));
    QCOMPARE(seen.selectedAtOpen, qint16(2));
    QCOMPARE(seen.focus, QStringLiteral("optCom2"));
    QCOMPARE(seen.checked, (QList<bool>{false, true, false, false}));
    QCOMPARE(seen.texts, (QStringList{QStringLiteral("COM 1"), QStringLiteral("COM 2"),
                                      QStringLiteral("COM 3"), QStringLiteral("COM 4")}));
    QCOMPARE(seen.tips, (QStringList{QStringLiteral("Select Com 1 as communications port"),
                                     QStringLiteral("Select Com 2 as communications port"),
                                     QStringLiteral("Select Com 3 as communications port"),
                                     QStringLiteral("Select Com 4 as communications port")}));
    QCOMPARE(seen.devices,
             (QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/serial/by-id/usb chiller"),
                          QStringLiteral("/dev/ttyS2"), QStringLiteral("/dev/ttyS3")}));
    QVERIFY(!seen.deviceNames.contains(QString()));
    QVERIFY(seen.buttonsPlain);

    QCOMPARE(f.state.ComPort, qint16(port));
    QCOMPARE(pad.windowTitle(), captionRebuilt ? Title + QStringLiteral(" on COM Port  %1").arg(port)
                                               : QStringLiteral("stale caption"));
    // The dialog must be deleted after closing, not just hidden.
    QVERIFY(!pad.findChild<frmComSelect*>());
    // Choosing a port never writes the configuration; only Save Defaults does.
    QVERIFY(!QFile::exists(f.test.folder.filePath(QStringLiteral("Glemo.ini"))));
}

void tst_LaunchPad::chosenPortSavedForNextStart() {
    Fixture f;
    {
        MDIForm1 pad(f.state, f.test.platform);
        pad.Load();
        pad.show();
        QTimer::singleShot(0, &pad, [&] {
            if (auto* dialog = pad.findChild<frmComSelect*>()) {
                dialog->optCom3->setChecked(true);
                dialog->cmdOK->click();
            }
        });
        pad.mnuSelectComPort->trigger();
        // Clears Load's start-up box, so the save box is the only one counted.
        f.prompter.boxes.clear();
        pad.mnuSaveDefaults->trigger();
    }
    QFile file(f.test.folder.filePath(QStringLiteral("Glemo.ini")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("PORT=COM3\r\n"));
    QCOMPARE(f.prompter.boxes.size(), 1);
    QCOMPARE(f.prompter.boxes[0].title, QStringLiteral("CONFIGURATION SAVED"));

    // A fresh ProgramState, so the port can only come from the saved file.
    ProgramState next;
    MDIForm1 again(next, f.test.platform);
    again.Load();
    QCOMPARE(f.prompter.boxes.size(), 2);
    QCOMPARE(f.prompter.boxes[1].title, QStringLiteral("CONFIGURATION LOADED"));
    QCOMPARE(again.windowTitle(), QStringLiteral("Glemo Vizevo Control Launch Pad on COM Port  3"));
}

QTEST_MAIN(tst_LaunchPad)
#include "tst_launchpad.moc"

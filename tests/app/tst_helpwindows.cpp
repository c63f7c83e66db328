/*
 * Checks the program's help surfaces: the version-notes bytes, the alarm-codes box, the About
 * dialog's controls and keys, and how F1 reaches the user's manual. Each test builds its own
 * objects and records every message box through a scripted prompter. The F1 tests build a
 * HelpLauncher over the TestPlatform's help-viewer fake and a HelpKeyFilter over that launcher.
 * They then send real key clicks to an active window and compare what the fake was asked to open.
 * Several tests wait for a window to become active, so they need a display where windows can take
 * focus.
 */
#include "app/AlarmCodes.h"
#include "app/Help.h"
#include "app/HelpKeyFilter.h"
#include "app/VersionNotes.h"
#include "app/frmAbout.h"

#include "TestPlatform.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <utility>

namespace {

// Runs one step while its box is up, as a user pressing a key inside the message box would.
class ReenteringPrompter : public ScriptedPrompter {
public:
    // The base records the box first; then WhileUp runs once. std::exchange empties the member
    // before the call, so a Show reached from inside that step finds nothing to run and cannot
    // recurse, and the test can check the step was used.
    Answer Show(const QString& title, const QString& text, Icon icon, Buttons buttons) override {
        const Answer answer = ScriptedPrompter::Show(title, text, icon, buttons);
        if (WhileUp)
            std::exchange(WhileUp, nullptr)();
        return answer;
    }
    // A one-shot step run while the box is up; left empty, Show acts exactly like
    // ScriptedPrompter.
    std::function<void()> WhileUp;
};

// The exact expected bytes: CRLF line ends and space runs built with QByteArray(n, ' '), so the
// padding counts (18, 7, 7 and a closing 43) are checked to the byte instead of being retyped
// inside literals.
QByteArray ExpectedNotes() {
    return QByteArray("\r\n"
                      "*** PRESS THE F1 KEY TO VIEW THE USERS MANUAL ***\r\n"
                      "\r\n"
                      "Revision Notes:\r\n"
                      "\r\n"
                      "v1.2.4  3/27/2001 Parsing of TE3 command with two CRLF\r\n") +
           QByteArray(18, ' ') +
           "doesnt work - Disabled from menu.\r\n"
           "v1.2.3  Has File Logging Visible for COM Timeouts.\r\n"
           "v1.2.2  Bug Fix: Cycling always uses Step 1.\r\n"
           "\r\n"
           "v1.2.0 Added independant times intervals for \r\n" +
           QByteArray(7, ' ') + "each temperature in the cycling dialog. \r\n" + QByteArray(7, ' ') +
           "Also added the online User's Manual (F1).\r\n" + QByteArray(43, ' ') + "\r\n\r\n";
}

// Looks a child up by objectName, searching all descendants. qFatal ends the whole test run rather
// than returning null, so callers may dereference the result without a check.
template <typename T> T* Control(QWidget& window, const char* name) {
    T* control = window.findChild<T*>(QLatin1String(name));
    if (!control)
        qFatal("control %s missing", name);
    return control;
}

} // namespace

// QTEST_MAIN runs each private slot in declaration order; a slot ending in _data supplies the rows
// for the slot of the same name, which is run once per row.
class tst_HelpWindows : public QObject {
    Q_OBJECT

private slots:
    void versionNotes();
    void alarmCodes();
    void aboutBoxLoad();
    void aboutBoxShowsNotesEachTime();
    void aboutBoxCloses_data();
    void aboutBoxCloses();
    void f1OpensManual_data();
    void f1OpensManual();
    void manualFailureShowsOneBox_data();
    void manualFailureShowsOneBox();
};

// The full compare catches any byte change; the two extra checks give a plainer failure when only
// the leading CRLF or the trailing 43 spaces and blank line go wrong.
void tst_HelpWindows::versionNotes() {
    const QByteArray notes = BuildVersionNotes();
    QCOMPARE(notes, ExpectedNotes());
    QVERIFY(notes.startsWith("\r\n"));
    QVERIFY(notes.endsWith(QByteArray(43, ' ') + "\r\n\r\n"));
}

// A fresh prompter starts with no boxes, so the count of 1 proves ShowAlarmCodes shows exactly one
// box.
void tst_HelpWindows::alarmCodes() {
    ScriptedPrompter prompter;
    ShowAlarmCodes(prompter);

    QCOMPARE(prompter.boxes.size(), 1);
    const ScriptedPrompter::Box& box = prompter.boxes.first();
    QCOMPARE(box.title, QStringLiteral("ALARM CODES"));
    QCOMPARE(box.icon, Prompter::Icon::Information);
    QCOMPARE(box.buttons, Prompter::Buttons::Ok);
    QCOMPARE(box.text, QStringLiteral("These are the standard Alarm codes for Glemo Chillers.\r\n"
                                      "Please consult your chiller's manual for exact meanings.\r\n"
                                      "\r\n"
                                      "1=  Condenser Hot\r\n"
                                      "2=  Low Freon\r\n"
                                      "3=  RTD Open\r\n"
                                      "4=  Push Reset\r\n"
                                      "5=  Interlock Switch\r\n"
                                      "6=  Fill Tank #1\r\n"
                                      "7=  Fill Tank #2\r\n"
                                      "8=  Low Flow\r\n"
                                      "9=  Fill Tank #3\r\n"
                                      "10= Phase Missing\r\n"
                                      "11= Phase Reversed\r\n"
                                      "12= Test Alarm\r\n"
                                      "13= Low AC Line Voltage\r\n"
                                      "14= Resistance Low\r\n"
                                      "15= Tank x too Hot\r\n"
                                      "\r\n"));
    // The shown text must equal AlarmCodesText(), so the box and the standalone text cannot drift
    // apart.
    QCOMPARE(AlarmCodesText(), box.text);
}

// The dialog is built but never shown, so only what construction sets up is checked here.
void tst_HelpWindows::aboutBoxLoad() {
    frmAbout about(nullptr);

    QCOMPARE(about.windowTitle(), QStringLiteral("About Glemo Vizevo"));
    QCOMPARE(Control<QLabel>(about, "lblTitle")->text(), QStringLiteral("Glemo Vizevo"));
    QCOMPARE(Control<QLabel>(about, "lblVersion")->text(), QStringLiteral("Version 1.3.0"));
    QVERIFY(Control<QLabel>(about, "lblDescription")
                ->text()
                .startsWith(QStringLiteral("Vizevo Chiller Control Program")));
    QCOMPARE(Control<QWidget>(about, "Image1")->toolTip(),
             QStringLiteral("The best Chillers are from Glemo!"));
    QVERIFY(Control<QWidget>(about, "picIcon"));

    auto* ok = Control<QPushButton>(about, "cmdOK");
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());

    auto* notes = Control<QPlainTextEdit>(about, "Text1");
    QVERIFY(notes->isReadOnly());
    // Read-only yet still selectable with the mouse, so the notes can be copied but not edited.
    QVERIFY(notes->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(notes->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(notes->font().pointSize(), 9);
    QVERIFY(notes->font().families().contains(QStringLiteral("Courier New")));
}

// The expected text is the notes with each CRLF turned into a bare LF, as the editor hands the
// text back.
void tst_HelpWindows::aboutBoxShowsNotesEachTime() {
    const QString expected =
        QString::fromLatin1(ExpectedNotes()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList shown;
    // Two separate dialogs, each filled and shown once; equal results show a second opening
    // neither appends to nor loses the notes.
    for (int opening = 0; opening < 2; ++opening) {
        frmAbout about(nullptr);
        about.SetNotes(BuildVersionNotes());
        about.show();
        shown.append(Control<QPlainTextEdit>(about, "Text1")->toPlainText());
        about.close();
    }
    QCOMPARE(shown.first(), expected);
    QVERIFY(shown.first().startsWith(u'\n'));
    QCOMPARE(shown.last(), shown.first());
}

// Esc must reject and both Return keys must accept. The "in the notes" rows put focus in the
// read-only editor to check that it does not swallow these keys.
void tst_HelpWindows::aboutBoxCloses_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("inNotes");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << false;
    QTest::newRow("Enter") << int(Qt::Key_Return) << false;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false;
    QTest::newRow("Enter in the notes") << int(Qt::Key_Return) << true;
    QTest::newRow("Esc in the notes") << int(Qt::Key_Escape) << true;
}

void tst_HelpWindows::aboutBoxCloses() {
    QFETCH(int, key);
    QFETCH(bool, inNotes);
    frmAbout about(nullptr);
    about.SetNotes(BuildVersionNotes());
    about.show();
    // Keys go to the window handle, so the dialog must be active first; focus is moved to the
    // editor only after activation so that it stays there.
    QVERIFY(QTest::qWaitForWindowActive(&about));
    if (inNotes)
        Control<QPlainTextEdit>(about, "Text1")->setFocus();

    QTest::keyClick(about.windowHandle(), Qt::Key(key));

    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), key == Qt::Key_Escape ? int(QDialog::Rejected) : int(QDialog::Accepted));
}

// Each row sets whether the .chm exists beside the program, whether a desktop viewer is registered
// and whether it succeeds, whether a modal dialog is up, and the modifiers held. handedToDesktop
// counts hand-offs to the desktop viewer; shownInWindow counts topics sent to the help window. For
// example, "desktop viewer fails" expects 1 and 1: the desktop is tried once, then the help window
// opens as a fallback.
void tst_HelpWindows::f1OpensManual_data() {
    QTest::addColumn<bool>("compiled");      // "Glemo Vizevo Help.chm" is beside the program
    QTest::addColumn<bool>("desktopViewer"); // the desktop has a viewer registered for it
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("handedToDesktop");
    QTest::addColumn<int>("shownInWindow");
    QTest::newRow("no compiled file: help window") << false << true << true << false << 0 << 0 << 1;
    QTest::newRow("no desktop viewer: help window") << true << false << true << false << 0 << 0 << 1;
    QTest::newRow("desktop viewer: it alone") << true << true << true << false << 0 << 1 << 0;
    QTest::newRow("desktop viewer fails: help window") << true << true << false << false << 0 << 1 << 1;
    QTest::newRow("inside a modal dialog") << false << false << true << true << 0 << 0 << 1;
    QTest::newRow("desktop viewer, modal dialog") << true << true << true << true << 0 << 1 << 0;
    QTest::newRow("Shift+F1 is not help")
        << true << true << true << false << int(Qt::ShiftModifier) << 0 << 0;
}

void tst_HelpWindows::f1OpensManual() {
    QFETCH(bool, compiled);
    QFETCH(bool, desktopViewer);
    QFETCH(bool, desktopOpens);
    QFETCH(bool, modal);
    QFETCH(int, modifiers);
    QFETCH(int, handedToDesktop);
    QFETCH(int, shownInWindow);
    // TestPlatform supplies a temporary folder and the help-viewer and prompter fakes.
    TestPlatform test;
    const QString path = test.folder.filePath(QStringLiteral("Glemo Vizevo Help.chm"));
    // An empty file is enough, since only whether it exists matters; the QFile closes when it
    // leaves this block.
    if (compiled) {
        QFile manual(path);
        QVERIFY(manual.open(QIODevice::WriteOnly));
    }
    test.helpViewer.desktopViewer = desktopViewer;
    test.helpViewer.desktopOpens = desktopOpens;
    HelpLauncher launcher(test.helpViewer, test.prompter);
    launcher.SetHelpFile(path);
    HelpKeyFilter filter(launcher, nullptr);

    // A text box holds the focus, as in most windows of the program.
    QWidget window;
    // The window owns the edit, and then the layout, through parenting, so both go with it at the
    // end of the test.
    auto* edit = new QLineEdit(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(edit);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();

    // exec() runs a nested event loop; the zero-delay timer fires inside it, presses F1 on the
    // dialog and then rejects it so that exec returns. This checks that F1 still works while a
    // modal dialog blocks the main window.
    if (modal) {
        QDialog dialog(&window);
        new QVBoxLayout(&dialog);
        dialog.layout()->addWidget(new QLineEdit(&dialog));
        QTimer::singleShot(0, &dialog, [&] {
            QTest::keyClick(dialog.windowHandle(), Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
            dialog.reject();
        });
        dialog.exec();
    } else {
        QTest::keyClick(window.windowHandle(), Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
    }

    // QStringList(n, path) holds n copies of the path, so a row expecting 0 needs an empty list
    // and a row expecting 1 needs the path exactly once.
    QCOMPARE(test.helpViewer.opened, QStringList(handedToDesktop, path));
    QCOMPARE(test.helpViewer.topics.size(), shownInWindow);
    // The help window is given the .qhc collection beside the .chm, once for each topic shown.
    QCOMPARE(test.helpViewer.collections,
             QStringList(shownInWindow, test.folder.filePath(QStringLiteral("Glemo Vizevo Help.qhc"))));
    // No row may show a box, including the fallback rows.
    QVERIFY(test.prompter.boxes.isEmpty());
}

// Both rows end with every route failing; in "nothing to show" there is no .chm, so the desktop
// viewer is never tried.
void tst_HelpWindows::manualFailureShowsOneBox_data() {
    QTest::addColumn<bool>("compiled");
    QTest::addColumn<int>("desktopCalls");
    QTest::newRow("nothing to show") << false << 0;
    QTest::newRow("desktop viewer and help window fail") << true << 1;
}

void tst_HelpWindows::manualFailureShowsOneBox() {
    QFETCH(bool, compiled);
    QFETCH(int, desktopCalls);
    TestPlatform test;
    const QString path = test.folder.filePath(QStringLiteral("Glemo Vizevo Help.chm"));
    if (compiled) {
        QFile manual(path);
        QVERIFY(manual.open(QIODevice::WriteOnly));
    }
    // A desktop viewer exists but fails, and the help window cannot show topics, so opening the
    // manual must fail.
    test.helpViewer.desktopViewer = true;
    test.helpViewer.desktopOpens = false;
    test.helpViewer.showsTopics = false;
    ReenteringPrompter prompter;
    HelpLauncher launcher(test.helpViewer, prompter);
    launcher.SetHelpFile(path);
    HelpKeyFilter filter(launcher, nullptr);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // F1 again while the box is up must not stack a second box.
    prompter.WhileUp = [&] { QTest::keyClick(window.windowHandle(), Qt::Key_F1); };

    QTest::keyClick(window.windowHandle(), Qt::Key_F1);

    // One box even though F1 was pressed twice.
    QCOMPARE(prompter.boxes.size(), 1);
    const ScriptedPrompter::Box& box = prompter.boxes.first();
    QCOMPARE(box.title, QStringLiteral("USER'S MANUAL"));
    // The box names the .qhc collection, not the .chm that was handed to the desktop.
    QCOMPARE(box.text, QStringLiteral("Cannot open the user's manual: ") +
                           test.folder.filePath(QStringLiteral("Glemo Vizevo Help.qhc")));
    QCOMPARE(box.icon, Prompter::Icon::Exclamation);
    QCOMPARE(box.buttons, Prompter::Buttons::Ok);
    QCOMPARE(test.helpViewer.opened.size(), desktopCalls);
    // One attempt at the help window: the nested F1 press did not start a second attempt.
    QCOMPARE(test.helpViewer.topics.size(), 1);
    // An empty WhileUp proves the box really came up and the nested press was sent.
    QVERIFY(!prompter.WhileUp);
}

// The moc output is included because the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(tst_HelpWindows)
#include "tst_helpwindows.moc"

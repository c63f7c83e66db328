/*
 * Tests the program's help. F1 in each window should ask for that window's chapter, and the help
 * window built from the collection should show every topic, search, go back, forward and home,
 * refuse a broken collection and leave the installed collection untouched. The F1 test drives a
 * LaunchPadFixture and reads the topics list of the fixture's help viewer, so no real help window
 * opens there. The other tests open a HelpWindow directly on the built collection or go through
 * DesktopHelpViewer. Windows that DesktopHelpViewer opens are found again among the top-level
 * widgets with OpenHelpWindow and counted with HelpWindows.
 */
#include "app/DesktopHelpViewer.h"
#include "app/HelpKeyFilter.h"
#include "app/HelpTopics.h"
#include "app/HelpWindow.h"
#include "app/MDIForm1.h"
#include "cycling/OutputWindow.h"
#include "cycling/frmCycleLogging.h"
#include "cycling/frmOutput.h"
#include "cycling/frmTemperatures.h"
#include "link/AlertWindow.h"
#include "link/frmAlert.h"
#include "link/frmVirtualPanel.h"
#include "platform/QtPrompter.h"

#include "LaunchPadFixture.h"
#include "QuietHeadless.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHelpEngine>
#include <QHelpSearchEngine>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <private/qguiapplication_p.h>

#include <functional>

namespace {

// The collection the build made from the manual, beside the program.
const QString Collection = QStringLiteral(GLEMO_HELP_COLLECTION);

// Each row of f1OpensChapterOfWindow names one of these windows, and the switch there opens it and
// presses F1 in it.
enum class Window {
    LaunchPad,
    ComSelect,
    About,
    VirtualPanel,
    PanelAlert,
    CycleLogging,
    Temperatures,
    Output,
    CyclingAlert,
    MessageBox,
    FileDialogBox,
};

// Returns the first visible HelpWindow among the top-level widgets, or nullptr. A hidden one is
// skipped, so a help window the user closed counts as not open.
HelpWindow* OpenHelpWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<HelpWindow*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Counts HelpWindow top-level widgets whether shown or hidden, so a hidden window left behind
// still counts. This is what proves that the viewer reuses its one window and that a refused
// collection leaves none.
int HelpWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<HelpWindow*>(widget) ? 1 : 0;
    return count;
}

// Gives the SHA-256 of the whole file, or an empty array when the file cannot be opened. It is
// compared before and after the help window has used the collection.
QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Registers Window with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(Window)

class tst_Manual : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QuietenHeadlessWarnings(); }
    void f1OpensChapterOfWindow_data();
    void f1OpensChapterOfWindow();
    void helpWindowShowsEveryTopic();
    void searchFindsTimeoutChapter();
    void backForwardHome();
    void brokenCollection_data();
    void brokenCollection();
    void oneHelpWindowBroughtToFront();
    void helpWindowUsableInsideModalBox();
    void installedManualOnlyRead();
};

void tst_Manual::f1OpensChapterOfWindow_data() {
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("topic");
    QTest::newRow("launch pad") << Window::LaunchPad << QStringLiteral("launch-pad.html");
    QTest::newRow("COM port dialog") << Window::ComSelect << QStringLiteral("launch-pad.html#com-port");
    QTest::newRow("About box") << Window::About << QStringLiteral("launch-pad.html#about");
    QTest::newRow("Virtual Panel") << Window::VirtualPanel << QStringLiteral("virtual-panel.html");
    QTest::newRow("Alert window of the panel")
        << Window::PanelAlert << QStringLiteral("virtual-panel.html#alert-window");
    QTest::newRow("Cycle/Logging window") << Window::CycleLogging << QStringLiteral("cycle-logging.html");
    QTest::newRow("Temperature Matrix")
        << Window::Temperatures << QStringLiteral("cycle-logging.html#temperature-matrix");
    QTest::newRow("Output window") << Window::Output << QStringLiteral("cycle-logging.html#output-window");
    QTest::newRow("Alert window of a run")
        << Window::CyclingAlert << QStringLiteral("virtual-panel.html#alert-window");
    QTest::newRow("message box over a tool")
        << Window::MessageBox << QStringLiteral("troubleshooting.html#com-port-error");
    QTest::newRow("dialog without a chapter: its owner's")
        << Window::FileDialogBox << QStringLiteral("cycle-logging.html");
}

// F1 pressed in each real window of the program asks the help viewer for that window's chapter, once.
void tst_Manual::f1OpensChapterOfWindow() {
    QFETCH(Window, window);
    QFETCH(QString, topic);
    LaunchPadFixture f;
    MDIForm1& pad = f.Show();
    // The filter is built on the pad's help and lives to the end of the test, so every F1 below
    // passes through it.
    HelpKeyFilter filter(pad.Help(), nullptr);
    // Keys are sent to the window handle, which the pad only has once it is shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&pad));

    // A QVERIFY inside a lambda returns only from the lambda. A null target therefore skips the
    // press, and the final QCOMPARE fails because no topic was asked for.
    const auto pressF1 = [](QWidget* target) {
        QVERIFY(target);
        QTest::keyClick(target->windowHandle(), Qt::Key_F1);
    };
    // F1 inside a modal window, which then closes as the user would close it.
    const auto pressF1InModal = [&](const std::function<void()>& open) {
        // exec() blocks until the modal window closes, so the press is queued first with a zero
        // timer. It then runs inside the modal's own event loop, where activeModalWidget is the
        // window just opened, and closing it lets open() return.
        QTimer::singleShot(0, &pad, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            pressF1(modal);
            if (modal)
                modal->close();
        });
        open();
    };

    switch (window) {
    case Window::LaunchPad:
        pressF1(&pad);
        break;
    case Window::ComSelect:
        pressF1InModal([&] { pad.mnuSelectComPort->trigger(); });
        break;
    case Window::About:
        pressF1InModal([&] { pad.mnuAbout->trigger(); });
        break;
    case Window::VirtualPanel:
        pressF1(f.OpenVirtualPanel());
        break;
    case Window::PanelAlert: {
        frmVirtualPanel* panel = f.OpenVirtualPanel();
        // The alert message makes the panel's alert window appear, so there is a window to press
        // F1 in.
        panel->Alert().AlertMessage("ALARM: 12");
        pressF1(panel->Alert().Window());
        break;
    }
    case Window::CycleLogging:
        pressF1(f.OpenCycling());
        break;
    case Window::Temperatures: {
        frmCycleLogging* cycling = f.OpenCycling();
        // A widget has no window handle until it is shown, so the matrix is shown before the key
        // is sent.
        cycling->Temperatures().show();
        pressF1(&cycling->Temperatures());
        break;
    }
    case Window::Output: {
        frmCycleLogging* cycling = f.OpenCycling();
        // The Output window is reached the way a user reaches it: the check box is ticked and a
        // line of output is appended.
        cycling->chkShowOutput->setChecked(true);
        cycling->Output().AppendOutput("+020.0+020.0");
        pressF1(cycling->Output().Window());
        break;
    }
    case Window::CyclingAlert: {
        frmCycleLogging* cycling = f.OpenCycling();
        cycling->Alert().AlertMessage("STOP: 0");
        pressF1(cycling->Alert().Window());
        break;
    }
    case Window::MessageBox: {
        frmVirtualPanel* panel = f.OpenVirtualPanel();
        // Ask returns while its box is still up, so the box is found as the active modal widget
        // and F1 is pressed in it directly.
        QVERIFY(QTest::qWaitForWindowActive(panel));
        QtPrompter prompter;
        prompter.Ask(QStringLiteral("COM PORT ERROR"), QStringLiteral("Cannot open COM1"),
                     Prompter::Icon::Exclamation, Prompter::Buttons::Ok, nullptr);
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(qobject_cast<QMessageBox*>(box));
        pressF1(box);
        box->close();
        break;
    }
    case Window::FileDialogBox: {
        frmCycleLogging* cycling = f.OpenCycling();
        QVERIFY(QTest::qWaitForWindowActive(cycling));
        // A dialog with no chapter of its own, owned by the Cycle/Logging window. The row expects
        // the owner's topic, cycle-logging.html.
        QDialog dialog(cycling);
        dialog.setObjectName(QStringLiteral("dlgFile"));
        pressF1InModal([&] { dialog.exec(); });
        break;
    }
    }

    // A list of exactly one topic means the key asked once. A repeated request would add a second
    // entry.
    QCOMPARE(f.test.helpViewer.topics, QStringList{topic});
    // No box reached the fixture's prompter, so asking for help raised no error.
    QVERIFY(f.test.prompter.boxes.isEmpty());
}

// Every window's topic is a page of the built collection; the page is shown and named in the window.
void tst_Manual::helpWindowShowsEveryTopic() {
    HelpWindow help(Collection);
    // Ok is false when the collection could not be opened, and every check below would be
    // meaningless.
    QVERIFY(help.Ok());
    QStringList topics{HelpTopics::Home};
    for (const QString& window : HelpTopics::Windows())
        topics.append(HelpTopics::ForWindow(window));
    for (const QString& topic : topics) {
        QVERIFY2(help.ShowTopic(topic), qPrintable(topic));
        // The source must be the topic's URL with its anchor, for example
        // cycle-logging.html#output-window.
        QCOMPARE(help.Browser().source(), HelpTopics::Url(topic));
        QVERIFY2(!help.Browser().documentTitle().isEmpty(), qPrintable(topic));
        // More than 200 characters of text rules out an empty page.
        QVERIFY2(help.Browser().toPlainText().size() > 200, qPrintable(topic));
    }
    // Showing a topic also shows the window.
    QVERIFY(help.isVisible());
}

void tst_Manual::searchFindsTimeoutChapter() {
    HelpWindow help(Collection);
    QVERIFY(help.Ok());
    // The spy is attached before the search starts so an early signal is not lost.
    QSignalSpy finished(&help, &HelpWindow::SearchFinished);
    help.ShowTopic(HelpTopics::Home);
    // Asked at once: the search waits for the index that the window builds when it opens.
    help.Search(QStringLiteral("time-out"));
    // Up to a minute, because the index is built first.
    QVERIFY(finished.wait(60000));
    // The signal's first argument must be positive for the search to count as having found
    // something.
    QVERIFY(finished.first().first().toInt() > 0);

    QStringList pages;
    // The chapter is looked for by file name among the first 50 results.
    for (const QHelpSearchResult& result : help.Engine().searchEngine()->searchResults(0, 50))
        pages.append(result.url().fileName());
    QVERIFY2(pages.contains(QStringLiteral("timeouts.html")), qPrintable(pages.join(QLatin1Char(' '))));
    // The search box keeps the query that was searched.
    QCOMPARE(help.findChild<QLineEdit*>(QStringLiteral("txtSearch"))->text(), QStringLiteral("time-out"));
}

void tst_Manual::backForwardHome() {
    HelpWindow help(Collection);
    QVERIFY(help.Ok());
    auto* back = help.findChild<QToolButton*>(QStringLiteral("cmdBack"));
    auto* forward = help.findChild<QToolButton*>(QStringLiteral("cmdForward"));
    auto* home = help.findChild<QToolButton*>(QStringLiteral("cmdHome"));
    help.ShowTopic(QStringLiteral("virtual-panel.html"));
    // With only one page shown there is no history yet, so Back is disabled.
    QVERIFY(!back->isEnabled());
    help.ShowTopic(QStringLiteral("cycle-logging.html#output-window"));

    // History is virtual-panel.html then cycle-logging.html#output-window. Back returns to the
    // first page, Forward returns to the second, and Home goes to HelpTopics::Home.
    back->click();
    QCOMPARE(help.Browser().source(), HelpTopics::Url(QStringLiteral("virtual-panel.html")));
    QVERIFY(forward->isEnabled());
    forward->click();
    QCOMPARE(help.Browser().source(), HelpTopics::Url(QStringLiteral("cycle-logging.html#output-window")));
    home->click();
    QCOMPARE(help.Browser().source(), HelpTopics::Url(HelpTopics::Home));
}

void tst_Manual::brokenCollection_data() {
    // The text "real" stands for a copy of the built collection. Any other non-empty text is
    // written as the file's content.
    QTest::addColumn<QByteArray>("collection"); // empty: no file
    // Whether the documentation file is copied beside the collection.
    QTest::addColumn<bool>("documentation");
    QTest::newRow("no collection") << QByteArray() << true;
    QTest::newRow("collection of garbage") << QByteArray("not a help collection\n") << true;
    // A real collection whose documentation file is absent.
    QTest::newRow("documentation missing") << QByteArray("real") << false;
}

// A missing or broken collection opens no window: F1 then tells the user, once (see the launcher's test).
void tst_Manual::brokenCollection() {
    QFETCH(QByteArray, collection);
    QFETCH(bool, documentation);
    QTemporaryDir folder;
    // The collection sits under its usual file name in an empty temporary folder, so only what
    // this row puts there can be found.
    const QString path = folder.filePath(HelpTopics::CollectionFile);
    if (collection == "real") {
        QVERIFY(QFile::copy(Collection, path));
    } else if (!collection.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(collection);
    }
    if (documentation) {
        QVERIFY(QFile::copy(QFileInfo(Collection).dir().filePath(HelpTopics::DocumentationFile),
                            folder.filePath(HelpTopics::DocumentationFile)));
    }

    DesktopHelpViewer viewer;
    // ShowTopic reports failure, and no HelpWindow is left, not even a hidden one that HelpWindows
    // would count.
    QVERIFY(!viewer.ShowTopic(path, HelpTopics::Home));
    QCOMPARE(HelpWindows(), 0);
}

void tst_Manual::oneHelpWindowBroughtToFront() {
    DesktopHelpViewer viewer;
    QVERIFY(viewer.ShowTopic(Collection, QStringLiteral("virtual-panel.html")));
    HelpWindow* help = OpenHelpWindow();
    QVERIFY(help);
    // Minimised and then hidden, as a window the user minimised and then closed.
    help->showMinimized();
    help->hide(); // closed by the user

    // A second request must revive that same window. There must be one window, it must be the same
    // pointer, it must be visible and restored, and it must show the new topic.
    QVERIFY(viewer.ShowTopic(Collection, QStringLiteral("cycle-logging.html#temperature-matrix")));
    QCOMPARE(HelpWindows(), 1);
    QCOMPARE(OpenHelpWindow(), help);
    QVERIFY(!help->isMinimized());
    QCOMPARE(help->Browser().source(),
             HelpTopics::Url(QStringLiteral("cycle-logging.html#temperature-matrix")));
}

// F1 inside a modal message box opens a help window that takes the keyboard, though the box stays up.
void tst_Manual::helpWindowUsableInsideModalBox() {
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    QtPrompter prompter;
    prompter.Ask(QStringLiteral("COM PORT ERROR"), QStringLiteral("Cannot open COM1"),
                 Prompter::Icon::Exclamation, Prompter::Buttons::Ok, nullptr);
    QWidget* box = QApplication::activeModalWidget();
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box));

    DesktopHelpViewer viewer;
    // The topic is chosen from the box's title, as F1 in the box would choose it.
    QVERIFY(viewer.ShowTopic(Collection, HelpTopics::ForMessage(box->windowTitle())));
    HelpWindow* help = OpenHelpWindow();
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    // The window system must not block the help window for the modal box, or it could take no
    // input.
    QVERIFY(!QGuiApplicationPrivate::instance()->isWindowBlocked(help->windowHandle()));
    auto* search = help->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    search->setFocus();
    // Through the window system, as a user's keys come, which a blocked window would not take.
    for (const char key : QByteArray("cable"))
        QTest::keyClick(help->windowHandle(), key);

    // The typed text arrived, and the box is still up behind the help window.
    QCOMPARE(search->text(), QStringLiteral("cable"));
    QVERIFY(box->isVisible());
    box->close();
}

// The program's folder may be read-only: the window works on a copy, writes nothing beside the collection
// and leaves nothing behind.
void tst_Manual::installedManualOnlyRead() {
    QTemporaryDir installed;
    const QString collection = installed.filePath(HelpTopics::CollectionFile);
    QVERIFY(QFile::copy(Collection, collection));
    QVERIFY(QFile::copy(QFileInfo(Collection).dir().filePath(HelpTopics::DocumentationFile),
                        installed.filePath(HelpTopics::DocumentationFile)));
    // The digest and the full file list, hidden files included, are taken before the window opens
    // and compared after it is gone.
    const QByteArray before = Digest(collection);
    const QStringList files =
        QDir(installed.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QString working;
    {
        // The window is scoped so that its destructor runs before the working copy is checked to
        // be gone.
        HelpWindow help(collection);
        QVERIFY(help.Ok());
        QSignalSpy finished(&help, &HelpWindow::SearchFinished);
        help.Search(QStringLiteral("alarm"));
        QVERIFY(finished.wait(60000));
        // The engine's collection file lies in another folder, so the working copy is not beside
        // the installed collection.
        working = QFileInfo(help.Engine().collectionFile()).path();
        QVERIFY(working != installed.path());
        QVERIFY(QFileInfo::exists(working));
    }

    QVERIFY(!QFileInfo::exists(working));
    QCOMPARE(Digest(collection), before);
    // The same entries as before: no index or other file was added beside the collection.
    QCOMPARE(QDir(installed.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), files);
}

QTEST_MAIN(tst_Manual)
#include "tst_manual.moc"

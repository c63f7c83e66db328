/*
 * Drives OutputWindow, which owns a frmOutput window for the chiller's output. The Owner fixture
 * holds a shown parent widget, a ProgramState whose ComPort goes into the caption, and a
 * ShowOutput switch that OutputWindow reads through a lambda. When the switch is on, AppendOutput
 * creates and shows the window on the first line, keeps the bytes as Text and mirrors them in
 * txtOutput. SetStopCycling prepares the window even while it is hidden. Closing or Unload drops
 * the window and the text, so the next line opens a fresh window with its load settings. The tests
 * also cover the text limit, the font-size bar, the signals to the owner and the resize rule.
 */
#include "cycling/OutputWindow.h"
#include "cycling/frmOutput.h"
#include "platform/ProgramState.h"
#include "platform/Text8.h"

#include "FacePixel.h"
#include "LogBoxText.h"
#include "QueuedEvents.h"
#include "QuietHeadless.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace {

QString Shown(const frmOutput& window) {
    return LogBoxText(window.txtOutput);
}

QString Expected(const QByteArray& bytes) {
    // What the box should show for the given bytes: decoded through Text8's display code page,
    // with each CR LF turned into the single line break Shown reads back.
    QString text = Text8::ToDisplay(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// A text of exactly `size` characters made of lines of 50 ending CR LF, the first line marked, and the
// remainder in a last line without its line break.
QByteArray Lines(int size, bool lineFeeds = true) {
    // The first line holds a non-ASCII byte to check that 8-bit characters survive trimming; it is
    // padded with dots to 48 bytes plus its 2-byte break, so every full line is 50 bytes.
    QByteArray first = QByteArrayLiteral("first line \xB0"
                                         "C");
    // Without line feeds, the break is replaced by two filler bytes: the sizes stay the same, but
    // the text contains no '\n' at all.
    first += QByteArray(48 - first.size(), '.') + (lineFeeds ? "\r\n" : "..");
    QByteArray text = first;
    while (text.size() + 50 <= size)
        text += QByteArray(48, lineFeeds ? 'x' : 'y') + (lineFeeds ? "\r\n" : "yy");
    // For Lines(10001), 200 lines of 50 bytes reach 10000 and one 'z' forms the last line;
    // Lines(10000) ends exactly on a break and has no 'z'.
    text += QByteArray(size - text.size(), 'z');
    return text;
}

// The Cycle/Logging window with its Output window and the feed switch the Output window reads.
struct Owner {
    // Members are initialised in declaration order, so state, ShowOutput and owner exist before
    // output is built with them. The lambda reads ShowOutput at each call, so a test can flip the
    // switch after construction.
    explicit Owner(qint16 port = 1) : output(&owner, state, [this] { return ShowOutput; }) {
        state.ComPort = port;
        owner.resize(300, 200);
        // The owner is shown, so it has the window handle that the Output window's transient
        // parent is compared with.
        owner.show();
    }
    ProgramState state;
    bool ShowOutput = true;
    QWidget owner;
    OutputWindow output;
};

// "Stop Cycling" shows a light red face.
bool LightRed(QPushButton& button) {
    return FacePixel(&button) == QColor(255, 192, 192);
}

} // namespace

class tst_OutputWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QuietenHeadlessWarnings(); }
    void firstAppendShowsDesignWindowWithPortInCaption();
    void nothingShownWhileFeedIsOff();
    void textLimit_data();
    void textLimit();
    void fontSize_data();
    void fontSize();
    void stopCyclingState_data();
    void stopCyclingState();
    void continuousUpdateTellsOwner();
    void stopCyclingTellsOwnerWhoUnloads();
    void closedWindowComesBackWithLineAlone_data();
    void closedWindowComesBackWithLineAlone();
    void resizeRule_data();
    void resizeRule();
};

void tst_OutputWindow::firstAppendShowsDesignWindowWithPortInCaption() {
    Owner tool(2);
    tool.output.AppendOutput(QByteArrayLiteral("New Output from chiller...\r\n"));
    frmOutput* window = tool.output.Window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // The port number follows two spaces in the caption.
    QCOMPARE(window->windowTitle(), QStringLiteral("Output received from COM Port  2"));
    // Assistive technology reads the caption as the window's name.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), window->windowTitle());
    QCOMPARE(Shown(*window), QStringLiteral("New Output from chiller...\n"));
    const QTextCursor caret = window->txtOutput->textCursor();
    QVERIFY(caret.atEnd() && !caret.hasSelection());

    // An owned, sizeable top-level window without a maximise button, of its first size.
    QVERIFY(window->isWindow());
    QCOMPARE(window->parentWidget(), &tool.owner);
    // Kept in front of its owner: X11 window managers are told the owner only of a dialog-type window.
    QCOMPARE(window->windowHandle()->transientParent(), tool.owner.windowHandle());
    QCOMPARE(window->windowHandle()->type(), Qt::Dialog);
    QVERIFY(!window->isModal());
    QVERIFY(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // PxX and PxY turn twips into pixels per axis, as the 120-twip margin in resizeRule shows; the
    // text box keeps 60 twips at the left and 120 in all across the width.
    QCOMPARE(window->size(), QSize(window->PxX(8490 - 120), window->PxY(4065 - 405)));
    QCOMPARE(window->txtOutput->geometry().left(), window->PxX(60));
    QCOMPARE(window->txtOutput->width(), window->width() - window->PxX(120));
    QVERIFY(window->txtOutput->geometry().bottom() < window->cmdStop2->geometry().top());
    QVERIFY(window->Image1->geometry().right() < window->width());

    QVERIFY(window->txtOutput->isReadOnly());
    QCOMPARE(window->txtOutput->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(window->txtOutput->font().pointSizeF(), 9.75);
    QVERIFY(window->txtOutput->font().families().contains(QStringLiteral("Courier New")));
    QCOMPARE(window->txtOutput->toolTip(),
             QStringLiteral("These are the data transmisssions from the chiller."));
    QCOMPARE(window->txtOutput->accessibleName(), QStringLiteral("Output text"));
    QCOMPARE(window->VScroll1->accessibleName(), QStringLiteral("Font size"));
    QCOMPARE(window->Label1->text(), QStringLiteral("Font Size"));
    QCOMPARE(window->Label1->toolTip(), QStringLiteral("Changes the font size in this window."));
    QCOMPARE(window->chkUpdateOutput->text(), QStringLiteral("Continuous Update"));
    QVERIFY(window->chkUpdateOutput->isChecked());
    QCOMPARE(window->chkUpdateOutput->toolTip(),
             QStringLiteral(
                 "Uncheck to prevent the updating of this screen from interfering with other windows."));
    QCOMPARE(window->cmdStop2->text(), QStringLiteral("Stop Cycling"));
    QCOMPARE(window->cmdStop2->toolTip(), QStringLiteral("Stops cycling and returns to Cycling window."));
    QVERIFY(window->cmdStop2->isEnabled());
    QVERIFY(LightRed(*window->cmdStop2));
    QCOMPARE(window->cndClose->text(), QStringLiteral("Close Window"));
    QCOMPARE(window->Image1->toolTip(), QStringLiteral("The best Chillers are from Glemo!"));
}

void tst_OutputWindow::nothingShownWhileFeedIsOff() {
    Owner tool;
    tool.ShowOutput = false;
    // With the switch off at the first line, no window is created and nothing is kept.
    tool.output.AppendOutput(QByteArrayLiteral("New Output from chiller...\r\n"));
    QVERIFY(!tool.output.Window());
    QVERIFY(tool.output.Text().isEmpty());

    // A window frozen by the switch keeps its text and is not brought up again.
    tool.ShowOutput = true;
    tool.output.AppendOutput(QByteArrayLiteral("kept\r\n"));
    frmOutput* window = tool.output.Window();
    window->hide();
    tool.ShowOutput = false;
    // While the switch is off, the hidden window stays hidden and the dropped line is neither kept
    // nor shown.
    tool.output.AppendOutput(QByteArrayLiteral("dropped\r\n"));
    QVERIFY(window->isHidden());
    QCOMPARE(tool.output.Text(), QByteArrayLiteral("kept\r\n"));
    QCOMPARE(Shown(*window), QStringLiteral("kept\n"));
}

// The rows show that the cut depends on the text held before an append. 10000 bytes are kept whole
// even though the append takes them to 10015, while 10001 bytes lose their first line up to its
// line feed. Only one line goes per append, so a text far over the limit stays over, and a text
// without a line feed is not cut.
void tst_OutputWindow::textLimit_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    const QByteArray next = QByteArrayLiteral("next [STORED]\r\n");
    const QByteArray atLimit = Lines(10000);
    const QByteArray overLimit = Lines(10001);
    const QByteArray farOver = Lines(10500);
    const QByteArray noLineFeed = Lines(10001, false);
    QVERIFY(!noLineFeed.contains('\n'));

    QTest::newRow("exactly 10000: not cut") << atLimit << atLimit + next;
    QTest::newRow("10001: first line cut") << overLimit << overLimit.mid(overLimit.indexOf('\n') + 1) + next;
    QTest::newRow("far over: one line per append")
        << farOver << farOver.mid(farOver.indexOf('\n') + 1) + next;
    QTest::newRow("10001 without line feed: not cut") << noLineFeed << noLineFeed + next;
}

void tst_OutputWindow::textLimit() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    Owner tool;
    tool.output.AppendOutput(before);
    // The first append is kept whole, even when it is over the limit.
    QCOMPARE(tool.output.Text(), before);

    tool.output.AppendOutput(QByteArrayLiteral("next [STORED]\r\n"));
    // Sizes are compared first, so a mismatch reports two numbers rather than two texts of 10000
    // bytes.
    QCOMPARE(tool.output.Text().size(), after.size());
    QCOMPARE(tool.output.Text(), after);
    // The box loses the same line as the text, 8-bit characters shown through the code page.
    QCOMPARE(Shown(*tool.output.Window()), Expected(after));
    const QTextCursor caret = tool.output.Window()->txtOutput->textCursor();
    QVERIFY(caret.atEnd() && !caret.hasSelection());
}

// Once moved, the bar maps value v to 12 - v points (0 gives 12, 6 gives 6, 2 gives 10), while the
// window opens at 9.75 with the bar at 2.
void tst_OutputWindow::fontSize_data() {
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<qreal>("points");

    QTest::newRow("as loaded, bar at 2") << QList<int>{} << 9.75;
    QTest::newRow("0: largest") << QList<int>{0} << 12.0;
    QTest::newRow("6: smallest") << QList<int>{6} << 6.0;
    // Setting 2 directly would not change the value and so would not fire; passing through 5 makes
    // the move to 2 real.
    QTest::newRow("back to 2") << QList<int>{5, 2} << 10.0;
}

void tst_OutputWindow::fontSize() {
    QFETCH(QList<int>, values);
    QFETCH(qreal, points);
    Owner tool;
    tool.output.AppendOutput(QByteArrayLiteral("line\r\n"));
    frmOutput* window = tool.output.Window();
    QCOMPARE(window->VScroll1->minimum(), 0);
    QCOMPARE(window->VScroll1->maximum(), 6);
    QCOMPARE(window->VScroll1->value(), 2);
    for (const int value : values)
        window->VScroll1->setValue(value);
    QCOMPARE(window->txtOutput->font().pointSizeF(), points);

    // The top arrow lowers the value and so enlarges the text.
    const int value = window->VScroll1->value();
    // SliderSingleStepSub lowers the value by one step, so from v the font becomes 12 - (v - 1);
    // at 0 the value stays at the minimum.
    window->VScroll1->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (value > 0)
        QCOMPARE(window->txtOutput->font().pointSizeF(), 12.0 - (value - 1));
    else
        QCOMPARE(window->VScroll1->value(), 0);
}

void tst_OutputWindow::stopCyclingState_data() {
    QTest::addColumn<bool>("running");
    QTest::newRow("run start") << true;
    QTest::newRow("run stop") << false;
}

void tst_OutputWindow::stopCyclingState() {
    QFETCH(bool, running);
    Owner tool;
    tool.ShowOutput = false;
    // Called while the switch is off, SetStopCycling still creates the window but leaves it
    // hidden, with the plain caption "Output".
    tool.output.SetStopCycling(running);
    frmOutput* window = tool.output.Window();
    QVERIFY(window);
    QVERIFY(window->isHidden());
    QCOMPARE(window->windowTitle(), QStringLiteral("Output"));
    QCOMPARE(window->cmdStop2->isEnabled(), running);
    QCOMPARE(LightRed(*window->cmdStop2), running);
    if (!running)
        QCOMPARE(FacePixel(window->cmdStop2), OrdinaryFacePixel(window->cmdStop2));

    // The next line shows that same window with its button as the run left it.
    tool.ShowOutput = true;
    tool.output.AppendOutput(QByteArrayLiteral("line\r\n"));
    QCOMPARE(tool.output.Window(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->cmdStop2->isEnabled(), running);

    tool.output.SetStopCycling(!running);
    QCOMPARE(window->cmdStop2->isEnabled(), !running);
    QCOMPARE(LightRed(*window->cmdStop2), !running);
}

void tst_OutputWindow::continuousUpdateTellsOwner() {
    Owner tool;
    QSignalSpy changed(&tool.output, &OutputWindow::ContinuousUpdateChanged);
    tool.output.AppendOutput(QByteArrayLiteral("line\r\n"));
    // Creating the window with its box checked does not count as a change.
    QVERIFY(changed.isEmpty());
    QCheckBox* box = tool.output.Window()->chkUpdateOutput;

    // A click unchecks the box and reports false to the owner.
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), false);

    // Set from code it acts as a click, and only when the value changes.
    box->setChecked(true);
    box->setChecked(true);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), true);
}

void tst_OutputWindow::stopCyclingTellsOwnerWhoUnloads() {
    Owner tool;
    int stops = 0;
    // As the Cycle/Logging window does: stop the run (whose last line is lost with the window), then unload.
    connect(&tool.output, &OutputWindow::StopCyclingClicked, &tool.owner, [&] {
        ++stops;
        tool.output.SetStopCycling(false);
        tool.output.AppendOutput(QByteArrayLiteral("Cycling Done.\r\n"));
        tool.output.Unload();
    });
    tool.output.SetStopCycling(true);
    tool.output.AppendOutput(QByteArrayLiteral("line\r\n"));
    QPointer<frmOutput> window = tool.output.Window();

    // Unload runs inside the button's own click. The QPointer shows that the old window is gone
    // only after DeleteClosedWindows has run.
    QTest::mouseClick(window->cmdStop2, Qt::LeftButton);
    QCOMPARE(stops, 1);
    QVERIFY(!tool.output.Window());
    QVERIFY(tool.output.Text().isEmpty());
    DeleteClosedWindows();
    QVERIFY(window.isNull());
}

void tst_OutputWindow::closedWindowComesBackWithLineAlone_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("close box") << QStringLiteral("close box");
    QTest::newRow("Close Window") << QStringLiteral("Close Window");
    QTest::newRow("unload") << QStringLiteral("unload");
    QTest::newRow("unload while hidden") << QStringLiteral("unload hidden");
}

void tst_OutputWindow::closedWindowComesBackWithLineAlone() {
    QFETCH(QString, how);
    Owner tool;
    QSignalSpy changed(&tool.output, &OutputWindow::ContinuousUpdateChanged);
    tool.output.AppendOutput(QByteArrayLiteral("New Output from chiller...\r\n"));
    tool.output.AppendOutput(QByteArrayLiteral("first reading\r\n"));
    QPointer<frmOutput> old = tool.output.Window();
    // The old window gets the smallest font, an unchecked update box and a disabled Stop button,
    // so the new window can be seen to start from its load settings rather than take these over.
    old->VScroll1->setValue(6);
    old->chkUpdateOutput->setChecked(false);
    tool.output.SetStopCycling(false);
    // Unchecking above emitted a signal; clearing the spy lets the check below show that closing
    // emits nothing.
    changed.clear();

    // Every way of closing, including Unload of a hidden window, must drop both the window and the
    // kept text.
    if (how == QLatin1String("close box"))
        old->close();
    else if (how == QLatin1String("Close Window"))
        QTest::mouseClick(old->cndClose, Qt::LeftButton);
    else {
        if (how == QLatin1String("unload hidden"))
            old->hide();
        tool.output.Unload();
    }
    QVERIFY(!tool.output.Window());
    QVERIFY(tool.output.Text().isEmpty());
    DeleteClosedWindows();
    QVERIFY(old.isNull());
    QVERIFY(changed.isEmpty());

    tool.output.AppendOutput(QByteArrayLiteral("next reading [STORED]\r\n"));
    frmOutput* window = tool.output.Window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // The new window holds only this line, with nothing from before the close.
    QCOMPARE(tool.output.Text(), QByteArrayLiteral("next reading [STORED]\r\n"));
    QCOMPARE(Shown(*window), QStringLiteral("next reading [STORED]\n"));
    QCOMPARE(window->VScroll1->value(), 2);
    QCOMPARE(window->txtOutput->font().pointSizeF(), 9.75);
    QVERIFY(window->chkUpdateOutput->isChecked());
    // Stop Cycling is enabled and light red again, although SetStopCycling(false) was the last
    // call before the close.
    QVERIFY(window->cmdStop2->isEnabled());
    QVERIFY(LightRed(*window->cmdStop2));
}

// The text box follows the window width, less 120 twips, only when the new width is over 120
// twips; at 120 or less it keeps its width.
void tst_OutputWindow::resizeRule_data() {
    QTest::addColumn<int>("widthTwips");
    QTest::addColumn<bool>("follows");
    QTest::newRow("wider") << 12000 << true;
    QTest::newRow("narrower") << 3000 << true;
    QTest::newRow("just over 120 twips") << 150 << true;
    QTest::newRow("120 twips: unchanged") << 120 << false;
    QTest::newRow("nearly nothing: unchanged") << 15 << false;
}

void tst_OutputWindow::resizeRule() {
    QFETCH(int, widthTwips);
    QFETCH(bool, follows);
    Owner tool;
    tool.output.AppendOutput(QByteArrayLiteral("line\r\n"));
    frmOutput* window = tool.output.Window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect before = window->txtOutput->geometry();
    const QRect stop = window->cmdStop2->geometry();

    // Twips to pixels: width = twips * dpi / 1440, so 12000 twips at 96 dpi gives 800 pixels.
    const int width = widthTwips * window->logicalDpiX() / 1440;
    // The height grows by 600 twips as well, yet the box must keep its top, left and height, and
    // the Stop button must not move.
    window->resize(width, window->height() + window->PxY(600));
    // QTRY_COMPARE waits, because the window system may apply the resize later.
    QTRY_COMPARE(window->width(), width);
    const QRect after = window->txtOutput->geometry();
    QCOMPARE(after.topLeft(), before.topLeft());
    QCOMPARE(after.height(), before.height());
    QCOMPARE(after.width(), follows ? width - window->PxX(120) : before.width());
    QCOMPARE(window->cmdStop2->geometry(), stop);
}

QTEST_MAIN(tst_OutputWindow)
#include "tst_outputwindow.moc"

/*
 * Qt Test cases for AlertWindow, the holder of the frmAlert window that a tool window owns, driven
 * through a Tool fixture that builds a ProgramState, an owner widget and the AlertWindow. Each
 * case calls Prepare, AlertMessage, Unload or closes the window, then compares the raw bytes from
 * Text() with what the QPlainTextEdit shows, what a screen reader is told and where the caret and
 * view end up. Prepare loads the window hidden with a heading, a message shows it, and closing or
 * Unload drops both window and text. Other cases check the resize margins and how the 100
 * 000-character limit trims whole lines from the front.
 */
#include "link/AlertWindow.h"
#include "link/frmAlert.h"
#include "platform/ProgramState.h"

#include "HeardNotifications.h"
#include "LogBoxText.h"
#include "QueuedEvents.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace {

// The 26-byte line Prepare puts first, as textLimit_data checks against the limit arithmetic.
const QByteArray Heading = QByteArrayLiteral("Messages from Chiller...\r\n");

QString Shown(const frmAlert& window) {
    return LogBoxText(window.txtAlert);
}

// The text as the box shows the 8-bit text: each CR LF one line break.
QString ShownAs(const QByteArray& text) {
    // Latin-1 matches the window's Windows-1252 only below 0x80 or above 0x9F; the textLimit rows
    // that use this are all ASCII.
    QString display = QString::fromLatin1(text);
    display.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return display;
}

// `count` lines of 50 characters each, CR LF included, numbered so that a dropped line is missed.
QList<QByteArray> Lines(int count, int first = 0) {
    QList<QByteArray> lines;
    for (int i = first; i < first + count; ++i) {
        const QByteArray number = "ALARM:" + QByteArray::number(i);
        // Padding to 48 bytes plus CR LF gives 50 per line: for i = 7, "ALARM:7" is 7 bytes, then
        // 41 dots, then CR LF.
        lines << number + QByteArray(48 - number.size(), '.') + "\r\n";
    }
    return lines;
}

QByteArray Joined(const QList<QByteArray>& parts) {
    QByteArray text;
    for (const QByteArray& part : parts)
        text += part;
    return text;
}

// The caret must sit past the last character with nothing selected.
bool CaretAtEnd(const frmAlert& window) {
    const QTextCursor caret = window.txtAlert->textCursor();
    return caret.atEnd() && !caret.hasSelection();
}

// A tool window with its Alert window, as the Virtual Panel and the Cycle/Logging window hold one.
struct Tool {
    // Members are built in declaration order, so state and owner exist before alert takes them;
    // showing the owner gives it the native window that the alert's transient parent is compared
    // against.
    Tool() : alert(&owner, state) {
        owner.resize(300, 200);
        owner.show();
    }
    ProgramState state;
    QWidget owner;
    AlertWindow alert;
};

} // namespace

class tst_AlertWindow : public QObject {
    Q_OBJECT
private slots:
    // Each _data slot supplies the rows for the slot after it.
    void prepareLoadsHiddenWithHeading();
    void firstMessageShowsWindowBelowHeading();
    void messages_data();
    void messages();
    void captionNamesPortOfTheMoment();
    void caretFollowsNewestMessage();
    void closedWindowComesBackWithMessageAlone();
    void unloadDestroysWindowAndText();
    void resizeRule_data();
    void resizeRule();
    void textLimit_data();
    void textLimit();
    void limitTouchesOnlyTheFront();
};

void tst_AlertWindow::prepareLoadsHiddenWithHeading() {
    Tool tool;
    tool.alert.Prepare();
    frmAlert* window = tool.alert.Window();
    QVERIFY(window);
    QVERIFY(window->isHidden());
    QCOMPARE(tool.alert.Text(), Heading);
    QCOMPARE(Shown(*window), QStringLiteral("Messages from Chiller...\n"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Alert"));

    // An owned, sizeable top-level window without a maximize button.
    QVERIFY(window->isWindow());
    QCOMPARE(window->parentWidget(), &tool.owner);
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // The size is given in twips and turned into pixels by the window's own PxX and PxY, so the
    // check holds at any screen scale.
    QCOMPARE(window->size(), QSize(window->PxX(4515), window->PxY(2220)));
    QPlainTextEdit* box = window->txtAlert;
    QCOMPARE(box->objectName(), QStringLiteral("txtAlert"));
    QVERIFY(box->isReadOnly());
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(box->toolTip(), QStringLiteral("These are the unsolicited messages from the chiller."));
    QCOMPARE(box->accessibleName(), QStringLiteral("Alert messages"));
    // The window itself must also carry a name for assistive technology.
    QVERIFY(!window->accessibleName().isEmpty());
    QCOMPARE(box->font().families().value(0), QStringLiteral("Courier New"));
    QCOMPARE(box->font().pointSizeF(), 9.75);
}

void tst_AlertWindow::firstMessageShowsWindowBelowHeading() {
    Tool tool;
    tool.alert.Prepare();
    frmAlert* prepared = tool.alert.Window();
    // The first message both fills and shows the window made by Prepare, rather than loading a new
    // one.
    tool.alert.AlertMessage("ALARM:12\r\n");

    frmAlert* window = tool.alert.Window();
    QCOMPARE(window, prepared);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowModality(), Qt::NonModal);
    // Showing without activating leaves keyboard focus in the tool window when a message arrives.
    QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // Kept in front of its owner: X11 window managers are told the owner only of a dialog-type window.
    QCOMPARE(window->windowHandle()->transientParent(), tool.owner.windowHandle());
    // Dialog type is what lets the transient parent above reach X11 window managers.
    QCOMPARE(window->windowHandle()->type(), Qt::Dialog);
    QCOMPARE(tool.alert.Text(), Heading + "ALARM:12\r\n");
    QCOMPARE(Shown(*window), QStringLiteral("Messages from Chiller...\nALARM:12\n"));
}

void tst_AlertWindow::messages_data() {
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<QString>("shown");
    // Columns: the messages sent one by one, the text the box should show after the heading, and
    // the screen-reader announcements.
    QTest::addColumn<QStringList>("heard"); // what a screen reader is told, message by message

    QTest::newRow("each with CR LF on its own line")
        << QList<QByteArray>{"STOP:1\r\n", "ON:\r\n"} << QStringLiteral("STOP:1\nON:\n")
        << QStringList{QStringLiteral("STOP:1"), QStringLiteral("ON:")};
    // A message without a line break leaves the next one on the same line, yet each is still
    // announced on its own.
    QTest::newRow("without CR LF continued by the next")
        << QList<QByteArray>{"PON:", "ID:7", "\r\n", "OFF:\r\n"} << QStringLiteral("PON:ID:7\nOFF:\n")
        << QStringList{QStringLiteral("PON:"), QStringLiteral("ID:7"), QStringLiteral("OFF:")};
    // A CR ending one message and an LF starting the next give a single break, not an empty line.
    QTest::newRow("CR LF split over two messages is one break")
        << QList<QByteArray>{"STOP:2\r", "\nALARM:3\r\n"} << QStringLiteral("STOP:2\nALARM:3\n")
        << QStringList{QStringLiteral("STOP:2"), QStringLiteral("ALARM:3")};
    // Inside one announcement, line breaks are read as spaces.
    QTest::newRow("lone CR and LF are breaks")
        << QList<QByteArray>{"A\rB\nC\r\n"} << QStringLiteral("A\nB\nC\n")
        << QStringList{QStringLiteral("A B C")};
    // 0x80 must become U+20AC, which plain Latin-1 would not give; in the announcement the space
    // and no-break space are read as one space.
    QTest::newRow("8-bit bytes in Windows-1252")
        << QList<QByteArray>{"T=12\xBA \xA0\xE9\x80\r\n"}
        << (QStringLiteral("T=12") + QChar(0x00BA) + QLatin1Char(' ') + QChar(0x00A0) + QChar(0x00E9) +
            QChar(0x20AC) + QLatin1Char('\n'))
        << QStringList{QStringLiteral("T=12") + QChar(0x00BA) + QLatin1Char(' ') + QChar(0x00E9) +
                       QChar(0x20AC)};
}

void tst_AlertWindow::messages() {
    QFETCH(QList<QByteArray>, messages);
    QFETCH(QString, shown);
    QFETCH(QStringList, heard);

    Tool tool;
    tool.alert.Prepare();
    HeardNotifications reader;
    QByteArray sent;
    for (const QByteArray& message : messages) {
        tool.alert.AlertMessage(message);
        sent += message;
    }
    // Text() keeps the bytes exactly as sent, CRs and 8-bit bytes included; only the box converts
    // them.
    QCOMPARE(tool.alert.Text(), Heading + sent);
    QCOMPARE(Shown(*tool.alert.Window()), QStringLiteral("Messages from Chiller...\n") + shown);
    QVERIFY(CaretAtEnd(*tool.alert.Window()));
    QCOMPARE(reader.Texts(), heard);
    // Every announcement must come from a widget inside the Alert window, not from the tool.
    for (const HeardNotifications::Told& told : reader.told)
        QCOMPARE(told.widget->window(), tool.alert.Window());
    // Messages must never move keyboard focus.
    QCOMPARE(reader.focusChanges, 0);
}

// The caption, and the name assistive technology reads for the window, which is the caption.
QStringList Captions(frmAlert* window) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
    // An empty name stands in when no accessible interface exists, so the comparison fails instead
    // of dereferencing null.
    return {window->windowTitle(), accessible ? accessible->text(QAccessible::Name) : QString()};
}

void tst_AlertWindow::captionNamesPortOfTheMoment() {
    Tool tool;
    // Set before Prepare, yet the prepared window is still captioned plain "Alert"; only a message
    // brings in the port.
    tool.state.ComPort = 2;
    tool.alert.Prepare();
    QCOMPARE(Captions(tool.alert.Window()), QStringList(2, QStringLiteral("Alert")));
    tool.alert.AlertMessage("ON:\r\n");
    // The port number follows two spaces in the caption.
    QCOMPARE(Captions(tool.alert.Window()), QStringList(2, QStringLiteral("Alert on COM Port  2")));
    // Changing the port between messages renames the window at the next message.
    tool.state.ComPort = 4;
    tool.alert.AlertMessage("OFF:\r\n");
    QCOMPARE(Captions(tool.alert.Window()), QStringList(2, QStringLiteral("Alert on COM Port  4")));
}

void tst_AlertWindow::caretFollowsNewestMessage() {
    Tool tool;
    tool.alert.Prepare();
    // Two hundred lines are more than the box can show, so it must scroll.
    for (int i = 0; i < 200; ++i)
        tool.alert.AlertMessage("ALARM:" + QByteArray::number(i) + "\r\n");
    QPlainTextEdit* box = tool.alert.Window()->txtAlert;
    // Lets the box finish its layout before the caret is moved away.
    QCoreApplication::processEvents();
    // Wherever the user left the caret, the next message puts it back at the end.
    box->moveCursor(QTextCursor::Start);
    // A line wider than the box brings in the horizontal scroll bar, which must not cover the newest line.
    tool.alert.AlertMessage(QByteArray(400, 'x') + "\r\nSTOP:9");

    QVERIFY(CaretAtEnd(*tool.alert.Window()));
    QCOMPARE(box->document()->lastBlock().text(), QStringLiteral("STOP:9"));
    QVERIFY(box->verticalScrollBar()->value() > 0);
    QVERIFY(box->viewport()->rect().contains(box->cursorRect()));
    QCoreApplication::processEvents();
    // Checked again after pending events, so a late layout or scroll bar change cannot push the
    // caret out of view.
    QVERIFY(box->viewport()->rect().contains(box->cursorRect()));
}

void tst_AlertWindow::closedWindowComesBackWithMessageAlone() {
    Tool tool;
    tool.alert.Prepare();
    tool.alert.AlertMessage("STOP:1\r\n");
    QPointer<frmAlert> closed = tool.alert.Window();
    // Closing takes effect in AlertWindow at once: no window and no text, although the QPointer
    // shows the object still alive.
    QVERIFY(closed->close());
    QCOMPARE(tool.alert.Window(), nullptr);
    QVERIFY(tool.alert.Text().isEmpty());

    // The message may come before the closed window is gone.
    tool.alert.AlertMessage("ALARM:5\r\n");
    frmAlert* reloaded = tool.alert.Window();
    QVERIFY(reloaded);
    QVERIFY(reloaded != closed);
    // The reloaded window is a new object, shown, with no heading since Prepare was not called
    // again.
    QVERIFY(reloaded->isVisible());
    QCOMPARE(tool.alert.Text(), QByteArray("ALARM:5\r\n"));
    QCOMPARE(Shown(*reloaded), QStringLiteral("ALARM:5\n"));
    // The default port in a fresh ProgramState gives port 1 here.
    QCOMPARE(reloaded->windowTitle(), QStringLiteral("Alert on COM Port  1"));

    // Once pending deletions run, the old window is gone while the new one is still the one held.
    DeleteClosedWindows();
    QVERIFY(closed.isNull());
    QCOMPARE(tool.alert.Window(), reloaded);
}

void tst_AlertWindow::unloadDestroysWindowAndText() {
    QPointer<frmAlert> fromDestructor;
    {
        Tool tool;
        tool.alert.Prepare();
        tool.alert.AlertMessage("PON:\r\n");
        QPointer<frmAlert> unloaded = tool.alert.Window();
        // Unlike closing, Unload destroys the window at once, with no event processing needed.
        tool.alert.Unload();
        QVERIFY(unloaded.isNull());
        QCOMPARE(tool.alert.Window(), nullptr);
        QVERIFY(tool.alert.Text().isEmpty());

        // The next opening of a tool prepares a fresh window with the heading only.
        tool.alert.Prepare();
        QCOMPARE(tool.alert.Text(), Heading);
        QCOMPARE(Shown(*tool.alert.Window()), QStringLiteral("Messages from Chiller...\n"));
        // Watched through the Tool's end of scope, which must destroy the window as well.
        fromDestructor = tool.alert.Window();
    }
    QVERIFY(fromDestructor.isNull());
}

void tst_AlertWindow::resizeRule_data() {
    // The inner size in twips, and whether the box then follows it in width and in height.
    QTest::addColumn<QSize>("inner");
    QTest::addColumn<bool>("widthFollows");
    QTest::addColumn<bool>("heightFollows");

    QTest::newRow("normal size") << QSize(6000, 3000) << true << true;
    // At 120 twips wide the box would be zero wide, so neither width nor height changes.
    QTest::newRow("width of 120 twips leaves the box") << QSize(120, 3000) << false << false;
    // Zero or negative height keeps the old height while the width still follows.
    QTest::newRow("height of 120 twips keeps the last height") << QSize(3000, 120) << true << false;
    QTest::newRow("lower still keeps the last height") << QSize(6000, 60) << true << false;
}

void tst_AlertWindow::resizeRule() {
    QFETCH(QSize, inner);
    QFETCH(bool, widthFollows);
    QFETCH(bool, heightFollows);

    Tool tool;
    tool.alert.Prepare();
    tool.alert.AlertMessage("ON:\r\n");
    frmAlert* window = tool.alert.Window();
    const int marginX = window->PxX(120);
    const int marginY = window->PxY(120);
    // A known starting size of 4000 × 2000 twips gives a box of 3880 × 1880 twips at 45, 15.
    window->resize(window->PxX(4000), window->PxY(2000));
    QCoreApplication::processEvents();
    const QRect before = window->txtAlert->geometry();
    QCOMPARE(before, QRect(window->PxX(45), window->PxY(15), window->PxX(4000) - marginX,
                           window->PxY(2000) - marginY));

    const QSize size(window->PxX(inner.width()), window->PxY(inner.height()));
    window->resize(size);
    QCoreApplication::processEvents();
    // The window must accept even these tiny sizes, or the rows would not test the rule.
    QCOMPARE(window->size(), size);
    const QRect box = window->txtAlert->geometry();
    // The box's top-left corner never moves, whatever the size.
    QCOMPARE(box.topLeft(), before.topLeft());
    QCOMPARE(box.width(), widthFollows ? size.width() - marginX : before.width());
    QCOMPARE(box.height(), heightFollows ? size.height() - marginY : before.height());
}

void tst_AlertWindow::textLimit_data() {
    // Messages after the heading, or with no heading when the user had closed the window; the text kept.
    QTest::addColumn<bool>("heading");
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<QByteArray>("kept");

    QCOMPARE(AlertWindow::TextLimit, 100000);
    QCOMPARE(Heading.size(), 26);
    // Lines(2000) alone fills the limit, so with the heading it is 26 over.
    const QList<QByteArray> full = Lines(2000); // 100 000 characters
    // 1999 lines are 99 950 bytes; 21 'u' plus CR LF make 23 more, so with the heading the total
    // is 99 999.
    const QList<QByteArray> under = Lines(1999) << QByteArray(100000 - 26 - 1999 * 50 - 1 - 2, 'u') + "\r\n";
    QTest::newRow("just under the limit: all kept") << true << under << Heading + Joined(under);
    // Here 22 'a' plus CR LF bring the total to exactly 100 000.
    const QList<QByteArray> at = Lines(1999) << QByteArray(100000 - 26 - 1999 * 50 - 2, 'a') + "\r\n";
    QTest::newRow("exactly at the limit: all kept") << true << at << Heading + Joined(at);
    QTest::newRow("over by the heading line: it goes") << true << full << Joined(full);
    // At 100 001 the heading, as the oldest line, goes whole, leaving 99 975, not just one
    // character less.
    const QList<QByteArray> over = Lines(1999) << QByteArray(100000 - 26 - 1999 * 50 + 1 - 2, 'o') + "\r\n";
    QTest::newRow("over by one character: the oldest whole line goes") << true << over << Joined(over);
    // 100 050 after the heading goes is still over, so ALARM:0 goes too, leaving ALARM:1 to
    // ALARM:2000.
    QTest::newRow("over by one line more: heading and oldest line go")
        << true << (QList<QByteArray>(full) << Lines(1, 2000)) << Joined(Lines(2000, 1));
    // One message of three lines pushes out the heading and the three oldest lines.
    QTest::newRow("a message of several lines: whole lines go")
        << true << (QList<QByteArray>(full) << Joined(Lines(3, 2000))) << Joined(Lines(2000, 3));

    // A line longer than the limit, without a line break, sent piece by piece: it keeps its newest 100 000
    // characters.
    QList<QByteArray> pieces;
    QByteArray giant;
    for (int i = 0; i < 6; ++i) {
        // Six 25 000-byte pieces of dashes ending in their index, 150 000 bytes in all with no
        // break and no heading.
        const QByteArray piece = QByteArray::number(i).rightJustified(25000, '-');
        pieces << piece;
        giant += piece;
    }
    QTest::newRow("one giant line without a line break: its newest characters kept")
        << false << pieces << giant.right(100000);
    QTest::newRow("one giant line ending in CR LF: its newest characters kept")
        << false << (QList<QByteArray>(pieces) << "\r\n") << (giant + "\r\n").right(100000);
    // The trimmed giant line is 100 000 bytes; the first 50-byte line then puts the text over, and
    // the giant line goes whole rather than being cut again, leaving only the 10 lines.
    QTest::newRow("lines after a giant line: the giant line goes whole")
        << false
        << (QList<QByteArray>(pieces) << "\r\n"
                                      << Lines(10))
        << Joined(Lines(10));
}

void tst_AlertWindow::textLimit() {
    QFETCH(bool, heading);
    QFETCH(QList<QByteArray>, messages);
    QFETCH(QByteArray, kept);

    Tool tool;
    // Without Prepare the first message loads the window itself, with no heading.
    if (heading)
        tool.alert.Prepare();
    for (const QByteArray& message : messages) {
        tool.alert.AlertMessage(message);
        // The limit must hold after every message, not only at the end.
        QVERIFY(tool.alert.Text().size() <= AlertWindow::TextLimit);
    }
    QVERIFY(kept.size() <= AlertWindow::TextLimit);
    QCOMPARE(tool.alert.Text().size(), kept.size());
    QCOMPARE(tool.alert.Text(), kept);
    // The box must match the kept bytes too, so trimming happens in both.
    QCOMPARE(Shown(*tool.alert.Window()), ShownAs(kept));
    QVERIFY(CaretAtEnd(*tool.alert.Window()));
}

void tst_AlertWindow::limitTouchesOnlyTheFront() {
    Tool tool;
    tool.alert.Prepare();
    // 26 + 1999 × 50 = 99 976 bytes, just under the limit; the next line brings 100 026.
    for (const QByteArray& line : Lines(1999))
        tool.alert.AlertMessage(line);
    QTextDocument* document = tool.alert.Window()->txtAlert->document();
    struct Change {
        int position, removed, added;
    };
    QList<Change> changes;
    // Records every edit the document reports, to show the trim is two local edits.
    connect(document, &QTextDocument::contentsChange, this, [&changes](int position, int removed, int added) {
        changes.append({position, removed, added});
    });

    // The new line goes at the end, and only the heading leaves the front: the document is not rebuilt.
    const int endBefore = document->characterCount() - 1;
    tool.alert.AlertMessage(Lines(1, 1999)[0]);
    QCOMPARE(tool.alert.Window()->txtAlert->document(), document);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes[0].position, endBefore);
    QCOMPARE(changes[0].removed, 0);
    // 48 characters and one block break; the CR LF becomes one break in the document.
    QCOMPARE(changes[0].added, 49);
    // The append comes first, then the removal at the front.
    QCOMPARE(changes[1].position, 0);
    // The 24 characters of the heading and its break.
    QCOMPARE(changes[1].removed, 25); // "Messages from Chiller..." and its line break
    QCOMPARE(changes[1].added, 0);
    // The first remaining block is ALARM:0 without its CR LF.
    QCOMPARE(document->firstBlock().text(), QString::fromLatin1(Lines(1)[0].chopped(2)));
}

// Runs the private slots in declaration order, each test once per row of its _data slot.
QTEST_MAIN(tst_AlertWindow)
#include "tst_alertwindow.moc"

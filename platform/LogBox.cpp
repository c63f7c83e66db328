#include "platform/LogBox.h"

#include "platform/FixedFont.h"
#include "platform/Text8.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

QPlainTextEdit* NewLogBox(QWidget* parent, const QString& name, const QString& accessibleName,
                          const QString& toolTip) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    box->setToolTip(toolTip);
    box->setReadOnly(true);
    // Text is only ever appended; an undo history would grow with it for nothing.
    box->setUndoRedoEnabled(false);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->setFont(FixedFont(9.75));
    return box;
}

QString LogBoxDisplay(const QByteArray& text) {
    QString display = Text8::ToDisplay(text);
    display.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    display.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return display;
}

namespace {

QTextCursor InsertAtEnd(QPlainTextEdit* box, const QByteArray& logSoFar, const QByteArray& added) {
    QByteArray shown = added;
    if (logSoFar.endsWith('\r') && shown.startsWith('\n'))
        shown.remove(0, 1);
    // Put at the end directly: moved there from the start, a cursor lays out the first line on its way, which
    // is out of view once the box scrolls.
    QTextCursor end(box->document());
    end.setPosition(box->document()->characterCount() - 1);
    end.insertText(LogBoxDisplay(shown));
    return end;
}

void ShowEnd(QPlainTextEdit* box, const QTextCursor& end) {
    box->setTextCursor(end);
    // A longer line may bring in the horizontal scroll bar; lay it out now so the last line is not under it.
    QCoreApplication::sendPostedEvents(box, QEvent::LayoutRequest);
    box->ensureCursorVisible();
}

} // namespace

void AppendToLogBox(QPlainTextEdit* box, const QByteArray& logSoFar, const QByteArray& added) {
    ShowEnd(box, InsertAtEnd(box, logSoFar, added));
}

qsizetype LogFrontCut(const QByteArray& log, qsizetype limit) {
    const qsizetype excess = log.size() - limit;
    if (excess <= 0)
        return 0;
    // The first line start at or after `excess`, unless that is the end and would leave nothing.
    const qsizetype lineFeed = log.indexOf('\n', excess - 1);
    if (lineFeed >= 0 && lineFeed + 1 < log.size())
        return lineFeed + 1;
    qsizetype cut = excess;
    if (log.at(cut - 1) == '\r' && log.at(cut) == '\n')
        ++cut;
    return cut;
}

void RemoveLogBoxFront(QPlainTextEdit* box, QByteArray& log, qsizetype count) {
    if (count <= 0)
        return;
    // The box shows each CR LF, and each lone CR or LF, as one line break: the dropped characters' own
    // display tells how far the front of the document goes.
    QTextCursor front(box->document());
    // As one edit, the cursor does not lay out the new first line to learn its place on the screen: that
    // line is out of view.
    front.beginEditBlock();
    front.setPosition(int(LogBoxDisplay(log.left(count)).size()), QTextCursor::KeepAnchor);
    front.removeSelectedText();
    front.endEditBlock();
    log.remove(0, count);
}

void AppendToLogBoxDroppingFront(QPlainTextEdit* box, QByteArray& log, qsizetype count,
                                 const QByteArray& added) {
    if (count <= 0) {
        AppendToLogBox(box, log, added);
        log += added;
        return;
    }
    QAbstractTextDocumentLayout* layout = box->document()->documentLayout();
    QTextCursor end;
    {
        // Told of each edit, the view would shrink its scroll bars for the line out and grow them back for
        // the line in, and draw them again although they end as they were.
        const QSignalBlocker quiet(layout);
        RemoveLogBoxFront(box, log, count);
        end = InsertAtEnd(box, log, added);
    }
    // What the layout would have told: the document's size, for the scroll bars, and every line of the view
    // moved.
    emit layout->documentSizeChanged(layout->documentSize());
    box->viewport()->update();
    ShowEnd(box, end);
    log += added;
}

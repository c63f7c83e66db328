#pragma once

#include <QByteArray>
#include <QString>

class QPlainTextEdit;
class QWidget;

// The read-only boxes that chiller text is appended to for hours (Alert and Output windows).

// Multi-line, no wrap, both scroll bars as needed, selectable, no undo history, fixed-pitch 9.75 pt.
QPlainTextEdit* NewLogBox(QWidget* parent, const QString& name, const QString& accessibleName,
                          const QString& toolTip);

// 8-bit text as the box shows it: CR LF, and a CR or LF standing alone, are one line break each.
QString LogBoxDisplay(const QByteArray& text);

// Appends at the end of the document (cheap however long it is) and puts the caret after it. `logSoFar` is
// the 8-bit text already shown, so that a CR LF split over two appends makes one line break, not two.
void AppendToLogBox(QPlainTextEdit* box, const QByteArray& logSoFar, const QByteArray& added);

// How many characters to drop from the front of the 8-bit text `log` so that at most `limit` are left:
// the oldest whole lines (each ending in LF), as few as will do; when the newest line alone is longer than
// `limit`, its oldest characters, never splitting a CR LF. 0 when the text is within the limit.
qsizetype LogFrontCut(const QByteArray& log, qsizetype limit);

// Drops the first `count` characters of `log` from it and from the front of the box that shows it; only
// those characters of the document are touched. `count` must not split a CR LF.
void RemoveLogBoxFront(QPlainTextEdit* box, QByteArray& log, qsizetype count);

// RemoveLogBoxFront of `count` characters, then AppendToLogBox of `added`, which joins `log` too. The box's
// view hears of both edits at once: a box whose text stays at its limit, a line in and a line out, keeps
// scroll bars that end as they were, and they are not drawn again.
void AppendToLogBoxDroppingFront(QPlainTextEdit* box, QByteArray& log, qsizetype count,
                                 const QByteArray& added);

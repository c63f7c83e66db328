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

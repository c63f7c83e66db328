/*
 * Reads a log box's raw document text and turns each paragraph separator between blocks into a
 * newline.
 */
#include "LogBoxText.h"

#include <QPlainTextEdit>
#include <QTextDocument>

QString LogBoxText(const QPlainTextEdit* box) {
    QString text = box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

#pragma once

#include <QString>

class QPlainTextEdit;

// The text a log box (the Alert and the Output window's box) shows, each line break as "\n". The raw text
// keeps non-breaking spaces as they are.
QString LogBoxText(const QPlainTextEdit* box);

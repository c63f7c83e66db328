#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The texts of the program's message boxes, read from its sources: the titles, and the fixed pieces that the
// texts are joined from (the parts between the values a box fills in). A box is a call of Show, Ask,
// AskBox or AskFailure, or a refusal of Start (RefuseStart, Refusal); a piece given through a variable, a
// constant or a function of the program is followed to where it is written, a few calls deep.
struct SourceFile {
    QString path; // as shown in a report
    QString text;
};

struct BoxText {
    QString text;  // white space collapsed, escapes decoded
    QString where; // file:line of the box that shows it
};

struct BoxTexts {
    QList<BoxText> titles;
    QList<BoxText> pieces;
};

BoxTexts ScanBoxTexts(const QList<SourceFile>& sources);

// The program's sources (*.cpp, *.h) under these folders of a source tree.
QList<SourceFile> ReadSources(const QString& root, const QStringList& folders);

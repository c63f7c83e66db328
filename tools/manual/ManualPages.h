#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The user's manual as written: a folder of HTML chapters, a stylesheet and pictures, with index.html listing
// the chapters in order. The pages are our own plain HTML, so a few patterns read what the help formats need.
struct ManualHeading {
    int level = 1; // 1 to 3
    QString id;    // empty when the heading has no anchor
    QString text;
};

struct ManualPage {
    QString file; // relative to the manual's folder, e.g. "virtual-panel.html"
    QString title;
    QList<ManualHeading> headings;
    QStringList keywords; // the extra index words of <meta name="keywords">
    QStringList links;    // every href of an <a> or <link>, as written
    QStringList pictures; // every src of an <img>, as written
    QStringList ids;      // every anchor the page defines
    QString text;         // what a reader sees: tags removed, entities decoded, white space collapsed
};

struct Manual {
    QString folder;
    QStringList files;       // every file of the manual, relative, sorted
    QList<ManualPage> pages; // index.html first, then the chapters in the order of its contents
    QStringList problems;    // what kept a page from being read

    const ManualPage* Page(const QString& file) const;
};

Manual ReadManual(const QString& folder);

// Text as a reader sees it: tags removed, entities decoded, runs of white space one blank, trimmed.
QString VisibleText(const QString& html);
// The same collapsing of white space, for texts that hold no markup.
QString CollapsedText(const QString& text);

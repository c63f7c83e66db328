/*
 * Checks a parsed manual against itself and against the program: links and pictures must reach
 * existing files and anchors, each PNG must be shown on some page, each F1 topic must resolve, and
 * the troubleshooting page must have an entry for each box title and quote each piece of box text.
 * CheckManual starts from the manual's own problems and appends each check's findings in that
 * order, one line each; an empty list means the manual passed.
 */
#include "ManualCheck.h"

#include "app/HelpTopics.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Where a reference points, relative to the page that makes it; empty when it leaves the manual.
QString Resolved(const QString& page, const QString& reference) {
    if (reference.contains(QLatin1String("://")) || reference.startsWith(QLatin1String("mailto:")))
        return {};
    // Example: "../img/a.png#x" on page "help/b.html" gives file "../img/a.png", anchor "x",
    // target "img/a.png#x"; "#top" alone stays on the page itself.
    const QString file = reference.section(QLatin1Char('#'), 0, 0);
    const QString anchor = reference.section(QLatin1Char('#'), 1);
    const QString target =
        file.isEmpty() ? page : QDir::cleanPath(QFileInfo(page).path() + QLatin1Char('/') + file);
    return anchor.isEmpty() ? target : target + QLatin1Char('#') + anchor;
}

// Why a target (file, file#anchor) does not resolve; empty when it does.
QString Unresolved(const Manual& manual, const QString& target) {
    // A target without '#' has an empty anchor: only its file has to exist.
    const QString file = target.section(QLatin1Char('#'), 0, 0);
    const QString anchor = target.section(QLatin1Char('#'), 1);
    if (!manual.files.contains(file))
        return QStringLiteral("no such file: ") + file;
    if (anchor.isEmpty())
        return {};
    // A listed file without a parsed page fails any anchor asked of it.
    const ManualPage* page = manual.Page(file);
    if (!page || !page->ids.contains(anchor))
        return QStringLiteral("no anchor \"") + anchor + QStringLiteral("\" in ") + file;
    return {};
}

void CheckReferences(const Manual& manual, QStringList& problems) {
    QSet<QString> shown;
    for (const ManualPage& page : manual.pages) {
        for (const QString& link : page.links) {
            const QString target = Resolved(page.file, link);
            // An external link resolves to empty and is skipped.
            const QString why = target.isEmpty() ? QString() : Unresolved(manual, target);
            if (!why.isEmpty())
                problems.append(page.file + QStringLiteral(": link \"") + link + QStringLiteral("\": ") +
                                why);
        }
        for (const QString& picture : page.pictures) {
            const QString target = Resolved(page.file, picture);
            // The resolved path is recorded so the loop below can tell which PNG files no page
            // shows.
            shown.insert(target);
            if (!manual.files.contains(target))
                problems.append(page.file + QStringLiteral(": picture \"") + picture +
                                QStringLiteral("\": no such file"));
        }
    }
    for (const QString& file : manual.files) {
        // Only names ending in .png count as pictures; the test is case-sensitive, so a .PNG file
        // is never reported.
        if (file.endsWith(QLatin1String(".png")) && !shown.contains(file))
            problems.append(file + QStringLiteral(": shown on no page"));
    }
}

void CheckTopics(const Manual& manual, QStringList& problems) {
    // Topics go to Unresolved as they are, without Resolved, so each must be a path from the
    // manual's root, with an optional anchor.
    QStringList topics{HelpTopics::Home};
    for (const QString& window : HelpTopics::Windows())
        topics.append(HelpTopics::ForWindow(window));
    for (const QString& topic : topics) {
        const QString why = Unresolved(manual, topic);
        if (!why.isEmpty())
            problems.append(QStringLiteral("F1 topic ") + topic + QStringLiteral(": ") + why);
    }
}

void CheckMessages(const Manual& manual, const BoxTexts& boxes, QStringList& problems) {
    // Without the troubleshooting page nothing else here can be checked, so one problem is
    // reported and the rest skipped.
    const ManualPage* page = manual.Page(HelpTopics::Troubleshooting);
    if (!page) {
        problems.append(HelpTopics::Troubleshooting + QStringLiteral(": missing"));
        return;
    }
    for (const BoxText& title : boxes.titles) {
        // A title needs both an id made from it by HelpTopics::Anchor and its exact text on the
        // page; a missing id is reported alone, without the quote check.
        const QString anchor = HelpTopics::Anchor(title.text);
        if (!page->ids.contains(anchor))
            problems.append(page->file + QStringLiteral(": no entry (id \"") + anchor +
                            QStringLiteral("\") for the box titled \"") + title.text +
                            QStringLiteral("\" of ") + title.where);
        else if (!page->text.contains(title.text))
            problems.append(page->file + QStringLiteral(": does not quote the title \"") + title.text +
                            QStringLiteral("\" of ") + title.where);
    }
    for (const BoxText& piece : boxes.pieces) {
        // Each other piece of box text must appear on the page verbatim; the match is
        // case-sensitive.
        if (!page->text.contains(piece.text))
            problems.append(page->file + QStringLiteral(": does not quote \"") + piece.text +
                            QStringLiteral("\" of the box at ") + piece.where);
    }
}

} // namespace

QStringList CheckManual(const Manual& manual, const BoxTexts& boxes) {
    // Starts from the problems found while reading the manual, so a caller gets them all in one
    // list.
    QStringList problems = manual.problems;
    CheckReferences(manual, problems);
    CheckTopics(manual, problems);
    CheckMessages(manual, boxes, problems);
    return problems;
}

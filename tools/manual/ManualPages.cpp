/*
 * Reads a folder of HTML help pages into plain records, using a handful of regular expressions
 * instead of a parser. ReadManual lists every file, reads index.html first, takes the chapter
 * order from the links in its contents list, and hands each chapter to ReadPage. ReadPage pulls
 * out the title, headings, keywords, links, pictures, anchors and visible text. Anything that
 * stops a page from being read or placed is appended to the manual's problems and does not abort,
 * so one run reports every gap.
 */
#include "ManualPages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Case-insensitive, so <TITLE> matches like <title>, and the dot crosses line breaks, so an
// element split over lines is still caught.
const QRegularExpression::PatternOptions Options =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

QString Attribute(const QString& tag, const QString& name) {
    // Only double-quoted values are seen, and the first occurrence in the tag wins; the \b keeps
    // "id" from matching inside a word such as "valid".
    const QRegularExpression pattern(QStringLiteral("\\b") + name + QStringLiteral("\\s*=\\s*\"([^\"]*)\""),
                                     Options);
    const auto match = pattern.match(tag);
    return match.hasMatch() ? match.captured(1) : QString();
}

QStringList AttributesOf(const QString& html, const QString& tagPattern, const QString& name) {
    QStringList values;
    // The \b after the alternatives keeps "a" from matching <abbr> or <area>; [^>]* takes the rest
    // of the tag, so Attribute sees only that tag's text.
    const QRegularExpression tags(QStringLiteral("<(?:") + tagPattern + QStringLiteral(")\\b[^>]*>"),
                                  Options);
    for (auto it = tags.globalMatch(html); it.hasNext();) {
        const QString value = Attribute(it.next().captured(0), name);
        if (!value.isNull())
            values.append(value);
    }
    return values;
}

QString DecodeEntities(QString text) {
    // Numeric references are decoded first, decimal or hexadecimal after an "x": "&#176;" and
    // "&#xb0;" both give the degree sign.
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    QString decoded;
    qsizetype from = 0;
    for (auto it = numeric.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        decoded += QStringView(text).mid(from, match.capturedStart() - from);
        const bool hex = !match.captured(1).isEmpty();
        decoded += QChar(match.captured(2).toUInt(nullptr, hex ? 16 : 10));
        from = match.capturedEnd();
    }
    decoded += QStringView(text).mid(from);
    decoded.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    decoded.replace(QLatin1String("&lt;"), QLatin1String("<"));
    decoded.replace(QLatin1String("&gt;"), QLatin1String(">"));
    decoded.replace(QLatin1String("&quot;"), QLatin1String("\""));
    decoded.replace(QLatin1String("&apos;"), QLatin1String("'"));
    decoded.replace(QLatin1String("&rarr;"), QString(QChar(0x2192)));
    decoded.replace(QLatin1String("&deg;"), QString(QChar(0xb0)));
    // &amp; goes last, so a written "&amp;lt;" ends as the text "&lt;" and is not decoded twice
    // into "<".
    decoded.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return decoded;
}

} // namespace

QString CollapsedText(const QString& text) {
    return text.simplified();
}

QString VisibleText(const QString& html) {
    static const QRegularExpression hidden(QStringLiteral("<(head|script|style)\\b.*?</\\1\\s*>"), Options);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = html;
    // Hidden elements go before the other tags, or their contents would be left as text. Entities
    // are decoded only after the tags are gone, so "&lt;b&gt;" stays visible text and is not
    // stripped as a tag.
    text.remove(hidden);
    text.remove(tags);
    return CollapsedText(DecodeEntities(text));
}

// Linear search by the exact relative path; null for a missing chapter or a file that is not a
// page.
const ManualPage* Manual::Page(const QString& file) const {
    for (const ManualPage& page : pages) {
        if (page.file == file)
            return &page;
    }
    return nullptr;
}

namespace {

// A page that cannot be opened comes back with only its file set and a problem recorded, so it
// still keeps its place in the order.
ManualPage ReadPage(const QString& folder, const QString& file, QStringList& problems) {
    ManualPage page;
    page.file = file;
    QFile input(QDir(folder).filePath(file));
    if (!input.open(QIODevice::ReadOnly)) {
        problems.append(file + QStringLiteral(": cannot be read: ") + input.errorString());
        return page;
    }
    const QString html = QString::fromUtf8(input.readAll());

    static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"), Options);
    page.title = VisibleText(title.match(html).captured(1));
    if (page.title.isEmpty())
        problems.append(file + QStringLiteral(": has no <title>"));

    // Only levels 1 to 3 are read. \1 requires the closing tag of the same level, and the
    // attribute text in group 2 yields the optional id.
    static const QRegularExpression heading(QStringLiteral("<h([1-3])\\b([^>]*)>(.*?)</h\\1\\s*>"), Options);
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        page.headings.append({match.captured(1).toInt(), Attribute(match.captured(2), QStringLiteral("id")),
                              VisibleText(match.captured(3))});
    }
    // The name attribute must come before content, both in double quotes; entries are split on
    // semicolons, so "relay; output" gives "relay" and "output".
    static const QRegularExpression keywords(
        QStringLiteral("<meta\\s+name\\s*=\\s*\"keywords\"\\s+content\\s*=\\s*\"([^\"]*)\""), Options);
    for (const QString& word : keywords.match(html).captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString keyword = CollapsedText(DecodeEntities(word));
        if (!keyword.isEmpty())
            page.keywords.append(keyword);
    }
    page.links = AttributesOf(html, QStringLiteral("a|link"), QStringLiteral("href"));
    page.pictures = AttributesOf(html, QStringLiteral("img"), QStringLiteral("src"));
    page.ids = AttributesOf(html, QStringLiteral("[a-z][a-z0-9]*"), QStringLiteral("id"));
    page.ids += AttributesOf(html, QStringLiteral("a"), QStringLiteral("name"));
    page.text = VisibleText(html);
    return page;
}

} // namespace

Manual ReadManual(const QString& folderPath) {
    Manual manual;
    const QString folder = QFileInfo(folderPath).absoluteFilePath();
    manual.folder = folder;
    const QDir root(folder);
    if (!root.exists()) {
        manual.problems.append(folder + QStringLiteral(": no such folder"));
        return manual;
    }
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        manual.files.append(root.relativeFilePath(it.next()));
    manual.files.sort();

    // The home page must sit at the top of the folder. Without it nothing else is read and pages
    // stays empty.
    const QString home = QStringLiteral("index.html");
    if (!manual.files.contains(home)) {
        manual.problems.append(home + QStringLiteral(": missing"));
        return manual;
    }
    manual.pages.append(ReadPage(folder, home, manual.problems));

    // The chapters in the order of the contents; a page the contents leave out still belongs to the manual.
    QFile index(root.filePath(home));
    QString contents;
    if (index.open(QIODevice::ReadOnly)) {
        static const QRegularExpression list(
            QStringLiteral("<ol\\b[^>]*class\\s*=\\s*\"contents\"[^>]*>(.*?)</ol>"), Options);
        contents = list.match(QString::fromUtf8(index.readAll())).captured(1);
    }
    if (contents.isEmpty())
        manual.problems.append(home + QStringLiteral(": has no <ol class=\"contents\"> list of chapters"));
    QStringList order;
    for (const QString& href : AttributesOf(contents, QStringLiteral("a"), QStringLiteral("href"))) {
        if (!order.contains(href))
            order.append(href);
    }
    // Chapters the contents leave out are still read, after the listed ones and in sorted order,
    // with a problem logged for each.
    for (const QString& file : manual.files) {
        if (file.endsWith(QLatin1String(".html")) && file != home && !order.contains(file)) {
            manual.problems.append(file + QStringLiteral(": not in the contents of ") + home);
            order.append(file);
        }
    }
    // Links are compared with the file list as written, so a link carrying "#anchor" or "./" is
    // reported as a missing chapter.
    for (const QString& file : order) {
        if (!manual.files.contains(file)) {
            manual.problems.append(home + QStringLiteral(": the contents name a missing chapter: ") + file);
            continue;
        }
        manual.pages.append(ReadPage(folder, file, manual.problems));
    }
    return manual;
}

/*
 * Turns a read manual into the input files of two help compilers. The manual's files are first
 * copied into the output folder. Then one contents tree and one sorted keyword list are built and
 * rendered twice: as the toc and keywords of a Qt help project with its collection project, and as
 * the sitemap contents (.hhc) and index (.hhk) of a compiled-help project. The project files are
 * written last, in a fixed order, stopping at the first that fails.
 */
#include "ManualProject.h"

#include "app/HelpTopics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

const char* const QtHelpProject = "manual.qhp";
const char* const QtCollectionProject = "manual.qhcp";
const char* const CompiledHelpProject = "manual.hhp";

namespace {

// toHtmlEscaped turns &, <, > and " into entities, which is enough for text inside the
// double-quoted XML and sitemap attributes below.
QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

struct Keyword {
    QString name;
    QString ref;
};

// Each level-1 heading points at its page, and each deeper heading does so only when it has an id,
// as "page.html#id". Each meta keyword points at its page. Duplicates are kept.
QList<Keyword> Keywords(const Manual& manual) {
    QList<Keyword> keywords;
    for (const ManualPage& page : manual.pages) {
        for (const ManualHeading& heading : page.headings) {
            if (heading.level == 1)
                keywords.append({heading.text, page.file});
            else if (!heading.id.isEmpty())
                keywords.append({heading.text, page.file + QLatin1Char('#') + heading.id});
        }
        for (const QString& word : page.keywords)
            keywords.append({word, page.file});
    }
    // stable_sort keeps entries of the same name in page order, so two "Settings" entries from
    // different chapters stay in contents order; the comparison ignores case.
    std::stable_sort(keywords.begin(), keywords.end(), [](const Keyword& a, const Keyword& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return keywords;
}

// The contents: the first page, under it each chapter, under each chapter its anchored sections.
struct Entry {
    QString title;
    QString ref;
    QList<Entry> children;
};

// pages.first() needs at least one page, which WriteHelpProjects checks before calling. Only
// level-2 headings with an id become sections; level-3 headings reach the index only.
Entry Contents(const Manual& manual) {
    Entry home{manual.pages.first().title, manual.pages.first().file, {}};
    for (qsizetype i = 1; i < manual.pages.size(); ++i) {
        const ManualPage& page = manual.pages[i];
        Entry chapter{page.title, page.file, {}};
        for (const ManualHeading& heading : page.headings) {
            if (heading.level == 2 && !heading.id.isEmpty())
                chapter.children.append({heading.text, page.file + QLatin1Char('#') + heading.id, {}});
        }
        home.children.append(chapter);
    }
    return home;
}

// Leaves are self-closing; a parent opens, recurses one level deeper and closes. Called with depth
// 1, the home entry is indented two blanks, chapters four and their sections six.
void QhpSection(const Entry& entry, QString& out, int depth) {
    const QString indent(depth * 2, QLatin1Char(' '));
    out += indent +
           QStringLiteral("<section title=\"%1\" ref=\"%2\"").arg(Escaped(entry.title), Escaped(entry.ref));
    if (entry.children.isEmpty()) {
        out += QStringLiteral("/>\n");
        return;
    }
    out += QStringLiteral(">\n");
    for (const Entry& child : entry.children)
        QhpSection(child, out, depth + 1);
    out += indent + QStringLiteral("</section>\n");
}

// One item of an HTML Help sitemap, the format the contents and index files share: Name is what is
// shown, Local is the page it opens.
QString SitemapItem(const QString& name, const QString& ref) {
    return QStringLiteral("<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"%1\">"
                          "<param name=\"Local\" value=\"%2\"></OBJECT>\n")
        .arg(Escaped(name), Escaped(ref));
}

// A parent's item is followed by a nested <UL> holding its children, giving the tree of home,
// chapters and sections.
void HhcList(const Entry& entry, QString& out) {
    out += SitemapItem(entry.title, entry.ref);
    if (entry.children.isEmpty())
        return;
    out += QStringLiteral("<UL>\n");
    for (const Entry& child : entry.children)
        HhcList(child, out);
    out += QStringLiteral("</UL>\n");
}

// Head and tail are shared by the .hhc and the .hhk, which differ only in the items between them.
const QString SitemapHead = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n"
                                           "<HTML><HEAD></HEAD><BODY>\n"
                                           "<OBJECT type=\"text/site properties\"></OBJECT>\n<UL>\n");
const QString SitemapTail = QStringLiteral("</UL>\n</BODY></HTML>\n");

// Truncates any older file; a failed open, write or flush puts the path and Qt's error text into
// failure.
bool Write(const QString& path, const QString& text, QString& failure) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 ||
        !file.flush()) {
        failure = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

// Copies every file of the manual, pictures and stylesheet included, keeping subfolders; the first
// file that cannot be placed stops the copy.
bool CopyFiles(const Manual& manual, const QDir& out, QString& failure) {
    const QDir source(manual.folder);
    for (const QString& file : manual.files) {
        const QString target = out.filePath(file);
        if (!out.mkpath(QFileInfo(target).path())) {
            failure = target + QStringLiteral(": cannot make its folder");
            return false;
        }
        // QFile::copy does not overwrite an existing file, so a copy left by an earlier build is
        // removed first.
        QFile::remove(target);
        if (!QFile::copy(source.filePath(file), target)) {
            failure = target + QStringLiteral(": cannot be copied");
            return false;
        }
    }
    return true;
}

} // namespace

bool WriteHelpProjects(const Manual& manual, const QString& outFolder, QString& failure) {
    // ReadManual leaves pages empty when the folder or index.html is missing, and Contents needs a
    // first page.
    if (manual.pages.isEmpty()) {
        failure = manual.folder + QStringLiteral(": no pages");
        return false;
    }
    const QDir out(outFolder);
    // Files are copied before any project is written, so the projects' file lists name files
    // already in place.
    if (!out.mkpath(QStringLiteral(".")) || !CopyFiles(manual, out, failure))
        return false;
    const Entry contents = Contents(manual);
    const QList<Keyword> keywords = Keywords(manual);
    const QString title = manual.pages.first().title;

    QString qhp = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<QtHelpProject version=\"1.0\">\n"
                                 "<namespace>%1</namespace>\n"
                                 "<virtualFolder>%2</virtualFolder>\n"
                                 "<filterSection>\n<toc>\n")
                      .arg(HelpTopics::Namespace, HelpTopics::VirtualFolder);
    QhpSection(contents, qhp, 1);
    qhp += QStringLiteral("</toc>\n<keywords>\n");
    for (const Keyword& keyword : keywords) {
        qhp += QStringLiteral("  <keyword name=\"%1\" ref=\"%2\"/>\n")
                   .arg(Escaped(keyword.name), Escaped(keyword.ref));
    }
    qhp += QStringLiteral("</keywords>\n<files>\n");
    // Every manual file goes into <files>, not only the pages, so qhelpgenerator packs pictures
    // and stylesheet as well.
    for (const QString& file : manual.files)
        qhp += QStringLiteral("  <file>%1</file>\n").arg(Escaped(file));
    qhp += QStringLiteral("</files>\n</filterSection>\n</QtHelpProject>\n");

    // The collection project compiles manual.qhp into the documentation file and registers that
    // same file, which is why %2 appears twice.
    const QString qhcp =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<QHelpCollectionProject version=\"1.0\">\n<docFiles>\n"
                       "<generate><file><input>%1</input><output>%2</output></file></generate>\n"
                       "<register><file>%2</file></register>\n"
                       "</docFiles>\n</QHelpCollectionProject>\n")
            .arg(QLatin1String(QtHelpProject), Escaped(HelpTopics::DocumentationFile));

    // The compiled-help project uses CRLF line endings. Its contents and index names match the two
    // files written at the end.
    QString hhp = QStringLiteral("[OPTIONS]\r\n"
                                 "Compatibility=1.1 or later\r\n"
                                 "Compiled file=%1\r\n"
                                 "Contents file=manual.hhc\r\n"
                                 "Index file=manual.hhk\r\n"
                                 "Default topic=%2\r\n"
                                 "Display compile progress=No\r\n"
                                 "Full-text search=Yes\r\n"
                                 "Language=0x409 English (United States)\r\n"
                                 "Title=%3\r\n"
                                 "\r\n[FILES]\r\n")
                      .arg(HelpTopics::CompiledFile, HelpTopics::Home, title);
    // File names are listed here unescaped, one per line.
    for (const QString& file : manual.files)
        hhp += file + QStringLiteral("\r\n");

    QString hhc = SitemapHead;
    HhcList(contents, hhc);
    hhc += SitemapTail;
    QString hhk = SitemapHead;
    for (const Keyword& keyword : keywords)
        hhk += SitemapItem(keyword.name, keyword.ref);
    hhk += SitemapTail;

    // && stops at the first failed write, so failure holds that file's reason and the files after
    // it are not written.
    return Write(out.filePath(QLatin1String(QtHelpProject)), qhp, failure) &&
           Write(out.filePath(QLatin1String(QtCollectionProject)), qhcp, failure) &&
           Write(out.filePath(QLatin1String(CompiledHelpProject)), hhp, failure) &&
           Write(out.filePath(QStringLiteral("manual.hhc")), hhc, failure) &&
           Write(out.filePath(QStringLiteral("manual.hhk")), hhk, failure);
}

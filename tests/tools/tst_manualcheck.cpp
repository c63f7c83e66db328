#include "ManualCheck.h"
#include "ManualPages.h"
#include "ManualProject.h"
#include "MessageTexts.h"

#include "app/HelpTopics.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void Write(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text.toUtf8());
}

QString Page(const QString& title, const QString& body) {
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body>\n<h1>%1</h1>\n%2\n</body></html>\n")
        .arg(title, body);
}

// A whole manual: a page for every F1 topic, with the anchors the topics name, and the troubleshooting
// chapter quoting one box. Each test row spoils it in one place.
QMap<QString, QString> WholeManual() {
    QMap<QString, QString> pages;
    QMap<QString, QStringList> anchors;
    for (const QString& window : HelpTopics::Windows()) {
        const QString topic = HelpTopics::ForWindow(window);
        anchors[topic.section(QLatin1Char('#'), 0, 0)].append(topic.section(QLatin1Char('#'), 1));
    }
    QString contents;
    for (auto it = anchors.cbegin(); it != anchors.cend(); ++it) {
        QString body = QStringLiteral("<p><img src=\"pictures/window.png\" alt=\"\"></p>\n");
        for (const QString& anchor : it.value()) {
            if (!anchor.isEmpty())
                body += QStringLiteral("<h2 id=\"%1\">%1</h2>\n<p>About it.</p>\n").arg(anchor);
        }
        pages[it.key()] = Page(it.key(), body);
        contents += QStringLiteral("<li><a href=\"%1\">%1</a></li>\n").arg(it.key());
    }
    pages[QStringLiteral("troubleshooting.html")] =
        Page(QStringLiteral("Troubleshooting"),
             QStringLiteral("<h2 id=\"file-error\">FILE ERROR</h2>\n"
                            "<pre class=\"message\">Cannot open file: [<i>path</i>]\n"
                            "Check the disk &amp; try again.</pre>\n"
                            "<p>See <a href=\"launch-pad.html#about\">the About box</a>.</p>"));
    contents += QStringLiteral("<li><a href=\"troubleshooting.html\">Troubleshooting</a></li>\n");
    pages[QStringLiteral("index.html")] =
        Page(QStringLiteral("Manual"),
             QStringLiteral("<ol class=\"contents\">\n") + contents + QStringLiteral("</ol>"));
    return pages;
}

// A program whose one box is joined from a literal, a constant, a function's result and a variable.
const QString WholeSource = QStringLiteral(R"(#include "x.h"

namespace {
const QString Advice = QStringLiteral("Check the disk & try again.");
}

QString OpenFailure(const QString& path) {
    return QStringLiteral("Cannot open file: [") + path + QLatin1Char(']');
}

void Engine::Fail(const QString& path) {
    const QString text = OpenFailure(path) + QStringLiteral("\r\n") + Advice;
    const QString chosen = dialogs->SaveFileName(QStringLiteral("Save Data in File"), Filter);
    prompter.Show(QStringLiteral("FILE ERROR"), text, Prompter::Icon::Critical, Prompter::Buttons::Ok);
}
)");

} // namespace

class tst_ManualCheck : public QObject {
    Q_OBJECT

private slots:
    void problems_data();
    void problems();
    void helpProjects();
};

void tst_ManualCheck::problems_data() {
    QTest::addColumn<QString>("file"); // the file that the row changes ("" for none)
    QTest::addColumn<QString>("from"); // text replaced in it
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("expected");
    const QString trouble = QStringLiteral("troubleshooting.html");
    QTest::newRow("whole") << QString() << QString() << QString() << QStringList();
    QTest::newRow("link to a missing page")
        << trouble << QStringLiteral("launch-pad.html#about") << QStringLiteral("launchpad.html")
        << QStringList{
               QStringLiteral("troubleshooting.html: link \"launchpad.html\": no such file: launchpad.html")};
    QTest::newRow("link to a missing anchor")
        << trouble << QStringLiteral("#about") << QStringLiteral("#abuot")
        << QStringList{QStringLiteral("troubleshooting.html: link \"launch-pad.html#abuot\": no anchor "
                                      "\"abuot\" in launch-pad.html")};
    QTest::newRow("picture missing") << QStringLiteral("launch-pad.html")
                                     << QStringLiteral("pictures/window.png")
                                     << QStringLiteral("pictures/pad.png")
                                     << QStringList{QStringLiteral(
                                            "launch-pad.html: picture \"pictures/pad.png\": no such file")};
    QTest::newRow("F1 topic's anchor missing")
        << QStringLiteral("virtual-panel.html") << QStringLiteral("id=\"alert-window\"")
        << QStringLiteral("id=\"alerts\"")
        << QStringList{
               QStringLiteral("F1 topic virtual-panel.html#alert-window: no anchor \"alert-window\" in "
                              "virtual-panel.html")};
    QTest::newRow("box title without its entry")
        << trouble << QStringLiteral("id=\"file-error\"") << QStringLiteral("id=\"files\"")
        << QStringList{
               QStringLiteral("troubleshooting.html: no entry (id \"file-error\") for the box titled \"FILE "
                              "ERROR\" of x.cpp:14")};
    QTest::newRow("text of a function not quoted")
        << trouble << QStringLiteral("Cannot open file: [") << QStringLiteral("Cannot open: [")
        << QStringList{QStringLiteral(
               "troubleshooting.html: does not quote \"Cannot open file: [\" of the box at x.cpp:14")};
    QTest::newRow("text of a constant not quoted, entities decoded")
        << trouble << QStringLiteral("disk &amp; try") << QStringLiteral("disk and try")
        << QStringList{QStringLiteral("troubleshooting.html: does not quote \"Check the disk & try again.\" "
                                      "of the box at x.cpp:14")};
    QTest::newRow("page outside the contents")
        << QStringLiteral("index.html")
        << QStringLiteral("<li><a href=\"troubleshooting.html\">Troubleshooting</a></li>") << QString()
        << QStringList{QStringLiteral("troubleshooting.html: not in the contents of index.html")};
}

void tst_ManualCheck::problems() {
    QFETCH(QString, file);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, expected);
    QTemporaryDir folder;
    QMap<QString, QString> pages = WholeManual();
    if (!file.isEmpty()) {
        QVERIFY2(pages[file].contains(from), qPrintable(from));
        pages[file].replace(from, to);
    }
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        Write(folder.filePath(it.key()), it.value());
    Write(folder.filePath(QStringLiteral("pictures/window.png")), QStringLiteral("png"));

    const BoxTexts boxes = ScanBoxTexts({{QStringLiteral("x.cpp"), WholeSource}});
    QCOMPARE(CheckManual(ReadManual(folder.path()), boxes), expected);
}

// The help projects list every file, each chapter in the order of the contents, and the index's words.
void tst_ManualCheck::helpProjects() {
    QTemporaryDir source;
    QTemporaryDir out;
    const QMap<QString, QString> pages = WholeManual();
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        Write(source.filePath(it.key()), it.value());
    Write(source.filePath(QStringLiteral("pictures/window.png")), QStringLiteral("png"));
    const Manual manual = ReadManual(source.path());
    QString failure;
    QVERIFY2(WriteHelpProjects(manual, out.path(), failure), qPrintable(failure));

    QFile qhp(out.filePath(QLatin1String(QtHelpProject)));
    QVERIFY(qhp.open(QIODevice::ReadOnly));
    const QString project = QString::fromUtf8(qhp.readAll());
    for (const QString& file : manual.files) {
        QVERIFY2(project.contains(QStringLiteral("<file>") + file + QStringLiteral("</file>")),
                 qPrintable(file));
        QVERIFY(QFileInfo::exists(out.filePath(file)));
    }
    QVERIFY(project.contains(QStringLiteral("<namespace>") + HelpTopics::Namespace));
    QVERIFY(project.contains(
        QStringLiteral("<keyword name=\"FILE ERROR\" ref=\"troubleshooting.html#file-error\"/>")));
    QVERIFY(project.indexOf(QStringLiteral("ref=\"cycle-logging.html\"")) <
            project.indexOf(QStringLiteral("ref=\"troubleshooting.html\"")));

    QFile hhp(out.filePath(QLatin1String(CompiledHelpProject)));
    QVERIFY(hhp.open(QIODevice::ReadOnly));
    const QByteArray compiled = hhp.readAll();
    QVERIFY(compiled.contains("Compiled file=Glemo Vizevo Help.chm\r\n"));
    QVERIFY(compiled.contains("\r\npictures/window.png\r\n"));
}

QTEST_MAIN(tst_ManualCheck)
#include "tst_manualcheck.moc"

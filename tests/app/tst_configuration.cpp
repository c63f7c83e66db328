#include "app/Configuration.h"
#include "platform/ProgramState.h"

#include "TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

Q_DECLARE_METATYPE(Prompter::Icon)

namespace {

const QString CrLf = QStringLiteral("\r\n");

enum class Setup { NoFile, File, Folder };

QString SystemError(int number) {
    return QString::number(number) + QStringLiteral("  ") + QString::fromLocal8Bit(std::strerror(number));
}

// The whole prompt each message is expected to carry, built from the path shown and the detail of the row.
QString ExpectedText(const QString& title, const QString& path, const QString& detail) {
    if (title == QLatin1String("CONFIGURATION LOADED"))
        return QStringLiteral("Configuration loaded from: ") + path + CrLf;
    if (title == QLatin1String("BAD CONFIGURATION FILE"))
        return QStringLiteral("Bad entry:") + detail + CrLf + CrLf +
               QStringLiteral("This error occured while loading the configuration file: ") + path + CrLf +
               CrLf + QStringLiteral("To correct this problem, you will have to re-save the configuration") +
               CrLf +
               QStringLiteral("by going to the 'Configure' menu and 'Select COM Port' then 'Save Defaults'.");
    if (title == QLatin1String("NO CONFIGURATION FILE"))
        return QStringLiteral("Cannot find configuration file: ") + path + CrLf + CrLf +
               QStringLiteral("COMMUNICATIONS PORT DEFAULT IS: COM1") + CrLf + CrLf +
               QStringLiteral("IF THIS IS THE FIRST TIME RUNNING THIS PROGRAM, PLEASE") + CrLf +
               QStringLiteral("GO TO THE CONFIGURATION MENU AND SELECT YOUR COM PORT, ") + CrLf +
               QStringLiteral("THEN SELECT THE SAVE DEFAULTS MENU ITEM.") + CrLf + CrLf +
               QStringLiteral("( Error: ") + detail + QStringLiteral(" )");
    if (title == QLatin1String("CONFIGURATION SAVED"))
        return QStringLiteral("Saved configuration defaults to: ") + path + CrLf;
    return QStringLiteral("An error occured while saving configuration to: ") + path + CrLf +
           QStringLiteral("ERROR: ") + detail;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class tst_Configuration : public QObject {
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void saveThenLoad();
    void saveFailure_data();
    void saveFailure();
};

void tst_Configuration::load_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("title");
    QTest::addColumn<Prompter::Icon>("icon");
    QTest::addColumn<QString>("detail");

    const auto loaded = [](const char* name, const QByteArray& contents, int port) {
        QTest::newRow(name) << Setup::File << contents << port << QStringLiteral("CONFIGURATION LOADED")
                            << Prompter::Icon::Information << QString();
    };
    const auto bad = [](const char* name, const QByteArray& contents, const QString& item) {
        QTest::newRow(name) << Setup::File << contents << 1 << QStringLiteral("BAD CONFIGURATION FILE")
                            << Prompter::Icon::Exclamation << item;
    };
    const auto missing = [](const char* name, Setup setup, const QByteArray& contents, const QString& error) {
        QTest::newRow(name) << setup << contents << 1 << QStringLiteral("NO CONFIGURATION FILE")
                            << Prompter::Icon::Exclamation << error;
    };
    const QString endOfFile = QStringLiteral("62  Input past end of file");

    missing("no file", Setup::NoFile, {}, SystemError(ENOENT));
    missing("empty file", Setup::File, "", endOfFile);
    missing("blank lines only", Setup::File, "\r\n  \r\n\n \r\n", endOfFile);
    missing("a folder in its place", Setup::Folder, {}, SystemError(EISDIR));

    loaded("COM1 CR LF", "PORT=COM1\r\n", 1);
    loaded("COM2 LF", "PORT=COM2\n", 2);
    loaded("COM3 no line end", "PORT=COM3", 3);
    loaded("COM4 CR LF", "PORT=COM4\r\n", 4);
    loaded("second line ignored", "PORT=COM2\r\nPORT=COM4\r\n", 2);
    loaded("garbage after first line", "PORT=COM2\r\nport=nonsense,\"x\r\n", 2);
    loaded("item ends at comma", "PORT=COM3,9600,N,8,1\r\n", 3);
    loaded("quoted item", "\"PORT=COM4\" and more\r\n", 4);
    loaded("leading blanks and blank lines", "\r\n\r\n   \r\n  PORT=COM4\r\n", 4);
    loaded("leading blank lines LF", "\n\nPORT=COM3\n", 3);
    loaded("trailing blanks dropped", "PORT=COM2   \r\n", 2);

    bad("lower case", "port=com1\r\n", QStringLiteral("port=com1"));
    bad("mixed case", "PORT=Com1\r\n", QStringLiteral("PORT=Com1"));
    bad("COM5", "PORT=COM5\r\n", QStringLiteral("PORT=COM5"));
    bad("COM0", "PORT=COM0\r\n", QStringLiteral("PORT=COM0"));
    bad("blank inside", "PORT=COM 1\r\n", QStringLiteral("PORT=COM 1"));
    bad("no PORT=", "COM1\r\n", QStringLiteral("COM1"));
    bad("two digits", "PORT=COM12\r\n", QStringLiteral("PORT=COM12"));
    bad("quoted item keeps its comma", "\"PORT=COM2,x\"\r\n", QStringLiteral("PORT=COM2,x"));
    bad("leading comma gives empty item", ",PORT=COM2\r\n", QString());
    bad("a tab is not skipped", "\tPORT=COM1\r\n", QStringLiteral("\tPORT=COM1"));
    bad("8-bit text shown in the code page", "PORT=COM\x80\r\n", QStringLiteral("PORT=COM\u20AC"));
}

void tst_Configuration::load() {
    QFETCH(Setup, setup);
    QFETCH(QByteArray, contents);
    QFETCH(int, port);
    QFETCH(QString, title);
    QFETCH(Prompter::Icon, icon);
    QFETCH(QString, detail);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.path() + QStringLiteral("/Glemo.ini");
    if (setup == Setup::File)
        QVERIFY(WriteAll(path, contents));
    else if (setup == Setup::Folder)
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Glemo.ini")));

    ProgramState state;
    ScriptedPrompter prompter;
    LoadConfiguration(state, folder.path(), prompter);

    QCOMPARE(state.ComPort, qint16(port));
    QCOMPARE(prompter.boxes.size(), 1);
    const ScriptedPrompter::Box& box = prompter.boxes.constFirst();
    QCOMPARE(box.title, title);
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.buttons, Prompter::Buttons::Ok);
    QCOMPARE(box.text, ExpectedText(title, path, detail));
}

void tst_Configuration::saveThenLoad() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.path() + QStringLiteral("/Glemo.ini");
    // A longer file from before is emptied, not overwritten in place.
    QVERIFY(WriteAll(path, "PORT=COM1 followed by a long old line\r\nand a second one\r\n"));

    ProgramState saved;
    saved.ComPort = 3;
    ScriptedPrompter prompter;
    SaveDefaults(saved, folder.path(), prompter);

    QCOMPARE(ReadAll(path), QByteArray("PORT=COM3\r\n"));
    QCOMPARE(prompter.boxes.size(), 1);
    QCOMPARE(prompter.boxes[0].title, QStringLiteral("CONFIGURATION SAVED"));
    QCOMPARE(prompter.boxes[0].icon, Prompter::Icon::Information);
    QCOMPARE(prompter.boxes[0].buttons, Prompter::Buttons::Ok);
    QCOMPARE(prompter.boxes[0].text, ExpectedText(QStringLiteral("CONFIGURATION SAVED"), path, QString()));

    ProgramState loaded;
    LoadConfiguration(loaded, folder.path(), prompter);
    QCOMPARE(loaded.ComPort, qint16(3));
    QCOMPARE(prompter.boxes.size(), 2);
    QCOMPARE(prompter.boxes[1].title, QStringLiteral("CONFIGURATION LOADED"));
}

void tst_Configuration::saveFailure_data() {
    QTest::addColumn<bool>("folderMissing");
    QTest::addColumn<int>("error");
    QTest::newRow("a folder in the file's place") << false << EISDIR;
    QTest::newRow("program folder missing") << true << ENOENT;
}

void tst_Configuration::saveFailure() {
    QFETCH(bool, folderMissing);
    QFETCH(int, error);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    QString folder = temporary.path();
    if (folderMissing)
        folder += QStringLiteral("/gone");
    else
        QVERIFY(QDir(folder).mkdir(QStringLiteral("Glemo.ini")));
    const QString path = folder + QStringLiteral("/Glemo.ini");

    ProgramState state;
    state.ComPort = 2;
    ScriptedPrompter prompter;
    SaveDefaults(state, folder, prompter);

    QCOMPARE(state.ComPort, qint16(2));
    QCOMPARE(prompter.boxes.size(), 1);
    const QString title = QStringLiteral("CONFIGURATION WAS NOT SUCCESSFULLY SAVED");
    QCOMPARE(prompter.boxes[0].title, title);
    QCOMPARE(prompter.boxes[0].icon, Prompter::Icon::Exclamation);
    QCOMPARE(prompter.boxes[0].buttons, Prompter::Buttons::Ok);
    QCOMPARE(prompter.boxes[0].text, ExpectedText(title, path, SystemError(error)));
}

QTEST_GUILESS_MAIN(tst_Configuration)
#include "tst_configuration.moc"

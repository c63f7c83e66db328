/*
 * Tests how LoadConfiguration and SaveDefaults read and write the one-line file holding the COM
 * port, using a ScriptedPrompter whose recorded boxes the tests read back. Each test makes a
 * temporary folder, uses Prepare to put a file, folder, FIFO, socket or link at the configuration
 * path, runs the code under test, and compares ProgramState's port and each box's title, icon,
 * buttons and full text with ExpectedText. The user-folder tests pass a second folder in
 * SettingsFolders and check which file is read, named and written, with Snapshot showing that the
 * other file is left as it was. Each save is followed by a new load, so the round trip is checked
 * too.
 */
#include "app/Configuration.h"
#include "platform/ProgramState.h"
#include "platform/SettingsFolders.h"

#include "TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Lets Prompter::Icon be a QtTest data column, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(Prompter::Icon)

namespace {

// The messages join their lines with CR LF, so every expected text is built with it, not with a
// bare line feed.
const QString CrLf = QStringLiteral("\r\n");

// What stands at the configuration file's path.
enum class Setup { NoFile, File, Folder, Fifo, Socket, LinkToDevZero, LinkToFile };

// Renders an errno as its number, two blanks, then the C library's text for it; the code under
// test is expected to report open and write errors in this form.
QString SystemError(int number) {
    return QString::number(number) + QStringLiteral("  ") + QString::fromLocal8Bit(std::strerror(number));
}

// The whole prompt each message is expected to carry, built from the path shown and the detail of the row.
QString ExpectedText(const QString& title, const QString& path, const QString& detail) {
    // Each title has its own fixed wording; path goes where the message names the file, and detail
    // where it shows the bad item or the error.
    if (title == QLatin1String("CONFIGURATION LOADED"))
        return QStringLiteral("Configuration loaded from: ") + path + CrLf;
    // detail follows "Bad entry:" with no blank, so an empty item leaves that line as just "Bad
    // entry:".
    if (title == QLatin1String("BAD CONFIGURATION FILE"))
        return QStringLiteral("Bad entry:") + detail + CrLf + CrLf +
               QStringLiteral("This error occured while loading the configuration file: ") + path + CrLf +
               CrLf + QStringLiteral("To correct this problem, you will have to re-save the configuration") +
               CrLf +
               QStringLiteral("by going to the 'Configure' menu and 'Select COM Port' then 'Save Defaults'.");
    // Here detail is the error from opening or reading, e.g. the end-of-file text for an empty
    // file.
    if (title == QLatin1String("NO CONFIGURATION FILE"))
        return QStringLiteral("Cannot find configuration file: ") + path + CrLf + CrLf +
               QStringLiteral("COMMUNICATIONS PORT DEFAULT IS: COM1") + CrLf + CrLf +
               QStringLiteral("IF THIS IS THE FIRST TIME RUNNING THIS PROGRAM, PLEASE") + CrLf +
               QStringLiteral("GO TO THE CONFIGURATION MENU AND SELECT YOUR COM PORT, ") + CrLf +
               QStringLiteral("THEN SELECT THE SAVE DEFAULTS MENU ITEM.") + CrLf + CrLf +
               QStringLiteral("( Error: ") + detail + QStringLiteral(" )");
    // The success texts for load and save take no detail.
    if (title == QLatin1String("CONFIGURATION SAVED"))
        return QStringLiteral("Saved configuration defaults to: ") + path + CrLf;
    // Any other title, here only CONFIGURATION WAS NOT SUCCESSFULLY SAVED, gets the save-failure
    // text with detail as the error.
    return QStringLiteral("An error occured while saving configuration to: ") + path + CrLf +
           QStringLiteral("ERROR: ") + detail;
}

// A marker instead of an empty array, so a file that cannot be opened is told apart from an empty
// one.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// True only when the file opens and every byte is written; QFile's WriteOnly truncates a file that
// is already there.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The detail expected for a FIFO, a socket or a link to a device: EINVAL's number with fixed text,
// not strerror's.
const QString NotARegularFile = QString::number(EINVAL) + QStringLiteral("  Not a regular file");

// Puts what the row asks for at `path`; the contents go into a regular file (behind the link, for a link).
bool Prepare(Setup setup, const QString& path, const QByteArray& contents) {
    // The POSIX calls below need the path in the local 8-bit encoding.
    const QByteArray name = QFile::encodeName(path);
    switch (setup) {
    // Nothing is made, so the path stays absent.
    case Setup::NoFile:
        return true;
    case Setup::File:
        return WriteAll(path, contents);
    case Setup::Folder:
        return QDir().mkdir(path);
    // Only the node is made; nothing here ever opens it.
    case Setup::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Setup::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path must also hold the terminating zero, which comes from the value-initialised
        // address, so a name as long as sun_path or longer is refused.
        if (fd < 0 || std::size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        // Binding creates the socket file at the path, and that file is what the test needs.
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd); // the socket file stays
        return bound;
    }
    // /dev/zero never ends when read, so the code under test must refuse the link before reading
    // from it.
    case Setup::LinkToDevZero:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    // The contents go into path plus ".target" and path becomes a link to it; && makes no link
    // when the write fails.
    case Setup::LinkToFile:
        return WriteAll(path + QStringLiteral(".target"), contents) &&
               QFile::link(path + QStringLiteral(".target"), path);
    }
    // Reached only for a value outside the enum.
    return false;
}

// What stands at a path, read without opening anything but a regular file: "<none>", "<fifo>", "<other>",
// or the file's bytes.
QByteArray Snapshot(const QString& path) {
    // lstat, not stat, so a link is reported as itself, as "<other>", not followed.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "<none>";
    // Checked before anything opens the path, since opening a FIFO would wait for a writer.
    if (S_ISFIFO(info.st_mode))
        return "<fifo>";
    // A folder, socket or link gives "<other>"; only a regular file is read.
    return S_ISREG(info.st_mode) ? ReadAll(path) : QByteArray("<other>");
}

// Which of the two configuration files a message names or a save wrote.
enum class Where { Program, User, Neither };

} // namespace

// Setup and Where are data columns too.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Where)

class tst_Configuration : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs each _data slot to fill a table, then the test of the same name once per row.
    void load_data();
    void load();
    void saveThenLoad();
    void saveFailure_data();
    void saveFailure();
    void userFolder_data();
    void userFolder();
    void userFolderOnSave_data();
    void userFolderOnSave();
};

void tst_Configuration::load_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("title");
    QTest::addColumn<Prompter::Icon>("icon");
    QTest::addColumn<QString>("detail");

    // A regular file that yields the port, with the Information icon and no detail.
    const auto loaded = [](const char* name, const QByteArray& contents, int port) {
        QTest::newRow(name) << Setup::File << contents << port << QStringLiteral("CONFIGURATION LOADED")
                            << Prompter::Icon::Information << QString();
    };
    // A rejected file leaves the port at 1 and shows the offending item as detail.
    const auto bad = [](const char* name, const QByteArray& contents, const QString& item) {
        QTest::newRow(name) << Setup::File << contents << 1 << QStringLiteral("BAD CONFIGURATION FILE")
                            << Prompter::Icon::Exclamation << item;
    };
    // Any setup that cannot give a line; the port is 1 and detail is the error.
    const auto missing = [](const char* name, Setup setup, const QByteArray& contents, const QString& error) {
        QTest::newRow(name) << setup << contents << 1 << QStringLiteral("NO CONFIGURATION FILE")
                            << Prompter::Icon::Exclamation << error;
    };
    // Not an errno: the detail when the file holds no non-blank line.
    const QString endOfFile = QStringLiteral("62  Input past end of file");

    missing("no file", Setup::NoFile, {}, SystemError(ENOENT));
    // Empty and blank-only files count as missing, not as bad.
    missing("empty file", Setup::File, "", endOfFile);
    missing("blank lines only", Setup::File, "\r\n  \r\n\n \r\n", endOfFile);
    missing("a folder in its place", Setup::Folder, {}, SystemError(EISDIR));
    // Opening a FIFO for reading waits for a writer; the start-up must not.
    missing("a FIFO in its place", Setup::Fifo, {}, NotARegularFile);
    // A socket and a link to a device are refused before any read, like a FIFO.
    missing("a socket in its place", Setup::Socket, {}, NotARegularFile);
    missing("a link to an endless device", Setup::LinkToDevZero, {}, NotARegularFile);

    // Only the first non-blank line counts, and CR LF, LF and no line end are read alike.
    loaded("COM1 CR LF", "PORT=COM1\r\n", 1);
    loaded("COM2 LF", "PORT=COM2\n", 2);
    loaded("COM3 no line end", "PORT=COM3", 3);
    loaded("COM4 CR LF", "PORT=COM4\r\n", 4);
    loaded("second line ignored", "PORT=COM2\r\nPORT=COM4\r\n", 2);
    loaded("garbage after first line", "PORT=COM2\r\nport=nonsense,\"x\r\n", 2);
    // The item ends at the first comma: "PORT=COM3,9600,N,8,1" gives "PORT=COM3", so port 3.
    loaded("item ends at comma", "PORT=COM3,9600,N,8,1\r\n", 3);
    // The item is the quoted text; anything after the closing quote is dropped.
    loaded("quoted item", "\"PORT=COM4\" and more\r\n", 4);
    loaded("leading blanks and blank lines", "\r\n\r\n   \r\n  PORT=COM4\r\n", 4);
    loaded("leading blank lines LF", "\n\nPORT=COM3\n", 3);
    loaded("trailing blanks dropped", "PORT=COM2   \r\n", 2);
    // A link to a regular file is followed and read like the file itself.
    QTest::newRow("a link to a regular file")
        << Setup::LinkToFile << QByteArray("PORT=COM3\r\n") << 3 << QStringLiteral("CONFIGURATION LOADED")
        << Prompter::Icon::Information << QString();

    // The match is case-sensitive and takes COM1 to COM4 only; detail is the item as read.
    bad("lower case", "port=com1\r\n", QStringLiteral("port=com1"));
    bad("mixed case", "PORT=Com1\r\n", QStringLiteral("PORT=Com1"));
    bad("COM5", "PORT=COM5\r\n", QStringLiteral("PORT=COM5"));
    bad("COM0", "PORT=COM0\r\n", QStringLiteral("PORT=COM0"));
    bad("blank inside", "PORT=COM 1\r\n", QStringLiteral("PORT=COM 1"));
    bad("no PORT=", "COM1\r\n", QStringLiteral("COM1"));
    bad("two digits", "PORT=COM12\r\n", QStringLiteral("PORT=COM12"));
    // Inside quotes the comma belongs to the item, so "PORT=COM2,x" is rejected whole.
    bad("quoted item keeps its comma", "\"PORT=COM2,x\"\r\n", QStringLiteral("PORT=COM2,x"));
    // A leading comma ends the first item at once, so the item and detail are empty.
    bad("leading comma gives empty item", ",PORT=COM2\r\n", QString());
    // Only spaces are skipped before the item; a tab stays in it.
    bad("a tab is not skipped", "\tPORT=COM1\r\n", QStringLiteral("\tPORT=COM1"));
    // Byte 0x80 must be shown as U+20AC, not as U+0080, which a Latin-1 reading would give.
    bad("8-bit text shown in the code page", "PORT=COM\x80\r\n", QStringLiteral("PORT=COM\u20AC"));

    // A long item is cut to its first 80 characters in the message.
    const QByteArray eighty = "PORT=" + QByteArray(75, 'x');
    bad("80 characters shown whole", eighty + "\r\n", QString::fromLatin1(eighty));
    // One character more: the first 80 are kept and an ellipsis, U+2026, is added.
    bad("81 characters cut", eighty + "y\r\n", QString::fromLatin1(eighty) + QChar(0x2026));
    // A single 20 MB line with no line end and no "PORT=": it is rejected like any bad item and
    // shown cut to 80 characters.
    bad("a 20 MB first line", QByteArray(20 * 1024 * 1024, 'A'),
        QString(80, QLatin1Char('A')) + QChar(0x2026));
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
    // The file name must match the one the code under test looks for in the program folder.
    const QString path = folder.path() + QStringLiteral("/Glemo.ini");
    QVERIFY(Prepare(setup, path, contents));

    ProgramState state;
    ScriptedPrompter prompter;
    // An empty second folder stands for a program folder that can be written, as in userFolder's
    // writable rows.
    LoadConfiguration(state, SettingsFolders{folder.path(), {}}, prompter);

    // ComPort is qint16 and QCOMPARE needs equal types, so the row's int is converted.
    QCOMPARE(state.ComPort, qint16(port));
    QCOMPARE(prompter.boxes.size(), 1);
    const ScriptedPrompter::Box& box = prompter.boxes.constFirst();
    QCOMPARE(box.title, title);
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.buttons, Prompter::Buttons::Ok);
    // The whole text is compared, so wording, line ends and the path must all match.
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
    SaveDefaults(saved, SettingsFolders{folder.path(), {}}, prompter);

    // Exact bytes show that the file was truncated: any leftover of the longer old file would fail
    // here.
    QCOMPARE(ReadAll(path), QByteArray("PORT=COM3\r\n"));
    QCOMPARE(prompter.boxes.size(), 1);
    QCOMPARE(prompter.boxes[0].title, QStringLiteral("CONFIGURATION SAVED"));
    QCOMPARE(prompter.boxes[0].icon, Prompter::Icon::Information);
    QCOMPARE(prompter.boxes[0].buttons, Prompter::Buttons::Ok);
    QCOMPARE(prompter.boxes[0].text, ExpectedText(QStringLiteral("CONFIGURATION SAVED"), path, QString()));

    ProgramState loaded;
    // The same prompter keeps collecting, so the load's box is the second.
    LoadConfiguration(loaded, SettingsFolders{folder.path(), {}}, prompter);
    QCOMPARE(loaded.ComPort, qint16(3));
    QCOMPARE(prompter.boxes.size(), 2);
    QCOMPARE(prompter.boxes[1].title, QStringLiteral("CONFIGURATION LOADED"));
}

void tst_Configuration::saveFailure_data() {
    QTest::addColumn<bool>("folderMissing");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("detail");
    QTest::newRow("a folder in the file's place") << false << Setup::Folder << SystemError(EISDIR);
    // The path's parent folder does not exist, so opening for writing fails with ENOENT.
    QTest::newRow("program folder missing") << true << Setup::NoFile << SystemError(ENOENT);
    // Opening a FIFO for writing waits for a reader; Save Defaults must not.
    QTest::newRow("a FIFO in the file's place") << false << Setup::Fifo << NotARegularFile;
    QTest::newRow("a socket in the file's place") << false << Setup::Socket << NotARegularFile;
}

void tst_Configuration::saveFailure() {
    QFETCH(bool, folderMissing);
    QFETCH(Setup, setup);
    QFETCH(QString, detail);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    QString folder = temporary.path();
    // A subfolder that is never created.
    if (folderMissing)
        folder += QStringLiteral("/gone");
    const QString path = folder + QStringLiteral("/Glemo.ini");
    // Nothing can be prepared inside a missing folder.
    if (!folderMissing)
        QVERIFY(Prepare(setup, path, {}));

    ProgramState state;
    state.ComPort = 2;
    ScriptedPrompter prompter;
    SaveDefaults(state, SettingsFolders{folder, {}}, prompter);

    // A failed save leaves the state's port untouched.
    QCOMPARE(state.ComPort, qint16(2));
    QCOMPARE(prompter.boxes.size(), 1);
    const QString title = QStringLiteral("CONFIGURATION WAS NOT SUCCESSFULLY SAVED");
    QCOMPARE(prompter.boxes[0].title, title);
    QCOMPARE(prompter.boxes[0].icon, Prompter::Icon::Exclamation);
    QCOMPARE(prompter.boxes[0].buttons, Prompter::Buttons::Ok);
    QCOMPARE(prompter.boxes[0].text, ExpectedText(title, path, detail));
}

// Beside the program, and in the user's own folder when the program's cannot be written: which file is read,
// the path each message names, where Save Defaults writes, and that the next start finds what was saved.
void tst_Configuration::userFolder_data() {
    QTest::addColumn<Setup>("program");   // beside the program: none, PORT=COM2, or a FIFO
    QTest::addColumn<bool>("userFile");   // the user's file holds PORT=COM3
    QTest::addColumn<bool>("userFolder"); // the program's folder cannot be written
    QTest::addColumn<int>("port");        // loaded at start
    QTest::addColumn<QString>("title");   // of the box at start
    QTest::addColumn<Where>("read");      // the file the box names
    QTest::addColumn<QString>("detail");  // its error, for NO CONFIGURATION FILE
    QTest::addColumn<Where>("saved");     // where Save Defaults wrote; Neither when it failed

    const QString loaded = QStringLiteral("CONFIGURATION LOADED");
    const QString none = QStringLiteral("NO CONFIGURATION FILE");
    const QString notFound = SystemError(ENOENT);
    using W = Where;

    // A writable folder: exactly as before, the user's file is never looked at.
    QTest::newRow("writable, nothing")
        << Setup::NoFile << false << false << 1 << none << W::Program << notFound << W::Program;
    QTest::newRow("writable, the user's file only")
        << Setup::NoFile << true << false << 1 << none << W::Program << notFound << W::Program;
    QTest::newRow("writable, beside the program")
        << Setup::File << false << false << 2 << loaded << W::Program << QString() << W::Program;
    QTest::newRow("writable, both") << Setup::File << true << false << 2 << loaded << W::Program << QString()
                                    << W::Program;
    // In a writable folder the FIFO is refused on load and on save, and the user's file is not
    // used instead, so nothing is saved.
    QTest::newRow("writable, a FIFO beside the program")
        << Setup::Fifo << false << false << 1 << none << W::Program << NotARegularFile << W::Neither;
    QTest::newRow("writable, a FIFO and the user's file")
        << Setup::Fifo << true << false << 1 << none << W::Program << NotARegularFile << W::Neither;

    // Installed: the user's file wins, and is where a save goes and the first start's message points.
    QTest::newRow("installed, nothing")
        << Setup::NoFile << false << true << 1 << none << W::User << notFound << W::User;
    QTest::newRow("installed, the user's file only")
        << Setup::NoFile << true << true << 3 << loaded << W::User << QString() << W::User;
    // The program's file is still read, but the save goes to the user's file.
    QTest::newRow("installed, beside the program")
        << Setup::File << false << true << 2 << loaded << W::Program << QString() << W::User;
    QTest::newRow("installed, both") << Setup::File << true << true << 3 << loaded << W::User << QString()
                                     << W::User;
    QTest::newRow("installed, a FIFO beside the program")
        << Setup::Fifo << false << true << 1 << none << W::Program << NotARegularFile << W::User;
    // With a user's file present it is read, and the FIFO beside the program plays no part.
    QTest::newRow("installed, a FIFO and the user's file")
        << Setup::Fifo << true << true << 3 << loaded << W::User << QString() << W::User;
}

void tst_Configuration::userFolder() {
    QFETCH(Setup, program);
    QFETCH(bool, userFile);
    QFETCH(bool, userFolder);
    QFETCH(int, port);
    QFETCH(QString, title);
    QFETCH(Where, read);
    QFETCH(QString, detail);
    QFETCH(Where, saved);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString programFolder = temporary.filePath(QStringLiteral("program"));
    // Two levels below the temporary folder, so a save may have to create both.
    const QString user = temporary.filePath(QStringLiteral("config/glemo-vizevo"));
    QVERIFY(QDir().mkdir(programFolder));
    const QString programPath = programFolder + QStringLiteral("/Glemo.ini");
    const QString userPath = user + QStringLiteral("/Glemo.ini");
    // NoFile writes nothing and a FIFO ignores the contents.
    QVERIFY(Prepare(program, programPath, "PORT=COM2\r\n"));
    // Without a file of the user's, not even the folder is there yet, as on a first start.
    if (userFile)
        QVERIFY(QDir().mkpath(user) && WriteAll(userPath, "PORT=COM3\r\n"));
    // The user's folder is passed only for the installed rows.
    const SettingsFolders folders{programFolder, userFolder ? user : QString()};
    // Where::Program and Where::Neither both give the program's path.
    const auto pathOf = [&](Where where) { return where == Where::User ? userPath : programPath; };

    ProgramState state;
    ScriptedPrompter prompter;
    LoadConfiguration(state, folders, prompter);
    QCOMPARE(state.ComPort, qint16(port));
    QCOMPARE(prompter.boxes.size(), 1);
    QCOMPARE(prompter.boxes[0].title, title);
    QCOMPARE(prompter.boxes[0].text, ExpectedText(title, pathOf(read), detail));

    // Taken before the save so the file that must not change can be compared afterwards without
    // opening a FIFO.
    const QByteArray programBefore = Snapshot(programPath);
    const QByteArray userBefore = Snapshot(userPath);
    // 4 differs from both ports in the files, 2 and 3, so finding it proves the save.
    state.ComPort = 4;
    SaveDefaults(state, folders, prompter);
    QCOMPARE(prompter.boxes.size(), 2);
    if (saved == Where::Neither) {
        const QString failed = QStringLiteral("CONFIGURATION WAS NOT SUCCESSFULLY SAVED");
        QCOMPARE(prompter.boxes[1].title, failed);
        // Only the writable FIFO rows fail, so the message names the program's path.
        QCOMPARE(prompter.boxes[1].text, ExpectedText(failed, programPath, NotARegularFile));
    } else {
        const QString done = QStringLiteral("CONFIGURATION SAVED");
        QCOMPARE(prompter.boxes[1].title, done);
        QCOMPARE(prompter.boxes[1].text, ExpectedText(done, pathOf(saved), QString()));
    }
    // The written file holds exactly the new line; the other is as it was before the save.
    QCOMPARE(Snapshot(programPath), saved == Where::Program ? QByteArray("PORT=COM4\r\n") : programBefore);
    QCOMPARE(Snapshot(userPath), saved == Where::User ? QByteArray("PORT=COM4\r\n") : userBefore);

    // The next start finds what was saved; after a failed save, what it found before.
    ProgramState next;
    LoadConfiguration(next, folders, prompter);
    QCOMPARE(prompter.boxes.size(), 3);
    if (saved == Where::Neither) {
        QCOMPARE(next.ComPort, qint16(port));
        // After a failed save the next start shows the same text as the first.
        QCOMPARE(prompter.boxes[2].text, prompter.boxes[0].text);
    } else {
        QCOMPARE(next.ComPort, qint16(4));
        QCOMPARE(prompter.boxes[2].text,
                 ExpectedText(QStringLiteral("CONFIGURATION LOADED"), pathOf(saved), QString()));
    }
}

void tst_Configuration::userFolderOnSave_data() {
    QTest::addColumn<QString>("inTheWay"); // a regular file where this folder should be; empty for none
    QTest::addColumn<QString>("detail");   // the error of the failed save; empty when it is saved
    QTest::newRow("made with its parent") << QString() << QString();
    // A regular file at the folder's own path makes creating the folder fail with EEXIST.
    QTest::newRow("a file in the folder's place")
        << QStringLiteral("config/glemo-vizevo") << SystemError(EEXIST);
    // A regular file where the parent should be makes the path fail with ENOTDIR.
    QTest::newRow("a file in its parent's place") << QStringLiteral("config") << SystemError(ENOTDIR);
}

void tst_Configuration::userFolderOnSave() {
    QFETCH(QString, inTheWay);
    QFETCH(QString, detail);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString user = temporary.filePath(QStringLiteral("config/glemo-vizevo"));
    const QString path = user + QStringLiteral("/Glemo.ini");
    if (!inTheWay.isEmpty()) {
        // Creates the parent of the blocking file, e.g. the temporary folder itself for "config",
        // then writes the file.
        QVERIFY(QDir().mkpath(QFileInfo(temporary.filePath(inTheWay)).path()));
        QVERIFY(WriteAll(temporary.filePath(inTheWay), "not a folder"));
    }

    ProgramState state;
    state.ComPort = 2;
    ScriptedPrompter prompter;
    // A non-empty second folder sends the save there, as in userFolder's installed rows, so path
    // lies inside it.
    SaveDefaults(state, SettingsFolders{temporary.path(), user}, prompter);

    const QString title = detail.isEmpty() ? QStringLiteral("CONFIGURATION SAVED")
                                           : QStringLiteral("CONFIGURATION WAS NOT SUCCESSFULLY SAVED");
    QCOMPARE(prompter.boxes.size(), 1);
    QCOMPARE(prompter.boxes[0].title, title);
    QCOMPARE(prompter.boxes[0].text, ExpectedText(title, path, detail));
    // On success the new file holds the port; on failure the blocking file keeps its own bytes.
    if (detail.isEmpty())
        QCOMPARE(ReadAll(path), QByteArray("PORT=COM2\r\n"));
    else
        QCOMPARE(ReadAll(temporary.filePath(inTheWay)), QByteArray("not a folder"));
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_Configuration)
#include "tst_configuration.moc"

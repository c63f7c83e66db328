// Which device each COM port stands for: /dev/ttyS<n-1>, unless ports.ini maps it, the user's line before the
// program's folder's.
#include "platform/PortMap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Each row picks what stands at the ports.ini path before PortDevice reads it: nothing, a regular
// file holding the row's bytes, a FIFO, or a folder.
enum class Setup { NoFile, File, Fifo, Folder };

// Puts what the row asks for at `path`.
bool Prepare(Setup setup, const QString& path, const QByteArray& contents) {
    // Returns false when the object cannot be made, so the QVERIFY around the call stops the row
    // before PortDevice is reached.
    switch (setup) {
    case Setup::NoFile:
        return true;
    case Setup::File: {
        QFile file(path);
        // A short write counts as failure; an empty contents writes zero bytes and still succeeds.
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
    }
    case Setup::Fifo:
        // The FIFO is owner read/write only and nothing ever opens its write end, so a reader that
        // blocked on opening it would hang the row.
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Setup::Folder:
        return QDir().mkdir(path);
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

} // namespace

// Registers Setup with the meta-type system so addColumn<Setup> and QFETCH can hold it; the macro
// stands at global scope.
Q_DECLARE_METATYPE(Setup)

class tst_PortMap : public QObject {
    Q_OBJECT
private slots:
    // Without a mapping port n gives /dev/ttyS(n-1), e.g. COM4 gives /dev/ttyS3; the file rows pin
    // the line rules: comments, blank and CR LF lines, case, trimmed blanks, first line wins,
    // empty device ignored.
    void device_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("device");

        // Shorthand for a row whose ports.ini is a regular file with the given bytes.
        const auto file = [](const char* name, const QByteArray& contents, int port, const char* device) {
            QTest::newRow(name) << Setup::File << contents << port << QString::fromUtf8(device);
        };
        QTest::newRow("no ports.ini, COM1") << Setup::NoFile << QByteArray() << 1 << "/dev/ttyS0";
        QTest::newRow("no ports.ini, COM4") << Setup::NoFile << QByteArray() << 4 << "/dev/ttyS3";
        // Opening a FIFO for reading waits for a writer; the port dialog must not.
        QTest::newRow("a FIFO named ports.ini") << Setup::Fifo << QByteArray() << 2 << "/dev/ttyS1";
        // A folder cannot be read as a file, so the port keeps its default.
        QTest::newRow("a folder named ports.ini") << Setup::Folder << QByteArray() << 2 << "/dev/ttyS1";

        file("mapped", "COM1=/dev/ttyUSB0\n", 1, "/dev/ttyUSB0");
        file("another port keeps its default", "COM1=/dev/ttyUSB0\n", 2, "/dev/ttyS1");
        // The last line counts even without a line end.
        file("no line end", "COM3=/dev/ttyACM0", 3, "/dev/ttyACM0");
        file("CR LF line ends", "COM1=/dev/ttyUSB0\r\nCOM3=/dev/ttyACM0\r\n", 3, "/dev/ttyACM0");
        // Lines starting with # or ; are skipped even when they name the port; the third line is
        // the one used.
        file("comment lines", "# COM1=/dev/hash\n; COM1=/dev/semicolon\nCOM1=/dev/ttyUSB1\n", 1,
             "/dev/ttyUSB1");
        file("only comments", "#COM1=/dev/hash\n;COM1=/dev/semicolon\n", 1, "/dev/ttyS0");
        // Empty lines, a CR LF line of blanks and a tab before the key are all passed over.
        file("blank lines", "\n\n   \r\n\tCOM2=/dev/ttyUSB2\n\n", 2, "/dev/ttyUSB2");
        // None of these keys is COM1, so COM1 keeps /dev/ttyS0; COM10 begins with COM1 and still
        // must not map it.
        file("unknown ports", "COM5=/dev/five\nCOMx=/dev/x\nCOM=/dev/none\nCOM10=/dev/ten\n", 1,
             "/dev/ttyS0");
        // Only = separates key from device; a blank does not.
        file("a line without =", "COM1 /dev/ttyUSB0\n", 1, "/dev/ttyS0");
        file("lower-case key", "com2=/dev/ttyUSB3\n", 2, "/dev/ttyUSB3");
        // Blanks are trimmed on both sides of key and device, and the trailing CR goes with them.
        file("blanks around key and device", "  COM4 =  /dev/ttyUSB4  \r\n", 4, "/dev/ttyUSB4");
        // Blanks inside the device path are kept.
        file("a device path with blanks", "COM1=/dev/serial/by-id/usb-My Adapter 2-if00-port0\n", 1,
             "/dev/serial/by-id/usb-My Adapter 2-if00-port0");
        // The first line naming a port wins; later ones for the same port are not read as
        // overrides.
        file("a later duplicate line is ignored", "COM1=/dev/first\nCOM1=/dev/second\n", 1, "/dev/first");
        // An empty value is no entry at all, so the default stands.
        file("an empty device keeps the default", "COM2=\n", 2, "/dev/ttyS1");
    }
    void device() {
        QFETCH(Setup, setup);
        QFETCH(QByteArray, contents);
        QFETCH(int, port);
        QFETCH(QString, device);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(Prepare(setup, folder.filePath(QStringLiteral("ports.ini")), contents));
        // Each row gets a fresh empty folder as the program folder and no user folder, so only
        // this file can map the port.
        QCOMPARE(PortDevice(port, SettingsFolders{folder.path(), {}}), device);
    }

    // The program's ports.ini is an administrator's; a user's own, where the program's folder cannot be
    // written, changes only the ports it names.
    void merged_data() {
        QTest::addColumn<Setup>("program");
        QTest::addColumn<Setup>("user");
        QTest::addColumn<QByteArray>("userContents");
        QTest::addColumn<bool>("userFolder");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("device");

        // The user's file names COM1 and COM4 and the program's, written in merged(), names COM1
        // and COM2, so ports 1 to 4 each take a different source.
        const QByteArray mine = "COM1=/dev/mine1\nCOM4=/dev/mine4\n";
        QTest::newRow("the user's line wins for its port")
            << Setup::File << Setup::File << mine << true << 1 << "/dev/mine1";
        QTest::newRow("the program's line for a port the user's file leaves out")
            << Setup::File << Setup::File << mine << true << 2 << "/dev/admin2";
        QTest::newRow("the default for a port neither names")
            << Setup::File << Setup::File << mine << true << 3 << "/dev/ttyS2";
        QTest::newRow("the user's file alone")
            << Setup::NoFile << Setup::File << mine << true << 4 << "/dev/mine4";
        // An empty user device does not hide the program's line; the lookup falls through to it.
        QTest::newRow("the user's empty device leaves the port to the program's line")
            << Setup::File << Setup::File << QByteArray("COM1=\n") << true << 1 << "/dev/admin1";
        // Opening a FIFO for reading waits for a writer; the port dialog must not.
        QTest::newRow("a FIFO as the user's file")
            << Setup::File << Setup::Fifo << QByteArray() << true << 1 << "/dev/admin1";
        // An empty user path means the user's file is not opened even though it exists.
        QTest::newRow("without a user's folder its file is not read")
            << Setup::File << Setup::File << mine << false << 1 << "/dev/admin1";
        // Port 4 is named only in the unread user file, so /dev/ttyS3 stands.
        QTest::newRow("without a user's folder nor the program's file")
            << Setup::NoFile << Setup::File << mine << false << 4 << "/dev/ttyS3";
    }
    void merged() {
        QFETCH(Setup, program);
        QFETCH(Setup, user);
        QFETCH(QByteArray, userContents);
        QFETCH(bool, userFolder);
        QFETCH(int, port);
        QFETCH(QString, device);

        QTemporaryDir programFolder;
        QTemporaryDir userConfig;
        QVERIFY(programFolder.isValid() && userConfig.isValid());
        // The program's file always holds these two lines; the Setup decides whether it exists.
        QVERIFY(Prepare(program, programFolder.filePath(QStringLiteral("ports.ini")),
                        "COM1=/dev/admin1\nCOM2=/dev/admin2\n"));
        QVERIFY(Prepare(user, userConfig.filePath(QStringLiteral("ports.ini")), userContents));
        // With userFolder false the user folder is an empty QString.
        const SettingsFolders folders{programFolder.path(), userFolder ? userConfig.path() : QString()};
        QCOMPARE(PortDevice(port, folders), device);
    }
};

// A QCoreApplication suffices; nothing here uses widgets.
QTEST_GUILESS_MAIN(tst_PortMap)
#include "tst_portmap.moc"

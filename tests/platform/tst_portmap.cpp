// Which device each COM port stands for: /dev/ttyS<n-1>, unless ports.ini in the program's folder maps it.
#include "platform/PortMap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

enum class Setup { NoFile, File, Fifo, Folder };

} // namespace

Q_DECLARE_METATYPE(Setup)

class tst_PortMap : public QObject {
    Q_OBJECT
private slots:
    void device_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("device");

        const auto file = [](const char* name, const QByteArray& contents, int port, const char* device) {
            QTest::newRow(name) << Setup::File << contents << port << QString::fromUtf8(device);
        };
        QTest::newRow("no ports.ini, COM1") << Setup::NoFile << QByteArray() << 1 << "/dev/ttyS0";
        QTest::newRow("no ports.ini, COM4") << Setup::NoFile << QByteArray() << 4 << "/dev/ttyS3";
        // Opening a FIFO for reading waits for a writer; the port dialog must not.
        QTest::newRow("a FIFO named ports.ini") << Setup::Fifo << QByteArray() << 2 << "/dev/ttyS1";
        QTest::newRow("a folder named ports.ini") << Setup::Folder << QByteArray() << 2 << "/dev/ttyS1";

        file("mapped", "COM1=/dev/ttyUSB0\n", 1, "/dev/ttyUSB0");
        file("another port keeps its default", "COM1=/dev/ttyUSB0\n", 2, "/dev/ttyS1");
        file("no line end", "COM3=/dev/ttyACM0", 3, "/dev/ttyACM0");
        file("CR LF line ends", "COM1=/dev/ttyUSB0\r\nCOM3=/dev/ttyACM0\r\n", 3, "/dev/ttyACM0");
        file("comment lines", "# COM1=/dev/hash\n; COM1=/dev/semicolon\nCOM1=/dev/ttyUSB1\n", 1,
             "/dev/ttyUSB1");
        file("only comments", "#COM1=/dev/hash\n;COM1=/dev/semicolon\n", 1, "/dev/ttyS0");
        file("blank lines", "\n\n   \r\n\tCOM2=/dev/ttyUSB2\n\n", 2, "/dev/ttyUSB2");
        file("unknown ports", "COM5=/dev/five\nCOMx=/dev/x\nCOM=/dev/none\nCOM10=/dev/ten\n", 1,
             "/dev/ttyS0");
        file("a line without =", "COM1 /dev/ttyUSB0\n", 1, "/dev/ttyS0");
        file("lower-case key", "com2=/dev/ttyUSB3\n", 2, "/dev/ttyUSB3");
        file("blanks around key and device", "  COM4 =  /dev/ttyUSB4  \r\n", 4, "/dev/ttyUSB4");
        file("a device path with blanks", "COM1=/dev/serial/by-id/usb-My Adapter 2-if00-port0\n", 1,
             "/dev/serial/by-id/usb-My Adapter 2-if00-port0");
        file("a later duplicate line is ignored", "COM1=/dev/first\nCOM1=/dev/second\n", 1, "/dev/first");
        file("an empty device keeps the default", "COM2=\n", 2, "/dev/ttyS1");
    }
    void device() {
        QFETCH(Setup, setup);
        QFETCH(QByteArray, contents);
        QFETCH(int, port);
        QFETCH(QString, device);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("ports.ini"));
        switch (setup) {
        case Setup::NoFile:
            break;
        case Setup::File: {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(contents), contents.size());
            break;
        }
        case Setup::Fifo:
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
            break;
        case Setup::Folder:
            QVERIFY(QDir().mkdir(path));
            break;
        }
        QCOMPARE(PortDevice(port, folder.path()), device);
    }
};

QTEST_GUILESS_MAIN(tst_PortMap)
#include "tst_portmap.moc"

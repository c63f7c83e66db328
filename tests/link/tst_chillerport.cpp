// The words of the "COM PORT ERROR" messages for each reason a port cannot be opened or stops working.
#include "FakeSerialPort.h"
#include "TestPlatform.h"

#include "link/ChillerPort.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using Kind = SerialPort::ErrorKind;
// Q_DECLARE_METATYPE lets SerialPort::ErrorKind be a QTest data column, so addColumn<Kind> and
// QFETCH(Kind, ...) compile.
Q_DECLARE_METATYPE(SerialPort::ErrorKind)

namespace {

// Every expected message breaks its lines with CR LF, so each expected text is built with this
// constant and not with "\n".
const QString CrLf = QStringLiteral("\r\n");

// Builds the expected text for a refused open, given the port label and the group to name. For
// example, ("COM2 (/dev/fake2)", "dialout") gives "Cannot open COM2 (/dev/fake2):", the line
// "Permission denied", a blank line, the advice ending "'dialout':", the indented "sudo usermod
// -aG dialout $USER" and the line about logging in again.
QString Permission(const QString& port, const QString& group) {
    return QStringLiteral("Cannot open ") + port + QStringLiteral(":") + CrLf +
           QStringLiteral("Permission denied") + CrLf + CrLf +
           QStringLiteral("This user may not use the device. On Linux, add the user to the group that owns "
                          "the device, '") +
           group + QStringLiteral("':") + CrLf + QStringLiteral("    sudo usermod -aG ") + group +
           QStringLiteral(" $USER") + CrLf + QStringLiteral("then log out and log in again.");
}

} // namespace

// Each row drives a FakeSerialPort inside a real ChillerPort and compares the message text. For a
// failed open the text comes from OpenFailureText; for a failure on an open port it is the single
// argument of the Lost signal.
class tst_ChillerPort : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    QString groupDevice; // a file owned by a group other than root
    // Stays empty when the file's group is root or has no entry in the group database; messages()
    // then skips the row that needs it.
    QString groupName;

private slots:
    // Creates an empty file named ttyUSB7 in the temporary folder and reads its group with stat,
    // so that one row can check that the message names the group owning the device.
    void initTestCase() {
        QVERIFY(folder.isValid());
        groupDevice = folder.filePath(QStringLiteral("ttyUSB7"));
        QFile file(groupDevice);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QByteArray path = QFile::encodeName(groupDevice);
        struct stat info {};
        QVERIFY(::stat(path.constData(), &info) == 0);
        gid_t gid = info.st_gid;
        // The file only gets a new group when stat reports group 0 and the process runs as root.
        // Otherwise the group stat reported is kept.
        if (gid == 0 && ::geteuid() == 0) {
            // Run as root: give the file some other group, as a serial device has.
            setgrent();
            // Takes the first group in the database whose id is not 0. If every entry is root's,
            // gid stays 0 and the chown below leaves the file in group root.
            while (const group* g = getgrent()) {
                if (g->gr_gid != 0) {
                    gid = g->gr_gid;
                    break;
                }
            }
            endgrent();
            // Under POSIX chown, an owner of uid_t(-1) leaves the file's owner unchanged and only
            // sets the group.
            QVERIFY(::chown(path.constData(), uid_t(-1), gid) == 0);
        }
        // getgrgid returns null for an id with no entry, so the name is read only when an entry
        // exists and the group is not root.
        if (const group* owner = ::getgrgid(gid); owner && gid != 0)
            groupName = QString::fromLocal8Bit(owner->gr_name);
    }

    // whileOpen chooses the path: false makes the fake refuse Open, true fails the port after a
    // successful Open. The expected text differs between the two.
    void messages_data() {
        QTest::addColumn<bool>("whileOpen");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("device"); // empty: the fake's own "/dev/fake2"
        QTest::addColumn<QString>("text");

        // The label the messages use for port number 2, matching the Open(2) and
        // OpenFailureText(2) calls in messages().
        const QString port = QStringLiteral("COM2 (/dev/fake2)");
        const QString chooseAnother =
            QStringLiteral("choose another port in 'Configure', 'Select COM Port'.");

        // Every open-failure text has the same shape: "Cannot open <port>:", the system's text, a
        // blank line, then advice chosen by the error kind.
        QTest::newRow("open: no such device")
            << false << Kind::NotFound << QStringLiteral("No such file or directory") << QString()
            << QStringLiteral("Cannot open ") + port + QStringLiteral(":") + CrLf +
                   QStringLiteral("No such file or directory") + CrLf + CrLf +
                   QStringLiteral("The device does not exist. Check that the chiller's cable or USB adapter "
                                  "is plugged in, or ") +
                   chooseAnother;
        // With the fake's own device path, the expected advice names 'dialout'.
        QTest::newRow("open: no permission, the usual group")
            << false << Kind::Permission << QStringLiteral("Permission denied") << QString()
            << Permission(port, QStringLiteral("dialout"));
        // With the file from initTestCase, the expected advice names that file's group. The
        // 'dialout' fallback is never compared, because messages() skips this row when groupName
        // is empty.
        QTest::newRow("open: no permission, the device's own group")
            << false << Kind::Permission << QStringLiteral("Permission denied") << groupDevice
            << Permission(QStringLiteral("COM2 (") + groupDevice + QStringLiteral(")"),
                          groupName.isEmpty() ? QStringLiteral("dialout") : groupName);
        QTest::newRow("open: in use")
            << false << Kind::Busy << QStringLiteral("Permission error while locking the device") << QString()
            << QStringLiteral("Cannot open ") + port + QStringLiteral(":") + CrLf +
                   QStringLiteral("Permission error while locking the device") + CrLf + CrLf +
                   QStringLiteral(
                       "The port is in use by another program. Close that program, then try again.");
        QTest::newRow("open: not a serial device")
            << false << Kind::Other << QStringLiteral("Inappropriate ioctl for device") << QString()
            << QStringLiteral("Cannot open ") + port + QStringLiteral(":") + CrLf +
                   QStringLiteral("Inappropriate ioctl for device") + CrLf + CrLf +
                   QStringLiteral("Check that the chiller's cable is plugged in, or ") + chooseAnother;

        // The texts for a failure on an open port start with this sentence, add the system text
        // and a CR LF when there is one, and end with checkIt.
        const QString disconnected =
            port +
            QStringLiteral(
                ": the device was disconnected or stopped responding, and the port has been closed.") +
            CrLf;
        const QString checkIt = CrLf + QStringLiteral("Check the cable, the USB adapter and the chiller.");
        QTest::newRow("open line: adapter unplugged")
            << true << Kind::Disconnected << QStringLiteral("Inappropriate ioctl for device") << QString()
            << disconnected + QStringLiteral("Inappropriate ioctl for device") + CrLf + checkIt;
        QTest::newRow("open line: hung up")
            << true << Kind::Disconnected << QStringLiteral("Input/output error") << QString()
            << disconnected + QStringLiteral("Input/output error") + CrLf + checkIt;
        // With no system text, disconnected (which ends in CR LF) is joined directly to checkIt
        // (which starts with CR LF), which leaves one blank line before the advice.
        QTest::newRow("open line: no text from the system")
            << true << Kind::Disconnected << QString() << QString() << disconnected + checkIt;
        QTest::newRow("open line: another failure")
            << true << Kind::Other << QStringLiteral("Unknown error") << QString()
            << port + QStringLiteral(" stopped working and has been closed:") + CrLf +
                   QStringLiteral("Unknown error") + CrLf + CrLf +
                   QStringLiteral("Check the cable and the chiller.");
    }
    void messages() {
        QFETCH(bool, whileOpen);
        QFETCH(Kind, kind);
        QFETCH(QString, system);
        QFETCH(QString, device);
        QFETCH(QString, text);
        // This row needs a device file in a group other than root, and initTestCase could not
        // provide one.
        if (!device.isEmpty() && groupName.isEmpty())
            QSKIP("no group but root to give the device");

        // The unique_ptr hands the fake to ChillerPort, which owns it from here on. The raw
        // pointer is kept only to steer the fake and read it back.
        auto* fake = new FakeSerialPort;
        fake->device = device;
        ChillerPort port{std::unique_ptr<SerialPort>(fake)};
        QSignalSpy lost(&port, &ChillerPort::Lost);
        if (whileOpen) {
            QVERIFY(port.Open(2));
            // A failure on an open port must close the port and emit Lost exactly once, with the
            // whole message as its argument.
            QVERIFY(fake->FailAndWait(system, kind));
            QCOMPARE(lost.size(), 1);
            QVERIFY(!port.IsOpen());
            QCOMPARE(lost[0][0].toString(), text);
        } else {
            // The refusal, its system text and its kind are all set before Open, so the failed
            // open reports them. A failed open does not emit Lost: the caller reads
            // OpenFailureText instead.
            fake->refuseOpen = true;
            fake->lastError = system;
            fake->lastErrorKind = kind;
            QVERIFY(!port.Open(2));
            QCOMPARE(port.OpenFailureText(2), text);
            QVERIFY(lost.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(tst_ChillerPort)
#include "tst_chillerport.moc"

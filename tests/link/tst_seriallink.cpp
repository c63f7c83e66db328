// The serial link over real pseudo-terminals: the machine's port layer, the chiller's line settings and the
// Virtual Panel's link against the chiller simulator.
#include "MachinePort.h"
#include "SimProcess.h"
#include "TestPlatform.h"

#include "link/ChillerPort.h"
#include "link/ChillerProtocol.h"
#include "link/PanelLink.h"
#include "platform/ProgramState.h"
#include "platform/QtSerialPort.h"

#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Every byte value but XON and XOFF, which the line's software flow control takes for itself.
QByteArray AllBytesButXonXoff() {
    // 254 bytes in ascending order, 0x00 to 0xFF with 0x11 and 0x13 left out.
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        if (b != 0x11 && b != 0x13)
            bytes.append(char(b));
    return bytes;
}

// The messages of the serial trace while a test runs, in order.
QStringList* traceLines = nullptr;
// The handler that was installed before CollectTrace. It receives every message that is not
// collected and is put back when collection ends.
QtMessageHandler previousHandler = nullptr;

// While a collector is active, messages of the glemo.link category are stored and not printed.
// Every other message, and every message once `traceLines` is null, goes to the previous handler.
void CollectTrace(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (traceLines && context.category && QByteArray(context.category) == "glemo.link")
        traceLines->append(message);
    else if (previousHandler)
        previousHandler(type, context, message);
}

// Collects for the lifetime of the object. Because it uses the two globals, only one collector may
// be active at a time.
struct TraceCollector {
    explicit TraceCollector(QStringList& lines) {
        traceLines = &lines;
        previousHandler = qInstallMessageHandler(CollectTrace);
    }
    ~TraceCollector() {
        qInstallMessageHandler(previousHandler);
        traceLines = nullptr;
        // Clears the filter rules a test set, such as the one that turns on glemo.link debug
        // output.
        QLoggingCategory::setFilterRules(QString());
    }
};

// The process's user and system CPU time in seconds. Seconds and microseconds are summed
// separately, so 1 s 500000 µs of user time plus 250000 µs of system time gives 1.75.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

// Lets these types be table columns and QFETCH targets.
Q_DECLARE_METATYPE(SerialPort::ErrorKind)
Q_DECLARE_METATYPE(LineSettings)

class tst_SerialLink : public QObject {
    Q_OBJECT

    // The panel's link on COM1, which ports.ini points at the simulator.
    struct PanelFixture {
        TestPlatform test;
        SimProcess sim;
        ProgramState state;
        // Created only by Start. It stays null if the simulator cannot start or be mapped, and
        // deleting null in the destructor does nothing.
        PanelLink* link = nullptr;
        int replies = 0;

        // COM1 is the simulator's device, or its link when `args` ask for one (a device that survives a
        // "replug").
        bool Start(const QStringList& args = {}) {
            if (!sim.Start(args) || !UseSimulator(test.platform, sim))
                return false;
            // Made only after COM1 has been pointed at the simulator, through the platform's own
            // port factory.
            link = new PanelLink(state, test.platform.NewSerialPort());
            link->CommsEnabled = [] { return true; };
            link->HandlePanelReply = [this] { ++replies; };
            return true;
        }
        ~PanelFixture() { delete link; }
    };

private slots:
    // The simulator sends all 254 bytes, given as space-separated hex. The test waits for the size
    // to match, then checks every byte and its order.
    void bytesFromTheLineArriveUnchanged() {
        PanelFixture f;
        if (!f.Start())
            QSKIP(qPrintable(f.sim.Error()));
        QVERIFY(f.link->OpenPort(1));
        const QByteArray all = AllBytesButXonXoff();
        f.sim.Command("send " + all.toHex(' '));
        QTRY_COMPARE_WITH_TIMEOUT(f.state.RxBuffer.size(), all.size(), 5000);
        QCOMPARE(f.state.RxBuffer, all);
    }

    // Writes through QtSerialPort and reads the pseudo-terminal's master side. MakeRaw keeps the
    // terminal from translating any byte on the way.
    void bytesToTheLineLeaveUnchanged() {
        PseudoTerminal pty;
        if (!pty.IsOpen())
            QSKIP("no pseudo-terminal on this machine");
        QVERIFY(pty.MakeRaw());

        TestPlatform test;
        // ports.ini in the test folder maps COM4 to the pseudo-terminal.
        QVERIFY(MapComPort(test.folder.path(), 4, pty.Device()));
        QtSerialPort port(test.platform.Settings);
        port.SetCommPort(4);
        QCOMPARE(port.DeviceName(), pty.Device());
        // A device named directly stands for every port, whatever ports.ini says.
        QtSerialPort named(test.platform.Settings);
        named.UseDevice(QStringLiteral("/dev/ttyUSB7"));
        named.SetCommPort(4);
        QCOMPARE(named.DeviceName(), QStringLiteral("/dev/ttyUSB7"));
        port.SetLineSettings(ChillerPort::Line());
        QVERIFY2(port.SetPortOpen(true), qPrintable(port.LastError()));

        const QByteArray all = AllBytesButXonXoff();
        QVERIFY2(port.Output(all), qPrintable(port.LastError()));
        QByteArray seen;
        // Reads the master in chunks of up to 512 bytes until at least as many bytes as were
        // written have arrived. A read that returns nothing is skipped.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                char chunk[512];
                const ssize_t n = ::read(pty.Master(), chunk, sizeof chunk);
                if (n > 0)
                    seen.append(chunk, int(n));
                return seen.size() >= all.size();
            }(),
            5000);
        QCOMPARE(seen, all);
        port.SetPortOpen(false);
    }

    void theLineSettingsReachTheDevice_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<LineSettings>("line"); // for "port" and "change"
        QTest::addColumn<int>("speed");
        QTest::addColumn<bool>("twoStopBits");
        QTest::addColumn<bool>("rtsCts");
        QTest::addColumn<bool>("xonXoff");

        using Flow = LineSettings::FlowControl;
        // `none` is a default LineSettings. Its expected row shows the defaults are 9600 baud, one
        // stop bit and no flow control.
        const LineSettings chiller = ChillerPort::Line();
        LineSettings other;
        other.baudRate = 19200;
        other.stopBits = LineSettings::StopBits::Two;
        other.flowControl = Flow::XonXoff;
        LineSettings hardware;
        hardware.baudRate = 4800;
        hardware.flowControl = Flow::RtsCts;
        const LineSettings none;

        QTest::newRow("the chiller's line, opened by the panel's link")
            << "panel" << chiller << int(B9600) << false << true << true;
        QTest::newRow("the chiller's line, set while open")
            << "change" << chiller << int(B9600) << false << true << true;
        QTest::newRow("19200, two stop bits, XON/XOFF only")
            << "port" << other << int(B19200) << true << false << true;
        QTest::newRow("4800, RTS/CTS only") << "port" << hardware << int(B4800) << false << true << false;
        QTest::newRow("no flow control") << "port" << none << int(B9600) << false << false << false;
    }
    // "panel" opens through PanelLink's OpenPort. "port" opens QtSerialPort with the row's
    // settings. "change" opens at 2400 baud with two stop bits and then applies the row's settings
    // while open, so the check proves CSTOPB is cleared again and the speed is changed.
    void theLineSettingsReachTheDevice() {
        QFETCH(QString, how);
        QFETCH(LineSettings, line);
        QFETCH(int, speed);
        QFETCH(bool, twoStopBits);
        QFETCH(bool, rtsCts);
        QFETCH(bool, xonXoff);

        PseudoTerminal pty;
        if (!pty.IsOpen())
            QSKIP("no pseudo-terminal on this machine");
        TestPlatform test;
        QVERIFY(MapComPort(test.folder.path(), 1, pty.Device()));

        ProgramState state;
        auto made = std::make_unique<QtSerialPort>(test.platform.Settings);
        // A reference taken before ownership moves into `link`; it stays valid as long as `link`
        // lives.
        QtSerialPort& port = *made;
        PanelLink link(state, std::move(made));
        if (how == QLatin1String("panel")) {
            QVERIFY(link.OpenPort(1));
        } else {
            port.SetCommPort(1);
            LineSettings first;
            first.baudRate = 2400;
            first.stopBits = LineSettings::StopBits::Two;
            port.SetLineSettings(how == QLatin1String("change") ? first : line);
            QVERIFY2(port.SetPortOpen(true), qPrintable(port.LastError()));
            if (how == QLatin1String("change"))
                port.SetLineSettings(line);
        }

        // The terminal settings are the device's own, and the master reads them: the device is not opened a
        // second time, which the port, holding it exclusively, would refuse to anyone but root.
        termios tio{};
        QCOMPARE(tcgetattr(pty.Master(), &tio), 0);
        QCOMPARE(int(cfgetispeed(&tio)), speed);
        QCOMPARE(int(cfgetospeed(&tio)), speed);
        // A pseudo-terminal keeps 8 data bits and no parity whatever it is told; a serial device does not.
        QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
        QVERIFY(!(tio.c_cflag & PARENB));
        QCOMPARE(bool(tio.c_cflag & CSTOPB), twoStopBits);
        QCOMPARE(bool(tio.c_cflag & CRTSCTS), rtsCts);
        QCOMPARE(bool(tio.c_iflag & IXON), xonXoff);
        QCOMPARE(bool(tio.c_iflag & IXOFF), xonXoff);
        link.ClosePort();
    }

    void theLineIsTracedInHex() {
        // A debug check that holds only when the environment sets no logging rules of its own.
        if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
            QVERIFY(!LinkTrace().isDebugEnabled()); // off unless asked for
        QCOMPARE(QByteArray(LinkTrace().categoryName()), QByteArray("glemo.link"));

        PseudoTerminal pty;
        if (!pty.IsOpen())
            QSKIP("no pseudo-terminal on this machine");
        QVERIFY(pty.MakeRaw());
        TestPlatform test;
        const QString device = pty.Device();
        QVERIFY(MapComPort(test.folder.path(), 3, device));

        QStringList trace;
        // The collector is installed before debug output is enabled, so no trace line escapes it.
        TraceCollector collector(trace);
        QLoggingCategory::setFilterRules(QStringLiteral("glemo.link.debug=true"));
        QtSerialPort port(test.platform.Settings);
        port.SetCommPort(3);
        QVERIFY2(port.SetPortOpen(true), qPrintable(port.LastError()));
        QSignalSpy received(&port, &SerialPort::OnComm);

        QVERIFY(port.Output("X@;"));
        // 0xDF checks that a byte above 0x7F is traced and delivered unchanged.
        QCOMPARE(::write(pty.Master(), "OK\r\n\xDF", 5), ssize_t(5));
        QVERIFY(received.wait(5000));
        QByteArray input = port.Input();
        // The five bytes may come in more than one reception, so Input is called until all of them
        // are gathered.
        QTRY_VERIFY_WITH_TIMEOUT((input += port.Input()).size() >= 5, 5000);
        QCOMPARE(input, QByteArray("OK\r\n\xDF"));

        const QString prefix = QStringLiteral("COM3 (%1) ").arg(device);
        QVERIFY(trace.size() >= 2);
        QCOMPARE(trace.first(), prefix + QStringLiteral("> 58 40 3B"));
        // Input lines may be split anywhere. Joining them and removing the "< " prefixes turns,
        // for example, "COM3 (dev) < 4F 4B" and "COM3 (dev) < 0D 0A DF" into the single hex
        // string. Output lines start with "> " instead.
        QCOMPARE(trace.mid(1).join(QLatin1Char(' ')).remove(prefix + QStringLiteral("< ")),
                 QStringLiteral("4F 4B 0D 0A DF"));
        port.SetPortOpen(false);
    }

    void aReceptionCanWaitForTheNextOne() {
        // A reception handler may itself wait for a reply (a message box, a command sent from it): the next
        // bytes must be announced inside that wait.
        SimProcess sim;
        if (!sim.Start())
            QSKIP(qPrintable(sim.Error()));
        TestPlatform test;
        QVERIFY(MapComPort(test.folder.path(), 1, sim.DevicePath()));
        QtSerialPort port(test.platform.Settings);
        port.SetCommPort(1);
        QVERIFY2(port.SetPortOpen(true), qPrintable(port.LastError()));

        int notifications = 0;
        bool nestedSawTheSecond = false;
        // Every notification reads the input. Only the first asks the simulator for another reply
        // and runs a nested loop for up to 3 s, ending at the next OnComm. The nested loop's quit
        // connection ends when `wait` is destroyed.
        connect(&port, &SerialPort::OnComm, this, [&] {
            const int mine = ++notifications;
            port.Input();
            if (mine != 1)
                return;
            sim.Command("send 4f 4b 0d 0a");
            QEventLoop wait;
            QTimer::singleShot(3000, &wait, &QEventLoop::quit);
            connect(&port, &SerialPort::OnComm, &wait, &QEventLoop::quit);
            wait.exec();
            // Two notifications counted by this point means the second was announced inside the
            // nested loop.
            nestedSawTheSecond = notifications >= 2;
        });
        sim.Command("send 4f 4b 0d 0a");
        QTRY_VERIFY_WITH_TIMEOUT(notifications >= 2, 5000);
        QVERIFY(nestedSawTheSecond);
    }

    void thePanelPollsTheChiller() {
        PanelFixture f;
        if (!f.Start())
            QSKIP(qPrintable(f.sim.Error()));
        // SendCommand opens COM1 itself; no OpenPort comes first.
        f.link->SendCommand(ChillerProtocol::PollCommand(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(ChillerProtocol::IsCompleteFrame(f.state.RxBuffer), 5000);
        QCOMPARE(f.state.RxBuffer.size(), ChillerProtocol::FrameLength);
        QVERIFY(!f.link->tmrTimeOut.isActive());
        QVERIFY(f.replies > 0);
        QVERIFY(f.sim.WaitForReceived("X@;", 2000));
    }

    // 300 garbage bytes go ahead of the frame. Under the 256-character rule, text already over 256
    // is dropped before new text is appended, so at most 256 characters can sit in front of the
    // frame.
    void aLongBacklogIsDroppedBeforeNewText() {
        PanelFixture f;
        if (!f.Start())
            QSKIP(qPrintable(f.sim.Error()));
        QVERIFY(f.link->OpenPort(1));
        // Confirmed once all of it is on the line, so the frame asked for next comes behind it.
        QVERIFY(f.sim.CommandAndWait("garbage 300"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.RxBuffer.isEmpty(), 5000);
        f.link->SendCommand(ChillerProtocol::PollCommand(), 1);
        const auto frameAtTheEnd = [&] {
            const QByteArray tail = f.state.RxBuffer.right(ChillerProtocol::FrameLength);
            // The size is checked because `right` returns the whole buffer when it is shorter than
            // a frame.
            return ChillerProtocol::IsCompleteFrame(tail) && tail.size() == ChillerProtocol::FrameLength;
        };
        QTRY_VERIFY_WITH_TIMEOUT(frameAtTheEnd(), 5000);
        // However the garbage was split into receptions, it cannot all be in front of the frame.
        QVERIFY(f.state.RxBuffer.size() <= 256 + ChillerProtocol::FrameLength);
    }

    void openFailuresAreTold_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<SerialPort::ErrorKind>("kind");
        QTest::addColumn<QString>("advice");
        QTest::newRow("no such device")
            << "missing" << SerialPort::ErrorKind::NotFound << "The device does not exist.";
        QTest::newRow("in use by another port")
            << "busy" << SerialPort::ErrorKind::Busy << "The port is in use by another program.";
        QTest::newRow("no permission")
            << "forbidden" << SerialPort::ErrorKind::Permission << "This user may not use the device.";
        QTest::newRow("not a serial device")
            << "file" << SerialPort::ErrorKind::Other << "Check that the chiller's cable is plugged in";
    }
    // The device starts as a path in the test folder that does not exist. "file" creates an
    // ordinary file there. "busy" has a second QtSerialPort hold the pseudo-terminal through COM1.
    // "forbidden" removes every permission from the pseudo-terminal, a test that is skipped for
    // root, who may open it anyway. COM2 is then mapped to the device: a plain open must fail with
    // the expected kind, and the link's open must send one CommsLost naming the port and giving
    // the advice.
    void openFailuresAreTold() {
        QFETCH(QString, setup);
        QFETCH(SerialPort::ErrorKind, kind);
        QFETCH(QString, advice);
        TestPlatform test;
        QString device = test.folder.filePath(QStringLiteral("no-such-tty"));
        PseudoTerminal pty;
        // Keeps the first holder's port open until the test ends.
        std::unique_ptr<QtSerialPort> holder;
        if (setup == QLatin1String("file")) {
            QFile file(device);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (setup != QLatin1String("missing")) {
            if (!pty.IsOpen())
                QSKIP("no pseudo-terminal on this machine");
            device = pty.Device();
            if (setup == QLatin1String("busy")) {
                QVERIFY(MapComPort(test.folder.path(), 1, device));
                holder = std::make_unique<QtSerialPort>(test.platform.Settings);
                holder->SetCommPort(1);
                QVERIFY2(holder->SetPortOpen(true), qPrintable(holder->LastError()));
            } else {
                if (::geteuid() == 0)
                    QSKIP("root may open any device");
                QVERIFY(::chmod(QFile::encodeName(device).constData(), 0) == 0);
            }
        }
        QVERIFY(MapComPort(test.folder.path(), 2, device));
        QtSerialPort port(test.platform.Settings);
        port.SetCommPort(2);
        QVERIFY(!port.SetPortOpen(true));
        QCOMPARE(port.LastErrorKind(), kind);

        ProgramState state;
        PanelLink link(state, std::make_unique<QtSerialPort>(test.platform.Settings));
        QSignalSpy lost(&link, &PanelLink::CommsLost);
        QVERIFY(!link.OpenPort(2));
        QCOMPARE(lost.count(), 1);
        const QString text = lost[0][0].toString();
        QVERIFY2(text.startsWith(QStringLiteral("Cannot open COM2 (%1):").arg(device)), qPrintable(text));
        QVERIFY2(text.contains(advice), qPrintable(text));
    }

    // SendCommand on a port that cannot open leaves it closed and names the port in a single
    // CommsLost.
    void aPortThatCannotOpenIsNamedOnce() {
        TestPlatform test;
        const QString device = test.folder.filePath(QStringLiteral("no-such-tty"));
        QVERIFY(MapComPort(test.folder.path(), 2, device));
        ProgramState state;
        PanelLink link(state, std::make_unique<QtSerialPort>(test.platform.Settings));
        QSignalSpy lost(&link, &PanelLink::CommsLost);
        link.SendCommand(ChillerProtocol::PollCommand(), 2);
        QVERIFY(!link.PortOpen());
        QCOMPARE(lost.count(), 1);
        QVERIFY2(lost[0][0].toString().startsWith(QStringLiteral("Cannot open COM2 (%1):").arg(device)),
                 qPrintable(lost[0][0].toString()));
    }

    void aWriteToADeadLineIsReportedOnce() {
        // The line dies unnoticed (no event has run since): the write itself finds out, and the port's own
        // report of the same failure must not add a second message.
        PseudoTerminal pty;
        if (!pty.IsOpen())
            QSKIP("no pseudo-terminal on this machine");
        TestPlatform test;
        const QString device = pty.Device();
        QVERIFY(MapComPort(test.folder.path(), 1, device));
        ProgramState state;
        PanelLink link(state, std::make_unique<QtSerialPort>(test.platform.Settings));
        QSignalSpy lost(&link, &PanelLink::CommsLost);
        QVERIFY(link.OpenPort(1));
        // Closing the pseudo-terminal kills the line while no event runs, so the next write is the
        // first to find out.
        pty.Close();

        link.SendCommand(ChillerProtocol::PollCommand(), 1);
        QCOMPARE(lost.count(), 1);
        QVERIFY(!link.PortOpen());
        QVERIFY(!link.tmrTimeOut.isActive());
        QCOMPARE(lost.count(), 1);
        QVERIFY2(
            lost[0][0].toString().startsWith(
                QStringLiteral("COM1 (%1): the device was disconnected or stopped responding").arg(device)),
            qPrintable(lost[0][0].toString()));

        // Whatever the port had queued about the failure has run once this later event arrives.
        bool later = false;
        // A queued call runs after events already queued. Once it has run, any report the port
        // queued about the failure has been handled.
        QMetaObject::invokeMethod(
            &link, [&later] { later = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(later);
        QCOMPARE(lost.count(), 1);
    }

    // The simulator exposes its device through a link at `link`, which COM1 maps to and the
    // message must name. A hang-up closes the port with one CommsLost. After the replug, the
    // chiller answers 500 ms late, the next SendCommand reopens the port and gets its reply, and
    // less than 0.2 s of CPU spent meanwhile shows the closed port did not spin on the hung-up
    // tty.
    void aHungUpLineIsClosedReportedOnceAndLeftIdle() {
        PanelFixture f;
        const QString link = f.test.folder.filePath(QStringLiteral("chiller"));
        if (!f.Start({QStringLiteral("--link"), link}))
            QSKIP(qPrintable(f.sim.Error()));
        QSignalSpy lost(f.link, &PanelLink::CommsLost);
        f.link->SendCommand(ChillerProtocol::PollCommand(), 1);
        QVERIFY(f.sim.WaitForReceived("X@;", 5000));
        QTRY_VERIFY_WITH_TIMEOUT(f.replies > 0, 5000);

        f.sim.Command("hangup");
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
        QVERIFY(!f.link->PortOpen());
        QCOMPARE(lost.count(), 1);
        QVERIFY(lost[0][0].toString().startsWith(
            QStringLiteral("COM1 (%1): the device was disconnected or stopped responding").arg(link)));

        // The line moves on: plugged in again, the chiller answers the next poll half a second late. A
        // hung-up tty keeps signalling; meanwhile the closed port must leave the process asleep and silent.
        const double before = CpuSeconds();
        f.sim.Command("replug");
        QVERIFY(f.sim.WaitForDevice(5000));
        QVERIFY(f.sim.CommandAndWait("late 500"));
        const int replies = f.replies;
        f.link->SendCommand(ChillerProtocol::PollCommand(), 1);
        QVERIFY(f.sim.WaitForReceived("X@;", 5000));
        QTRY_VERIFY_WITH_TIMEOUT(f.replies > replies, 5000);
        QVERIFY2(CpuSeconds() - before < 0.2, "the process kept busy after the hang-up");
        QCOMPARE(lost.count(), 1);
        QVERIFY(f.link->PortOpen());
    }
};

QTEST_GUILESS_MAIN(tst_SerialLink)
#include "tst_seriallink.moc"

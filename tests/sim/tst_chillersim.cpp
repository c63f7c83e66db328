/*
 * Runs the chiller simulator as its own process through SimProcess and talks to its serial device
 * from a raw POSIX descriptor, checking every byte it sends back. Each test starts a simulator
 * with its own options, opens a Line on the device, writes commands and compares answers, 88-byte
 * display frames and reading lines. Control commands sent to the simulator through SimProcess
 * inject alarms, silences, late answers, split frames, garbage or a hang-up. SimProcess's log of
 * receptions and sent readings is checked against what the line carried, and tests that start the
 * simulator are skipped when GLEMO_SIM is not set.
 */
#include "SimProcess.h"
#include "StringLists.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The program's end of the line, opened as a serial port is (raw), with none of the program's code.
class Line {
public:
    explicit Line(const QString& path) {
        // Non-blocking so a read never stalls the test; O_NOCTTY keeps the device from becoming
        // the test's controlling terminal.
        fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios settings{};
        if (fd >= 0 && tcgetattr(fd, &settings) == 0) {
            // cfmakeraw turns off echo, line editing and CR/LF translation so bytes arrive exactly
            // as sent; if the settings cannot be read they are left alone.
            cfmakeraw(&settings);
            tcsetattr(fd, TCSANOW, &settings);
        }
    }
    ~Line() {
        if (fd >= 0)
            ::close(fd);
    }
    bool IsOpen() const { return fd >= 0; }
    void Write(const QByteArray& bytes) const {
        // A short write fails the comparison; QCOMPARE then returns from this helper only, and the
        // calling test goes on.
        QCOMPARE(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    }
    // Everything received until `done` holds or the time is up.
    QByteArray ReadUntil(const std::function<bool(const QByteArray&)>& done, int timeoutMs) const {
        QByteArray received;
        QElapsedTimer clock;
        clock.start();
        // done is checked before each poll, so a condition already true reads nothing more.
        while (!done(received) && clock.elapsed() < timeoutMs) {
            pollfd p{fd, POLLIN, 0};
            // poll waits at most the time left; a timeout, an error or an event other than POLLIN
            // goes round to check the clock again.
            if (::poll(&p, 1, static_cast<int>(timeoutMs - clock.elapsed())) <= 0 || !(p.revents & POLLIN))
                continue;
            char buffer[4096];
            // Takes up to 4096 bytes at once; a read of nothing on the non-blocking descriptor
            // returns -1 and is ignored.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                received.append(buffer, n);
        }
        return received;
    }
    QByteArray Read(qsizetype count, int timeoutMs = 2000) const {
        // Returns once at least count bytes are in, more if they came in the same read.
        return ReadUntil([count](const QByteArray& r) { return r.size() >= count; }, timeoutMs);
    }
    // Sends `command` followed by a poll and returns what came before the frame, i.e. the command's answer.
    QByteArray AnswerTo(const QByteArray& command) const {
        // The poll is answered by a frame after the answers to command, so the frame marks their
        // end.
        Write(command + "X@;");
        const QByteArray received = ReadUntil(
            [](const QByteArray& r) {
                // Done when the data ends in CR LF and the byte 88 from the end is '!'; e.g.
                // OK\r\n plus a frame make 92 bytes, and byte 92 - 88 = 4 is the '!'.
                return r.endsWith("\r\n") && r.size() >= 88 && r.at(r.size() - 88) == '!';
            },
            2000);
        // With fewer than 88 bytes whatever came is returned behind a marker, so a failing
        // comparison shows it.
        return received.size() >= 88 ? received.chopped(88) : "(no frame) " + received;
    }
    QByteArray Frame() const {
        Write("X@;");
        return Read(88);
    }
    // Public so hangUpAndReplug can poll and read the descriptor itself.
    int fd = -1;
};

QByteArray DisplayText(const QByteArray& frame) {
    // The two 40-character display lines, bytes 1 to 40 and 43 to 82, joined by '|', so an
    // expectation starting with '|' matches only at the start of the second line.
    return frame.mid(1, 40) + '|' + frame.mid(43, 40);
}

} // namespace

// Starts the simulator; without GLEMO_SIM (outside CTest) the suite has nothing to run.
#define START(sim, args)                                                                                     \
    do {                                                                                                     \
        if (qEnvironmentVariableIsEmpty("GLEMO_SIM"))                                                        \
            QSKIP("GLEMO_SIM is not set");                                                                   \
        QVERIFY2((sim).Start(args), qPrintable((sim).Error()));                                              \
    } while (0)

class tst_ChillerSim : public QObject {
    Q_OBJECT
private slots:
    void frame_data();
    void frame();
    void answers_data();
    void answers();
    void readings_data();
    void readings();
    void temperaturesFollowSetPoint();
    void distinctReadingsCountInTenths();
    void controlTakesItsPlaceAmongTheReadings();
    void unsolicited_data();
    void unsolicited();
    void splitFrameArrivesInTwoPieces();
    void garbageHasNoLineEnd();
    void lateAnswer();
    void silence_data();
    void silence();
    void hangUpAndReplug();
    void logNamesCommands_data();
    void logNamesCommands();
    void notSentInOrder_data();
    void notSentInOrder();
    void faultsOfTheSimulatorAreTold_data();
    void faultsOfTheSimulatorAreTold();
};

// Each row may first send a control command to the simulator, then sends line commands, then
// checks the status character at 83 and a piece of display text.
void tst_ChillerSim::frame_data() {
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QByteArrayList>("commands");
    QTest::addColumn<char>("status");
    QTest::addColumn<QByteArray>("shown");

    // Raw display byte values, so comparisons are made on bytes, unconverted.
    const QByteArray deg = "\xDF";
    const QByteArray sp = "\xF4";
    QTest::newRow("at start") << QByteArray() << QByteArrayList{} << '0'
                              << "CH1  TEMP  20.0" + deg + "C  SET  20.0" + deg + "C";
    QTest::newRow("at start, second line")
        << QByteArray() << QByteArrayList{} << '0' << "|STOPPED" + sp + "PUMP OFF" + sp + "COMP OFF ";
    QTest::newRow("GO") << QByteArray() << QByteArrayList{"GO;"} << '3'
                        << "|RUNNING" + sp + "PUMP ON" + sp + "COMP ON ";
    // After GO; and HA; the second line reads STOPPED again and the status is back to '0'.
    QTest::newRow("GO then HA") << QByteArray() << QByteArrayList{"GO;", "HA;"} << '0'
                                << QByteArray("|STOPPED");
    QTest::newRow("RUN/STOP key") << QByteArray() << QByteArrayList{"XV;"} << '3' << QByteArray("|RUNNING");
    QTest::newRow("PUMP key") << QByteArray() << QByteArrayList{"XW;"} << '1' << QByteArray("PUMP ON");
    QTest::newRow("alarm set") << QByteArray("set alarm 1") << QByteArrayList{} << '4' << sp + "ALARM ";
    QTest::newRow("ALARM RESET key") << QByteArray("set alarm 1") << QByteArrayList{"XZ;"} << '0'
                                     << QByteArray("COMP OFF ");
    QTest::newRow("compressor set") << QByteArray("set compressor 1") << QByteArrayList{} << '2'
                                    << QByteArray("COMP ON ");
    // Each UP raises the set-point by 0.1 and each DOWN lowers it by 0.1: 20.0 to 20.1, or 20.0 to
    // 19.9 to 19.8.
    QTest::newRow("UP key") << QByteArray() << QByteArrayList{"XT;"} << '0' << "SET  20.1" + deg;
    QTest::newRow("DOWN key twice") << QByteArray() << QByteArrayList{"XU;", "XU;"} << '0'
                                    << "SET  19.8" + deg;
    // These keys build up an entry shown on the second line with a trailing '_'; the next row adds
    // XG; and the entry becomes the set-point.
    QTest::newRow("entry shown") << QByteArray() << QByteArrayList{"XO;", "XL;", "XR;", "XL;"} << '0'
                                 << QByteArray("|NEW SET CH1: 25.5_ ");
    QTest::newRow("entry stored") << QByteArray() << QByteArrayList{"XO;", "XL;", "XR;", "XL;", "XG;"} << '0'
                                  << "SET  25.5" + deg;
    QTest::newRow("negative entry") << QByteArray() << QByteArrayList{"XK;", "XS;", "XG;"} << '0'
                                    << "SET  -4.0" + deg;
    QTest::newRow("CLEAR key") << QByteArray() << QByteArrayList{"XN;", "XF;", "XG;"} << '0'
                               << "SET  20.0" + deg;
    QTest::newRow("CH 2 key") << QByteArray() << QByteArrayList{"XD;"} << '0'
                              << "CH2  TEMP  10.0" + deg + "C  SET  10.0" + deg + "C";
    // The SA value is in tenths: SA-55; shows as -5.5.
    QTest::newRow("SA command") << QByteArray() << QByteArrayList{"SA-55;"} << '0' << "SET  -5.5" + deg;
    QTest::newRow("SB with comma, CH 2")
        << QByteArray() << QByteArrayList{"SB-12,0;", "XD;"} << '0' << "SET  -1.2" + deg;
    QTest::newRow("DISPLAY key") << QByteArray() << QByteArrayList{"XY;"} << '0'
                                 << "SET" + sp + "CH1 20.0" + deg + sp + "CH2 10.0" + deg + sp + "CH3  5.0" +
                                        deg;
    // The status page shows the state left by the earlier RO;, TR1; and TE2;.
    QTest::newRow("MENU key, link state") << QByteArray() << QByteArrayList{"RO;", "TR1;", "TE2;", "XX;"}
                                          << '0' << "STATUS" + sp + "REMOTE" + sp + "DATA ON TE2";
    QTest::newRow("PAGE UP key") << QByteArray() << QByteArrayList{"XA;"} << '0'
                                 << QByteArray("GLEMO CHILLER SIMULATOR");
}

void tst_ChillerSim::frame() {
    QFETCH(QByteArray, control);
    QFETCH(QByteArrayList, commands);
    QFETCH(char, status);
    QFETCH(QByteArray, shown);

    SimProcess sim;
    // A one-minute period keeps periodic readings off the line, so even after TR1; in the MENU row
    // nothing lands among the frame's 88 bytes.
    START(sim, (QStringList{QStringLiteral("--tau-s"), QStringLiteral("0"), QStringLiteral("--period-ms"),
                            QStringLiteral("60000")}));
    const Line line(sim.DevicePath());
    QVERIFY(line.IsOpen());
    // Sent before any line command, so the state it sets is there when the keys are pressed.
    if (!control.isEmpty())
        QVERIFY(sim.CommandAndWait(control));
    for (const QByteArray& command : commands)
        QCOMPARE(line.AnswerTo(command), QByteArray("OK\r\n"));

    const QByteArray frame = line.Frame();
    QCOMPARE(frame.size(), 88);
    QCOMPARE(frame.at(0), '!');
    QCOMPARE(frame.mid(86), QByteArray("\r\n"));
    // CR LF at 86 must be the only line end in the frame.
    QVERIFY(!frame.left(86).contains('\r') && !frame.left(86).contains('\n'));
    QCOMPARE(frame.at(83), status);
    // On failure the display text is printed.
    QVERIFY2(DisplayText(frame).contains(shown), DisplayText(frame).constData());
}

void tst_ChillerSim::answers_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<QByteArray>("answers");

    const QByteArray ok = "OK\r\n";
    const QByteArray unknown = "?\r\n";
    // An accepted command gets OK\r\n and a refused one ?\r\n, in the order sent; AnswerTo gathers
    // all of them before the poll's frame.
    QTest::newRow("first and last key") << QStringList() << QByteArray("XA;XZ;") << ok + ok;
    QTest::newRow("run commands") << QStringList() << QByteArray("RO;TR0;GO;HA;RF;TR1;TR0;")
                                  << ok + ok + ok + ok + ok + ok + ok;
    QTest::newRow("data requests") << QStringList() << QByteArray("TE1;TE2;TE3;TE4;") << ok + ok + ok + ok;
    QTest::newRow("set-points") << QStringList() << QByteArray("SA200;SB-55;SC255.5;SA12,5;SA0;")
                                << ok + ok + ok + ok + ok;
    // No digits, nothing at all, and two decimal points are each refused.
    QTest::newRow("set-point not a number")
        << QStringList() << QByteArray("SAabc;SA;SA1.2.3;") << unknown + unknown + unknown;
    // In tenths, SA1500; (150.0) is accepted while SA1501; and SA-501; are refused.
    QTest::newRow("set-point out of range")
        << QStringList() << QByteArray("SA1501;SA-501;SA1500;") << unknown + unknown + ok;
    // Five commands: XYZ;, lower-case x@;, TE5;, X[; and the empty one between the last two
    // semicolons.
    QTest::newRow("unknown commands")
        << QStringList() << QByteArray("XYZ;x@;TE5;X[;;") << unknown.repeated(5);
    // CR, LF and blanks between commands are skipped, not taken as part of them.
    QTest::newRow("line ends and blanks between")
        << QStringList() << QByteArray("\r\n XA; \r\nXB;\n") << ok + ok;
    // With one channel SB and SC get no answer at all, so only SA's OK comes back.
    QTest::newRow("missing channel is not answered")
        << QStringList{QStringLiteral("--channels"), QStringLiteral("1")} << QByteArray("SB100;SC100;SA100;")
        << ok;
}

void tst_ChillerSim::answers() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, commands);
    QFETCH(QByteArray, answers);

    SimProcess sim;
    START(sim, args);
    const Line line(sim.DevicePath());
    QCOMPARE(line.AnswerTo(commands), answers);
}

void tst_ChillerSim::readings_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QByteArray>("reading");

    // The TE number chooses the reading's layout; TE3 sends two lines per reading, and the prefix
    // is >OFF: while stopped and >ON: after GO;.
    QTest::newRow("TE1") << QByteArray("TE1;") << false << QByteArray(">OFF: +20.0\r\n");
    QTest::newRow("TE2") << QByteArray("TE2;") << false << QByteArray(">OFF: +20.0 +10.0 +5.0\r\n");
    QTest::newRow("TE3") << QByteArray("TE3;") << false
                         << QByteArray(">OFF: +20.0 +10.0 +5.0\r\n +20.0 +10.0 +5.0\r\n");
    QTest::newRow("TE4") << QByteArray("TE4;") << false
                         << QByteArray(">OFF: +20.0 +10.0 +5.0 +20.0 +10.0 +5.0\r\n");
    QTest::newRow("TE2 running") << QByteArray("TE2;") << true << QByteArray(">ON: +20.0 +10.0 +5.0\r\n");
}

void tst_ChillerSim::readings() {
    QFETCH(QByteArray, request);
    QFETCH(bool, running);
    QFETCH(QByteArray, reading);

    SimProcess sim;
    START(sim, (QStringList{QStringLiteral("--period-ms"), QStringLiteral("50"), QStringLiteral("--tau-s"),
                            QStringLiteral("0")}));
    const Line line(sim.DevicePath());
    // TR1; starts the readings; in the running row GO; comes first, so two OKs are expected.
    QCOMPARE(line.AnswerTo(running ? "GO;TR1;" : "TR1;"), QByteArray("OK\r\n").repeated(running ? 2 : 1));
    line.Write(request);
    // The request's 4-byte OK, then three whole readings; e.g. TE1's reading is 13 bytes, so 4 +
    // 39 = 43 bytes are read.
    QCOMPARE(line.Read(4 + 3 * reading.size()), "OK\r\n" + reading.repeated(3));

    line.Write("TR0;");
    const QByteArray beforeStop =
        line.ReadUntil([](const QByteArray& r) { return r.endsWith("OK\r\n"); }, 2000);
    // Only whole readings may stand before TR0;'s OK: e.g. 30 bytes of 13-byte readings give 30 /
    // 13 = 2 repeats, 26 bytes, and the comparison fails.
    QCOMPARE(beforeStop.chopped(4), reading.repeated(beforeStop.size() / reading.size()));
    // A frame answered five periods late comes with no reading in front of it.
    QVERIFY(sim.CommandAndWait("late 250"));
    QCOMPARE(line.AnswerTo({}), QByteArray());
    // The log names every readings write the line carried, one each, and none after "TR0;".
    const QList<QByteArray> sent = sim.SentReadings();
    // The three read first plus those before the stop's OK; two before the OK give five entries.
    QCOMPARE(sent, QList<QByteArray>(3 + beforeStop.size() / reading.size(), reading));
}

void tst_ChillerSim::temperaturesFollowSetPoint() {
    SimProcess sim;
    START(sim, (QStringList{QStringLiteral("--period-ms"), QStringLiteral("50"), QStringLiteral("--tau-s"),
                            QStringLiteral("0.5")}));
    const Line line(sim.DevicePath());
    // SA300; sets channel 1 to 30.0 and TE1; asks for single values; three OKs come before the
    // frame.
    QCOMPARE(line.AnswerTo("SA300;TR1;TE1;"), QByteArray("OK\r\nOK\r\nOK\r\n"));
    const QByteArray received =
        line.ReadUntil([](const QByteArray& r) { return r.count("\r\n") >= 10; }, 3000);
    QList<double> values;
    // Only the first ten lines count; splitting on LF leaves each ending in CR.
    for (const QByteArray& reading : received.split('\n').mid(0, 10)) {
        QVERIFY2(reading.startsWith(">OFF: +") && reading.endsWith('\r'), reading.constData());
        values.append(reading.mid(6).trimmed().toDouble());
    }
    QCOMPARE(values.size(), 10);
    // The readings never fall and stay between the start, 20.0, and the set-point, 30.0, so the
    // value climbs rather than jumping.
    for (int i = 1; i < values.size(); ++i)
        QVERIFY2(values[i] >= values[i - 1], received.constData());
    QVERIFY2(values.first() > 20.0 && values.last() > values.first() && values.last() < 30.0,
             received.constData());
}

void tst_ChillerSim::distinctReadingsCountInTenths() {
    SimProcess sim;
    START(sim, (QStringList{QStringLiteral("--period-ms"), QStringLiteral("20"), QStringLiteral("--tau-s"),
                            QStringLiteral("0"), QStringLiteral("--distinct")}));
    const Line line(sim.DevicePath());
    QCOMPARE(line.AnswerTo("TR1;"), QByteArray("OK\r\n"));
    line.Write("TE4;");
    const QByteArray received =
        line.ReadUntil([](const QByteArray& r) { return r.count("\r\n") >= 13; }, 3000);
    // Element 0 is the OK\r of TE4;, so the next twelve are readings.
    const QList<QByteArray> lines = received.split('\n').mid(1, 12);
    QCOMPARE(lines.size(), 12);
    // Channel 1 counts the units, channel 2 the tens; the set-points stay as they are.
    QCOMPARE(lines[0], QByteArray(">OFF: +20.0 +10.0 +5.0 +20.0 +10.0 +5.0\r"));
    QCOMPARE(lines[9], QByteArray(">OFF: +20.9 +10.0 +5.0 +20.0 +10.0 +5.0\r"));
    // After 20.9 channel 1 has gone back and channel 2 has counted once, so the twelfth reading
    // shows 20.1 and 10.1.
    QCOMPARE(lines[11], QByteArray(">OFF: +20.1 +10.1 +5.0 +20.0 +10.0 +5.0\r"));
    // The log line may come a moment after the bytes on the line.
    QVERIFY(QTest::qWaitFor([&] { return sim.SentReadings().size() >= 12; }, 3000));
    // A logged reading keeps the LF that split() removed.
    QCOMPARE(sim.SentReadings().at(11), lines[11] + '\n');
}

void tst_ChillerSim::controlTakesItsPlaceAmongTheReadings() {
    SimProcess sim;
    START(sim, (QStringList{QStringLiteral("--period-ms"), QStringLiteral("20"), QStringLiteral("--tau-s"),
                            QStringLiteral("0"), QStringLiteral("--distinct")}));
    // With no control command yet there is no position to report, hence -1.
    QCOMPARE(sim.SentBeforeLastControl(), qsizetype(-1));
    const Line line(sim.DevicePath());
    line.Write("TR1;TE4;");
    // Seven line ends: the OKs of TR1; and TE4; and five readings, hence at least 5 below.
    line.ReadUntil([](const QByteArray& r) { return r.count("\r\n") >= 7; }, 3000);
    // Everything sent before the silence counts; nothing comes after it.
    QVERIFY(sim.CommandAndWait("silent"));
    const qsizetype before = sim.SentBeforeLastControl();
    QVERIFY(before >= 5);
    // The silence lasts ten reading periods by the simulator's own clock: polls go unanswered until one is
    // logged that long after the first.
    line.Write("X@;");
    // The time of the first poll taken while silent is where the silence is measured from.
    QVERIFY(sim.WaitForReceived("X@;", 2000));
    const qint64 silentFrom = sim.Receptions().last().ms;
    // Polls are written until one is logged at least 200 ms later, ten periods of 20 ms.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            line.Write("X@;");
            return sim.Receptions().last().ms >= silentFrom + 200;
        }(),
        5000);
    // No reading was sent during the silence.
    QCOMPARE(sim.SentReadings().size(), before);
    QVERIFY(sim.CommandAndWait("talk"));
    // talk is itself a control command, yet the count before it is unchanged since nothing was
    // sent in between.
    QCOMPARE(sim.SentBeforeLastControl(), before);
    QVERIFY(QTest::qWaitFor([&] { return sim.SentReadings().size() > before; }, 3000));
}

void tst_ChillerSim::unsolicited_data() {
    QTest::addColumn<bool>("transmitting");
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QByteArray>("expected");

    // Without a number the alarm message carries 12; with one it carries that number.
    QTest::newRow("alarm") << false << QByteArray("alarm") << QByteArray("ALARM: 12\r\n");
    QTest::newRow("alarm with text") << false << QByteArray("alarm 3") << QByteArray("ALARM: 3\r\n");
    QTest::newRow("stop") << false << QByteArray("stop") << QByteArray("STOP: 0\r\n");
    QTest::newRow("state") << false << QByteArray("state") << QByteArray("OFF:\r\n");
    // While transmitting, after TR1;, these messages start with the '>' that readings have.
    QTest::newRow("alarm while transmitting") << true << QByteArray("alarm") << QByteArray(">ALARM: 12\r\n");
    QTest::newRow("state while transmitting") << true << QByteArray("state") << QByteArray(">OFF:\r\n");
    QTest::newRow("line") << false << QByteArray("line ID: SIM 1") << QByteArray("ID: SIM 1\r\n");

    // send takes each byte as two hex digits; 00 to ff go out as all 256 byte values in order, CR
    // and LF included.
    QByteArray hex = "send";
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        hex += ' ' + QByteArray::number(b, 16).rightJustified(2, '0');
        all += static_cast<char>(b);
    }
    QTest::newRow("send every byte value") << false << hex << all;
}

void tst_ChillerSim::unsolicited() {
    QFETCH(bool, transmitting);
    QFETCH(QByteArray, control);
    QFETCH(QByteArray, expected);

    SimProcess sim;
    START(sim, {});
    const Line line(sim.DevicePath());
    if (transmitting)
        QCOMPARE(line.AnswerTo("TR1;"), QByteArray("OK\r\n"));
    QVERIFY(sim.CommandAndWait(control));
    // Exactly the expected bytes; the empty AnswerTo then shows nothing else came before the
    // frame.
    QCOMPARE(line.Read(expected.size()), expected);
    QCOMPARE(line.AnswerTo({}), QByteArray()); // and nothing else
}

void tst_ChillerSim::splitFrameArrivesInTwoPieces() {
    SimProcess sim;
    START(sim, {});
    const Line line(sim.DevicePath());
    // The frame is sent in two parts with a pause between them, which the elapsed time below
    // checks.
    QVERIFY(sim.CommandAndWait("split 400"));
    QElapsedTimer clock;
    clock.start();
    line.Write("X@;");
    // The first read returns what arrives first; it must be less than a frame and hold no line
    // end.
    const QByteArray first = line.Read(1);
    QVERIFY2(first.size() < 88 && !first.contains("\r\n"), first.constData());
    const QByteArray frame = first + line.Read(88 - first.size());
    QVERIFY(clock.elapsed() >= 350);
    QCOMPARE(frame.size(), 88);
    QVERIFY(frame.startsWith('!') && frame.endsWith("\r\n"));
}

void tst_ChillerSim::garbageHasNoLineEnd() {
    SimProcess sim;
    START(sim, {});
    const Line line(sim.DevicePath());
    // 200 bytes with no CR or LF; the empty AnswerTo then shows nothing else before the frame.
    QVERIFY(sim.CommandAndWait("garbage 200"));
    const QByteArray garbage = line.Read(200);
    QCOMPARE(garbage.size(), 200);
    QVERIFY(!garbage.contains('\r') && !garbage.contains('\n'));
    QCOMPARE(line.AnswerTo({}), QByteArray());
}

void tst_ChillerSim::lateAnswer() {
    SimProcess sim;
    START(sim, (QStringList{QStringLiteral("--late-ms"), QStringLiteral("300")}));
    const Line line(sim.DevicePath());
    QElapsedTimer clock;
    clock.start();
    line.Write("XA;");
    QCOMPARE(line.Read(4, 3000), QByteArray("OK\r\n"));
    QVERIFY(clock.elapsed() >= 290);
}

void tst_ChillerSim::silence_data() {
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QByteArray>("release");
    QTest::addColumn<int>("lengthMs"); // of a timed silence
    QTest::addColumn<QByteArrayList>("received");

    // Received lists every command logged, in order, including those taken while silent: X@; and
    // XA;, then the XA; and X@; of the last AnswerTo.
    QTest::newRow("for good, until talk")
        << QByteArray("silent") << QByteArray("talk") << 0 << QByteArrayList{"X@;", "XA;", "XA;", "X@;"};
    // The timed row adds XB;, whose answer is held back, between the silent pair and the last
    // AnswerTo.
    QTest::newRow("for half a second") << QByteArray("silent 0.5") << QByteArray() << 500
                                       << QByteArrayList{"X@;", "XA;", "XB;", "XA;", "X@;"};
}

void tst_ChillerSim::silence() {
    QFETCH(QByteArray, control);
    QFETCH(QByteArray, release);
    QFETCH(int, lengthMs);
    QFETCH(QByteArrayList, received);

    SimProcess sim;
    START(sim, {});
    const Line line(sim.DevicePath());
    QVERIFY(sim.CommandAndWait(control));
    // A poll and a key while silent; neither may be answered.
    line.Write("X@;XA;");
    QVERIFY(sim.WaitForReceived("XA;", 2000)); // both taken while silent
    if (!release.isEmpty()) {
        // talk ends a silence that has no length.
        QVERIFY(sim.CommandAndWait(release));
    } else {
        // An answer held back for the silence's length, asked for after the silence began, goes out after
        // it has ended: the first bytes on the line since.
        QVERIFY(sim.CommandAndWait("late " + QByteArray::number(lengthMs)));
        line.Write("XB;");
        QCOMPARE(line.Read(4, 3000), QByteArray("OK\r\n"));
        // Answers go out without delay again.
        QVERIFY(sim.CommandAndWait("late 0"));
    }
    // Whatever the silence had let through would stand in front of this answer.
    QCOMPARE(line.AnswerTo("XA;"), QByteArray("OK\r\n"));
    QCOMPARE(sim.Received(), received);
}

void tst_ChillerSim::hangUpAndReplug() {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("chiller"));
    SimProcess sim;
    // --link makes a symbolic link to the device, and the test opens the link instead of the
    // device path.
    START(sim, (QStringList{QStringLiteral("--link"), link}));
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim.DevicePath());
    {
        const Line line(link);
        QVERIFY(line.IsOpen());
        QCOMPARE(line.Frame().size(), 88);
        QVERIFY(sim.CommandAndWait("hangup"));
        pollfd p{line.fd, POLLIN, 0};
        // After hangup the line reports POLLHUP or POLLERR within two seconds, and a read gives
        // end of file or an error.
        QCOMPARE(::poll(&p, 1, 2000), 1);
        QVERIFY(p.revents & (POLLHUP | POLLERR));
        char byte;
        QVERIFY(::read(line.fd, &byte, 1) <= 0);
        // The link is removed at the hang-up.
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    // Command does not wait; WaitForDevice then waits up to five seconds for the device to come
    // back, and the link points at the new device.
    sim.Command("replug");
    QVERIFY(sim.WaitForDevice(5000));
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim.DevicePath());
    const Line line(link);
    QVERIFY(line.IsOpen());
    QCOMPARE(line.Frame().left(1), QByteArray("!"));
}

void tst_ChillerSim::logNamesCommands_data() {
    QTest::addColumn<bool>("toFile");
    QTest::newRow("standard output") << false;
    QTest::newRow("log file") << true;
}

void tst_ChillerSim::logNamesCommands() {
    QFETCH(bool, toFile);
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("sim.log"));
    SimProcess sim;
    START(sim, (toFile ? QStringList{QStringLiteral("--log"), logPath} : QStringList{}));
    const Line line(sim.DevicePath());
    const QByteArray odd = QByteArray("Z\x01\\\xFF;", 5);
    // Line ends and blanks around the commands are dropped, as Received shows below.
    line.Write("\r\n X@; \r\nSA-55;" + odd);
    QVERIFY(sim.WaitForReceived("X@;", 2000));
    QVERIFY(sim.WaitForReceived(odd, 2000));
    // Once the log has moved on past every command, the X@; matched already is not matched again.
    QVERIFY(sim.CommandAndWait("talk"));
    // A wait of 0 ms checks the log as it stands.
    QVERIFY(!sim.WaitForReceived("X@;", 0));
    const QList<SimProcess::Reception> receptions = sim.Receptions();
    QCOMPARE(sim.Received(), (QByteArrayList{"X@;", "SA-55;", odd}));
    // Times in the log do not go backwards.
    QVERIFY(receptions[0].ms <= receptions[2].ms);

    if (toFile) {
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        // Splitting on LF leaves an empty element after the last line end, hence 5 for four lines.
        QCOMPARE(lines.size(), 5); // three commands, the control command, the end
        QVERIFY(lines[3].startsWith("CTL ") && lines[3].endsWith(" talk"));
        // Each RX line: a number, a time with milliseconds, then the command.
        const QRegularExpression stamp(QStringLiteral("^RX \\d+ \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "));
        QVERIFY(stamp.match(QString::fromLatin1(lines[0])).hasMatch());
        QVERIFY(lines[0].endsWith(" X@;"));
        // Bytes outside printable text are logged as \xHH, and the backslash itself as \x5C, so a
        // logged backslash always starts an escape.
        QVERIFY2(lines[2].endsWith(" Z\\x01\\x5C\\xFF;"), lines[2].constData());
    }
}

// NotSentInOrder gives an empty text when lines are whole readings from the list, each at most
// once and in list order, and a reason otherwise.
void tst_ChillerSim::notSentInOrder_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<bool>("sent");

    QTest::newRow("every reading") << QByteArray(">OFF: +20.0\r\n>ON: +19.5\r\n>ON: +19.0\r\n") << true;
    QTest::newRow("some skipped") << QByteArray(">OFF: +20.0\r\n>ON: +19.0\r\n") << true;
    QTest::newRow("none") << QByteArray() << true;
    QTest::newRow("out of order") << QByteArray(">ON: +19.5\r\n>OFF: +20.0\r\n") << false;
    QTest::newRow("repeated") << QByteArray(">OFF: +20.0\r\n>OFF: +20.0\r\n") << false;
    QTest::newRow("altered") << QByteArray(">OFF: +20.0\r\n>ON: +19.6\r\n") << false;
    QTest::newRow("line end lost") << QByteArray(">OFF: +20.0\r\n>ON: +19.5") << false;
    QTest::newRow("invented") << QByteArray(">OFF: +20.0\r\n>ON: +18.0\r\n") << false;
}

void tst_ChillerSim::notSentInOrder() {
    QFETCH(QByteArray, lines);
    QFETCH(bool, sent);
    const QList<QByteArray> readings{">OFF: +20.0\r\n", ">ON: +19.5\r\n", ">ON: +19.0\r\n"};
    const QString notSent = SimProcess::NotSentInOrder(lines, readings);
    QVERIFY2(notSent.isEmpty() == sent, qPrintable(notSent));
}

void tst_ChillerSim::faultsOfTheSimulatorAreTold_data() {
    QTest::addColumn<QByteArray>("script"); // a stand-in's shell commands after its device line
    QTest::addColumn<QStringList>("reasons");

    // read waits for a line on standard input, so the script keeps running until one comes.
    const QByteArray quit = "read command; ";
    QTest::newRow("quits") << quit + "exit 0" << QStringList();
    // A line on standard error starting with chiller-sim: is not reported.
    QTest::newRow("a note is no fault")
        << quit + "echo 'chiller-sim: unknown control command: x' >&2; exit 0" << QStringList();
    QTest::newRow("exit status") << quit + "exit 3" << L({"exited with status 3"});
    QTest::newRow("crash") << quit + "kill -SEGV $$" << L({"crashed"});
    // A sanitizer report on standard error is listed after the exit status, behind "reported: ".
    QTest::newRow("AddressSanitizer while running")
        << "echo '==77==ERROR: AddressSanitizer: stand-in report' >&2; " + quit + "exit 1"
        << L({"exited with status 1", "reported: ==77==ERROR: AddressSanitizer: stand-in report"});
    // A report without a line end is still picked up.
    QTest::newRow("LeakSanitizer at the end, no line end")
        << quit + "printf '==77==ERROR: LeakSanitizer: stand-in report' >&2; exit 23"
        << L({"exited with status 23", "reported: ==77==ERROR: LeakSanitizer: stand-in report"});
    // A runtime error line is reported even when the exit status is 0.
    QTest::newRow("UBSan, going on")
        << quit + "echo 'Simulator.cpp:12:5: runtime error: stand-in report' >&2; exit 0"
        << L({"reported: Simulator.cpp:12:5: runtime error: stand-in report"});
}

void tst_ChillerSim::faultsOfTheSimulatorAreTold() {
    QFETCH(QByteArray, script);
    QFETCH(QStringList, reasons);

    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("chiller-sim"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The script first prints a device line naming /dev/null, then runs the row's commands.
    QVERIFY(file.write("#!/bin/sh\necho 'DEVICE /dev/null'\n" + script + "\n") > 0);
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QByteArray simulator = qgetenv("GLEMO_SIM");
    // GLEMO_SIM points at the script only for Start and is put back before any check can return.
    qputenv("GLEMO_SIM", QFile::encodeName(program));
    SimProcess sim;
    const bool started = sim.Start();
    qputenv("GLEMO_SIM", simulator);
    QVERIFY2(started, qPrintable(sim.Error()));
    // Stop gives every reason, in the row's order.
    QCOMPARE(sim.Stop(), reasons);
    // Told once: the test is not failed for them again.
    QCOMPARE(sim.Stop(), QStringList());
    // Check passes because the reasons were already handed out by the first Stop.
    QVERIFY(sim.Check());
}

// No widgets are used; a core application is enough.
QTEST_GUILESS_MAIN(tst_ChillerSim)
#include "tst_chillersim.moc"

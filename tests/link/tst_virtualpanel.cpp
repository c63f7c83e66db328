// The Virtual Panel's logic with an in-memory port and a recording view: reply handling, polling, key
// presses, the time-out and a lost port.
#include "FakeSerialPort.h"
#include "TestPlatform.h"

#include "link/VirtualPanel.h"
#include "platform/ProgramState.h"

#include <QTest>

namespace {

using Lamp = VirtualPanelView::Lamp;

// Remembers what the logic asked of the window, with a log of the steps whose order matters.
class FakeView : public VirtualPanelView {
public:
    // The view keeps only the latest text per line (index 0 or 1), so tests see where the logic
    // ended, not the steps it took.
    void SetDisplayText(int line, const QByteArray& text) override { display[line] = text; }
    void SetDisplayColour(int line, quint32 rgb) override { displayColour[line] = rgb; }
    void SetLampColour(Lamp lamp, quint32 rgb) override {
        lamps[int(lamp)] = rgb;
        // Only the power lamp is logged, and only as grey or not grey, because the time-out test
        // checks where switching off falls between the uncheck and the message box.
        if (lamp == Lamp::Power)
            log.append(rgb == PanelColour::Grey ? "power grey" : "power on");
    }
    bool CommsChecked() const override { return chkGo; }
    // Acts like a real check box: unchecking fires its Click, so the panel's switch-off code runs
    // again after the panel itself asked for the uncheck. When the box is already unchecked, only
    // the log entry is made.
    void UncheckComms() override {
        log.append("uncheck");
        if (chkGo)
            SetGo(false);
    }
    void AlertMessage(const QByteArray& text) override { alerts.append(text); }

    // The user's click on "Enable Communications": its Click runs only when the value changes.
    void SetGo(bool checked) {
        // An unchanged value returns before Click, so a repeated SetGo(false) coming from
        // UncheckComms cannot switch off a second time.
        if (checked == chkGo)
            return;
        chkGo = checked;
        panel->ChkGo_Click(checked);
    }
    quint32 LampColour(Lamp lamp) const { return lamps[int(lamp)]; }

    // Set by Fixture once the panel exists. SetGo dereferences it, so no click may happen before
    // then.
    VirtualPanel* panel = nullptr;
    QByteArray display[2];
    quint32 displayColour[2] = {0, 0};
    // Indexed by int(Lamp). loadShowsRulersAndGrey walks indices 0 to 3 and expects all of them
    // grey after Load.
    quint32 lamps[4] = {0, 0, 0, 0};
    bool chkGo = false;
    QList<QByteArray> alerts;
    // Ordered record of power-lamp changes, unchecks and, through LoggingPrompter, message boxes,
    // all in one list so their order can be compared.
    QList<QByteArray> log;
};

// Writes "box" into the view's log before passing the question to ScriptedPrompter, so a message
// box's place among the switching-off steps shows in one list.
class LoggingPrompter : public ScriptedPrompter {
public:
    void Ask(const QString& title, const QString& text, Icon icon, Buttons buttons,
             Answered answered) override {
        // The log stays null until Fixture wires it, and a box asked before then is simply not
        // logged.
        if (log)
            log->append("box");
        ScriptedPrompter::Ask(title, text, icon, buttons, std::move(answered));
    }
    QList<QByteArray>* log = nullptr;
};

// Members are destroyed in reverse order, so panel goes first, before the view, state, prompter
// and platform it was built on.
struct Fixture {
    Fixture() {
        test.platform.prompter = &prompter;
        // The panel gets its port from the platform. Keeping the raw pointer lets tests drive and
        // inspect the port the panel owns. The tests use port right after construction, so one
        // exists by the time this constructor returns.
        test.platform.NewSerialPort = [this] {
            auto made = std::make_unique<FakeSerialPort>();
            port = made.get();
            return made;
        };
        panel = std::make_unique<VirtualPanel>(state, test.platform, view);
        // The view needs the panel for SetGo and the panel needs the view, so this link can only
        // be made after both exist.
        view.panel = panel.get();
        prompter.log = &view.log;
        // Each test starts from the loaded state, with rulers and grey, as the window has when it
        // opens.
        panel->Load();
    }
    // Goes through the fake check box so ChkGo_Click runs as it would for a user's click.
    void SwitchOn() { view.SetGo(true); }

    TestPlatform test;
    LoggingPrompter prompter;
    ProgramState state;
    FakeView view;
    FakeSerialPort* port = nullptr;
    std::unique_ptr<VirtualPanel> panel;
};

// A display frame as the chiller sends it: lines padded to 40 characters, then the status byte.
QByteArray Frame(const QByteArray& line1, const QByteArray& line2, char status) {
    // The frame is 1 ('!') + 40 + 2 + 40 + 1 (status) + 2 + 2 (CR LF) = 88 bytes. The true flag
    // truncates a line longer than 40.
    return '!' + line1.leftJustified(40, ' ', true) + "  " + line2.leftJustified(40, ' ', true) + status +
           "  " + "\r\n";
}

// The hex escapes are split from the following "C" because C is a hex digit and would otherwise be
// taken into the escape. Bytes 0xDF and 0xF4 must show as 0xBA and 0xA0.
const QByteArray Temperature = Frame("CH1  TEMP  22.0\xDF"
                                     "C  SET  20.0\xDF"
                                     "C",
                                     "STOPPED\xF4PUMP OFF\xF4"
                                     "COMP OFF",
                                     '0');
// The shown form, with the mapped bytes, is padded to the 40 characters the view receives.
const QByteArray TemperatureShown = QByteArray("CH1  TEMP  22.0\xBA"
                                               "C  SET  20.0\xBA"
                                               "C")
                                        .leftJustified(40);
const QByteArray StateShown = QByteArray("STOPPED\xA0PUMP OFF\xA0"
                                         "COMP OFF")
                                  .leftJustified(40);

// The lamps as status bits (4 alarm red, 2 compressor green, 1 pump green), or -1 for any other colour.
int LampBits(const FakeView& view) {
    // The power lamp is left out. Example: alarm grey, compressor green, pump green gives 2 | 1 =
    // 3.
    int bits = 0;
    const struct {
        Lamp lamp;
        quint32 on;
        int bit;
    } lamps[] = {{Lamp::Alarm, PanelColour::Red, 4},
                 {Lamp::Compressor, PanelColour::Green, 2},
                 {Lamp::Pump, PanelColour::Green, 1}};
    // A lamp in neither its on colour nor grey makes the whole result -1, so a wrong colour cannot
    // pass as off.
    for (const auto& l : lamps) {
        if (view.LampColour(l.lamp) == l.on)
            bits |= l.bit;
        else if (view.LampColour(l.lamp) != PanelColour::Grey)
            return -1;
    }
    return bits;
}

} // namespace

class tst_VirtualPanel : public QObject {
    Q_OBJECT
private slots:
    // Dirties every piece of state Load resets (RxBuffer, both flags, a running poll timer), then
    // calls Load a second time to show it clears them all.
    void loadShowsRulersAndGrey() {
        Fixture f;
        f.state.RxBuffer = "left from another tool\r\n";
        f.panel->AlarmOn = true;
        f.panel->ShowAlert = true;
        f.panel->tmr1second.start();
        f.panel->Load();
        QVERIFY(f.state.RxBuffer.isEmpty());
        QCOMPARE(f.view.display[0], QByteArray("1 - - - - - - - - - - - - - - - - - - 40"));
        QCOMPARE(f.view.display[1], QByteArray("41 - - - - - - - - - - - - - - - - - -80"));
        QCOMPARE(f.view.displayColour[0], PanelColour::Grey);
        QCOMPARE(f.view.displayColour[1], PanelColour::Grey);
        for (int lamp = 0; lamp < 4; ++lamp)
            QCOMPARE(f.view.lamps[lamp], PanelColour::Grey);
        QVERIFY(!f.panel->AlarmOn && !f.panel->ShowAlert);
        // Poll every 500 ms, and give up after 5000 ms without a reply.
        QCOMPARE(f.panel->tmr1second.interval(), 500);
        QCOMPARE(f.panel->tmrTimeOut.interval(), 5000);
        // The poll and the time-out keep to the millisecond; a coarse timer splits the poll period.
        QCOMPARE(f.panel->tmr1second.timerType(), Qt::PreciseTimer);
        QCOMPARE(f.panel->tmrTimeOut.timerType(), Qt::PreciseTimer);
        QVERIFY(!f.panel->tmr1second.isActive());
        QVERIFY(!f.panel->tmrTimeOut.isActive());
        // port is non-null here only because the Load in Fixture already had one made.
        QVERIFY(!f.port->open);
    }

    void replyHandling_data() {
        QTest::addColumn<QByteArray>("before");   // RxBuffer left from earlier receptions
        QTest::addColumn<QByteArray>("received"); // what this reception brings
        QTest::addColumn<bool>("showAlert");
        QTest::addColumn<QByteArray>("line0");
        QTest::addColumn<QByteArray>("line1");
        QTest::addColumn<int>("lamps"); // status bits shown
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<bool>("pollRestarts");
        QTest::addColumn<QList<QByteArray>>("alerts");

        const QByteArray r1 = VirtualPanel::Ruler1;
        const QByteArray r2 = VirtualPanel::Ruler2;
        const QList<QByteArray> none;
        // frame(status) changes only the status byte. one and two are how its two lines are shown.
        auto frame = [](char status) { return Frame("LINE ONE", "LINE TWO", status); };
        const QByteArray one = QByteArray("LINE ONE").leftJustified(40);
        const QByteArray two = QByteArray("LINE TWO").leftJustified(40);

        QTest::newRow("frame: codes 223 and 244 mapped")
            << QByteArray() << Temperature << false << TemperatureShown << StateShown << 0 << QByteArray()
            << true << none;
        // Only the low three status bits count: 4 alarm, 2 compressor, 1 pump. '3' is 0x33, giving
        // 3. '6' is 0x36, giving 6. char(8) gives 0. char(254) is 0xFE, giving 6.
        QTest::newRow("status 0") << QByteArray() << frame(char(0)) << false << one << two << 0
                                  << QByteArray() << true << none;
        QTest::newRow("status 3") << QByteArray() << frame('3') << false << one << two << 3 << QByteArray()
                                  << true << none;
        QTest::newRow("status 6") << QByteArray() << frame('6') << false << one << two << 6 << QByteArray()
                                  << true << none;
        QTest::newRow("status 7") << QByteArray() << frame(char(7)) << false << one << two << 7
                                  << QByteArray() << true << none;
        QTest::newRow("status 8: high bits ignored")
            << QByteArray() << frame(char(8)) << false << one << two << 0 << QByteArray() << true << none;
        QTest::newRow("status 254") << QByteArray() << frame(char(254)) << false << one << two << 6
                                    << QByteArray() << true << none;

        // Half of an 88-byte frame has no CR LF, so nothing is shown, all of it stays in RxBuffer
        // and the poll timer stays stopped. Even 87 bytes, ending at the CR, is not enough without
        // the LF.
        QTest::newRow("split frame, first part") << QByteArray() << Temperature.left(50) << false << r1 << r2
                                                 << 0 << Temperature.left(50) << false << none;
        QTest::newRow("split frame, first part with CR")
            << QByteArray() << Temperature.left(87) << false << r1 << r2 << 0 << Temperature.left(87) << false
            << none;
        // before holds the first 50 bytes, so this reception completes the frame and the buffer
        // empties.
        QTest::newRow("split frame, rest")
            << Temperature.left(50) << Temperature.mid(50) << false << TemperatureShown << StateShown << 0
            << QByteArray() << true << none;
        // A '!' line too short to be a frame leaves the rulers up and stays in RxBuffer, yet it
        // still counts as a reply, since the poll restarts.
        QTest::newRow("frame with misplaced CR LF") << QByteArray() << QByteArray("!short\r\n") << false << r1
                                                    << r2 << 0 << QByteArray("!short\r\n") << true << none;

        // Each reception handles at most one line, so the alarm line behind the frame waits in
        // RxBuffer...
        QTest::newRow("two lines: only the first")
            << QByteArray() << frame('1') + "ALARM: 12\r\n"
            << true << one << two << 1 << QByteArray("ALARM: 12\r\n") << true << none;
        // ...and an empty reception then handles it, showing it as an alert because Show Alert is
        // on.
        QTest::newRow("two lines: the second at the next reception")
            << QByteArray("ALARM: 12\r\n") << QByteArray() << true << r1 << r2 << 0 << QByteArray() << true
            << QList<QByteArray>{"ALARM: 12\r\n"};

        // Messages reach AlertMessage only when Show Alert is checked. Otherwise they are removed
        // silently.
        QTest::newRow("message shown") << QByteArray() << QByteArray("STOP: 0\r\n") << true << r1 << r2 << 0
                                       << QByteArray() << true << QList<QByteArray>{"STOP: 0\r\n"};
        QTest::newRow("message not shown") << QByteArray() << QByteArray("STOP: 0\r\n") << false << r1 << r2
                                           << 0 << QByteArray() << true << none;
        // After a message's CR LF one more byte is removed. Here that byte is the frame's '!',
        // leaving frame('0').mid(1).
        QTest::newRow("message takes the character after its CR LF")
            << QByteArray() << QByteArray("ID: GLEMO\r\n") + frame('0') << true << r1 << r2 << 0
            << frame('0').mid(1) << true << QList<QByteArray>{"ID: GLEMO\r\n"};
        // The same rule for the bare words: handling ON:\r\n also drops the 'O' of the following
        // OFF:, leaving FF:\r\nPON:\r\n.
        QTest::newRow("state words") << QByteArray("ON:\r\nOFF:\r\n") << QByteArray("PON:\r\n") << true << r1
                                     << r2 << 0 << QByteArray("FF:\r\nPON:\r\n") << true
                                     << QList<QByteArray>{"ON:\r\n"};
        // A line starting with '>' removes only itself, so XY stays whole.
        QTest::newRow("chiller message keeps the next character")
            << QByteArray() << QByteArray(">ON: +20.1\r\nXY") << true << r1 << r2 << 0 << QByteArray("XY")
            << true << QList<QByteArray>{">ON: +20.1\r\n"};
        QTest::newRow("chiller message not shown") << QByteArray() << QByteArray(">ALARM: 3\r\n") << false
                                                   << r1 << r2 << 0 << QByteArray() << true << none;

        // An unrecognised line is removed without an alert. The OK line behind it waits for the
        // next reception.
        QTest::newRow("other line dropped") << QByteArray() << QByteArray("?\r\nOK\r\n") << true << r1 << r2
                                            << 0 << QByteArray("OK\r\n") << true << none;
        QTest::newRow("lower-case word is another line") << QByteArray() << QByteArray("alarm: 1\r\n") << true
                                                         << r1 << r2 << 0 << QByteArray() << true << none;
        // A CR LF at the very front is neither removed nor shown, so the buffer stays as it was,
        // although the poll restarts.
        QTest::newRow("empty line at the front stays")
            << QByteArray() << QByteArray("\r\nSTOP: 0\r\n") << true << r1 << r2 << 0
            << QByteArray("\r\nSTOP: 0\r\n") << true << none;
        // The two receptions join into ALARM: 1 with no CR LF, so nothing is handled and the poll
        // stays stopped.
        QTest::newRow("no CR LF yet") << QByteArray("ALA") << QByteArray("RM: 1") << true << r1 << r2 << 0
                                      << QByteArray("ALARM: 1") << false << none;
    }
    // Show Alert is set before switching on. The leftover goes into RxBuffer after switching on,
    // which keeps the buffer. A poll is then sent so that the reception counts as its answer.
    void replyHandling() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, received);
        QFETCH(bool, showAlert);
        QFETCH(QByteArray, line0);
        QFETCH(QByteArray, line1);
        QFETCH(int, lamps);
        QFETCH(QByteArray, left);
        QFETCH(bool, pollRestarts);
        QFETCH(QList<QByteArray>, alerts);

        Fixture f;
        f.panel->chkShowAlert_Click(showAlert);
        f.SwitchOn();
        f.state.RxBuffer = before;
        f.panel->tmr1second_Timer(); // the poll goes out and its timer waits for the reply
        QVERIFY(!f.panel->tmr1second.isActive());

        QVERIFY(f.port->ReceiveAndWait(received));
        QCOMPARE(f.view.display[0], line0);
        QCOMPARE(f.view.display[1], line1);
        QCOMPARE(LampBits(f.view), lamps);
        QCOMPARE(f.state.RxBuffer, left);
        QCOMPARE(f.panel->tmr1second.isActive(), pollRestarts);
        QCOMPARE(f.view.alerts, alerts);
        // Frames never touch the power lamp or the display colours.
        QCOMPARE(f.view.LampColour(Lamp::Power), PanelColour::Yellow);
        QCOMPARE(f.view.displayColour[0], PanelColour::LightGreen);
        QCOMPARE(f.view.displayColour[1], PanelColour::LightGreen);
    }

    void switchingCommunicationsOnAndOff() {
        Fixture f;
        f.state.ComPort = 3;
        f.panel->CompressorOn = true; // lamps come back from the last frame
        f.SwitchOn();
        QVERIFY(f.port->open);
        QCOMPARE(f.port->commPort, 3);
        QCOMPARE(f.view.displayColour[0], PanelColour::LightGreen);
        QCOMPARE(f.view.displayColour[1], PanelColour::LightGreen);
        QCOMPARE(f.view.LampColour(Lamp::Power), PanelColour::Yellow);
        QCOMPARE(LampBits(f.view), 2);
        QVERIFY(f.panel->tmr1second.isActive());
        // Switching on writes nothing; only the poll timer's tick does.
        QVERIFY(f.port->written.isEmpty());

        f.panel->tmr1second_Timer();
        // A poll writes X@;, stops the poll timer and starts the time-out until a reply comes.
        QCOMPARE(f.port->written, QList<QByteArray>{"X@;"});
        QVERIFY(!f.panel->tmr1second.isActive());
        QVERIFY(f.panel->tmrTimeOut.isActive());

        // A partial frame is handled as nothing and stays in RxBuffer.
        QVERIFY(f.port->ReceiveAndWait(Temperature.left(20)));
        // Switching off closes the port, stops the time-out and greys the display and all four
        // lamps.
        f.view.SetGo(false);
        QVERIFY(!f.port->open);
        QVERIFY(!f.panel->tmrTimeOut.isActive());
        QCOMPARE(f.view.displayColour[0], PanelColour::Grey);
        QCOMPARE(f.view.displayColour[1], PanelColour::Grey);
        for (int lamp = 0; lamp < 4; ++lamp)
            QCOMPARE(f.view.lamps[lamp], PanelColour::Grey);

        // Off: the poll timer's tick and the keys send nothing, and the half frame is kept for later.
        f.panel->tmr1second_Timer();
        f.panel->lblKeyPad_Click(6);
        // Still only the one poll written before switching off.
        QCOMPARE(f.port->written.size(), 1);
        QVERIFY(!f.port->open);
        QCOMPARE(f.state.RxBuffer, Temperature.left(20));

        // Switched on again, the kept 20 bytes join the remaining 68 into one full frame.
        f.SwitchOn();
        QVERIFY(f.port->ReceiveAndWait(Temperature.mid(20)));
        QCOMPARE(f.view.display[0], TemperatureShown);
    }

    // Key index i sends X, then 'A' + i, then ';'. For example 6 gives 'G', 19 gives 'T' and 25
    // gives 'Z'.
    void keyClicks_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("first key A") << 0 << QByteArray("XA;");
        QTest::newRow("ENTER is G") << 6 << QByteArray("XG;");
        QTest::newRow("UP is T") << 19 << QByteArray("XT;");
        QTest::newRow("last key Z") << 25 << QByteArray("XZ;");
    }
    void keyClicks() {
        QFETCH(int, index);
        QFETCH(QByteArray, sent);
        Fixture f;
        f.SwitchOn();
        f.panel->lblKeyPad_Click(index);
        QCOMPARE(f.port->written, QList<QByteArray>{sent});
        QVERIFY(!f.panel->tmr1second.isActive()); // the poll waits for the answer
        QVERIFY(f.panel->tmrTimeOut.isActive());

        // Any complete line counts as the answer: OK\r\n stops the time-out and lets the poll
        // timer run again.
        QVERIFY(f.port->ReceiveAndWait("OK\r\n"));
        QVERIFY(!f.panel->tmrTimeOut.isActive());
        QVERIFY(f.panel->tmr1second.isActive());
    }

    void timeOutSwitchesOffWithOneMessage() {
        Fixture f;
        f.state.ComPort = 2;
        f.SwitchOn();
        // Set to 20 ms instead of 5000 so QTRY_COMPARE sees the time-out within its default wait.
        f.panel->tmrTimeOut.setInterval(20);
        f.panel->tmr1second_Timer();
        // Clears the switch-on entries, so the log then holds only what the time-out does.
        f.view.log.clear();
        QTRY_COMPARE(f.prompter.boxes.size(), 1);

        const auto& box = f.prompter.boxes.first();
        QCOMPARE(box.title, QStringLiteral("Timeout Error"));
        // The text begins with 38 spaces, and the port number comes from state.ComPort, 2 here.
        QCOMPARE(box.text,
                 QString(38, u' ') +
                     QStringLiteral("Timeout error has occurred !\r\n\r\n Please, check status of the "
                                    "Chiller and/or the connection to COM port # 2. "));
        QCOMPARE(box.icon, Prompter::Icon::None);
        QCOMPARE(box.buttons, Prompter::Buttons::Ok);
        // Off first, then the box unchecked (its Click switches off again), then the message.
        QCOMPARE(f.view.log, (QList<QByteArray>{"power grey", "uncheck", "power grey", "box"}));
        QVERIFY(!f.view.chkGo);
        QVERIFY(!f.port->open);
        QVERIFY(!f.panel->tmrTimeOut.isActive());
        QCOMPARE(f.view.displayColour[0], PanelColour::Grey);
    }

    void lostPortSwitchesOffWithoutASecondMessage_data() {
        QTest::addColumn<QString>("how");
        // What reached the port before it was lost.
        QTest::addColumn<QList<QByteArray>>("written");
        QTest::newRow("cannot open") << "open" << QList<QByteArray>();
        QTest::newRow("fails while open") << "fail" << QList<QByteArray>{"X@;"};
        QTest::newRow("a poll cannot be written") << "write" << QList<QByteArray>();
        QTest::newRow("a key press finds the line failed before its report") << "key" << QList<QByteArray>();
    }
    void lostPortSwitchesOffWithoutASecondMessage() {
        QFETCH(QString, how);
        QFETCH(QList<QByteArray>, written);
        Fixture f;
        if (how == QLatin1String("open")) {
            f.port->refuseOpen = true;
            f.SwitchOn();
        } else if (how == QLatin1String("fail")) {
            f.SwitchOn();
            f.panel->tmr1second_Timer();
            // The poll X@; is written first, then the port reports an error while open.
            QVERIFY(f.port->FailAndWait(QStringLiteral("Input/output error")));
        } else if (how == QLatin1String("write")) {
            f.SwitchOn();
            // The poll's write fails, so nothing is recorded as written.
            f.port->failOutput = true;
            f.panel->tmr1second_Timer();
        } else {
            f.SwitchOn();
            // Fail without waiting leaves the report pending, so the key press is what finds the
            // failed line, and its XG; is not written.
            f.port->Fail(QStringLiteral("Input/output error"));
            f.panel->lblKeyPad_Click(6);
        }
        QCOMPARE(f.port->written, written);
        // Every way of losing the port ends the same: unchecked, closed, no time-out, grey, and
        // one COM PORT ERROR box with the exclamation icon.
        QVERIFY(!f.view.chkGo);
        QVERIFY(!f.port->open);
        QVERIFY(!f.panel->tmrTimeOut.isActive());
        QCOMPARE(f.view.displayColour[0], PanelColour::Grey);
        QCOMPARE(f.view.LampColour(Lamp::Power), PanelColour::Grey);
        QCOMPARE(f.prompter.boxes.size(), 1);
        QCOMPARE(f.prompter.boxes.first().title, QStringLiteral("COM PORT ERROR"));
        QCOMPARE(f.prompter.boxes.first().icon, Prompter::Icon::Exclamation);

        // Whatever the port still had to announce changes nothing, and nothing more is sent while off, so
        // no time-out follows.
        QVERIFY(f.port->DeliverPending());
        f.panel->tmr1second_Timer();
        QVERIFY(!f.panel->tmrTimeOut.isActive());
        QCOMPARE(f.prompter.boxes.size(), 1);
    }

    void exitClosesTheOpenPort() {
        Fixture f;
        f.SwitchOn();
        f.panel->ClosePort();
        QVERIFY(!f.port->open);
        QCOMPARE(f.port->closeCount, 1);
        // ClosePort is safe to repeat: the second call does not close the port again, so
        // closeCount stays 1.
        f.panel->ClosePort(); // closed already: nothing to do
        QCOMPARE(f.port->closeCount, 1);
    }
};

// FakeView stands in for the window, so no widgets are made and a GUI-less application is enough.
QTEST_GUILESS_MAIN(tst_VirtualPanel)
#include "tst_virtualpanel.moc"

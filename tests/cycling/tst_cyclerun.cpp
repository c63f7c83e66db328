// The run: the checks before Start, the step order, the set-point commands, and (against the fake port and
// the manual clock) Start, the run clock and Stop with the exact commands the chiller receives.
#include "CycleChanges.h"
#include "FakeSerialPort.h"
#include "RecordingCycleView.h"
#include "StringLists.h"
#include "TestPlatform.h"

#include "cycling/CycleLogging.h"
#include "cycling/CycleRun.h"
#include "cycling/CycleSettings.h"
#include "platform/ProgramState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <tuple>

#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include <algorithm>
#include <functional>
#include <memory>

using Control = CycleLoggingView::Control;

namespace {

// Applies settings written as "name=value" (see ApplyChanges); an unknown name fails the test.
void Apply(CycleSettings& s, const QStringList& changes) {
    // ApplyChanges reports false for a name it does not know; QFAIL then marks the test failed and
    // returns from this helper only, so the calling test goes on to its next line.
    if (!ApplyChanges(s, changes))
        QFAIL(qPrintable(QStringLiteral("unknown setting in ") + changes.join(QLatin1Char(' '))));
}

using Phase = RunEngine::Phase;

// The window's logic after its load, on the fake port and the manual clock, with a data file in the test's
// folder. The run clock's timer is stopped whenever it starts: the test ticks by hand on the manual clock.
// Boxes of the run stay open until the script answers them.
struct RunFixture {
    // The constructor only calls Make, so a test can change the platform (as regionalSeparator
    // changes the locale) and call Make again to build a new logic over it.
    RunFixture() { Make(); }
    void Make() {
        // Assigning the unique_ptr destroys any logic an earlier Make built, before the new one is
        // loaded.
        logic = std::make_unique<CycleLogging>(state, test.platform, view);
        logic->Load();
        // Set after Load, so this test path is the data file the run uses, whatever Load filled
        // in.
        logic->Settings().SetTxtFilename(DataPath());
        // Every phase change stops the run clock's timer again, so the run clock moves only when a
        // test calls TemperatureClockTick. The Engine is the context object, so the connection
        // ends with it.
        QObject::connect(&logic->Engine(), &RunEngine::PhaseChanged, &logic->Engine(),
                         [this] { logic->Engine().tmrTemperatureClock.stop(); });
        // Boxes stay open until the test answers them with Respond, which lets a script check
        // which box is up at each event.
        test.prompter.holdOpen = true;
    }
    // The communication log and the time-out log sit beside this path, named by adding ".Log" and
    // ".TIM".
    QString DataPath() const { return QDir(test.folder.path()).filePath(QStringLiteral("run.DAT")); }
    CycleSettings& Settings() { return logic->Settings(); }
    CycleRunState& Run() { return logic->Run(); }
    RunEngine& Engine() { return logic->Engine(); }
    Phase CurrentPhase() { return logic->Engine().CurrentPhase(); }
    // The static_cast relies on the test platform giving the link a FakeSerialPort.
    FakeSerialPort& Port() { return static_cast<FakeSerialPort&>(logic->Link().Port()); }
    // The chiller answers every coming write with "OK", or (false) only what the test sends.
    void Answering(bool on) {
        answering = on;
        Port().answers.clear();
        for (int i = 0; on && i < 60; ++i)
            Port().AnswerNextWrite("OK\r\n");
    }
    // Port() is not const, hence the const_cast. The result joins every write since the fixture
    // was made, across Starts.
    QByteArray Written() const { return const_cast<RunFixture*>(this)->Port().written.join(); }
    // An empty result when the file cannot be opened (before the first Start creates it), so a
    // script step before Start compares against no records.
    QByteArray Stored() const {
        QFile file(DataPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Lets every notification and answer that is on its way arrive, as the event loop would.
    void Settle() {
        for (int quiet = 0, turns = 0; quiet < 3 && turns < 1000; ++turns) {
            const auto before = std::make_tuple(Port().written.size(), test.prompter.boxes.size(),
                                                CurrentPhase(), Port().pending.size());
            QCoreApplication::processEvents();
            const auto after = std::make_tuple(Port().written.size(), test.prompter.boxes.size(),
                                               CurrentPhase(), Port().pending.size());
            quiet = before == after ? quiet + 1 : 0;
        }
    }
    // The reply time-out runs out now, as its timer would.
    void TimeOut() {
        // The link's reply timer is found by its object name.
        auto* timer = logic->Link().findChild<QTimer*>(QStringLiteral("tmrTimeOut"));
        QVERIFY(timer);
        // The timeout signal is raised directly, whether or not the timer is running; the code
        // under test decides from the manual clock whether the silence was long enough.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    }
    // Advances the clock and lets the run clock tick once; the writes the tick made, joined.
    QByteArray Tick(int seconds) {
        // The write count before the tick, so only the writes this tick and its replies caused are
        // returned.
        const qsizetype before = Port().written.size();
        test.clock.Advance(seconds);
        logic->TemperatureClockTick();
        Settle();
        return Port().written.mid(before).join();
    }
    void Start() {
        // After the click only Start's first command is out; Settle lets the queued replies carry
        // it through all of its commands.
        logic->cmdStart_Click();
        Settle();
    }
    void ExpectIdle() {
        QCOMPARE(CurrentPhase(), Phase::Idle);
        QVERIFY(Engine().Queued().isEmpty());
        QVERIFY(!Engine().tmrTemperatureClock.isActive());
        // Armed is expected false once idle, so no reply watch is left running.
        QVERIFY(!logic->Link().Armed());
        QVERIFY(!Port().open);
        QVERIFY(!logic->DataRecorder().IsDataFileOpen());
        // The view records each change of the run controls; an idle run must have recorded at
        // least one, and its last must be false.
        QVERIFY(!view.runControls.isEmpty());
        QCOMPARE(view.runControls.last(), false);
    }

    // Declared before logic, so the test platform, state and view are built first and outlive it:
    // members are destroyed in reverse order, so logic goes first.
    TestPlatform test;
    ProgramState state;
    RecordingCycleView view;
    std::unique_ptr<CycleLogging> logic;
    bool answering = false;
};

// One event of a script and what the run did on it: the commands the chiller received, the titles of the
// boxes asked ("|" between them), the records stored, and the phase after it.
struct Step {
    // One of the events Play accepts, as a Latin-1 string.
    const char* event;
    // The writes made during the event and its Settle, joined; empty when nothing was sent.
    QByteArray sent;
    // The titles of the boxes asked during the event, joined with "|"; an empty string means no
    // box.
    const char* boxes;
    // The bytes added to the end of the data file during the event.
    QByteArray stored;
    // The phase after the event has settled.
    Phase phase;
};
using Script = QList<Step>;

// Events: "start", "stop", "rx TEXT" (a "|" in TEXT is a line end), "ok" (the chiller answers "OK"),
// "reading" (a data line), "tick S" (the clock moves S seconds, then the run clock ticks), "clock S",
// "timeout" (the reply time-out runs out), "Retry" / "Cancel" / "Ok" (the oldest open box is answered so),
// "unplug" (the adapter is pulled and stays out), "replug".
void Play(RunFixture& f, const QString& event) {
    // Everything after the first space: for "rx >ON: +20.2 +20.0" it is ">ON: +20.2 +20.0", spaces
    // and all.
    const QString arg = event.section(QLatin1Char(' '), 1);
    if (event == QLatin1String("start"))
        f.logic->cmdStart_Click();
    else if (event == QLatin1String("stop"))
        f.logic->Stop();
    else if (event.startsWith(QLatin1String("rx ")))
        f.Port().Receive(arg.toLatin1().replace('|', "\r\n"));
    else if (event == QLatin1String("ok"))
        f.Port().Receive("OK\r\n");
    else if (event == QLatin1String("reading"))
        f.Port().Receive(">ON: +20.1 +20.0 +0.0 +0.0 1\r\n");
    else if (event.startsWith(QLatin1String("tick "))) {
        // The clock moves first, so the tick sees the new time; the run clock's own timer is kept
        // stopped by the fixture.
        f.test.clock.Advance(arg.toInt());
        f.logic->TemperatureClockTick();
    } else if (event.startsWith(QLatin1String("clock ")))
        f.test.clock.Advance(arg.toInt());
    else if (event == QLatin1String("timeout"))
        f.TimeOut();
    else if (event == QLatin1String("Retry"))
        QVERIFY(f.test.prompter.Respond(Prompter::Answer::Retry));
    else if (event == QLatin1String("Cancel"))
        QVERIFY(f.test.prompter.Respond(Prompter::Answer::Cancel));
    else if (event == QLatin1String("Ok"))
        QVERIFY(f.test.prompter.Respond(Prompter::Answer::Ok));
    else if (event == QLatin1String("unplug")) {
        // refuseOpen keeps every reopen failing while the adapter is out; FailAndWait raises the
        // port error and must report true.
        f.Port().refuseOpen = true;
        QVERIFY(f.Port().FailAndWait(QStringLiteral("Input/output error")));
    } else if (event == QLatin1String("replug"))
        f.Port().refuseOpen = false;
    else
        QFAIL(qPrintable(QStringLiteral("unknown event ") + event));
}

void RunScript(RunFixture& f, const Script& script) {
    for (const Step& step : script) {
        // Counts taken before the event, so each check looks only at what this event added.
        const qsizetype written = f.Port().written.size();
        const qsizetype boxes = f.test.prompter.boxes.size();
        const QByteArray stored = f.Stored();
        Play(f, QString::fromLatin1(step.event));
        // A failure inside Play would otherwise be followed by checks that report the same step
        // again.
        if (QTest::currentTestFailed())
            return;
        f.Settle();
        QStringList asked;
        // Only the boxes asked since the event began are named, whether or not they are still
        // open.
        for (qsizetype i = boxes; i < f.test.prompter.boxes.size(); ++i)
            asked.append(f.test.prompter.boxes[i].title);
        // Each failure message ends with the event, so the failing step can be found in the
        // script.
        const QString at = QStringLiteral(" at \"%1\"").arg(QLatin1String(step.event));
        // On a mismatch the message shows what was actually sent.
        QVERIFY2(f.Port().written.mid(written).join() == step.sent,
                 qPrintable(QString::fromLatin1(f.Port().written.mid(written).join()) + at));
        QVERIFY2(asked.join(QLatin1Char('|')) == QLatin1String(step.boxes),
                 qPrintable(asked.join(QLatin1Char('|')) + at));
        const QByteArray now = f.Stored();
        // Compares only the tail past the earlier size; the message shows the whole file.
        QVERIFY2(now.mid(stored.size()) == step.stored, qPrintable(QString::fromLatin1(now) + at));
        // The phase is printed as its integer value.
        QVERIFY2(f.CurrentPhase() == step.phase, qPrintable(QString::number(int(f.CurrentPhase())) + at));
    }
}

} // namespace

// Registers Script with the meta-type system so it can be a column of test data.
Q_DECLARE_METATYPE(Script)

class tst_CycleRun : public QObject {
    Q_OBJECT
private slots:
    // Each _data slot builds the rows that its partner of the same name fetches; QtTest runs the
    // partner once per row.
    void startChecks_data();
    void startChecks();
    void stepOrder_data();
    void stepOrder();
    void setPoints_data();
    void setPoints();
    void startCommands_data();
    void startCommands();
    void refusedStart_data();
    void refusedStart();
    void filesThatFail();
    void stepSequence_data();
    void stepSequence();
    void daylightSavingChange_data();
    void daylightSavingChange();
    void stopDuringStart_data();
    void stopDuringStart();
    void regionalSeparator();
    void script_data();
    void script();
    void timeOutLogs_data();
    void timeOutLogs();
    void timeOutBoxes_data();
    void timeOutBoxes();
    void earlyEnd_data();
    void earlyEnd();
    void aFullDiskLeavesWholeRecords_data();
    void aFullDiskLeavesWholeRecords();
    void aLogThatFailsUnderAReplyBringsNoTimeOut();
};

void tst_CycleRun::startChecks_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("message"); // empty: Start goes on
    QTest::addColumn<int>("focus");

    // The first argument is the channel and the second the step. A change "Tn.m" sets step n on
    // channel m, so "T3.1" gives channel 1, step 3. The two spaces before the channel number
    // belong to the message.
    const QString temperature =
        QStringLiteral("Incorrect temperature value in CHANNEL  %1 STEP %2 - Try again!");
    const QString time = QStringLiteral("Incorrect time - Try again!");
    // The focus the refusal asks for when a temperature or a step time is wrong.
    const int matrix = int(Control::cmdSetTemperatures);
    // With the defaults every step is checked, only channel 1 is enabled, and Start goes on.
    QTest::newRow("defaults") << QStringList() << QString() << -1;
    QTest::newRow("temperature 0 accepted") << L({"T1.1=0"}) << QString() << -1;
    // The text "0" passes while "0.0" is refused; both rows pin this.
    QTest::newRow("temperature 0.0 refused") << L({"T1.1=0.0"}) << temperature.arg(1).arg(1) << matrix;
    QTest::newRow("temperature empty refused") << L({"T3.1="}) << temperature.arg(1).arg(3) << matrix;
    QTest::newRow("temperature abc refused") << L({"T5.1=abc"}) << temperature.arg(1).arg(5) << matrix;
    // Both pairs are wrong; the message names channel 3, step 1 rather than channel 1, step 2, so
    // the pair found last is the one named.
    QTest::newRow("last wrong pair named")
        << L({"ch3=1", "T2.1=abc", "T1.3=abc"}) << temperature.arg(3).arg(1) << matrix;
    // Channel 2 is not enabled by default, so its temperatures are not checked.
    QTest::newRow("disabled channel not checked") << L({"T1.2=abc"}) << QString() << -1;
    QTest::newRow("unchecked step not checked") << L({"step2=0", "T2.1=abc"}) << QString() << -1;
    // A setting of 2 is the grey state; a grey step is skipped like an unchecked one, even with
    // its time 0.
    QTest::newRow("grey step not checked") << L({"step2=2", "T2.1=abc", "t2=0"}) << QString() << -1;
    QTest::newRow("grey channel not checked") << L({"ch2=2", "T1.2=abc"}) << QString() << -1;
    // Step 1's time is 0 too, yet the temperature message comes, so temperatures are checked
    // before step times.
    QTest::newRow("temperature before time") << L({"t1=0", "T4.1=x"}) << temperature.arg(1).arg(4) << matrix;
    QTest::newRow("step time 0") << L({"t4=0"}) << time << matrix;
    QTest::newRow("step time negative") << L({"t1=-1"}) << time << matrix;
    QTest::newRow("unchecked step time ignored") << L({"step4=0", "t4=0"}) << QString() << -1;
    // In monitor mode the temperature matrix and step times are not checked at all.
    QTest::newRow("monitor skips the matrix") << L({"monitor=1", "T1.1=abc", "t1=0"}) << QString() << -1;
    // In monitor mode the run's hours are checked instead; 0 is refused with focus on the time
    // box, while 0.5 passes.
    QTest::newRow("monitor time 0") << L({"monitor=1", "hours=0"}) << time << int(Control::txtTimeInput);
    QTest::newRow("monitor time 0.5") << L({"monitor=1", "hours=0.5"}) << QString() << -1;
    // An interval of 0.5 is refused with the time message; 1 passes.
    QTest::newRow("interval 0.5") << L({"interval=0.5"}) << time << int(Control::txtIntervalInput);
    QTest::newRow("interval 1") << L({"interval=1"}) << QString() << -1;
    // Both the interval and the file name are wrong; the interval is named, so it is checked
    // first.
    QTest::newRow("interval before file")
        << L({"interval=0", "file="}) << time << int(Control::txtIntervalInput);
    // An empty file name is refused with focus on the Browse button.
    QTest::newRow("no file name") << L({"file="}) << QStringLiteral("No Filename - Try again!")
                                  << int(Control::cmdFileNew);
}

void tst_CycleRun::startChecks() {
    QFETCH(QStringList, changes);
    QFETCH(QString, message);
    QFETCH(int, focus);
    CycleSettings settings;
    // The file name comes first, so a row's own "file=" change, applied after it, can empty it
    // again.
    Apply(settings, L({"file=run.DAT"}) + changes);
    // The check is a static function, so no window or port is needed here.
    const auto refusal = CycleRun::CheckSettings(settings);
    // No refusal maps to an empty message and a focus of -1, matching the rows where Start goes
    // on.
    QCOMPARE(refusal ? refusal->text : QString(), message);
    QCOMPARE(refusal ? int(refusal->focus) : -1, focus);
}

void tst_CycleRun::stepOrder_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QList<int>>("order"); // the first step, then each next one until the run ends (0)

    // Every step unchecked; rows add back the ones they want.
    const QStringList none = L({"step1=0", "step2=0", "step3=0", "step4=0", "step5=0"});
    // With repeat off, the order ends with 0 after step 5.
    QTest::newRow("all, no repeat") << L({"repeat=0"}) << QList<int>{1, 2, 3, 4, 5, 0};
    // Repeat is on by default, so step 5 is followed by step 1 again.
    QTest::newRow("1 3 5 repeat") << L({"step2=0", "step4=0"}) << QList<int>{1, 3, 5, 1, 3, 5, 1};
    QTest::newRow("1 3 5 no repeat") << L({"step2=0", "step4=0", "repeat=0"}) << QList<int>{1, 3, 5, 0};
    QTest::newRow("2 4 repeat") << L({"step1=0", "step3=0", "step5=0"}) << QList<int>{2, 4, 2, 4, 2};
    QTest::newRow("2 4 no repeat") << L({"step1=0", "step3=0", "step5=0", "repeat=0"}) << QList<int>{2, 4, 0};
    // The later "step3=1" overrides the "step3=0" in none.
    QTest::newRow("one step repeat") << none + L({"step3=1"}) << QList<int>{3, 3, 3};
    QTest::newRow("one step no repeat") << none + L({"step5=1", "repeat=0"}) << QList<int>{5, 0};
    QTest::newRow("grey steps skipped")
        << L({"step1=2", "step2=2", "step4=2", "repeat=0"}) << QList<int>{3, 5, 0};
    // With nothing checked, even a repeating run has no step: the only entry is 0.
    QTest::newRow("none with repeat ends") << none << QList<int>{0};
    // A grey repeat box acts as repeat off.
    QTest::newRow("grey repeat is no repeat")
        << L({"step1=0", "step2=0", "step3=0", "repeat=2"}) << QList<int>{4, 5, 0};
}

void tst_CycleRun::stepOrder() {
    QFETCH(QStringList, changes);
    QFETCH(QList<int>, order);
    CycleSettings settings;
    Apply(settings, changes);
    // The first entry is the first checked step, or 0 when there is none.
    QList<int> seen{CycleRun::FirstCheckedStep(settings)};
    // With nothing checked the run has no step to start or to go on with.
    int at = seen.last() == 0 ? 5 : seen.last();
    // Stops at the length of the expected list or at 0, so a repeating row lists a fixed number of
    // steps; for "1 3 5 repeat" that is seven.
    while (seen.size() < order.size()) {
        at = CycleRun::NextStep(settings, at);
        seen.append(at);
        if (at == 0)
            break;
    }
    // For "none with repeat ends" the loop never runs, since seen already has one entry; this
    // check asks NextStep after step 5 and expects 0 even with repeat on.
    if (order == QList<int>{0})
        QCOMPARE(CycleRun::NextStep(settings, 5), 0);
    QCOMPARE(seen, order);
}

void tst_CycleRun::setPoints_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QList<QByteArray>>("commands"); // step 1

    // The decimal separator passed in; the German row passes a comma.
    const QChar point = QLatin1Char('.');
    // A set-point is the temperature times ten, sent on channel letter A, B or C. The default 20
    // gives "SA200;"; -5.5 gives "SA-55;", 20.25 gives "SA202.5;" and 0.3 gives "SA3;".
    QTest::newRow("20") << QStringList() << point << QList<QByteArray>{"SA200;"};
    QTest::newRow("-5.5") << L({"T1.1=-5.5"}) << point << QList<QByteArray>{"SA-55;"};
    QTest::newRow("20.25") << L({"T1.1=20.25"}) << point << QList<QByteArray>{"SA202.5;"};
    QTest::newRow("0.3") << L({"T1.1=0.3"}) << point << QList<QByteArray>{"SA3;"};
    QTest::newRow("0") << L({"T1.1=0"}) << point << QList<QByteArray>{"SA0;"};
    // The separator is used only for the part below a tenth: 20.25 becomes "SA202,5;".
    QTest::newRow("German separator")
        << L({"T1.1=20.25"}) << QChar(QLatin1Char(',')) << QList<QByteArray>{"SA202,5;"};
    QTest::newRow("channels 1 and 3")
        << L({"ch3=1", "T1.3=-5.5"}) << point << QList<QByteArray>{"SA200;", "SC-55;"};
    // Channels without a set temperature keep the default 20, as "SC200;" shows.
    QTest::newRow("all channels") << L({"ch2=1", "ch3=1", "T1.2=7"}) << point
                                  << QList<QByteArray>{"SA200;", "SB70;", "SC200;"};
    // Channel 1 grey and channel 2 on: only channel 2's command goes out.
    QTest::newRow("grey channel sends nothing")
        << L({"ch1=2", "ch2=1"}) << point << QList<QByteArray>{"SB200;"};
}

void tst_CycleRun::setPoints() {
    QFETCH(QStringList, changes);
    QFETCH(QChar, separator);
    QFETCH(QList<QByteArray>, commands);
    CycleSettings settings;
    Apply(settings, changes);
    // The commands for step 1 only, in channel order.
    QCOMPARE(CycleRun::StepSetPointCommands(settings, 1, separator), commands);
}

void tst_CycleRun::startCommands_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("status");

    // Start's order: RO, TR0, the set-points, GO, TR1, then the data format. The TE4a format sends
    // "TE4;".
    QTest::newRow("cycle") << QStringList() << int(ChillerProtocol::TE4a)
                           << QByteArray("RO;TR0;SA200;GO;TR1;TE4;") << 1 << "Running";
    // With steps 1 to 4 off the run begins at step 5, so step 5's temperatures are sent.
    QTest::newRow("only step 5, channels 1 and 3")
        << L({"step1=0", "step2=0", "step3=0", "step4=0", "ch3=1", "T5.3=-5.5", "T5.1=20.25"})
        << int(ChillerProtocol::TE1) << QByteArray("RO;TR0;SA202.5;SC-55;GO;TR1;TE1;") << 5 << "Running";
    // A monitor run sends no set-points and no GO, and its status text differs.
    QTest::newRow("monitor") << L({"monitor=1", "step1=0", "step2=0", "step3=0", "step4=0", "step5=0"})
                             << int(ChillerProtocol::TE2) << QByteArray("RO;TR0;TR1;TE2;") << 1
                             << "Monitoring";
    QTest::newRow("TE3") << QStringList() << int(ChillerProtocol::TE3)
                         << QByteArray("RO;TR0;SA200;GO;TR1;TE3;") << 1 << "Running";
}

void tst_CycleRun::startCommands() {
    QFETCH(QStringList, changes);
    QFETCH(int, format);
    QFETCH(QByteArray, written);
    QFETCH(int, step);
    QFETCH(QString, status);
    // A fresh fixture for each row, so each row's checks of written bytes and open counts start
    // from nothing.
    RunFixture f;
    Apply(f.Settings(), changes);
    f.Settings().SetFormat(ChillerProtocol::DataFormat(format));
    f.Settings().SetChkFileLog(1);
    // Every command Start sends gets its "OK".
    f.Answering(true);
    f.state.RxBuffer = "kept";

    // Start returns with its first command on the line; each next one goes out with the reply to the last.
    f.logic->cmdStart_Click();
    QCOMPARE(f.Written(), QByteArray("RO;"));
    // Starting lasts until the reply to the last of Start's commands has come.
    QCOMPARE(f.CurrentPhase(), Phase::Starting);
    f.Settle();

    QCOMPARE(f.Written(), written);
    // One open for the whole of Start's commands.
    QCOMPARE(f.Port().openCount, 1);
    QCOMPARE(f.CurrentPhase(), Phase::Running);
    QCOMPARE(f.Run().StatusText, status);
    QCOMPARE(int(f.Run().CurrentStep), step);
    // The run waits for its first reading; no reading is sent in this test, so the flag stays set.
    QVERIFY(f.Run().FirstReadingPending);
    QVERIFY(f.Run().LogComToFile);
    // The run clock ticks every 100 ms, although the fixture keeps its timer stopped.
    QCOMPARE(f.Engine().tmrTemperatureClock.interval(), 100);
    QVERIFY(f.logic->Link().Armed());
    // The manual clock has not moved, so the run and its first step both begin at its current
    // time.
    QCOMPARE(f.Run().RunStartTime, f.test.clock.now);
    QCOMPARE(f.Run().StepStartTime, f.test.clock.now);
    QVERIFY(f.logic->DataRecorder().IsDataFileOpen());
    QVERIFY(f.logic->Link().ComLogOpen());
    // With file logging on, the communication log is created beside the data file.
    QVERIFY(QFile::exists(f.DataPath() + QStringLiteral(".Log")));
    // The run controls were turned off, then on when the run went to Running.
    QCOMPARE(f.view.runControls, QList<bool>({false, true}));
    QCOMPARE(f.view.stopCycling, QList<bool>{true});
    QCOMPARE(f.view.output.first(), QByteArray("New Output from chiller...\r\n"));
    // The second entry of the second status bar shows the status text.
    QCOMPARE(f.view.panels.StatusBar2[1], status);
    QVERIFY(f.test.prompter.boxes.isEmpty());

    // Stop: the chiller back to local control; "HA;" only in a cycle.
    const qsizetype before = f.Port().written.size();
    // Stop changes the phase and the status at once; its commands go out only as replies come.
    f.logic->Stop();
    QCOMPARE(f.CurrentPhase(), Phase::Stopping);
    QCOMPARE(f.Run().StatusText, QStringLiteral("Stopped"));
    f.Settle();
    // A monitor run ends with "TR0;RF;", a cycle with "TR0;HA;RF;".
    QCOMPARE(f.Port().written.mid(before).join(),
             QByteArray(status == QLatin1String("Monitoring") ? "TR0;RF;" : "TR0;HA;RF;"));
    f.ExpectIdle();
    QVERIFY(!f.logic->Link().ComLogOpen());
    QCOMPARE(f.view.stopCycling, QList<bool>({true, false}));
    QCOMPARE(f.view.output.last(), QByteArray("Cycling Done.\r\n"));
    // A second Stop has no run to end.
    f.logic->Stop();
    f.Settle();
    QCOMPARE(f.Port().written.size(), before + (status == QLatin1String("Monitoring") ? 2 : 3));
}

void tst_CycleRun::refusedStart_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // of the last box
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("focus");

    const int warning = int(Prompter::Icon::Exclamation);
    // A wrong temperature is refused at Start with a warning box and focus on the temperature
    // matrix.
    QTest::newRow("temperature") << L({"T2.1=abc"}) << false << "Wrong Input"
                                 << "Incorrect temperature value in CHANNEL  1 STEP 2 - Try again!" << warning
                                 << int(Control::cmdSetTemperatures);
    QTest::newRow("interval") << L({"interval=0"}) << false << "Wrong Input"
                              << "Incorrect time - Try again!" << warning << int(Control::txtIntervalInput);
    QTest::newRow("no file") << L({"file="}) << false << "Wrong Input"
                             << "No Filename - Try again!" << warning << int(Control::cmdFileNew);
    // The data file already exists and the overwrite question is answered No; the last box then
    // asks for another name.
    QTest::newRow("existing file, No")
        << QStringList() << true << "Wrong Input"
        << "Please, select another filename!" << warning << int(Control::cmdFileNew);
    // A single 300-character file name in /tmp, longer than common file systems allow, so whether
    // it exists cannot be told; a critical box with no focus follows, and its text is not checked.
    QTest::newRow("existence unknown")
        << QStringList{QStringLiteral("file=/tmp/") + QString(300, QLatin1Char('x'))} << false << "FILE ERROR"
        << "" << int(Prompter::Icon::Critical) << -1;
}

void tst_CycleRun::refusedStart() {
    QFETCH(QStringList, changes);
    QFETCH(bool, exists);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(int, focus);
    RunFixture f;
    Apply(f.Settings(), changes);
    // An earlier run's file is put at the data path, and the answer No is queued for the overwrite
    // question.
    if (exists) {
        QFile file(f.DataPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier run\r\n");
        file.close();
        f.test.prompter.answers.enqueue(Prompter::Answer::No);
    }
    // File logging is on, so the refusal can be seen to copy LogComToFile anyway.
    f.Settings().SetChkFileLog(1);
    f.Answering(true);

    f.Start();

    QVERIFY(!f.test.prompter.boxes.isEmpty());
    const auto& box = f.test.prompter.boxes.last();
    QCOMPARE(box.title, title);
    // An empty text in a row skips the text check.
    if (!text.isEmpty())
        QCOMPARE(box.text, text);
    QCOMPARE(int(box.icon), icon);
    // A focus of -1 means the refusal asked for no focus at all.
    QCOMPARE(f.view.focus, focus < 0 ? QList<Control>() : QList<Control>{Control(focus)});
    if (exists) {
        // The overwrite question comes first, with Yes and No buttons; the earlier file is left
        // untouched.
        QCOMPARE(f.test.prompter.boxes.first().title, QStringLiteral("File Exists"));
        QCOMPARE(
            f.test.prompter.boxes.first().text,
            f.DataPath() +
                QStringLiteral("\r\nThis data file already exists, are you sure you want to overwrite it? "));
        QCOMPARE(f.test.prompter.boxes.first().buttons, Prompter::Buttons::YesNo);
        QFile file(f.DataPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("earlier run\r\n"));
    }
    // Refused before anything: no controls changed, no port, no file; only LogComToFile was copied.
    QCOMPARE(f.view.runControls, QList<bool>{false});
    QCOMPARE(f.Port().openCount, 0);
    QVERIFY(f.Written().isEmpty());
    QVERIFY(f.Run().LogComToFile);
    QCOMPARE(f.CurrentPhase(), Phase::Idle);
}

void tst_CycleRun::filesThatFail() {
    // The data file on a folder: the message names it, the window idles, nothing is sent.
    {
        RunFixture f;
        // A folder at the data path: it exists, so the overwrite question comes, but it cannot be
        // opened as a file.
        QVERIFY(QDir().mkpath(f.DataPath()));
        f.Start();
        QCOMPARE(f.test.prompter.boxes.size(), 2); // "File Exists" first: the folder exists
        QCOMPARE(f.test.prompter.boxes[1].title, QStringLiteral("FILE ERROR"));
        QCOMPARE(f.test.prompter.boxes[1].text,
                 QStringLiteral("Cannot open file: [") + f.DataPath() + QStringLiteral("]"));
        QCOMPARE(f.test.prompter.boxes[1].icon, Prompter::Icon::Critical);
        // The run controls were turned on for the run and off again when the file failed.
        QCOMPARE(f.view.runControls, QList<bool>({false, true, false}));
        // The port is never opened and nothing is sent.
        QCOMPARE(f.Port().openCount, 0);
        QVERIFY(f.Written().isEmpty());
        QCOMPARE(f.CurrentPhase(), Phase::Idle);
    }
    // The log on a folder: the data file is closed again, and a later Start opens both.
    RunFixture f;
    f.Settings().SetChkFileLog(1);
    const QString log = f.DataPath() + QStringLiteral(".Log");
    // A folder where the communication log goes, so the data file opens but the log does not.
    QVERIFY(QDir().mkpath(log));
    f.Start();
    // Only one box: no file existed at the data path, so there was no overwrite question.
    QCOMPARE(f.test.prompter.boxes.size(), 1);
    QCOMPARE(f.test.prompter.boxes.first().text,
             QStringLiteral("Cannot open file: [") + log + QStringLiteral("]"));
    QVERIFY(!f.logic->DataRecorder().IsDataFileOpen());
    QCOMPARE(f.view.runControls, QList<bool>({false, true, false}));
    QCOMPARE(f.Port().openCount, 0);
    // The open box is answered so that it is not still up at the next Start.
    QVERIFY(f.test.prompter.Respond(Prompter::Answer::Ok));

    QVERIFY(QDir(log).removeRecursively());
    // The first attempt created the data file, so this Start asks to overwrite it; Yes is queued.
    f.test.prompter.answers.enqueue(Prompter::Answer::Yes); // the data file exists now
    f.Answering(true);
    f.Start();
    QCOMPARE(f.CurrentPhase(), Phase::Running);
    QVERIFY(f.logic->DataRecorder().IsDataFileOpen());
    QVERIFY(f.logic->Link().ComLogOpen());
}

void tst_CycleRun::stepSequence_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QByteArray>("atStart");     // the set-points Start sends
    QTest::addColumn<QList<int>>("advances");    // seconds before each tick
    QTest::addColumn<QList<QByteArray>>("sent"); // what each tick sent

    // Step n has the temperature n on channel 1 and lasts one minute.
    QTest::newRow("1 3 5 repeat") << L({"step2=0", "step4=0"}) << QByteArray("SA10;")
                                  << QList<int>{59, 1, 60, 30, 30, 60}
                                  << QList<QByteArray>{"", "SA30;", "SA50;", "", "SA10;", "SA30;"};
    // Step 2 ends at 60 s with step 4; step 4 ends at 120 s, and with no repeat the run stops.
    QTest::newRow("2 4 no repeat") << L({"step1=0", "step3=0", "step5=0", "repeat=0"}) << QByteArray("SA20;")
                                   << QList<int>{60, 59, 1} << QList<QByteArray>{"SA40;", "", "TR0;HA;RF;"};
    QTest::newRow("2 4 repeat") << L({"step1=0", "step3=0", "step5=0"}) << QByteArray("SA20;")
                                << QList<int>{60, 60, 60} << QList<QByteArray>{"SA40;", "SA20;", "SA40;"};
    QTest::newRow("one step repeat") << L({"step1=0", "step2=0", "step4=0", "step5=0"}) << QByteArray("SA30;")
                                     << QList<int>{60, 60} << QList<QByteArray>{"SA30;", "SA30;"};
    // A tick 300 s late moves on only one step, to step 2; one second later nothing changes.
    QTest::newRow("late tick changes once")
        << L({"repeat=0"}) << QByteArray("SA10;") << QList<int>{300, 1} << QList<QByteArray>{"SA20;", ""};
    // No channel is enabled, so no set-point goes out at Start or at a step change, yet steps 1
    // and 2 still run their minute each and the run ends at 120 s.
    QTest::newRow("no channel enabled")
        << L({"ch1=0", "step3=0", "step4=0", "step5=0", "repeat=0"}) << QByteArray() << QList<int>{60, 59, 1}
        << QList<QByteArray>{"", "", "TR0;HA;RF;"};
    // A monitor run of 0.05 hours is 180 s: nothing at 179 s, the end at 180 s, with no "HA;"
    // because no cycle ran.
    QTest::newRow("monitor, none checked with repeat")
        << L({"monitor=1", "step1=0", "step2=0", "step3=0", "step4=0", "step5=0", "repeat=1", "hours=0.05"})
        << QByteArray() << QList<int>{179, 1} << QList<QByteArray>{"", "TR0;RF;"};
}

void tst_CycleRun::stepSequence() {
    QFETCH(QStringList, changes);
    QFETCH(QByteArray, atStart);
    QFETCH(QList<int>, advances);
    QFETCH(QList<QByteArray>, sent);
    RunFixture f;
    // Every step gets channel 1 (index 0) set to its own number and a time of one minute, before
    // the row's changes.
    for (int step = 1; step <= CycleSettings::StepCount; ++step) {
        f.Settings().SetTxtTempInput(step, 0, QString::number(step));
        f.Settings().SetTxtTimeInputN(step, QStringLiteral("1"));
    }
    Apply(f.Settings(), changes);
    f.Answering(true);
    f.Start();
    QCOMPARE(f.CurrentPhase(), Phase::Running);
    // Removes the "RO;TR0;" prefix and everything from "TR1;" on, then every "GO;", leaving only
    // the set-points Start sent.
    QByteArray opening = f.Written().mid(QByteArray("RO;TR0;").size());
    opening.truncate(opening.indexOf("TR1;"));
    QCOMPARE(opening.replace("GO;", ""), atStart);

    QList<QByteArray> seen;
    for (int seconds : advances)
        seen.append(f.Tick(seconds));
    QCOMPARE(seen, sent);
    // A last tick that ends with "RF;" means the run ran out and stopped.
    if (sent.last().endsWith("RF;")) {
        f.ExpectIdle();
        QCOMPARE(f.Run().StatusText, QStringLiteral("Stopped"));
    } else {
        QCOMPARE(f.CurrentPhase(), Phase::Running);
        QCOMPARE(f.Run().StepStartTime, f.test.clock.now.addSecs(-f.Run().StepMinutes * 60));
    }
}

void tst_CycleRun::daylightSavingChange_data() {
    QTest::addColumn<QDateTime>("start");
    const QTimeZone berlin("Europe/Berlin");
    // Thirty seconds before the clocks go forward an hour (01:59:30 CET), and before they go back (02:59:30
    // CEST).
    auto utc = [&](const QDate& date) {
        // 00:59:30 UTC on the given day, shown in Berlin time: thirty seconds later the wall clock
        // jumps or repeats an hour.
        return QDateTime(date, QTime(0, 59, 30), QTimeZone::utc()).toTimeZone(berlin);
    };
    QTest::newRow("spring forward") << utc(QDate(2026, 3, 29));
    QTest::newRow("fall back") << utc(QDate(2026, 10, 25));
}

void tst_CycleRun::daylightSavingChange() {
    // A one-minute step lasts one real minute across a change of the clocks.
    QFETCH(QDateTime, start);
    // Without time zone data the zone is invalid, and the test cannot place the change.
    if (!start.timeZone().isValid())
        QSKIP("no time zone data");
    RunFixture f;
    f.test.clock.now = start;
    Apply(f.Settings(), L({"t1=1", "T2.1=2"}));
    f.Answering(true);
    f.Start();
    QCOMPARE(f.CurrentPhase(), Phase::Running);
    // After 30 and 29 seconds RunSeconds is 59, the real time passed, not the wall-clock
    // difference, which would be off by an hour.
    QCOMPARE(f.Tick(30), QByteArray());
    QCOMPARE(f.Tick(29), QByteArray());
    QCOMPARE(f.Run().RunSeconds, 59);
    // At 60 real seconds step 1's minute is over and step 2's set-point of 2 goes out.
    QCOMPARE(f.Tick(1), QByteArray("SA20;"));
}

void tst_CycleRun::stopDuringStart_data() {
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<QByteArray>("during");
    QTest::addColumn<QByteArray>("written");

    const QList<QByteArray> cycle{"RO;", "TR0;", "SA200;", "SC-55;", "GO;", "TR1;", "TE4;"};
    for (qsizetype i = 0; i < cycle.size(); ++i)
        QTest::addRow("cycle, %s", cycle[i].constData())
            << false << cycle[i] << cycle.mid(0, i + 1).join() + "TR0;HA;RF;";
    // The monitor run takes the alarm at TR1, then sends only Stop's TR0 and RF.
    QTest::newRow("monitor, TR1;") << true << QByteArray("TR1;") << QByteArray("RO;TR0;TR1;TR0;RF;");
}

void tst_CycleRun::stopDuringStart() {
    // Stop pressed while the reply to one of Start's commands is being handled: Stop's commands are the last;
    // the port is not reopened and the clock never starts.
    QFETCH(bool, monitor);
    QFETCH(QByteArray, during);
    QFETCH(QByteArray, written);
    RunFixture f;
    Apply(f.Settings(), L({"ch3=1", "T1.3=-5.5"}));
    if (monitor)
        Apply(f.Settings(), L({"monitor=1", "step1=0", "step2=0", "step3=0", "step4=0", "step5=0"}));
    // The view's alert hook presses Stop while the ">ALARM" reply is being handled.
    f.view.onAlert = [&] { f.logic->Stop(); };
    // One reply per write in the order Start sends them, in the default TE4 format.
    const QList<QByteArray> commands =
        monitor ? QList<QByteArray>{"RO;", "TR0;", "TR1;", "TE4;"}
                : QList<QByteArray>{"RO;", "TR0;", "SA200;", "SC-55;", "GO;", "TR1;", "TE4;"};
    for (const QByteArray& command : commands)
        f.Port().AnswerNextWrite(command == during ? QByteArray(">ALARM: 5\r\n") : QByteArray("OK\r\n"));
    // Three more "OK" lines for Stop's commands.
    for (int i = 0; i < 3; ++i)
        f.Port().AnswerNextWrite("OK\r\n");
    f.Start();
    QCOMPARE(f.Written(), written);
    QCOMPARE(f.Port().openCount, 1);
    f.ExpectIdle();
    QCOMPARE(f.Run().StatusText, QStringLiteral("Stopped"));
}

void tst_CycleRun::regionalSeparator() {
    // The chiller receives the set-points with the user's decimal separator, at Start and at a step change.
    RunFixture f;
    // The locale is set on the platform and the logic is built again, since the first one was made
    // under the default locale.
    f.test.platform.Locale = QLocale(QLocale::German, QLocale::Germany);
    f.Make();
    Apply(f.Settings(), L({"repeat=0", "T1.1=20.25", "T2.1=-0.05", "t1=1", "step3=0", "step4=0", "step5=0"}));
    f.Answering(true);
    f.Start();
    QCOMPARE(f.Written(), QByteArray("RO;TR0;SA202,5;GO;TR1;TE4;"));
    // Step 2's -0.05 is sent as "SA-0,5;", a tenth of -0.05 times ten, with the comma.
    QCOMPARE(f.Tick(60), QByteArray("SA-0,5;"));
}

void tst_CycleRun::script_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<bool>("log");
    QTest::addColumn<Script>("script");

    const char* const error = "Timeout Error";
    const char* const canceled = "Communications Canceled";
    // The first reading stored in a cycle has a time of 0.000; in a monitor run its time has five
    // decimals.
    const QByteArray first = ">ON: 0.000 +20.1 +20.0 +0.0 +0.0 1\r\n";
    const QByteArray monitorFirst = ">ON: 0.00000 +20.1 +20.0 +0.0 +0.0 1\r\n";
    // A monitor run storing a reading every second.
    const QStringList monitor =
        L({"monitor=1", "step1=0", "step2=0", "step3=0", "step4=0", "step5=0", "interval=1"});
    // Steps 1 and 2 of one minute each on channels 1 and 2; step 2 sets 30 and 40.
    const QStringList twoSteps =
        L({"ch2=1", "t1=1", "t2=1", "step3=0", "step4=0", "step5=0", "T2.1=30", "T2.2=40"});
    // A cycle of steps 1 and 2 on channels 1 and 2, started on a chiller that answers each command.
    const Script started{
        {"start", "RO;", "", "", Phase::Starting},  {"ok", "TR0;", "", "", Phase::Starting},
        {"ok", "SA200;", "", "", Phase::Starting},  {"ok", "SB200;", "", "", Phase::Starting},
        {"ok", "GO;", "", "", Phase::Starting},     {"ok", "TR1;", "", "", Phase::Starting},
        {"ok", "TE4;", "", "", Phase::Starting},    {"ok", "", "", "", Phase::Running},
        {"reading", "", "", first, Phase::Running},
    };
    const Script monitoring{
        {"start", "RO;", "", "", Phase::Starting}, {"ok", "TR0;", "", "", Phase::Starting},
        {"ok", "TR1;", "", "", Phase::Starting},   {"ok", "TE4;", "", "", Phase::Starting},
        {"ok", "", "", "", Phase::Running},
    };

    QTest::newRow("stop between readings") << twoSteps << false
                                           << started + Script{
                                                            {"stop", "TR0;", "", "", Phase::Stopping},
                                                            {"ok", "HA;", "", "", Phase::Stopping},
                                                            {"ok", "RF;", "", "", Phase::Stopping},
                                                            {"ok", "", "", "", Phase::Idle},
                                                        };
    // Stop comes while TR0 waits for its reply: nothing is sent then, and Stop's own TR0 goes out
    // only with that reply.
    QTest::newRow("stop while a command waits: it keeps its wait, Stop's commands follow")
        << twoSteps << false
        << Script{
               {"start", "RO;", "", "", Phase::Starting}, {"ok", "TR0;", "", "", Phase::Starting},
               {"stop", "", "", "", Phase::Stopping},     {"ok", "TR0;", "", "", Phase::Stopping},
               {"ok", "HA;", "", "", Phase::Stopping},    {"ok", "RF;", "", "", Phase::Stopping},
               {"ok", "", "", "", Phase::Idle},
           };
    // Start while stopping sends nothing. Once idle, Start runs again and asks the overwrite
    // question, since the data file now exists.
    QTest::newRow("start while stopping does nothing")
        << twoSteps << false
        << started + Script{
                         {"stop", "TR0;", "", "", Phase::Stopping},
                         {"start", "", "", "", Phase::Stopping},
                         {"ok", "HA;", "", "", Phase::Stopping},
                         {"start", "", "", "", Phase::Stopping},
                         {"ok", "RF;", "", "", Phase::Stopping},
                         {"ok", "", "", "", Phase::Idle},
                         {"start", "RO;", "File Exists", "", Phase::Starting},
                     };
    // Step 5 is grey and the rest are off: after RO and TR0 are answered, the run finds no step,
    // asks the Wrong Input box and stops with Stop's commands.
    QTest::newRow("no step selected: the box, then Stop")
        << L({"step1=0", "step2=0", "step3=0", "step4=0", "step5=2"}) << false
        << Script{
               {"start", "RO;", "", "", Phase::Starting},
               {"ok", "TR0;", "", "", Phase::Starting},
               {"ok", "TR0;", "Wrong Input", "", Phase::Stopping},
               {"ok", "HA;", "", "", Phase::Stopping},
               {"ok", "RF;", "", "", Phase::Stopping},
               {"ok", "", "", "", Phase::Idle},
               {"Ok", "", "", "", Phase::Idle},
           };
    // Step 2 began at 60 s; the 120 s tick during the change only counts time, so once the change
    // ends the tick at 180 s finds step 2 over and returns to step 1.
    QTest::newRow("a tick during the step change only counts")
        << twoSteps << false
        << started + Script{
                         {"tick 60", "SA300;", "", "", Phase::ChangingStep},
                         {"tick 120", "", "", "", Phase::ChangingStep},
                         {"ok", "SB400;", "", "", Phase::ChangingStep},
                         {"ok", "", "", "", Phase::Running},
                         {"tick 0", "SA200;", "", "", Phase::ChangingStep},
                     };
    // 4 s of silence is taken as a false time-out and only logged; at 5 s the time-out is real and
    // its box is asked.
    QTest::newRow("a false time-out is bypassed")
        << monitor << true
        << monitoring + Script{
                            {"clock 4", "", "", "", Phase::Running},
                            {"timeout", "", "", "", Phase::Running},
                            {"clock 1", "", "", "", Phase::Running},
                            {"timeout", "", error, "", Phase::TimeoutBox},
                        };
    // Before the first reading the time-out box offers OK only; OK cancels the run at once with no
    // Stop commands.
    QTest::newRow("before the first reading: OK only, and the run stops without a command")
        << monitor << false
        << monitoring + Script{
                            {"clock 5", "", "", "", Phase::Running},
                            {"timeout", "", error, "", Phase::TimeoutBox},
                            {"Ok", "", canceled, "", Phase::Idle},
                            {"Ok", "", "", "", Phase::Idle},
                            {"start", "RO;", "File Exists", "", Phase::Starting},
                        };
    // RO is never answered. Stop while the time-out box is up sends TR0 at once; closing the box
    // keeps the stop going, and the monitor run ends with RF, without HA.
    QTest::newRow("a silent command at Start") << monitor << false
                                               << Script{
                                                      {"start", "RO;", "", "", Phase::Starting},
                                                      {"clock 5", "", "", "", Phase::Starting},
                                                      {"timeout", "", error, "", Phase::TimeoutBox},
                                                      {"stop", "TR0;", "", "", Phase::Stopping},
                                                      {"Ok", "", "", "", Phase::Stopping},
                                                      {"ok", "RF;", "", "", Phase::Stopping},
                                                      {"ok", "", "", "", Phase::Idle},
                                                  };
    // The reading that came while the box was up is not stored at Retry; it is stored with the
    // next one. Both get 0.02639 hours: 5 + 60 + 30 = 95 s, and 95 / 3600 = 0.02639.
    QTest::newRow("retry between readings: held replies wait for the next reception")
        << monitor << false
        << monitoring + Script{
                            {"reading", "", "", monitorFirst, Phase::Running},
                            {"clock 5", "", "", "", Phase::Running},
                            {"timeout", "", error, "", Phase::TimeoutBox},
                            {"tick 60", "", "", "", Phase::TimeoutBox},
                            {"rx >ON: +20.2 +20.0 +0.0 +0.0 1|", "", "", "", Phase::TimeoutBox},
                            {"Retry", "", "", "", Phase::Running},
                            {"tick 30", "", "", "", Phase::Running},
                            {"rx >ON: +20.3 +20.0 +0.0 +0.0 1|", "", "",
                             ">ON: 0.02639 +20.2 +20.0 +0.0 +0.0 1\r\n"
                             ">ON: 0.02639 +20.3 +20.0 +0.0 +0.0 1\r\n",
                             Phase::Running},
                        };
    // A reading during the box is not stored; Cancel ends the run with the Communications Canceled
    // box.
    QTest::newRow("cancel between readings")
        << monitor << false
        << monitoring + Script{
                            {"reading", "", "", monitorFirst, Phase::Running},
                            {"clock 5", "", "", "", Phase::Running},
                            {"timeout", "", error, "", Phase::TimeoutBox},
                            {"reading", "", "", "", Phase::TimeoutBox},
                            {"Cancel", "", canceled, "", Phase::Idle},
                            {"Ok", "", "", "", Phase::Idle},
                        };
    // SA300 timed out; Retry goes on with SB400 and does not send SA300 again.
    QTest::newRow("retry in a step change: the next set-point goes, the first is not sent again")
        << twoSteps << false
        << started + Script{
                         {"tick 60", "SA300;", "", "", Phase::ChangingStep},
                         {"clock 5", "", "", "", Phase::ChangingStep},
                         {"timeout", "", error, "", Phase::TimeoutBox},
                         {"Retry", "SB400;", "", "", Phase::ChangingStep},
                         {"ok", "", "", "", Phase::Running},
                     };
    // Retry after Stop's TR0 timed out sends Stop's next command, HA.
    QTest::newRow("retry while stopping goes on with Stop's next command")
        << twoSteps << false
        << started +
               Script{
                   {"stop", "TR0;", "", "", Phase::Stopping},     {"clock 5", "", "", "", Phase::Stopping},
                   {"timeout", "", error, "", Phase::TimeoutBox}, {"Retry", "HA;", "", "", Phase::Stopping},
                   {"ok", "RF;", "", "", Phase::Stopping},        {"ok", "", "", "", Phase::Idle},
               };
    // Cancel during Stop ends the run at once, with no HA and no RF.
    QTest::newRow("cancel while stopping ends the run at once")
        << twoSteps << false
        << started + Script{
                         {"stop", "TR0;", "", "", Phase::Stopping},
                         {"clock 5", "", "", "", Phase::Stopping},
                         {"timeout", "", error, "", Phase::TimeoutBox},
                         {"Cancel", "", canceled, "", Phase::Idle},
                     };
    // The partial ">ON: +20.2" is cut off by the loss. A Retry while the adapter is still out
    // brings a second time-out but no second port box. After the replug the next line is stored at
    // 0.01111 hours: 5 + 5 + 30 = 40 s.
    QTest::newRow("a pulled adapter: told once, then the time-out; Retry when it is back carries on")
        << monitor << false
        << monitoring + Script{
                            {"reading", "", "", monitorFirst, Phase::Running},
                            {"rx >ON: +20.2", "", "", "", Phase::Running},
                            {"unplug", "", "COM PORT ERROR", "", Phase::Running},
                            {"Ok", "", "", "", Phase::Running},
                            {"clock 5", "", "", "", Phase::Running},
                            {"timeout", "", error, "", Phase::TimeoutBox},
                            {"Retry", "", "", "", Phase::Running},
                            {"clock 5", "", "", "", Phase::Running},
                            {"timeout", "", error, "", Phase::TimeoutBox},
                            {"replug", "", "", "", Phase::TimeoutBox},
                            {"Retry", "", "", "", Phase::Running},
                            {"tick 30", "", "", "", Phase::Running},
                            // The line the loss cut off is never joined to the next one.
                            {"rx >ON: +20.3 +20.0 +0.0 +0.0 1|", "", "",
                             ">ON: 0.01111 +20.3 +20.0 +0.0 +0.0 1\r\n", Phase::Running},
                        };
    // With the adapter out, Stop sends nothing and the run goes idle at once.
    QTest::newRow("a stop with the adapter out ends the run at once")
        << monitor << false
        << monitoring + Script{
                            {"unplug", "", "COM PORT ERROR", "", Phase::Running},
                            {"stop", "", "", "", Phase::Idle},
                            {"Ok", "", "", "", Phase::Idle},
                        };
    // Stop while Start waits also ends the run at once, and the later time-out asks no box.
    QTest::newRow("a stop with the adapter out while Start waits ends the run at once")
        << twoSteps << false
        << Script{
               {"start", "RO;", "", "", Phase::Starting},
               {"ok", "TR0;", "", "", Phase::Starting},
               {"unplug", "", "COM PORT ERROR", "", Phase::Starting},
               {"stop", "", "", "", Phase::Idle},
               {"clock 5", "", "", "", Phase::Idle},
               {"timeout", "", "", "", Phase::Idle},
               {"Ok", "", "", "", Phase::Idle},
           };
    // The time-out comes while the port box is up, so its box waits; it is asked once that box is
    // answered.
    QTest::newRow("a time-out under another box waits for it")
        << monitor << false
        << monitoring + Script{
                            {"reading", "", "", monitorFirst, Phase::Running},
                            {"unplug", "", "COM PORT ERROR", "", Phase::Running},
                            {"clock 5", "", "", "", Phase::Running},
                            {"timeout", "", "", "", Phase::Running},
                            {"Ok", "", error, "", Phase::TimeoutBox},
                        };
}

void tst_CycleRun::script() {
    QFETCH(QStringList, changes);
    QFETCH(bool, log);
    QFETCH(Script, script);
    RunFixture f;
    Apply(f.Settings(), changes);
    // Only the rows with logging on write the communication and time-out logs.
    f.Settings().SetChkFileLog(log ? 1 : 0);
    RunScript(f, script);
    if (QTest::currentTestFailed())
        return;
    // At most one box is ever up, and a run that ended has left nothing behind.
    QVERIFY(f.test.prompter.OpenTitles().size() <= 1);
    if (f.CurrentPhase() == Phase::Idle) {
        f.ExpectIdle();
        // A canceled run removes the Output window; a stopped one keeps it.
        const bool cancelled = f.Run().StatusText == QLatin1String("Canceled");
        QCOMPARE(f.Run().StatusText, cancelled ? QStringLiteral("Canceled") : QStringLiteral("Stopped"));
        QCOMPARE(f.view.outputUnloads, cancelled ? 1 : 0);
    }
}

void tst_CycleRun::timeOutLogs_data() {
    QTest::addColumn<bool>("logging");
    QTest::addColumn<bool>("firstReading");
    QTest::addColumn<int>("seconds"); // whole seconds of silence when the countdown runs out
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("comLog"); // the time-out tags, in order
    QTest::addColumn<QStringList>("timLog");

    const QString bypassed = QStringLiteral("= False Timeout, bypassed!");
    const QString occurred = QStringLiteral("= Timeout Error Occurred.");
    const QString oked = QStringLiteral("= Timeout OKed.");
    // A false time-out at 4 s is noted in both logs with no box; logging off leaves no file at
    // all.
    QTest::newRow("false time-out at 4 s")
        << true << false << 4 << QString() << QStringList{bypassed} << QStringList{bypassed};
    // A real time-out is noted in both logs; the box's closing ("OKed") goes to the communication
    // log only, whichever answer closed it.
    QTest::newRow("first reading pending")
        << true << true << 5 << QStringLiteral("Ok") << QStringList{occurred, oked} << QStringList{occurred};
    QTest::newRow("retry") << true << false << 5 << QStringLiteral("Retry") << QStringList{occurred, oked}
                           << QStringList{occurred};
    QTest::newRow("cancel") << true << false << 6 << QStringLiteral("Cancel") << QStringList{occurred, oked}
                            << QStringList{occurred};
    QTest::newRow("logging off, false time-out")
        << false << false << 3 << QString() << QStringList() << QStringList();
    QTest::newRow("logging off, cancel")
        << false << false << 6 << QStringLiteral("Cancel") << QStringList() << QStringList();
}

void tst_CycleRun::timeOutLogs() {
    // Each time-out, false or real, is noted in the communication log and in the time-out log beside the data
    // file; the box's closing in the communication log only. With logging off, no file is touched.
    QFETCH(bool, logging);
    QFETCH(bool, firstReading);
    QFETCH(int, seconds);
    QFETCH(QString, answer);
    QFETCH(QStringList, comLog);
    QFETCH(QStringList, timLog);
    RunFixture f;
    Apply(f.Settings(), L({"monitor=1", "step1=0", "step2=0", "step3=0", "step4=0", "step5=0"}));
    f.Settings().SetChkFileLog(logging ? 1 : 0);
    // Start's commands are answered; after it, replies come only from the test.
    f.Answering(true);
    f.Start();
    f.Answering(false);
    // Unless the first reading is meant to be pending, one reading comes, so the time-out box
    // offers Retry and Cancel.
    if (!firstReading) {
        f.Port().Receive(">ON: +20.1 +20.0 +0.0 +0.0 1\r\n");
        f.Settle();
    }
    f.test.clock.Advance(seconds);
    f.TimeOut();
    f.Settle();
    if (!answer.isEmpty())
        Play(f, answer);
    f.Settle();
    // Stop, then enough "OK" lines for its commands; a canceled run is already idle and sends
    // nothing.
    f.logic->Stop();
    for (int i = 0; i < 3; ++i) {
        f.Port().Receive("OK\r\n");
        f.Settle();
    }
    QCOMPARE(f.CurrentPhase(), Phase::Idle);

    const auto tags = [](const QString& path) {
        QFile file(path);
        QStringList found;
        // A missing file gives no tags, which the logging-off rows expect.
        if (!file.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype at = line.indexOf("= ");
            // Time-out lines begin "10:15:3x= " followed by a tag naming a time-out.
            if (at == 8 && line.contains("Timeout"))
                found.append(QString::fromLatin1(line.mid(at).trimmed()));
        }
        return found;
    };
    QCOMPARE(tags(f.DataPath() + QStringLiteral(".Log")), comLog);
    QCOMPARE(tags(f.DataPath() + QStringLiteral(".TIM")), timLog);
    if (!logging) {
        QVERIFY(!QFile::exists(f.DataPath() + QStringLiteral(".Log")));
        QVERIFY(!QFile::exists(f.DataPath() + QStringLiteral(".TIM")));
    }
}

void tst_CycleRun::timeOutBoxes_data() {
    QTest::addColumn<int>("comPort");
    QTest::addColumn<bool>("firstReading");
    QTest::newRow("COM1, retry") << 1 << false;
    QTest::newRow("COM4, first reading pending") << 4 << true;
}

void tst_CycleRun::timeOutBoxes() {
    QFETCH(int, comPort);
    QFETCH(bool, firstReading);
    RunFixture f;
    // The port number appears in both boxes after a space.
    f.state.ComPort = qint16(comPort);
    f.Answering(true);
    f.Start();
    f.Answering(false);
    if (!firstReading) {
        f.Port().Receive(">ON: +20.1 +20.0 +0.0 +0.0 1\r\n");
        f.Settle();
    }
    f.test.clock.Advance(5);
    f.TimeOut();
    f.Settle();
    // Ok for the OK-only box before the first reading, Cancel otherwise; both lead to the
    // Communications Canceled notice.
    QVERIFY(f.test.prompter.Respond(firstReading ? Prompter::Answer::Ok : Prompter::Answer::Cancel));
    f.Settle();

    const QString port = QStringLiteral(" %1").arg(comPort);
    const QString timeout =
        QStringLiteral(" Timeout error has occurred !\r\n\r\n Please, check status of the Chiller and/or "
                       "the connection to COM port #") +
        port + QStringLiteral(". \r\n");
    QCOMPARE(f.test.prompter.boxes.size(), 2);
    const ScriptedPrompter::Box& box = f.test.prompter.boxes[0];
    QCOMPARE(box.title, QStringLiteral("Timeout Error"));
    if (firstReading) {
        QCOMPARE(box.text, timeout + QStringLiteral(" This will stop the cycling. \r\n"));
        QCOMPARE(box.icon, Prompter::Icon::Critical);
        QCOMPARE(box.buttons, Prompter::Buttons::Ok);
    } else {
        QCOMPARE(box.text,
                 timeout + QStringLiteral(" Retry will try again. Cancel will stop the cycling. \r\n"));
        QCOMPARE(box.icon, Prompter::Icon::Exclamation);
        QCOMPARE(box.buttons, Prompter::Buttons::RetryCancel);
    }
    const ScriptedPrompter::Box& notice = f.test.prompter.boxes[1];
    QCOMPARE(notice.title, QStringLiteral("Communications Canceled"));
    QCOMPARE(notice.text, QStringLiteral(" Further communications have been suspended to COM port #") + port +
                              QStringLiteral(". \r\n Cycling has been stopped. \r\n"));
    QCOMPARE(notice.icon, Prompter::Icon::Exclamation);
    QCOMPARE(notice.buttons, Prompter::Buttons::Ok);
    // Nothing was sent after the cancel; the status says so and the Output window is gone.
    QCOMPARE(f.Written(), QByteArray("RO;TR0;SA200;GO;TR1;TE4;"));
    QCOMPARE(f.Run().StatusText, QStringLiteral("Canceled"));
    QCOMPARE(f.view.panels.StatusBar2[1], QStringLiteral("Canceled"));
    QCOMPARE(f.view.outputUnloads, 1);
    f.ExpectIdle();
}

void tst_CycleRun::earlyEnd_data() {
    QTest::addColumn<QString>("fault"); // "no port", "data file is a folder", or none
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("events"); // as in the scripts
    QTest::addColumn<QString>("title");      // of the box kept as the failure; empty for none

    // One step of one minute, no repeat, so a tick of 60 s ends the run.
    const QStringList oneStep = L({"step2=0", "step3=0", "step4=0", "step5=0", "repeat=0", "t1=1"});
    // Start plus one "ok" for each of its six commands: RO, TR0, SA200, GO, TR1, TE4.
    const QStringList started = L({"start", "ok", "ok", "ok", "ok", "ok", "ok"});
    // One "ok" for each of Stop's three commands.
    const QStringList stopped = L({"ok", "ok", "ok"});
    QTest::newRow("ran to its end") << QString() << oneStep << started + L({"reading", "tick 60"}) + stopped
                                    << QString();
    QTest::newRow("stopped") << QString() << oneStep << started + L({"reading", "stop"}) + stopped
                             << QString();
    // The pulled cable's boxes were answered and the stop ended the run: no failure is kept.
    QTest::newRow("a pulled cable retried, then stopped")
        << QString() << oneStep
        << started + L({"reading", "unplug", "Ok", "clock 5", "timeout", "Retry", "stop"}) << QString();
    // Canceling Stop's own commands keeps no failure, although a Communications Canceled box is
    // asked.
    QTest::newRow("Stop's own commands canceled")
        << QString() << oneStep << started + L({"reading", "stop", "clock 5", "timeout", "Cancel", "Ok"})
        << QString();
    // The port refuses to open, so Start ends with the COM PORT ERROR box kept as the failure.
    QTest::newRow("the port cannot be opened")
        << QStringLiteral("no port") << oneStep << L({"start", "Ok"}) << QStringLiteral("COM PORT ERROR");
    // A folder at the data path; Yes answers the overwrite question, then the file cannot be
    // opened.
    QTest::newRow("the data file cannot be opened") << QStringLiteral("data file is a folder") << oneStep
                                                    << L({"start", "Ok"}) << QStringLiteral("FILE ERROR");
    QTest::newRow("no step checked") << QString()
                                     << L({"step1=0", "step2=0", "step3=0", "step4=0", "step5=0"})
                                     << L({"start", "ok", "ok", "Ok"}) + stopped
                                     << QStringLiteral("Wrong Input");
    // Canceled after a time-out, the failure is the Communications Canceled box, not the Timeout
    // Error one.
    QTest::newRow("canceled after a time-out")
        << QString() << oneStep << started + L({"reading", "clock 5", "timeout", "Cancel", "Ok"})
        << QStringLiteral("Communications Canceled");
    QTest::newRow("the first reading timed out")
        << QString() << oneStep << started + L({"clock 5", "timeout", "Ok", "Ok"})
        << QStringLiteral("Communications Canceled");
}

void tst_CycleRun::earlyEnd() {
    QFETCH(QString, fault);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, events);
    QFETCH(QString, title);
    RunFixture f;
    Apply(f.Settings(), changes);
    f.Port().refuseOpen = fault == QLatin1String("no port");
    if (fault == QLatin1String("data file is a folder")) {
        QVERIFY(QDir().mkpath(f.DataPath()));
        f.test.prompter.answers.enqueue(Prompter::Answer::Yes);
    }
    for (const QString& event : events) {
        Play(f, event);
        f.Settle();
    }
    f.ExpectIdle();
    // No box is left open after the events.
    QVERIFY(f.test.prompter.OpenTitles().isEmpty());
    const auto& failure = f.Engine().EarlyEnd();
    QCOMPARE(failure ? failure->title : QString(), title);
    if (failure) {
        // The box that told it, word for word.
        const auto told = std::find_if(f.test.prompter.boxes.cbegin(), f.test.prompter.boxes.cend(),
                                       [&](const ScriptedPrompter::Box& box) { return box.title == title; });
        QVERIFY(told != f.test.prompter.boxes.cend());
        QCOMPARE(failure->text, told->text);
    }
    // The next Start forgets it.
    Apply(f.Settings(), L({"step1=1"}));
    f.Port().refuseOpen = false;
    // Removes a folder left at the data path; with none, the check passes.
    QVERIFY(QDir(f.DataPath()).exists() ? QDir(f.DataPath()).removeRecursively() : true);
    // Boxes asked from here on are not held open, so an overwrite question cannot keep this Start
    // waiting.
    f.test.prompter.holdOpen = false;
    f.Answering(true);
    f.Start();
    QCOMPARE(f.CurrentPhase(), Phase::Running);
    // A Start that reaches Running has cleared the earlier failure.
    QVERIFY(!f.Engine().EarlyEnd());
}

void tst_CycleRun::aFullDiskLeavesWholeRecords_data() {
    QTest::addColumn<int>("whole"); // records stored before the disk fills
    QTest::newRow("the first record") << 0;
    QTest::newRow("after two records") << 2;
}

void tst_CycleRun::aFullDiskLeavesWholeRecords() {
#ifdef Q_OS_UNIX
    // The disk fills while a run records: the file ends at its last whole record, the message is asked, Stop
    // sends its commands, and a Start clicked meanwhile does nothing.
    QFETCH(int, whole);
    RunFixture f;
    // An interval of 1 s, so each tick one second later with a reading stores one record.
    Apply(f.Settings(), L({"interval=1"}));
    f.Answering(true);
    f.Start();
    QCOMPARE(f.CurrentPhase(), Phase::Running);
    const QByteArray reading = ">ON: +20.1 +20.0 +0.0 +0.0 1\r\n";
    for (int i = 0; i < whole; ++i) {
        f.test.clock.Advance(1);
        f.logic->TemperatureClockTick();
        f.Port().Receive(reading);
        f.Settle();
    }
    const QByteArray expected = f.Stored();
    // One line per record.
    QCOMPARE(expected.count('\n'), whole);

    struct rlimit limit {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlim_t softLimit = limit.rlim_cur;
    // SIGXFSZ is ignored, so a write past the file size limit fails instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The limit applies to every file the process writes. Ten bytes past the data file's size is
    // less than a whole record, so the next one can be written only in part.
    limit.rlim_cur = rlim_t(expected.size() + 10); // room for part of the next record only
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Stop's commands must now wait for the replies sent below.
    f.Answering(false);
    f.test.clock.Advance(1);
    f.logic->TemperatureClockTick();
    f.Port().Receive(reading);
    f.Settle();
    // The limit and the handler are restored before the checks.
    limit.rlim_cur = softLimit;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::signal(SIGXFSZ, oldHandler);

    // No part of the failed record is left in the file.
    QCOMPARE(f.Stored(), expected);
    QCOMPARE(f.test.prompter.OpenTitles(), QStringList{QStringLiteral("FILE ERROR")});
    QCOMPARE(f.test.prompter.boxes.last().text,
             QStringLiteral("Cannot write to file: [") + f.DataPath() + QStringLiteral("]"));
    // The write failure began Stop, so TR0 is already sent and the run is stopping.
    QCOMPARE(f.CurrentPhase(), Phase::Stopping);
    // Start while stopping does nothing.
    f.Start();
    QCOMPARE(f.CurrentPhase(), Phase::Stopping);
    QVERIFY(f.Written().endsWith("TE4;TR0;"));
    // Three replies: TR0's brings HA, HA's brings RF, and RF's ends the run.
    for (int reply = 0; reply < 3; ++reply) {
        f.Port().Receive("OK\r\n");
        f.Settle();
    }
    QVERIFY(f.Written().endsWith("TE4;TR0;HA;RF;"));
    f.ExpectIdle();
    // The data file is unchanged by the stop.
    QCOMPARE(f.Stored(), expected);
#else
    QSKIP("needs a file size limit");
#endif
}

void tst_CycleRun::aLogThatFailsUnderAReplyBringsNoTimeOut() {
#ifdef Q_OS_UNIX
    // The communication log cannot be written when a reading comes: its box is asked, the reading is handled
    // and the watch goes on. While that box is up the chiller keeps talking, so no time-out box comes.
    RunFixture f;
    Apply(f.Settings(),
          L({"monitor=1", "step1=0", "step2=0", "step3=0", "step4=0", "step5=0", "interval=1"}));
    f.Settings().SetChkFileLog(1);
    f.Answering(true);
    f.Start();
    QCOMPARE(f.CurrentPhase(), Phase::Running);
    const QFileInfo log(f.DataPath() + QStringLiteral(".Log"));

    struct rlimit limit {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlim_t softLimit = limit.rlim_cur;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The log's limit is ten bytes past its size, less than the entry for a reading, so the log
    // write fails; the data file is still short enough for its first record.
    limit.rlim_cur = rlim_t(log.size() + 10);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    f.Port().Receive(">ON: +20.1 +20.0 +0.0 +0.0 1\r\n");
    f.Settle();
    limit.rlim_cur = softLimit;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(f.test.prompter.OpenTitles(), QStringList{QStringLiteral("FILE ERROR")});
    // The reading was still stored while the log failed.
    QCOMPARE(f.Stored(), QByteArray(">ON: 0.00000 +20.1 +20.0 +0.0 +0.0 1\r\n"));
    // The reply watch is still armed after the failed log write.
    QVERIFY(f.logic->Link().Armed());
    // Six readings one second apart while the box is up, so the chiller is never silent.
    for (int second = 0; second < 6; ++second) {
        f.test.clock.Advance(1);
        f.Port().Receive(">ON: +20.2 +20.0 +0.0 +0.0 1\r\n");
        f.Settle();
    }
    f.TimeOut(); // the countdown may run out early: it is not a silence
    f.Settle();
    // Only the FILE ERROR box is up; no time-out box came.
    QCOMPARE(f.test.prompter.OpenTitles(), QStringList{QStringLiteral("FILE ERROR")});
    QCOMPARE(f.CurrentPhase(), Phase::Running);
    // Closing the box leaves the watch running.
    QVERIFY(f.test.prompter.Respond(Prompter::Answer::Ok));
    f.Settle();
    QVERIFY(f.test.prompter.OpenTitles().isEmpty());
    QCOMPARE(f.CurrentPhase(), Phase::Running);
#else
    QSKIP("needs a file size limit");
#endif
}

// A QCoreApplication main with no widgets; the view is a recording view.
QTEST_GUILESS_MAIN(tst_CycleRun)
#include "tst_cyclerun.moc"

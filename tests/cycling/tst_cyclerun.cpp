// The run: the checks before Start, the step order, the set-point commands, and (against the fake port and
// the manual clock) Start, the run clock and Stop with the exact commands the chiller receives.
#include "FakeSerialPort.h"
#include "RecordingCycleView.h"
#include "TestPlatform.h"

#include "cycling/CycleLogging.h"
#include "cycling/CycleRun.h"
#include "cycling/CycleSettings.h"
#include "platform/ProgramState.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include <functional>
#include <memory>

using Control = CycleLoggingView::Control;

namespace {

QStringList L(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts)
        list << QString::fromLatin1(text);
    return list;
}

// Applies settings written as "name=value": "monitor", "repeat", "stepN", "chN" (checks, N from 1), "TN.C"
// (temperature of step N, channel C), "tN" (step time), "hours", "interval", "file".
void Apply(CycleSettings& s, const QStringList& changes) {
    for (const QString& change : changes) {
        const QString name = change.section(QLatin1Char('='), 0, 0);
        const QString value = change.section(QLatin1Char('='), 1);
        if (name == QLatin1String("monitor"))
            s.SetChkMonitorMode(value.toInt());
        else if (name == QLatin1String("repeat"))
            s.SetChkRepeat(value.toInt());
        else if (name.startsWith(QLatin1String("step")))
            s.SetChkStep(name.mid(4).toInt() - 1, value.toInt());
        else if (name.startsWith(QLatin1String("ch")))
            s.SetChkEnableChannel(name.mid(2).toInt() - 1, value.toInt());
        else if (name.startsWith(QLatin1Char('T')))
            s.SetTxtTempInput(name.mid(1).section(QLatin1Char('.'), 0, 0).toInt(),
                              name.section(QLatin1Char('.'), 1).toInt() - 1, value);
        else if (name.startsWith(QLatin1Char('t')))
            s.SetTxtTimeInputN(name.mid(1).toInt(), value);
        else if (name == QLatin1String("hours"))
            s.SetTxtTimeInput(value);
        else if (name == QLatin1String("interval"))
            s.SetTxtIntervalInput(value);
        else if (name == QLatin1String("file"))
            s.SetTxtFilename(value);
        else
            QFAIL(qPrintable(QStringLiteral("unknown setting ") + name));
    }
}

// The window's logic after its load, on the fake port and the manual clock, with a data file in the test's
// folder. The chiller answers "OK" to each write unless a test says otherwise.
struct RunFixture {
    RunFixture() {
        logic = std::make_unique<CycleLogging>(state, test.platform, view);
        logic->Load();
        // A write nobody answers times out once the clock has moved on 5 s; tests that want it move it.
        logic->Link().tmrTimeOut.setInterval(200);
        logic->Settings().SetTxtFilename(DataPath());
    }
    QString DataPath() const { return QDir(test.folder.path()).filePath(QStringLiteral("run.DAT")); }
    CycleSettings& Settings() { return logic->Settings(); }
    CycleRunState& Run() { return logic->Run(); }
    FakeSerialPort& Port() { return static_cast<FakeSerialPort&>(logic->Link().Port()); }
    // Every coming write is answered, except the one `special` names, which gets `answer`.
    void AnswerWrites(const QList<QByteArray>& commands, const QByteArray& special = QByteArray(),
                      const QByteArray& answer = QByteArray()) {
        for (const QByteArray& command : commands)
            Port().AnswerNextWrite(command == special ? answer : QByteArrayLiteral("OK\r\n"));
    }
    void AnswerAll() {
        for (int i = 0; i < 60; ++i)
            Port().AnswerNextWrite("OK\r\n");
    }
    QByteArray Written() const { return const_cast<RunFixture*>(this)->Port().written.join(); }
    // Advances the clock and lets the run clock tick once; the writes the tick made, joined.
    QByteArray Tick(int seconds) {
        const qsizetype before = Port().written.size();
        test.clock.Advance(seconds);
        logic->TemperatureClockTick();
        return Port().written.mid(before).join();
    }
    void ExpectIdle() {
        QVERIFY(!logic->tmrTemperatureClock.isActive());
        QVERIFY(!logic->Link().tmrTimeOut.isActive());
        QVERIFY(!Run().Running);
        QVERIFY(!Port().open);
        QVERIFY(!logic->DataRecorder().IsDataFileOpen());
        QVERIFY(!view.runControls.isEmpty());
        QCOMPARE(view.runControls.last(), false);
    }

    TestPlatform test;
    ProgramState state;
    RecordingCycleView view;
    std::unique_ptr<CycleLogging> logic;
};

} // namespace

class tst_CycleRun : public QObject {
    Q_OBJECT
private slots:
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
    void noStepsSelected();
    void stepSequence_data();
    void stepSequence();
    void tickInsideStepChange();
    void daylightSavingChange_data();
    void daylightSavingChange();
    void stopDuringStart_data();
    void stopDuringStart();
    void regionalSeparator();
    void lostPort();
    void timeOutDuringARun_data();
    void timeOutDuringARun();
    void retryInAStepChange();
    void writeFailureStops();
};

void tst_CycleRun::startChecks_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("message"); // empty: Start goes on
    QTest::addColumn<int>("focus");

    const QString temperature =
        QStringLiteral("Incorrect temperature value in CHANNEL  %1 STEP %2 - Try again!");
    const QString time = QStringLiteral("Incorrect time - Try again!");
    const int matrix = int(Control::cmdSetTemperatures);
    QTest::newRow("defaults") << QStringList() << QString() << -1;
    QTest::newRow("temperature 0 accepted") << L({"T1.1=0"}) << QString() << -1;
    QTest::newRow("temperature 0.0 refused") << L({"T1.1=0.0"}) << temperature.arg(1).arg(1) << matrix;
    QTest::newRow("temperature empty refused") << L({"T3.1="}) << temperature.arg(1).arg(3) << matrix;
    QTest::newRow("temperature abc refused") << L({"T5.1=abc"}) << temperature.arg(1).arg(5) << matrix;
    QTest::newRow("last wrong pair named")
        << L({"ch3=1", "T2.1=abc", "T1.3=abc"}) << temperature.arg(3).arg(1) << matrix;
    QTest::newRow("disabled channel not checked") << L({"T1.2=abc"}) << QString() << -1;
    QTest::newRow("unchecked step not checked") << L({"step2=0", "T2.1=abc"}) << QString() << -1;
    QTest::newRow("grey step not checked") << L({"step2=2", "T2.1=abc", "t2=0"}) << QString() << -1;
    QTest::newRow("grey channel not checked") << L({"ch2=2", "T1.2=abc"}) << QString() << -1;
    QTest::newRow("temperature before time") << L({"t1=0", "T4.1=x"}) << temperature.arg(1).arg(4) << matrix;
    QTest::newRow("step time 0") << L({"t4=0"}) << time << matrix;
    QTest::newRow("step time negative") << L({"t1=-1"}) << time << matrix;
    QTest::newRow("unchecked step time ignored") << L({"step4=0", "t4=0"}) << QString() << -1;
    QTest::newRow("monitor skips the matrix") << L({"monitor=1", "T1.1=abc", "t1=0"}) << QString() << -1;
    QTest::newRow("monitor time 0") << L({"monitor=1", "hours=0"}) << time << int(Control::txtTimeInput);
    QTest::newRow("monitor time 0.5") << L({"monitor=1", "hours=0.5"}) << QString() << -1;
    QTest::newRow("interval 0.5") << L({"interval=0.5"}) << time << int(Control::txtIntervalInput);
    QTest::newRow("interval 1") << L({"interval=1"}) << QString() << -1;
    QTest::newRow("interval before file")
        << L({"interval=0", "file="}) << time << int(Control::txtIntervalInput);
    QTest::newRow("no file name") << L({"file="}) << QStringLiteral("No Filename - Try again!")
                                  << int(Control::cmdFileNew);
}

void tst_CycleRun::startChecks() {
    QFETCH(QStringList, changes);
    QFETCH(QString, message);
    QFETCH(int, focus);
    CycleSettings settings;
    Apply(settings, L({"file=run.DAT"}) + changes);
    const auto refusal = CycleRun::CheckSettings(settings);
    QCOMPARE(refusal ? refusal->text : QString(), message);
    QCOMPARE(refusal ? int(refusal->focus) : -1, focus);
}

void tst_CycleRun::stepOrder_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QList<int>>("order"); // the first step, then each next one until the run ends (0)

    const QStringList none = L({"step1=0", "step2=0", "step3=0", "step4=0", "step5=0"});
    QTest::newRow("all, no repeat") << L({"repeat=0"}) << QList<int>{1, 2, 3, 4, 5, 0};
    QTest::newRow("1 3 5 repeat") << L({"step2=0", "step4=0"}) << QList<int>{1, 3, 5, 1, 3, 5, 1};
    QTest::newRow("1 3 5 no repeat") << L({"step2=0", "step4=0", "repeat=0"}) << QList<int>{1, 3, 5, 0};
    QTest::newRow("2 4 repeat") << L({"step1=0", "step3=0", "step5=0"}) << QList<int>{2, 4, 2, 4, 2};
    QTest::newRow("2 4 no repeat") << L({"step1=0", "step3=0", "step5=0", "repeat=0"}) << QList<int>{2, 4, 0};
    QTest::newRow("one step repeat") << none + L({"step3=1"}) << QList<int>{3, 3, 3};
    QTest::newRow("one step no repeat") << none + L({"step5=1", "repeat=0"}) << QList<int>{5, 0};
    QTest::newRow("grey steps skipped")
        << L({"step1=2", "step2=2", "step4=2", "repeat=0"}) << QList<int>{3, 5, 0};
    QTest::newRow("none with repeat ends") << none << QList<int>{0};
    QTest::newRow("grey repeat is no repeat")
        << L({"step1=0", "step2=0", "step3=0", "repeat=2"}) << QList<int>{4, 5, 0};
}

void tst_CycleRun::stepOrder() {
    QFETCH(QStringList, changes);
    QFETCH(QList<int>, order);
    CycleSettings settings;
    Apply(settings, changes);
    QList<int> seen{CycleRun::FirstCheckedStep(settings)};
    // With nothing checked the run has no step to start or to go on with.
    int at = seen.last() == 0 ? 5 : seen.last();
    while (seen.size() < order.size()) {
        at = CycleRun::NextStep(settings, at);
        seen.append(at);
        if (at == 0)
            break;
    }
    if (order == QList<int>{0})
        QCOMPARE(CycleRun::NextStep(settings, 5), 0);
    QCOMPARE(seen, order);
}

void tst_CycleRun::setPoints_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QList<QByteArray>>("commands"); // step 1

    const QChar point = QLatin1Char('.');
    QTest::newRow("20") << QStringList() << point << QList<QByteArray>{"SA200;"};
    QTest::newRow("-5.5") << L({"T1.1=-5.5"}) << point << QList<QByteArray>{"SA-55;"};
    QTest::newRow("20.25") << L({"T1.1=20.25"}) << point << QList<QByteArray>{"SA202.5;"};
    QTest::newRow("0.3") << L({"T1.1=0.3"}) << point << QList<QByteArray>{"SA3;"};
    QTest::newRow("0") << L({"T1.1=0"}) << point << QList<QByteArray>{"SA0;"};
    QTest::newRow("German separator")
        << L({"T1.1=20.25"}) << QChar(QLatin1Char(',')) << QList<QByteArray>{"SA202,5;"};
    QTest::newRow("channels 1 and 3")
        << L({"ch3=1", "T1.3=-5.5"}) << point << QList<QByteArray>{"SA200;", "SC-55;"};
    QTest::newRow("all channels") << L({"ch2=1", "ch3=1", "T1.2=7"}) << point
                                  << QList<QByteArray>{"SA200;", "SB70;", "SC200;"};
    QTest::newRow("grey channel sends nothing")
        << L({"ch1=2", "ch2=1"}) << point << QList<QByteArray>{"SB200;"};
}

void tst_CycleRun::setPoints() {
    QFETCH(QStringList, changes);
    QFETCH(QChar, separator);
    QFETCH(QList<QByteArray>, commands);
    CycleSettings settings;
    Apply(settings, changes);
    QCOMPARE(CycleRun::StepSetPointCommands(settings, 1, separator), commands);
}

void tst_CycleRun::startCommands_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("status");

    QTest::newRow("cycle") << QStringList() << int(ChillerProtocol::TE4a)
                           << QByteArray("RO;TR0;SA200;GO;TR1;TE4;") << 1 << "Running";
    QTest::newRow("only step 5, channels 1 and 3")
        << L({"step1=0", "step2=0", "step3=0", "step4=0", "ch3=1", "T5.3=-5.5", "T5.1=20.25"})
        << int(ChillerProtocol::TE1) << QByteArray("RO;TR0;SA202.5;SC-55;GO;TR1;TE1;") << 5 << "Running";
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
    RunFixture f;
    Apply(f.Settings(), changes);
    f.Settings().SetFormat(ChillerProtocol::DataFormat(format));
    f.Settings().SetChkFileLog(1);
    f.AnswerAll();
    f.state.RxBuffer = "kept";

    f.logic->cmdStart_Click();

    QCOMPARE(f.Written(), written);
    QCOMPARE(f.Port().openCount, 1);
    QVERIFY(f.Run().Running);
    QCOMPARE(f.Run().StatusText, status);
    QCOMPARE(int(f.Run().CurrentStep), step);
    QVERIFY(f.Run().FirstReadingPending);
    QVERIFY(f.Run().LogComToFile);
    QVERIFY(f.logic->tmrTemperatureClock.isActive());
    QCOMPARE(f.logic->tmrTemperatureClock.interval(), 100);
    QVERIFY(f.logic->Link().tmrTimeOut.isActive());
    QCOMPARE(f.Run().RunStartTime, f.test.clock.now);
    QCOMPARE(f.Run().StepStartTime, f.test.clock.now);
    QVERIFY(f.logic->DataRecorder().IsDataFileOpen());
    QVERIFY(f.logic->Link().ComLogOpen());
    QVERIFY(QFile::exists(f.DataPath() + QStringLiteral(".Log")));
    QCOMPARE(f.view.runControls, QList<bool>({false, true}));
    QCOMPARE(f.view.stopCycling, QList<bool>{true});
    QCOMPARE(f.view.output.first(), QByteArray("New Output from chiller...\r\n"));
    QCOMPARE(f.view.panels.StatusBar2[1], status);
    QVERIFY(f.test.prompter.boxes.isEmpty());

    // Stop: the chiller back to local control; "HA;" only in a cycle.
    const qsizetype before = f.Port().written.size();
    f.logic->Stop();
    QCOMPARE(f.Port().written.mid(before).join(),
             QByteArray(status == QLatin1String("Monitoring") ? "TR0;RF;" : "TR0;HA;RF;"));
    f.ExpectIdle();
    QVERIFY(!f.logic->Link().ComLogOpen());
    QCOMPARE(f.Run().StatusText, QStringLiteral("Stopped"));
    QCOMPARE(f.view.stopCycling, QList<bool>({true, false}));
    QCOMPARE(f.view.output.last(), QByteArray("Cycling Done.\r\n"));
    // A second Stop has no run to end.
    f.logic->Stop();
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
    QTest::newRow("temperature") << L({"T2.1=abc"}) << false << "Wrong Input"
                                 << "Incorrect temperature value in CHANNEL  1 STEP 2 - Try again!" << warning
                                 << int(Control::cmdSetTemperatures);
    QTest::newRow("interval") << L({"interval=0"}) << false << "Wrong Input"
                              << "Incorrect time - Try again!" << warning << int(Control::txtIntervalInput);
    QTest::newRow("no file") << L({"file="}) << false << "Wrong Input"
                             << "No Filename - Try again!" << warning << int(Control::cmdFileNew);
    QTest::newRow("existing file, No")
        << QStringList() << true << "Wrong Input"
        << "Please, select another filename!" << warning << int(Control::cmdFileNew);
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
    if (exists) {
        QFile file(f.DataPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier run\r\n");
        file.close();
        f.test.prompter.answers.enqueue(Prompter::Answer::No);
    }
    f.Settings().SetChkFileLog(1);
    f.AnswerAll();

    f.logic->cmdStart_Click();

    QVERIFY(!f.test.prompter.boxes.isEmpty());
    const auto& box = f.test.prompter.boxes.last();
    QCOMPARE(box.title, title);
    if (!text.isEmpty())
        QCOMPARE(box.text, text);
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(f.view.focus, focus < 0 ? QList<Control>() : QList<Control>{Control(focus)});
    if (exists) {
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
    QVERIFY(!f.logic->tmrTemperatureClock.isActive());
}

void tst_CycleRun::filesThatFail() {
    // The data file on a folder: the message names it, the window idles, nothing is sent.
    {
        RunFixture f;
        QVERIFY(QDir().mkpath(f.DataPath()));
        f.logic->cmdStart_Click();
        QCOMPARE(f.test.prompter.boxes.size(), 2); // "File Exists" first: the folder exists
        f.test.prompter.boxes.removeFirst();
        QCOMPARE(f.test.prompter.boxes.first().title, QStringLiteral("FILE ERROR"));
        QCOMPARE(f.test.prompter.boxes.first().text,
                 QStringLiteral("Cannot open file: [") + f.DataPath() + QStringLiteral("]"));
        QCOMPARE(f.test.prompter.boxes.first().icon, Prompter::Icon::Critical);
        QCOMPARE(f.view.runControls, QList<bool>({false, true, false}));
        QCOMPARE(f.Port().openCount, 0);
        QVERIFY(f.Written().isEmpty());
    }
    // The log on a folder: the data file is closed again, and a later Start opens both.
    RunFixture f;
    f.Settings().SetChkFileLog(1);
    const QString log = f.DataPath() + QStringLiteral(".Log");
    QVERIFY(QDir().mkpath(log));
    f.logic->cmdStart_Click();
    QCOMPARE(f.test.prompter.boxes.size(), 1);
    QCOMPARE(f.test.prompter.boxes.first().text,
             QStringLiteral("Cannot open file: [") + log + QStringLiteral("]"));
    QVERIFY(!f.logic->DataRecorder().IsDataFileOpen());
    QCOMPARE(f.view.runControls, QList<bool>({false, true, false}));
    QCOMPARE(f.Port().openCount, 0);

    QVERIFY(QDir(log).removeRecursively());
    f.test.prompter.answers.enqueue(Prompter::Answer::Yes); // the data file exists now
    f.AnswerAll();
    f.logic->cmdStart_Click();
    QVERIFY(f.Run().Running);
    QVERIFY(f.logic->DataRecorder().IsDataFileOpen());
    QVERIFY(f.logic->Link().ComLogOpen());
}

void tst_CycleRun::noStepsSelected() {
    RunFixture f;
    Apply(f.Settings(), L({"step1=0", "step2=0", "step3=0", "step4=0", "step5=2"}));
    f.AnswerAll();
    f.logic->cmdStart_Click();
    QCOMPARE(f.test.prompter.boxes.size(), 1);
    QCOMPARE(f.test.prompter.boxes.first().title, QStringLiteral("Wrong Input"));
    QCOMPARE(f.test.prompter.boxes.first().text, QStringLiteral("No Steps selected - Try again!"));
    QCOMPARE(f.test.prompter.boxes.first().icon, Prompter::Icon::Exclamation);
    // Back to idle through Stop: the chiller to local control, port and files closed, no clock.
    QCOMPARE(f.Written(), QByteArray("RO;TR0;TR0;HA;RF;"));
    QCOMPARE(int(f.Run().CurrentStep), 1);
    f.ExpectIdle();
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
    QTest::newRow("2 4 no repeat") << L({"step1=0", "step3=0", "step5=0", "repeat=0"}) << QByteArray("SA20;")
                                   << QList<int>{60, 59, 1} << QList<QByteArray>{"SA40;", "", "TR0;HA;RF;"};
    QTest::newRow("2 4 repeat") << L({"step1=0", "step3=0", "step5=0"}) << QByteArray("SA20;")
                                << QList<int>{60, 60, 60} << QList<QByteArray>{"SA40;", "SA20;", "SA40;"};
    QTest::newRow("one step repeat") << L({"step1=0", "step2=0", "step4=0", "step5=0"}) << QByteArray("SA30;")
                                     << QList<int>{60, 60} << QList<QByteArray>{"SA30;", "SA30;"};
    QTest::newRow("late tick changes once")
        << L({"repeat=0"}) << QByteArray("SA10;") << QList<int>{300, 1} << QList<QByteArray>{"SA20;", ""};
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
    for (int step = 1; step <= CycleSettings::StepCount; ++step) {
        f.Settings().SetTxtTempInput(step, 0, QString::number(step));
        f.Settings().SetTxtTimeInputN(step, QStringLiteral("1"));
    }
    Apply(f.Settings(), changes);
    f.AnswerAll();
    f.logic->cmdStart_Click();
    QVERIFY(f.Run().Running);
    QByteArray opening = f.Written().mid(QByteArray("RO;TR0;").size());
    opening.truncate(opening.indexOf("TR1;"));
    QCOMPARE(opening.replace("GO;", ""), atStart);

    QList<QByteArray> seen;
    for (int seconds : advances)
        seen.append(f.Tick(seconds));
    QCOMPARE(seen, sent);
    if (sent.last().endsWith("RF;")) {
        f.ExpectIdle();
        QCOMPARE(f.Run().StatusText, QStringLiteral("Stopped"));
    } else {
        QVERIFY(f.Run().Running);
        QCOMPARE(f.Run().StepStartTime, f.test.clock.now.addSecs(-f.Run().StepMinutes * 60));
    }
}

void tst_CycleRun::tickInsideStepChange() {
    // A tick that comes while the step change waits for its set-point replies finds the new step just begun
    // and only counts, even when the clock has passed that step's end meanwhile.
    RunFixture f;
    Apply(f.Settings(), L({"step3=0", "step4=0", "step5=0", "T2.1=2", "t1=1", "t2=1"}));
    f.AnswerWrites({"RO;", "TR0;", "SA200;", "GO;", "TR1;", "TE4;"});
    f.logic->cmdStart_Click();
    QVERIFY(f.Run().Running);
    QList<bool> runningInside;
    f.view.onAlert = [&] {
        f.view.onAlert = nullptr;
        runningInside.append(f.Run().Running);
        f.test.clock.Advance(120);
        f.logic->TemperatureClockTick();
    };
    f.Port().AnswerNextWrite(">ALARM: 12\r\n");
    f.AnswerAll();
    QCOMPARE(f.Tick(60), QByteArray("SA20;"));
    QCOMPARE(runningInside, QList<bool>{false});
    QCOMPARE(int(f.Run().CurrentStep), 2);
    QVERIFY(f.Run().Running);
    // The next tick sees step 2 over and goes on to step 1.
    QCOMPARE(f.Tick(0), QByteArray("SA200;"));
    QCOMPARE(int(f.Run().CurrentStep), 1);
}

void tst_CycleRun::daylightSavingChange_data() {
    QTest::addColumn<QDateTime>("start");
    const QTimeZone berlin("Europe/Berlin");
    // Thirty seconds before the clocks go forward an hour (01:59:30 CET), and before they go back (02:59:30
    // CEST).
    auto utc = [&](const QDate& date) {
        return QDateTime(date, QTime(0, 59, 30), QTimeZone::utc()).toTimeZone(berlin);
    };
    QTest::newRow("spring forward") << utc(QDate(2026, 3, 29));
    QTest::newRow("fall back") << utc(QDate(2026, 10, 25));
}

void tst_CycleRun::daylightSavingChange() {
    // A one-minute step lasts one real minute across a change of the clocks.
    QFETCH(QDateTime, start);
    if (!start.timeZone().isValid())
        QSKIP("no time zone data");
    RunFixture f;
    f.test.clock.now = start;
    Apply(f.Settings(), L({"t1=1", "T2.1=2"}));
    f.AnswerAll();
    f.logic->cmdStart_Click();
    QVERIFY(f.Run().Running);
    QCOMPARE(f.Tick(30), QByteArray());
    QCOMPARE(f.Tick(29), QByteArray());
    QCOMPARE(f.Run().RunSeconds, 59);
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
    QTest::newRow("monitor, TR1;") << true << QByteArray("TR1;") << QByteArray("RO;TR0;TR1;TR0;RF;");
}

void tst_CycleRun::stopDuringStart() {
    // Stop pressed while Start waits for a reply: Stop's commands are the last; the port is not reopened
    // and the clock never starts.
    QFETCH(bool, monitor);
    QFETCH(QByteArray, during);
    QFETCH(QByteArray, written);
    RunFixture f;
    Apply(f.Settings(), L({"ch3=1", "T1.3=-5.5"}));
    if (monitor)
        Apply(f.Settings(), L({"monitor=1", "step1=0", "step2=0", "step3=0", "step4=0", "step5=0"}));
    f.view.onAlert = [&] { f.logic->Stop(); };
    const QList<QByteArray> commands =
        monitor ? QList<QByteArray>{"RO;", "TR0;", "TR1;", "TE4;"}
                : QList<QByteArray>{"RO;", "TR0;", "SA200;", "SC-55;", "GO;", "TR1;", "TE4;"};
    f.AnswerWrites(commands, during, ">ALARM: 5\r\n");
    f.AnswerAll();
    f.logic->cmdStart_Click();
    QVERIFY(f.Port().DeliverPending());
    QCOMPARE(f.Written(), written);
    QCOMPARE(f.Port().openCount, 1);
    f.ExpectIdle();
    QCOMPARE(f.Run().StatusText, QStringLiteral("Stopped"));
}

void tst_CycleRun::regionalSeparator() {
    // The chiller receives the set-points with the user's decimal separator, at Start and at a step change.
    RunFixture f;
    f.test.platform.Locale = QLocale(QLocale::German, QLocale::Germany);
    f.logic = std::make_unique<CycleLogging>(f.state, f.test.platform, f.view);
    f.logic->Load();
    Apply(f.Settings(),
          L({"file=x", "repeat=0", "T1.1=20.25", "T2.1=-0.05", "t1=1", "step3=0", "step4=0", "step5=0"}));
    f.Settings().SetTxtFilename(f.DataPath());
    f.AnswerAll();
    f.logic->cmdStart_Click();
    QCOMPARE(f.Written(), QByteArray("RO;TR0;SA202,5;GO;TR1;TE4;"));
    QCOMPARE(f.Tick(60), QByteArray("SA-0,5;"));
}

void tst_CycleRun::lostPort() {
    // A port that cannot be opened at Start is reported and the window goes back to idle; nothing is sent.
    {
        RunFixture f;
        f.Port().refuseOpen = true;
        f.logic->cmdStart_Click();
        QVERIFY(f.Written().isEmpty());
        QCOMPARE(f.test.prompter.boxes.size(), 1);
        QCOMPARE(f.Run().StatusText, QStringLiteral("Stopped"));
        f.ExpectIdle();
    }
    // The adapter is pulled during a run: told once, then the time-out box; Retry while it is still out
    // brings the same box after another interval; plugged back in, Retry carries the run on.
    RunFixture f;
    f.logic->Link().tmrTimeOut.setInterval(20);
    f.AnswerAll();
    f.logic->cmdStart_Click();
    QVERIFY(f.Run().Running);
    QVERIFY(f.Port().ReceiveAndWait(">ON: +20.1 +20.0 +0.0 +0.0 1\r\n"));
    QVERIFY(f.Port().ReceiveAndWait(">ON: +20.2"));
    QVERIFY(f.Port().FailAndWait(QStringLiteral("Input/output error")));
    f.Port().refuseOpen = true;
    f.test.prompter.whileShown = [&f](int index) {
        if (index == 2)
            f.Port().refuseOpen = false; // plugged back in while the second box is up
    };
    f.test.clock.Advance(5);
    QTRY_COMPARE(f.test.prompter.boxes.size(), 2);
    QVERIFY(!f.Port().open);
    f.test.clock.Advance(5);
    QTRY_COMPARE(f.test.prompter.boxes.size(), 3);
    QCOMPARE(f.test.prompter.boxes[0].title, QStringLiteral("COM PORT ERROR"));
    QCOMPARE(f.test.prompter.boxes[1].title, QStringLiteral("Timeout Error"));
    QCOMPARE(f.test.prompter.boxes[2].title, QStringLiteral("Timeout Error"));
    QVERIFY(f.Port().open);
    QVERIFY(f.Run().Running);
    QCOMPARE(f.Run().StatusText, QStringLiteral("Running"));
    f.test.clock.Advance(30);
    f.logic->TemperatureClockTick();
    QVERIFY(f.Port().ReceiveAndWait(">ON: +20.3 +20.0 +0.0 +0.0 1\r\n"));
    // Nothing was sent again, and the line the loss cut off is not joined to the next one.
    QCOMPARE(f.Written(), QByteArray("RO;TR0;SA200;GO;TR1;TE4;"));
    f.logic->Stop();
    QFile data(f.DataPath());
    QVERIFY(data.open(QIODevice::ReadOnly));
    QCOMPARE(data.readAll(),
             QByteArray(">ON: 0.000 +20.1 +20.0 +0.0 +0.0 1\r\n>ON: 0.667 +20.3 +20.0 +0.0 +0.0 1\r\n"));
    QCOMPARE(f.test.prompter.boxes.size(), 3);
}

void tst_CycleRun::timeOutDuringARun_data() {
    QTest::addColumn<bool>("firstReading");
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::addColumn<bool>("canceled");
    QTest::newRow("retry between readings") << false << Prompter::Answer::Retry << false;
    QTest::newRow("cancel") << false << Prompter::Answer::Cancel << true;
    QTest::newRow("first reading pending") << true << Prompter::Answer::Ok << true;
}

void tst_CycleRun::timeOutDuringARun() {
    QFETCH(bool, firstReading);
    QFETCH(Prompter::Answer, answer);
    QFETCH(bool, canceled);
    RunFixture f;
    f.logic->Link().tmrTimeOut.setInterval(20);
    f.Settings().SetChkMonitorMode(1);
    f.AnswerWrites({"RO;", "TR0;", "TR1;", "TE4;"});
    f.logic->cmdStart_Click();
    QVERIFY(f.Run().Running);
    if (!firstReading)
        QVERIFY(f.Port().ReceiveAndWait(">ON: +20.1 +20.0 +0.0 +0.0 1\r\n"));
    f.test.prompter.answers << answer;
    bool paused = false;
    f.test.prompter.whileShown = [&](int index) {
        if (index != 0)
            return;
        // The clock pauses while the box is up, and replies wait.
        const StatusBarPanels shown = f.view.panels;
        f.test.clock.Advance(60);
        f.logic->TemperatureClockTick();
        paused = f.view.panels.StatusBar1 == shown.StatusBar1;
        QVERIFY(f.Port().ReceiveAndWait(">ON: +20.2 +20.0 +0.0 +0.0 1\r\n"));
    };
    f.test.clock.Advance(5);
    QTRY_VERIFY(!f.test.prompter.boxes.isEmpty());
    QVERIFY(paused);

    QCOMPARE(f.Written(), QByteArray("RO;TR0;TR1;TE4;"));
    QCOMPARE(f.Run().CommsCanceled, canceled);
    QFile data(f.DataPath());
    QVERIFY(data.open(QIODevice::ReadOnly));
    if (canceled) {
        QCOMPARE(f.test.prompter.boxes.size(), 2);
        QCOMPARE(f.test.prompter.boxes[1].title, QStringLiteral("Communications Canceled"));
        QCOMPARE(f.Run().StatusText, QStringLiteral("Canceled"));
        QCOMPARE(f.view.panels.StatusBar2[1], QStringLiteral("Canceled"));
        QCOMPARE(f.view.outputUnloads, 1);
        f.ExpectIdle();
        // What was stored before stays; the reply held under the box is not stored after the cancel.
        QCOMPARE(data.readAll(),
                 firstReading ? QByteArray() : QByteArray(">ON: 0.00000 +20.1 +20.0 +0.0 +0.0 1\r\n"));

        // A later Start clears the suspension and talks to the chiller again.
        f.AnswerAll();
        f.logic->cmdStart_Click();
        QVERIFY(f.Run().Running);
        QVERIFY(!f.Run().CommsCanceled);
        QCOMPARE(f.Written(), QByteArray("RO;TR0;TR1;TE4;RO;TR0;TR1;TE4;"));
        return;
    }
    QCOMPARE(f.test.prompter.boxes.size(), 1);
    QCOMPARE(f.test.prompter.boxes[0].buttons, Prompter::Buttons::RetryCancel);
    QVERIFY(f.Run().Running);
    QVERIFY(f.logic->Link().tmrTimeOut.isActive());
    QCOMPARE(f.view.outputUnloads, 0);
    // The reply held under the box is handled with the next reception.
    f.test.clock.Advance(30);
    f.logic->TemperatureClockTick();
    QVERIFY(f.Port().ReceiveAndWait(">ON: +20.3 +20.0 +0.0 +0.0 1\r\n"));
    // Both are due by now: the schedule catches up one interval per record.
    QCOMPARE(data.readAll(), QByteArray(">ON: 0.00000 +20.1 +20.0 +0.0 +0.0 1\r\n"
                                        ">ON: 0.02639 +20.2 +20.0 +0.0 +0.0 1\r\n"
                                        ">ON: 0.02639 +20.3 +20.0 +0.0 +0.0 1\r\n"));
}

void tst_CycleRun::retryInAStepChange() {
    // Steps 1 and 2, two channels: the first set-point of step 2 goes unanswered. Retry ends its wait and
    // the second is sent at once; the first is not sent again, and the run goes on.
    RunFixture f;
    f.logic->Link().tmrTimeOut.setInterval(20);
    Apply(f.Settings(), L({"ch2=1", "t1=1", "step3=0", "step4=0", "step5=0", "T2.1=30", "T2.2=40"}));
    f.AnswerAll();
    f.logic->cmdStart_Click();
    QCOMPARE(f.Written(), QByteArray("RO;TR0;SA200;SB200;GO;TR1;TE4;"));
    QVERIFY(f.Port().ReceiveAndWait(">ON: +20.1 +20.0 +0.0 +0.0 1\r\n"));
    f.Port().answers.clear(); // from now on the chiller answers only what a test queues
    f.test.prompter.answers << Prompter::Answer::Retry;
    f.test.prompter.whileShown = [&f](int) {
        QVERIFY(!f.Run().Running);
        f.Port().AnswerNextWrite("OK\r\n"); // the chiller is back for the next command
    };
    // The chiller stays silent 5 s after the first set-point of the new step.
    QTimer::singleShot(0, &f.Port(), [&f] { f.test.clock.Advance(5); });
    QCOMPARE(f.Tick(60), QByteArray("SA300;SB400;"));
    QCOMPARE(f.test.prompter.boxes.size(), 1);
    QVERIFY(f.Run().Running);
    QCOMPARE(f.Run().CurrentStep, qint16(2));
    // The watch goes on after the step change, from its last reply.
    QVERIFY(f.logic->Link().tmrTimeOut.isActive());
    QCOMPARE(f.Run().LastCommTime, f.test.clock.Now());
}

void tst_CycleRun::writeFailureStops() {
#ifdef Q_OS_UNIX
    // The disk fills while a run records: the message, then Stop, and the window is idle.
    RunFixture f;
    f.AnswerAll();
    f.logic->cmdStart_Click();
    QVERIFY(f.Run().Running);
    struct rlimit limit {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlim_t softLimit = limit.rlim_cur;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = 10;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool delivered = f.Port().ReceiveAndWait(">ON: +20.1 +20.0 +0.0 +0.0 1\r\n");
    limit.rlim_cur = softLimit;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(delivered);
    QVERIFY(f.Port().DeliverPending());

    QCOMPARE(f.test.prompter.boxes.size(), 1);
    QCOMPARE(f.test.prompter.boxes[0].text,
             QStringLiteral("Cannot write to file: [") + f.DataPath() + QStringLiteral("]"));
    QCOMPARE(f.Written(), QByteArray("RO;TR0;SA200;GO;TR1;TE4;TR0;HA;RF;"));
    f.ExpectIdle();
#else
    QSKIP("needs a file size limit");
#endif
}

QTEST_GUILESS_MAIN(tst_CycleRun)
#include "tst_cyclerun.moc"

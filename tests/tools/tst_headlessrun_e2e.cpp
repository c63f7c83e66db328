// glemo-run against the chiller simulator on a pseudo-terminal. In-process on the manual clock: the runner
// writes the data file the window's run writes, byte for byte, and sends the same commands. The built program
// on the system clock: SIGTERM during a step change and while the chiller is silent ends the run with Stop's
// commands last and every record in the file; bad options and templates are refused with exit code 2 and
// nothing sent.
#include "CycleChanges.h"
#include "MachinePort.h"
#include "RecordingCycleView.h"
#include "SimProcess.h"
#include "StringLists.h"
#include "TestPlatform.h"

#include "HeadlessRun.h"

#include "cycling/CycleLogging.h"
#include "platform/ProgramState.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int WaitMs = 5000;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A cycle of two 4 s steps storing every 3 s, in the format with the run time column. The simulator's
// temperatures equal their set-points at once (--tau-s 0), so which of its readings is stored does not
// matter, only when: the script below moves the manual clock so that no record comes due while a command
// of the run is on its way.
const QStringList Cycle = L({"step3=0", "step4=0", "step5=0", "repeat=0", "unit=Sec", "t1=4", "t2=4",
                             "T2.1=-5.5", "interval=3", "format=TE4a"});

// One run of the cycle against its own simulator, by the window's logic or by the runner: the data file and
// the commands the simulator received.
struct Recorded {
    QByteArray data;
    QList<QByteArray> received;
};

bool RunCycle(bool headless, Recorded& recorded) {
    TestPlatform test;
    SimProcess sim;
    if (!sim.Start({QStringLiteral("--period-ms"), QStringLiteral("100"), QStringLiteral("--tau-s"),
                    QStringLiteral("0")}))
        return false;
    if (!UseSimulator(test.platform, sim))
        return false;
    const QString templatePath = test.folder.filePath(QStringLiteral("cycle.GLT"));
    const QString dataPath = test.folder.filePath(QStringLiteral("run.DAT"));
    if (!WriteTemplate(templatePath, Cycle))
        return false;

    ProgramState state;
    RecordingCycleView view;
    std::unique_ptr<CycleLogging> window;
    std::unique_ptr<HeadlessRun> runner;
    CycleLogging* logic = nullptr;
    if (headless) {
        RunOptions options;
        options.templatePath = templatePath;
        options.dataPath = dataPath;
        runner = std::make_unique<HeadlessRun>(options, test.platform);
        logic = &runner->Logic();
    } else {
        window = std::make_unique<CycleLogging>(state, test.platform, view);
        logic = window.get();
        logic->Load();
        if (logic->RecallTemplate(templatePath) != TemplateFile::Outcome::Loaded)
            return false;
        logic->Settings().SetTxtFilename(dataPath);
    }
    RunEngine& engine = logic->Engine();
    QSignalSpy stored(&logic->DataRecorder(), &Recorder::Stored);
    const auto storedAt = [&](qsizetype count) {
        return QTest::qWaitFor([&] { return stored.size() >= count; }, WaitMs);
    };
    const auto running = [&] {
        return QTest::qWaitFor([&] { return engine.CurrentPhase() == RunEngine::Phase::Running; }, WaitMs);
    };

    if (headless) {
        if (!runner->Start())
            return false;
    } else {
        logic->cmdStart_Click();
    }
    if (!running() || !storedAt(1))
        return false;
    test.clock.Advance(3);
    if (!storedAt(2) || !sim.CommandAndWait("alarm") || !storedAt(3))
        return false;
    // The step change, with no record due until its set-point is answered.
    test.clock.Advance(1);
    if (!sim.WaitForReceived("SA-55;", WaitMs) || !running())
        return false;
    test.clock.Advance(2);
    if (!storedAt(4))
        return false;
    // The end of the cycle, a second before the next record is due.
    test.clock.Advance(2);
    if (!QTest::qWaitFor([&] { return engine.Idle() && !logic->Link().PortOpen(); }, WaitMs))
        return false;
    recorded.data = ReadAll(dataPath);
    recorded.received = sim.Received();
    return stored.size() == 4 && sim.Check();
}

// The built glemo-run as a process: its standard output as it comes, its standard error at the end.
struct Program {
    QProcess process;
    QByteArray out;

    bool Start(const QStringList& arguments) {
        process.start(qEnvironmentVariable("GLEMO_RUN"), arguments);
        return process.waitForStarted(WaitMs);
    }
    bool WaitForOutput(const QByteArray& text, int count = 1, int timeoutMs = WaitMs) {
        return QTest::qWaitFor(
            [&] {
                out += process.readAllStandardOutput();
                return out.count(text) >= count;
            },
            timeoutMs);
    }
    bool Finish() {
        const bool finished = process.waitForFinished(3 * WaitMs);
        out += process.readAllStandardOutput();
        return finished && process.exitStatus() == QProcess::NormalExit;
    }
    // The records reported (-v), each with its CR LF, as the data file should hold them.
    QByteArray Records() const {
        QByteArray records;
        for (const QByteArray& line : out.split('\n')) {
            const qsizetype at = line.indexOf(" record ");
            if (at > 0)
                records += line.mid(line.indexOf(' ', at + 8) + 1) + "\r\n";
        }
        return records;
    }
};

// Stop's first command has reached the simulator: the second "TR0;" of the run.
bool StopBegun(SimProcess& sim) {
    return QTest::qWaitFor([&] { return sim.Received().count("TR0;") >= 2; }, WaitMs);
}

// The commands from the last "TR0;" on: Stop's, when nothing came after them.
QList<QByteArray> FromLastTr0(const QList<QByteArray>& received) {
    return received.mid(received.lastIndexOf("TR0;"));
}

} // namespace

class tst_HeadlessRunE2e : public QObject {
    Q_OBJECT
private slots:
    void sameFileAndCommandsAsTheWindow();
    void sigtermDuringAStepChange();
    void sigtermWhileTheChillerIsSilent();
    void brokerLinesBeginWithTheirTime();
    void refusedBeforeAnythingIsSent_data();
    void refusedBeforeAnythingIsSent();

private:
    bool HaveProgram() const { return !qEnvironmentVariableIsEmpty("GLEMO_RUN"); }
};

void tst_HeadlessRunE2e::sameFileAndCommandsAsTheWindow() {
    Recorded window;
    if (!RunCycle(false, window))
        QSKIP("the window's run against the simulator did not complete (no simulator?)");
    Recorded runner;
    QVERIFY(RunCycle(true, runner));

    QCOMPARE(runner.received, window.received);
    QCOMPARE(runner.received, (QList<QByteArray>{"RO;", "TR0;", "SA200;", "GO;", "TR1;", "TE4;", "SA-55;",
                                                 "TR0;", "HA;", "RF;"}));
    QCOMPARE(runner.data, window.data);
    // Four records: the first, the one due at 3 s, the alarm's, and the first of step 2 at 6 s.
    const QList<QByteArray> lines = runner.data.split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[0].startsWith(">ON: 0.0 +20.0 +10.0 +5.0 +20.0 +10.0 +5.0"), lines[0].constData());
    QVERIFY2(lines[2].startsWith(">ON: 3.0 ") && lines[2].contains(">ALARM: 12"), lines[2].constData());
    QVERIFY2(lines[3].startsWith(">ON: 6.0 -5.5 "), lines[3].constData());
}

void tst_HeadlessRunE2e::sigtermDuringAStepChange() {
    if (!HaveProgram())
        QSKIP("GLEMO_RUN is not set (run through CTest)");
    SimProcess sim;
    if (!sim.Start({QStringLiteral("--period-ms"), QStringLiteral("1000")}))
        QSKIP(qPrintable(sim.Error()));
    QTemporaryDir folder;
    const QString templatePath = folder.filePath(QStringLiteral("cycle.GLT"));
    const QString dataPath = folder.filePath(QStringLiteral("run.DAT"));
    QVERIFY(WriteTemplate(templatePath, L({"step3=0", "step4=0", "step5=0", "unit=Sec", "t1=2", "t2=600",
                                           "T2.1=-5.5", "interval=1", "format=TE1"})));
    // Readings once a second, and the set-point's answer held back longer: the set-point waits for the next
    // reading, and the signal comes while it does.

    Program run;
    QVERIFY(run.Start(
        {templatePath, dataPath, QStringLiteral("--port"), sim.DevicePath(), QStringLiteral("-v")}));
    QVERIFY(run.WaitForOutput(" status Running"));
    QVERIFY(run.WaitForOutput(" record "));
    QVERIFY(sim.CommandAndWait("late 1500"));
    QVERIFY(sim.WaitForReceived("SA-55;", WaitMs));
    run.process.terminate();
    QVERIFY(StopBegun(sim));
    QVERIFY(sim.CommandAndWait("late 0"));
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitCode(), 0);
    QCOMPARE(run.process.readAllStandardError(), QByteArray());

    const QList<QByteArray> received = sim.Received();
    QCOMPARE(FromLastTr0(received), (QList<QByteArray>{"TR0;", "HA;", "RF;"}));
    QCOMPARE(received.at(received.size() - 4), QByteArray("SA-55;"));
    QVERIFY(run.out.contains(" status Stopped\n"));

    const QByteArray data = ReadAll(dataPath);
    QCOMPARE(data, run.Records());
    const QString notSent = SimProcess::NotSentInOrder(data, sim.SentReadings());
    QVERIFY2(notSent.isEmpty(), qPrintable(notSent));
}

void tst_HeadlessRunE2e::sigtermWhileTheChillerIsSilent() {
    if (!HaveProgram())
        QSKIP("GLEMO_RUN is not set (run through CTest)");
    SimProcess sim;
    if (!sim.Start({QStringLiteral("--period-ms"), QStringLiteral("100")}))
        QSKIP(qPrintable(sim.Error()));
    QTemporaryDir folder;
    const QString templatePath = folder.filePath(QStringLiteral("cycle.GLT"));
    const QString dataPath = folder.filePath(QStringLiteral("run.DAT"));
    QVERIFY(WriteTemplate(templatePath, L({"step2=0", "step3=0", "step4=0", "step5=0", "unit=Sec", "t1=600",
                                           "interval=1", "format=TE1"})));

    Program run;
    QVERIFY(run.Start({templatePath, dataPath, QStringLiteral("--port"), sim.DevicePath(),
                       QStringLiteral("-v"), QStringLiteral("--log-com")}));
    QVERIFY(run.WaitForOutput(" record ", 2));
    // The chiller falls silent and the reply time-out runs; the signal comes in the middle of it, and Stop's
    // first command meets the silence too: its time-out is told and retried, then Stop's commands go on.
    QVERIFY(sim.CommandAndWait("silent"));
    QTest::qWait(500);
    run.process.terminate();
    QVERIFY(StopBegun(sim));
    QVERIFY(sim.CommandAndWait("talk"));
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitCode(), 0);
    QCOMPARE(run.out.count(" message Timeout Error: "), 1);
    QCOMPARE(FromLastTr0(sim.Received()), (QList<QByteArray>{"TR0;", "HA;", "RF;"}));
    QVERIFY(run.out.contains(" status Stopped\n"));

    const QByteArray data = ReadAll(dataPath);
    QCOMPARE(data, run.Records());
    QVERIFY(data.count('\n') >= 2);
    QVERIFY(ReadAll(dataPath + QStringLiteral(".TIM")).contains("= Timeout Error Occurred."));
    QVERIFY(ReadAll(dataPath + QStringLiteral(".Log")).contains("= Writing:RF;"));
}

void tst_HeadlessRunE2e::brokerLinesBeginWithTheirTime() {
    if (!HaveProgram())
        QSKIP("GLEMO_RUN is not set (run through CTest)");
    SimProcess sim;
    if (!sim.Start({QStringLiteral("--period-ms"), QStringLiteral("200")}))
        QSKIP(qPrintable(sim.Error()));
    QTemporaryDir folder;
    const QString templatePath = folder.filePath(QStringLiteral("cycle.GLT"));
    const QString dataPath = folder.filePath(QStringLiteral("run.DAT"));
    QVERIFY(WriteTemplate(templatePath, L({"step2=0", "step3=0", "step4=0", "step5=0", "unit=Sec", "t1=600",
                                           "interval=1", "format=TE1"})));

    // Nothing listens on port 1, so the broker's thread tells at once that it cannot reach it.
    Program run;
    QVERIFY(run.Start({templatePath, dataPath, QStringLiteral("--port"), sim.DevicePath(),
                       QStringLiteral("--mqtt"), QStringLiteral("mqtt://127.0.0.1:1/lab/c1")}));
    QVERIFY(run.WaitForOutput(" status Running"));
    QByteArray error;
    QVERIFY(QTest::qWaitFor(
        [&] {
            error += run.process.readAllStandardError();
            return error.contains('\n');
        },
        WaitMs));
    run.process.terminate();
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitCode(), 0);
    const QString first = QString::fromUtf8(error.left(error.indexOf('\n')));
    static const QRegularExpression told(QStringLiteral(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d) MQTT: cannot reach 127\.0\.0\.1:1 \(.+\), retrying$)"));
    QVERIFY2(told.match(first).hasMatch(), qPrintable(first));
}

void tst_HeadlessRunE2e::refusedBeforeAnythingIsSent_data() {
    QTest::addColumn<QStringList>("arguments");   // TEMPLATE, DATA and PORT stand for the test's own
    QTest::addColumn<QByteArray>("templateText"); // empty: a good template
    QTest::addColumn<bool>("dataExists");
    QTest::addColumn<QByteArray>("message"); // what standard error begins with

    const QStringList good = L({"TEMPLATE", "DATA", "--port", "PORT"});
    QTest::newRow("no arguments") << QStringList() << QByteArray() << false
                                  << QByteArray("glemo-run: a template and a data file are needed");
    QTest::newRow("unknown option") << good + L({"--fast"}) << QByteArray() << false
                                    << QByteArray("glemo-run: Unknown option 'fast'.");
    QTest::newRow("bad time-out action") << good + L({"--on-timeout", "later"}) << QByteArray() << false
                                         << QByteArray("glemo-run: --on-timeout takes retry or cancel");
    QTest::newRow("no port") << L({"TEMPLATE", "DATA"}) << QByteArray() << false
                             << QByteArray("glemo-run: --port is missing");
    QTest::newRow("no template file")
        << L({"missing.GLT", "DATA", "--port", "PORT"}) << QByteArray() << false
        << QByteArray("glemo-run: FILE WAS NOT SUCCESSFULLY LOADED: An error occured "
                      "while loading parameters in: missing.GLT ERROR: 2");
    QTest::newRow("a template that cannot be read")
        << good << QByteArray("chkStep(0).Value=7\r\n") << false
        << QByteArray("glemo-run: FILE WAS NOT SUCCESSFULLY LOADED");
    QTest::newRow("a template read in part")
        << good << QByteArray("chkRepeat.Value=0\r\nspeed=3\r\n") << false
        << QByteArray("glemo-run: File Partially Loaded: cycle.GLT, Error "
                      "encountered while loaing parameters!");
    QTest::newRow("settings Start refuses")
        << good << QByteArray("txtIntervalInput.Text=0\r\n") << false
        << QByteArray("glemo-run: Wrong Input: Incorrect time - Try again!");
    QTest::newRow("an existing data file")
        << good << QByteArray() << true << QByteArray("glemo-run: File Exists: ");
}

void tst_HeadlessRunE2e::refusedBeforeAnythingIsSent() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, templateText);
    QFETCH(bool, dataExists);
    QFETCH(QByteArray, message);
    if (!HaveProgram())
        QSKIP("GLEMO_RUN is not set (run through CTest)");
    SimProcess sim;
    if (!sim.Start())
        QSKIP(qPrintable(sim.Error()));
    QTemporaryDir folder;
    const QString templatePath = folder.filePath(QStringLiteral("cycle.GLT"));
    const QString dataPath = folder.filePath(QStringLiteral("run.DAT"));
    if (templateText.isEmpty()) {
        QVERIFY(WriteTemplate(templatePath, L({"step2=0", "step3=0", "step4=0", "step5=0"})));
    } else {
        QFile file(templatePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(templateText);
    }
    if (dataExists) {
        QFile file(dataPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier run\r\n");
    }
    arguments.replaceInStrings(QStringLiteral("TEMPLATE"), templatePath);
    arguments.replaceInStrings(QStringLiteral("DATA"), dataPath);
    arguments.replaceInStrings(QStringLiteral("PORT"), sim.DevicePath());

    Program run;
    run.process.setWorkingDirectory(folder.path());
    QVERIFY(run.Start(arguments));
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitCode(), 2);
    QCOMPARE(run.out, QByteArray());
    const QByteArray error = run.process.readAllStandardError();
    QVERIFY2(error.startsWith(message), error.constData());
    QCOMPARE(error.count('\n'), 1);
    QCOMPARE(QFile::exists(dataPath), dataExists);
    if (dataExists)
        QCOMPARE(ReadAll(dataPath), QByteArray("earlier run\r\n"));
    // The simulator has carried out a control command since: anything written to its line was logged first.
    QVERIFY(sim.CommandAndWait("state"));
    QCOMPARE(sim.Received(), QList<QByteArray>());
}

QTEST_GUILESS_MAIN(tst_HeadlessRunE2e)
#include "tst_headlessrun_e2e.moc"

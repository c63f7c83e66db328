// glemo-run in-process, on the fake port and the manual clock: its options, its lines on standard output, a
// run that sends, stores and logs what the window's run does, the boxes it answers by its options, what it
// refuses before anything is sent, how it ends, and the signals that stop it.
#include "CycleChanges.h"
#include "FakeSerialPort.h"
#include "RecordingCycleView.h"
#include "StringLists.h"
#include "TestPlatform.h"

#include "HeadlessRun.h"
#include "RunOptions.h"
#include "StdoutEvents.h"
#include "StopSignals.h"

#include "cycling/CycleLogging.h"
#include "platform/ProgramState.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <tuple>

namespace {

// Gives an empty array when the file can't be opened, so a missing file equals an empty one here.
// The tests check whether a file exists separately.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every event as a line: "status Running", "record 1 >ON: ...", "alarm >ALARM: 12", "message TITLE|TEXT".
class RecordingEvents : public RunEvents {
public:
    void Status(const QString& status) override { told.append(QStringLiteral("status ") + status); }
    void Record(qint64 number, const QByteArray& line) override {
        told.append(QStringLiteral("record %1 ").arg(number) + QString::fromLatin1(line));
    }
    void Alarm(const QByteArray& line) override {
        told.append(QStringLiteral("alarm ") + QString::fromLatin1(line));
    }
    void Message(const QString& title, const QString& text) override {
        told.append(QStringLiteral("message ") + title + QLatin1Char('|') + text);
    }
    // The lines of one kind with their prefix removed. For example, "record 1 >ON: ..." comes back
    // from Kind("record") as "1 >ON: ...".
    QStringList Kind(const QString& kind) const {
        QStringList lines;
        for (const QString& line : told)
            if (line.startsWith(kind + QLatin1Char(' ')))
                lines.append(line.mid(kind.size() + 1));
        return lines;
    }
    QStringList told;
};

// One side of a run as a script drives it: the window's logic (its own or the runner's), its port, its clock.
struct Side {
    // References to a logic and a clock owned elsewhere, so a Side is passed by value freely.
    CycleLogging& logic;
    ManualClock& clock;
    // The cast is unchecked: the link of every side used here must have a FakeSerialPort as its
    // port.
    FakeSerialPort& Port() { return static_cast<FakeSerialPort&>(logic.Link().Port()); }
};

// Lets every notification and answer on its way arrive, as the event loop would.
void Settle(Side side) {
    // Ends after three turns in a row leave the count of written commands, the engine's phase and
    // the pending count all unchanged. The cap of 1000 turns ends a run that never settles.
    for (int quiet = 0, turns = 0; quiet < 3 && turns < 1000; ++turns) {
        const auto before = std::make_tuple(side.Port().written.size(), side.logic.Engine().CurrentPhase(),
                                            side.Port().pending.size());
        QCoreApplication::processEvents();
        const auto after = std::make_tuple(side.Port().written.size(), side.logic.Engine().CurrentPhase(),
                                           side.Port().pending.size());
        quiet = before == after ? quiet + 1 : 0;
    }
}

// Events: "ok" (the chiller answers "OK"), "rx TEXT" ("|" is a line end), "tick S" (the clock moves S
// seconds, then the run clock ticks), "clock S", "timeout" (the reply time-out runs out), "unplug" (the
// adapter is pulled and stays out), "stop".
void Play(Side side, const QString& event) {
    // Everything after the first space, so a received line keeps its inner spaces.
    const QString arg = event.section(QLatin1Char(' '), 1);
    if (event == QLatin1String("ok")) {
        side.Port().Receive("OK\r\n");
    } else if (event.startsWith(QLatin1String("rx "))) {
        // For example, "rx >ALARM: 12|" hands the port ">ALARM: 12\r\n".
        side.Port().Receive(arg.toLatin1().replace('|', "\r\n"));
    } else if (event.startsWith(QLatin1String("tick "))) {
        // A tick moves the clock and then runs the run clock's tick, whose timer the scripts keep
        // stopped.
        side.clock.Advance(arg.toInt());
        side.logic.TemperatureClockTick();
    } else if (event.startsWith(QLatin1String("clock "))) {
        // Time passes without a tick, as it does while a command waits for its reply.
        side.clock.Advance(arg.toInt());
    } else if (event == QLatin1String("timeout")) {
        // The reply time-out is fired at once by invoking the link's timer's timeout signal by its
        // object name, with no real wait.
        auto* timer = side.logic.Link().findChild<QTimer*>(QStringLiteral("tmrTimeOut"));
        QVERIFY(timer);
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    } else if (event == QLatin1String("unplug")) {
        // Set before the failure, so every attempt to open the port again fails as well.
        side.Port().refuseOpen = true;
        QVERIFY(side.Port().FailAndWait(QStringLiteral("Input/output error")));
    } else if (event == QLatin1String("stop")) {
        side.logic.Stop();
    } else {
        // QFAIL and QVERIFY here return only from Play; PlayAll looks at currentTestFailed to stop
        // the script.
        QFAIL(qPrintable(QStringLiteral("unknown event ") + event));
    }
}

void PlayAll(Side side, const QStringList& events) {
    for (const QString& event : events) {
        Play(side, event);
        if (QTest::currentTestFailed())
            return;
        // Settling after each event lets its consequences arrive before the next event. Both sides
        // therefore see the same order.
        Settle(side);
    }
}

// The runner on the fake port and the manual clock, with a template and a data file in the test's folder.
// The run clock's timer is stopped whenever it starts: the scripts tick by hand.
struct RunnerFixture {
    RunnerFixture() {
        // The template must be written at this path before Start; the data and its .Log and .TIM
        // files go beside run.DAT.
        options.templatePath = test.folder.filePath(QStringLiteral("cycle.GLT"));
        options.dataPath = test.folder.filePath(QStringLiteral("run.DAT"));
    }
    bool Start() {
        // Each Start builds a new HeadlessRun in place of the last one, so refused can start again
        // with --overwrite.
        run = std::make_unique<HeadlessRun>(options, test.platform);
        run->AddListener(&events);
        QObject::connect(run.get(), &HeadlessRun::Finished, run.get(), [this](int code) { exitCode = code; });
        // Stopped on every phase change, so only the scripts' tick events drive the run clock.
        QObject::connect(&run->Logic().Engine(), &RunEngine::PhaseChanged, run.get(),
                         [this] { run->Logic().Engine().tmrTemperatureClock.stop(); });
        const bool started = run->Start();
        // Settled only after a successful start; a refused run has nothing sent or pending to
        // settle.
        if (started)
            Settle(Runner());
        return started;
    }
    Side Runner() { return Side{run->Logic(), test.clock}; }
    FakeSerialPort& Port() { return Runner().Port(); }
    QByteArray Written() { return Port().written.join(); }

    TestPlatform test;
    RunOptions options;
    RecordingEvents events;
    std::unique_ptr<HeadlessRun> run;
    int exitCode = -1; // until Finished
};

// One answer for each of Start's six commands. answers checks that they go out as
// "RO;TR0;SA200;GO;TR1;TE4;".
const QStringList Started = L({"ok", "ok", "ok", "ok", "ok", "ok"}); // RO; TR0; SA; GO; TR1; TEn;
// Changes for WriteTemplate: only step 1, no repeat, t1=10. The end-of-cycle script reaches its
// end with a tick of 600 s.
const QStringList OneStep = L({"step2=0", "step3=0", "step4=0", "step5=0", "repeat=0", "t1=10"});

} // namespace

class tst_HeadlessRun : public QObject {
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
    void outputLines_data();
    void outputLines();
    void sameAsTheWindow_data();
    void sameAsTheWindow();
    void answers_data();
    void answers();
    void refused_data();
    void refused();
    void stopEndsCleanly_data();
    void stopEndsCleanly();
    void stopSignals_data();
    void stopSignals();
};

void tst_HeadlessRun::arguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");  // the start of it; empty: accepted
    // For example, "1||retry|0|0|0|" is COM port 1, no device, retry, no overwrite, no
    // communication log, not verbose and no MQTT URL.
    QTest::addColumn<QString>("parsed"); // port, device, on-timeout, overwrite, log-com, verbose, mqtt

    QTest::newRow("COM port") << L({"a.GLT", "b.DAT", "--port", "COM1"}) << QString()
                              << QStringLiteral("1||retry|0|0|0|");
    QTest::newRow("COM port in lower case, = form")
        << L({"a.GLT", "b.DAT", "--port=com12"}) << QString() << QStringLiteral("12||retry|0|0|0|");
    // A device path leaves the COM port number at 1 and is kept whole in device.
    QTest::newRow("device path") << L({"--port", "/dev/ttyUSB0", "a.GLT", "b.DAT"}) << QString()
                                 << QStringLiteral("1|/dev/ttyUSB0|retry|0|0|0|");
    QTest::newRow("every option") << L({"a.GLT", "b.DAT", "--port", "COM255", "--overwrite", "--log-com",
                                        "--on-timeout", "cancel", "-v", "--mqtt", "mqtt://broker/lab/c1"})
                                  << QString() << QStringLiteral("255||cancel|1|1|1|mqtt://broker/lab/c1");
    QTest::newRow("no port") << L({"a.GLT", "b.DAT"}) << QStringLiteral("--port is missing") << QString();
    QTest::newRow("COM0") << L({"a.GLT", "b.DAT", "--port", "COM0"})
                          << QStringLiteral("--port takes COM1 to COM255") << QString();
    QTest::newRow("COM256") << L({"a.GLT", "b.DAT", "--port", "COM256"})
                            << QStringLiteral("--port takes COM1 to COM255") << QString();
    QTest::newRow("neither COM nor path") << L({"a.GLT", "b.DAT", "--port", "ttyUSB0"})
                                          << QStringLiteral("--port takes COM1 to COM255") << QString();
    QTest::newRow("port without value")
        << L({"a.GLT", "b.DAT", "--port"}) << QStringLiteral("Missing value") << QString();
    QTest::newRow("unknown option") << L({"a.GLT", "b.DAT", "--port", "COM1", "--fast"})
                                    << QStringLiteral("Unknown option 'fast'") << QString();
    QTest::newRow("bad time-out action") << L({"a.GLT", "b.DAT", "--port", "COM1", "--on-timeout", "ignore"})
                                         << QStringLiteral("--on-timeout takes retry or cancel") << QString();
    QTest::newRow("template only") << L({"a.GLT", "--port", "COM1"})
                                   << QStringLiteral("a template and a data file are needed") << QString();
    QTest::newRow("three files") << L({"a.GLT", "b.DAT", "c.DAT", "--port", "COM1"})
                                 << QStringLiteral("a template and a data file are needed") << QString();
    QTest::newRow("empty data file name")
        << L({"a.GLT", "", "--port", "COM1"}) << QStringLiteral("a template and a data file are needed")
        << QString();
    QTest::newRow("empty MQTT URL") << L({"a.GLT", "b.DAT", "--port", "COM1", "--mqtt", ""})
                                    << QStringLiteral("--mqtt needs a URL") << QString();
}

void tst_HeadlessRun::arguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(QString, parsed);
    // The program name is added as the first argument, as a command line has it.
    const ParsedArguments result = ParseArguments(QStringList{QStringLiteral("glemo-run")} + arguments);
    // Only the start of the error is pinned.
    QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
    // startsWith of an empty string is always true, so this is what proves an accepted command
    // line has no error at all.
    QCOMPARE(result.error.isEmpty(), error.isEmpty());
    // The error must fit on one line of output.
    QVERIFY(!result.error.contains(QLatin1Char('\n')));
    if (!error.isEmpty())
        return;
    const RunOptions& o = result.options;
    QCOMPARE(o.templatePath, QStringLiteral("a.GLT"));
    QCOMPARE(o.dataPath, QStringLiteral("b.DAT"));
    const QString seen = QStringList{QString::number(o.comPort),
                                     o.device,
                                     o.onTimeout == RunOptions::OnTimeout::Retry ? QStringLiteral("retry")
                                                                                 : QStringLiteral("cancel"),
                                     QString::number(o.overwrite),
                                     QString::number(o.logCom),
                                     QString::number(o.verbose),
                                     o.mqttUrl}
                             .join(QLatin1Char('|'));
    QCOMPARE(seen, parsed);
}

void tst_HeadlessRun::outputLines_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<QString>("event");   // as RecordingEvents writes it
    QTest::addColumn<QByteArray>("line"); // empty: none

    // An offset of +1 h, written as +01:00. The UTC time below is written with Z.
    const QDateTime winter(QDate(2026, 1, 5), QTime(10, 15, 32), Qt::OffsetFromUTC, 3600);
    const QDateTime utc(QDate(2026, 7, 1), QTime(0, 0, 0), Qt::UTC);
    QTest::newRow("status") << winter << false << QStringLiteral("status Running")
                            << QByteArray("2026-01-05T10:15:32+01:00 status Running\n");
    QTest::newRow("at UTC") << utc << false << QStringLiteral("status Stopped")
                            << QByteArray("2026-07-01T00:00:00Z status Stopped\n");
    QTest::newRow("record with -v") << winter << true << QStringLiteral("record 7 >ON: 0.017 +20.1 +20.0")
                                    << QByteArray(
                                           "2026-01-05T10:15:32+01:00 record 7 >ON: 0.017 +20.1 +20.0\n");
    // Without -v, records are not written at all.
    QTest::newRow("record without -v")
        << winter << false << QStringLiteral("record 7 >ON: +20.1") << QByteArray();
    QTest::newRow("8-bit and control bytes")
        << winter << false << QStringLiteral("alarm >ALARM: \xB0\x01\\")
        << QByteArray("2026-01-05T10:15:32+01:00 alarm >ALARM: \xC2\xB0\\x01\\x5C\n");
    QTest::newRow("a box on one line")
        << winter << false
        << QStringLiteral(
               "message Timeout Error| Timeout error has occurred !\r\n\r\n Please, check status. \r\n")
        << QByteArray(
               "2026-01-05T10:15:32+01:00 message Timeout Error: Timeout error has occurred ! Please, check "
               "status.\n");
}

void tst_HeadlessRun::outputLines() {
    QFETCH(QDateTime, now);
    QFETCH(bool, verbose);
    QFETCH(QString, event);
    QFETCH(QByteArray, line);
    ManualClock clock;
    clock.now = now;
    QByteArray written;
    StdoutEvents out(clock, verbose, [&](const QByteArray& text) { written += text; });
    const QString kind = event.section(QLatin1Char(' '), 0, 0);
    const QString rest = event.section(QLatin1Char(' '), 1);
    if (kind == QLatin1String("status"))
        out.Status(rest);
    else if (kind == QLatin1String("record"))
        out.Record(rest.section(QLatin1Char(' '), 0, 0).toLongLong(),
                   rest.section(QLatin1Char(' '), 1).toLatin1());
    else if (kind == QLatin1String("alarm"))
        out.Alarm(rest.toLatin1());
    else
        out.Message(rest.section(QLatin1Char('|'), 0, 0), rest.section(QLatin1Char('|'), 1));
    QCOMPARE(written, line);
}

void tst_HeadlessRun::sameAsTheWindow_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<bool>("logCom");
    QTest::addColumn<QStringList>("script"); // after Start

    // A reading with four temperatures, in the form every script here uses.
    const QString reading = QStringLiteral("rx >ON: +20.1 +20.0 +0.0 +0.0 1|");
    QTest::newRow("a cycle of two steps: step change, alarm, time-out retried, end")
        << L({"step3=0", "step4=0", "step5=0", "repeat=0", "t1=1", "t2=1", "T2.1=-5.5", "interval=10"})
        << true
        << Started + QStringList{reading,
                                 QStringLiteral("tick 10"),
                                 reading,
                                 QStringLiteral("rx >ALARM: 12|"),
                                 reading,
                                 QStringLiteral("tick 50"),
                                 QStringLiteral("ok"),
                                 reading,
                                 QStringLiteral("clock 5"),
                                 QStringLiteral("timeout"),
                                 QStringLiteral("clock 6"),
                                 reading,
                                 QStringLiteral("tick 60"),
                                 QStringLiteral("ok"),
                                 QStringLiteral("ok"),
                                 QStringLiteral("ok")};
    QTest::newRow("monitoring in TE1 to the end of its time, alerts off in the template")
        << L({"monitor=1", "hours=0.01", "format=TE1", "interval=1", "alert=0"}) << false
        << L({"ok", "ok", "ok", "ok", "rx >ON: +20.1|", "tick 2", "rx >ON: +20.2|>STOP: 0|", "tick 2",
              "rx >ON: +20.3|", "tick 40", "ok", "ok"});
    QTest::newRow("two-line TE3 readings with the communication log, stopped")
        << L({"step2=0", "step3=0", "step4=0", "step5=0", "format=TE3", "interval=1", "unit=Sec", "t1=600"})
        << true
        << Started + L({"rx >ON: +20.1 +9.8 +5.0| +20.0 +10.0 +5.0|", "tick 1", "rx >ON: +20.0 +9.9 +5.0|",
                        "rx >ALARM: 3|", "rx  +20.0 +10.0 +5.0|", "stop", "ok", "ok", "ok"});
}

void tst_HeadlessRun::sameAsTheWindow() {
    QFETCH(QStringList, changes);
    QFETCH(bool, logCom);
    QFETCH(QStringList, script);

    // The window: its logic recalls the template and starts, as a technician would click it.
    TestPlatform window;
    const QString templatePath = window.folder.filePath(QStringLiteral("cycle.GLT"));
    QVERIFY(WriteTemplate(templatePath, changes));
    ProgramState state;
    RecordingCycleView view;
    CycleLogging logic(state, window.platform, view);
    logic.Load();
    QCOMPARE(logic.RecallTemplate(templatePath), TemplateFile::Outcome::Loaded);
    const QString windowData = window.folder.filePath(QStringLiteral("run.DAT"));
    logic.Settings().SetTxtFilename(windowData);
    logic.Settings().SetChkFileLog(logCom ? 1 : 0);
    // The same stop of the run-clock timer as in RunnerFixture, so both sides tick only when the
    // script says so.
    QObject::connect(&logic.Engine(), &RunEngine::PhaseChanged, &logic,
                     [&] { logic.Engine().tmrTemperatureClock.stop(); });
    const Side windowSide{logic, window.clock};
    logic.cmdStart_Click();
    Settle(windowSide);
    PlayAll(windowSide, script);
    QCOMPARE(logic.Engine().CurrentPhase(), RunEngine::Phase::Idle);

    // The runner, on the same template and the same script.
    RunnerFixture f;
    // The runner loads byte for byte the template the window recalled.
    QVERIFY(QFile::copy(templatePath, f.options.templatePath));
    f.options.logCom = logCom;
    QVERIFY(f.Start());
    PlayAll(f.Runner(), script);
    // Finished may come only once the event loop runs, so it is waited for.
    QTRY_COMPARE(f.exitCode, int(HeadlessRun::Ended));

    // Both sides must send exactly the same commands, in the same order.
    QCOMPARE(f.Port().written, static_cast<FakeSerialPort&>(logic.Link().Port()).written);
    const QByteArray data = ReadAll(f.options.dataPath);
    QVERIFY(!data.isEmpty());
    QCOMPARE(data, ReadAll(windowData));
    QCOMPARE(ReadAll(f.options.dataPath + QStringLiteral(".Log")),
             ReadAll(windowData + QStringLiteral(".Log")));
    QCOMPARE(ReadAll(f.options.dataPath + QStringLiteral(".TIM")),
             ReadAll(windowData + QStringLiteral(".TIM")));
    // The .Log file exists only with the communication log on; the .TIM file only when, in
    // addition, a time-out happened.
    QCOMPARE(QFile::exists(f.options.dataPath + QStringLiteral(".Log")), logCom);
    QCOMPARE(QFile::exists(f.options.dataPath + QStringLiteral(".TIM")),
             logCom && script.contains(QStringLiteral("timeout")));

    // It told each record stored, numbered, as written; each alarm, whatever the template's Alert check.
    QStringList records;
    int number = 0;
    for (const QByteArray& line : data.split('\n'))
        if (!line.isEmpty())
            records.append(QStringLiteral("%1 ").arg(++number) + QString::fromLatin1(line.chopped(1)));
    QCOMPARE(f.events.Kind(QStringLiteral("record")), records);
    QStringList alarms;
    for (const QString& event : script)
        if (event.contains(QLatin1String(">ALARM")) || event.contains(QLatin1String(">STOP")))
            alarms.append(event.section(QLatin1Char('>'), -1)
                              .prepend(QLatin1Char('>'))
                              .section(QLatin1Char('|'), 0, 0));
    QCOMPARE(f.events.Kind(QStringLiteral("alarm")), alarms);
    // Whatever the run went through, its last status is Stopped.
    QCOMPARE(f.events.Kind(QStringLiteral("status")).constLast(), QStringLiteral("Stopped"));
}

void tst_HeadlessRun::answers_data() {
    QTest::addColumn<QString>("onTimeout");
    QTest::addColumn<QStringList>("script");   // after Start
    QTest::addColumn<QStringList>("messages"); // titles, in order
    QTest::addColumn<QByteArray>("sentAfterStart");
    QTest::addColumn<int>("exitCode"); // -1: still running
    QTest::addColumn<QString>("status");

    const QString reading = QStringLiteral("rx >ON: +20.1 +20.0 +0.0 +0.0 1|");
    // Each time-out box is told, and retry keeps the run going, so there is no exit code yet.
    QTest::newRow("retry: the run goes on, each time-out told")
        << QStringLiteral("retry")
        << QStringList{reading,
                       QStringLiteral("clock 5"),
                       QStringLiteral("timeout"),
                       QStringLiteral("clock 5"),
                       QStringLiteral("timeout"),
                       reading}
        << L({"Timeout Error", "Timeout Error"}) << QByteArray() << -1 << QStringLiteral("Running");
    // The first time-out with cancel ends the run, exit code 1.
    QTest::newRow("cancel: communications suspended, the run failed")
        << QStringLiteral("cancel")
        << QStringList{reading, QStringLiteral("clock 5"), QStringLiteral("timeout")}
        << L({"Timeout Error", "Communications Canceled"}) << QByteArray() << 1 << QStringLiteral("Canceled");
    // After the port error, time-outs are retried even though the option says cancel.
    QTest::newRow("cancel, but a pulled cable is retried")
        << QStringLiteral("cancel")
        << QStringList{reading,
                       QStringLiteral("unplug"),
                       QStringLiteral("clock 5"),
                       QStringLiteral("timeout"),
                       QStringLiteral("clock 5"),
                       QStringLiteral("timeout")}
        << L({"COM PORT ERROR", "Timeout Error", "Timeout Error"}) << QByteArray() << -1
        << QStringLiteral("Running");
    // A time-out before any reading ends the run even though the option says retry.
    QTest::newRow("retry, but the first reading never came")
        << QStringLiteral("retry") << L({"clock 5", "timeout"})
        << L({"Timeout Error", "Communications Canceled"}) << QByteArray() << 1 << QStringLiteral("Canceled");
    // 600 s ends the only step. Stop's three commands are each answered, and the run ends with
    // exit code 0.
    QTest::newRow("the end of the cycle")
        << QStringLiteral("retry")
        << QStringList{reading, QStringLiteral("tick 600"), QStringLiteral("ok"), QStringLiteral("ok"),
                       QStringLiteral("ok")}
        << QStringList() << QByteArray("TR0;HA;RF;") << 0 << QStringLiteral("Stopped");
}

void tst_HeadlessRun::answers() {
    QFETCH(QString, onTimeout);
    QFETCH(QStringList, script);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, sentAfterStart);
    QFETCH(int, exitCode);
    QFETCH(QString, status);
    RunnerFixture f;
    QVERIFY(WriteTemplate(f.options.templatePath, OneStep));
    f.options.onTimeout =
        onTimeout == QLatin1String("retry") ? RunOptions::OnTimeout::Retry : RunOptions::OnTimeout::Cancel;
    QVERIFY(f.Start());
    PlayAll(f.Runner(), Started);
    const QByteArray started = f.Written();
    // Start's commands as they follow from the OneStep template.
    QCOMPARE(started, QByteArray("RO;TR0;SA200;GO;TR1;TE4;"));
    PlayAll(f.Runner(), script);

    QStringList titles;
    for (const QString& message : f.events.Kind(QStringLiteral("message")))
        titles.append(message.section(QLatin1Char('|'), 0, 0));
    QCOMPARE(titles, messages);
    // Only what was sent after Start's commands is compared.
    QCOMPARE(f.Written().mid(started.size()), sentAfterStart);
    QCOMPARE(f.exitCode, exitCode);
    QCOMPARE(f.events.Kind(QStringLiteral("status")).constLast(), status);
    if (exitCode == HeadlessRun::Failed) {
        QCOMPARE(f.run->Reason().title, QStringLiteral("Communications Canceled"));
        // The reason kept for a failed run is the cancellation notice with 1 as its argument.
        QCOMPARE(f.run->Reason().text, RunEngine::CancelNotice(1));
    } else {
        QVERIFY(f.run->Reason().title.isEmpty());
    }
}

void tst_HeadlessRun::refused_data() {
    // "-" writes no template at all; any other text is written as the template exactly.
    QTest::addColumn<QByteArray>("templateText"); // empty: the template written from OneStep
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<bool>("dataExists");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // its start

    QTest::newRow("no template")
        << QByteArray("-") << QStringList() << false << QStringLiteral("FILE WAS NOT SUCCESSFULLY LOADED")
        << QStringLiteral("An error occured while loading parameters in: cycle.GLT\r\nERROR: 2");
    QTest::newRow("a check out of range") << QByteArray("chkStep(0).Value=7\r\n") << QStringList() << false
                                          << QStringLiteral("FILE WAS NOT SUCCESSFULLY LOADED")
                                          << QStringLiteral("An error occured while loading parameters in: "
                                                            "cycle.GLT\r\nERROR: 9  Subscript out of range");
    // An unknown line only partly loads the template, and that too keeps the run from starting.
    QTest::newRow("a line nobody knows")
        << QByteArray("chkRepeat.Value=0\r\nfanSpeed=3\r\n") << QStringList() << false
        << QStringLiteral("File Partially Loaded")
        << QStringLiteral("cycle.GLT, Error encountered while loaing parameters!");
    QTest::newRow("settings Start refuses")
        << QByteArray() << L({"T1.1=abc"}) << false << QStringLiteral("Wrong Input")
        << QStringLiteral("Incorrect temperature value in CHANNEL  1 STEP 1");
    QTest::newRow("an existing data file")
        << QByteArray() << QStringList() << true << QStringLiteral("File Exists")
        << QStringLiteral("run.DAT: this data file already exists; glemo-run "
                          "writes over it only with --overwrite.");
}

void tst_HeadlessRun::refused() {
    QFETCH(QByteArray, templateText);
    QFETCH(QStringList, changes);
    QFETCH(bool, dataExists);
    QFETCH(QString, title);
    QFETCH(QString, text);
    RunnerFixture f;
    if (templateText.isEmpty()) {
        QVERIFY(WriteTemplate(f.options.templatePath, OneStep + changes));
    } else if (templateText != "-") {
        QFile file(f.options.templatePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(templateText);
    }
    const QByteArray earlier("earlier run\r\n");
    if (dataExists) {
        QFile file(f.options.dataPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }

    // Every case must be refused inside Start itself.
    QVERIFY(!f.Start());
    QCOMPARE(f.run->Reason().title, title);
    QVERIFY2(f.run->Reason().text.contains(text), qPrintable(f.run->Reason().text));
    // Nothing reached the chiller, nothing was told, and the data file is as it was.
    QCOMPARE(f.Port().openCount, 0);
    QVERIFY(f.Port().written.isEmpty());
    QVERIFY(f.events.told.isEmpty());
    QCOMPARE(QFile::exists(f.options.dataPath), dataExists);
    if (dataExists)
        QCOMPARE(ReadAll(f.options.dataPath), earlier);
    // Even after the event loop runs, a refused run emits no Finished.
    QCoreApplication::processEvents();
    QCOMPARE(f.exitCode, -1);

    // With --overwrite, an existing data file is written over.
    if (dataExists) {
        f.options.overwrite = true;
        // A second HeadlessRun, started with the same fixture and with overwrite on.
        QVERIFY(f.Start());
        PlayAll(f.Runner(), Started + L({"rx >ON: +20.1|"}));
        // The earlier run's line is gone; the file holds only the one record of the new run, with
        // run time 0.000.
        QCOMPARE(ReadAll(f.options.dataPath), QByteArray(">ON: 0.000 +20.1\r\n"));
    }
}

void tst_HeadlessRun::stopEndsCleanly_data() {
    QTest::addColumn<QStringList>("script");     // after Start, before the stop
    QTest::addColumn<RunEngine::Phase>("phase"); // when the stop is asked
    QTest::addColumn<QByteArray>("sentByStop");

    using Phase = RunEngine::Phase;
    const QString reading = QStringLiteral("rx >ON: +20.1 +20.0 +0.0 +0.0 1|");
    // Stopped 4 s after a reading, before any reply time-out.
    QTest::newRow("while the chiller is silent")
        << QStringList{reading, QStringLiteral("clock 3"), reading, QStringLiteral("clock 4")}
        << Phase::Running << QByteArray("TR0;HA;RF;");
    // 600 s ends step 1 of 10, so the set-point command for step 2 is on the line when the stop
    // comes.
    QTest::newRow("during a step change: the set-point keeps its wait")
        << QStringList{reading, QStringLiteral("clock 1"), reading, QStringLiteral("tick 600")}
        << Phase::ChangingStep << QByteArray("TR0;HA;RF;");
    // This script begins with "ok", so Started is not prepended: only two of Start's six commands
    // are answered, and the run is still starting.
    QTest::newRow("while Start's commands go out")
        << L({"ok", "ok"}) << Phase::Starting << QByteArray("TR0;HA;RF;");
    QTest::newRow("while the time-out box is up, before its answer")
        << QStringList{reading, QStringLiteral("clock 5"), QStringLiteral("timeout")} << Phase::TimeoutBox
        << QByteArray("TR0;HA;RF;");
}

void tst_HeadlessRun::stopEndsCleanly() {
    QFETCH(QStringList, script);
    QFETCH(RunEngine::Phase, phase);
    QFETCH(QByteArray, sentByStop);
    RunnerFixture f;
    QVERIFY(WriteTemplate(f.options.templatePath,
                          L({"step3=0", "step4=0", "step5=0", "repeat=0", "t1=10", "t2=10", "T2.1=-5.5"})));
    f.options.logCom = true;
    QVERIFY(f.Start());
    // A script that starts with an answer already covers Start.
    const QStringList start = script.startsWith(QStringLiteral("ok")) ? QStringList() : Started;
    PlayAll(f.Runner(), start + script.mid(0, script.size() - 1));
    // The last event's consequences (a reception, the answer to a box) are still on their way when the stop
    // is asked.
    Play(f.Runner(), script.constLast());
    // Commands sent until now are left out of the comparison below.
    const qsizetype before = f.Port().written.size();
    QCOMPARE(f.run->Logic().Engine().CurrentPhase(), phase);

    // What a signal asks; the command on the line (if any) keeps its wait, then Stop's commands go out.
    f.run->Stop();
    // Enough answers for a command still waiting on the line plus Stop's three.
    PlayAll(f.Runner(), L({"ok", "ok", "ok", "ok"}));
    QTRY_COMPARE(f.exitCode, int(HeadlessRun::Ended));
    QCOMPARE(f.Port().written.mid(before).join(), sentByStop);
    // A run stopped before it was running never left "Stopped".
    const QStringList statuses = f.events.Kind(QStringLiteral("status"));
    QVERIFY(statuses.isEmpty() || statuses.constLast() == QLatin1String("Stopped"));
    // The data file, the communication log and the port are all closed at the end.
    QVERIFY(!f.run->Logic().DataRecorder().IsDataFileOpen());
    QVERIFY(!f.run->Logic().Link().ComLogOpen());
    QVERIFY(!f.Port().open);
    // Every record told is in the file, whole.
    QStringList lines;
    // Each record told, without its number, plus CR LF. Together they must equal the whole file.
    for (const QString& record : f.events.Kind(QStringLiteral("record")))
        lines.append(record.section(QLatin1Char(' '), 1) + QStringLiteral("\r\n"));
    QCOMPARE(QString::fromLatin1(ReadAll(f.options.dataPath)), lines.join(QString()));
}

void tst_HeadlessRun::stopSignals_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

void tst_HeadlessRun::stopSignals() {
    QFETCH(int, signalNumber);
    // Installs the handlers for the stop signals; Installed reports whether that worked.
    StopSignals stopSignals;
    QVERIFY(stopSignals.Installed());
    QSignalSpy caught(&stopSignals, &StopSignals::Caught);
    // Delivered inside raise(); told only by the event loop.
    QCOMPARE(std::raise(signalNumber), 0);
    QCOMPARE(caught.size(), 0);
    QVERIFY(caught.wait(5000));
    QCOMPARE(caught.size(), 1);
    // Caught carries the number of the signal that was raised.
    QCOMPARE(caught.first().first().toInt(), signalNumber);
}

QTEST_GUILESS_MAIN(tst_HeadlessRun)
#include "tst_headlessrun.moc"

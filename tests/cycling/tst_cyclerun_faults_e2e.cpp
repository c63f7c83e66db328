// Faults of the line during a run against the chiller simulator on a pseudo-terminal, with the machine's own
// serial port and the manual clock: a chiller that falls silent, the time-out log of two runs on one data
// file, and an adapter pulled out and plugged back in.
#include "MachinePort.h"
#include "RecordingCycleView.h"
#include "SimProcess.h"
#include "TestPlatform.h"

#include "cycling/CycleLogging.h"
#include "platform/ProgramState.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString TimeoutTitle = QStringLiteral("Timeout Error");
const QString RetryText = QStringLiteral(" Timeout error has occurred !\r\n\r\n"
                                         " Please, check status of the Chiller and/or the connection to COM "
                                         "port # 1. \r\n"
                                         " Retry will try again. Cancel will stop the cycling. \r\n");
const QString CancelNotice =
    QStringLiteral(" Further communications have been suspended to COM port # 1. \r\n"
                   " Cycling has been stopped. \r\n");
const QByteArray StoredMark = " [STORED]\r\n";
// Short enough to keep the suite quick; the manual clock decides whether a time-out is real.
constexpr int ShortTimeOutMs = 100;
constexpr int WaitMs = 5000;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of a log with runs of equal lines taken as one: the number of false time-outs that fit into
// the quiet before the clock moves on depends on the machine's speed.
QList<QByteArray> DistinctLines(const QByteArray& text) {
    QList<QByteArray> lines;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.isEmpty() && (lines.isEmpty() || lines.last() != line))
            lines.append(line);
    }
    return lines;
}

// A run of step 1 alone (600 s, no repeat) storing every second in the one-channel format, which stores the
// chiller's lines as they come, on COM1 mapped to the simulator.
struct FaultRun {
    TestPlatform test;
    SimProcess sim;
    ProgramState state;
    RecordingCycleView view;
    std::unique_ptr<CycleLogging> logic;
    QString dataPath;

    // With `link`, COM1 is the simulator's symbolic link, which follows a replug to the new device.
    bool Start(bool link = false) {
        QStringList args{QStringLiteral("--period-ms"), QStringLiteral("100")};
        const QString linkPath = test.folder.filePath(QStringLiteral("chiller"));
        if (link)
            args << QStringLiteral("--link") << linkPath;
        if (!sim.Start(args) || !UseSimulator(test.platform, sim))
            return false;
        // The run's boxes stay up until the test answers them, so that it can act while one is up.
        test.prompter.holdOpen = true;

        logic = std::make_unique<CycleLogging>(state, test.platform, view);
        logic->Load();
        CycleSettings& s = logic->Settings();
        for (int i = 1; i < CycleSettings::StepCount; ++i)
            s.SetChkStep(i, 0);
        s.SetChkRepeat(0);
        s.SetUnit(CycleSettings::TimeUnit::Sec);
        s.SetTxtTimeInputN(1, QStringLiteral("600"));
        s.SetTxtIntervalInput(QStringLiteral("1"));
        s.SetFormat(ChillerProtocol::TE1);
        dataPath = test.folder.filePath(QStringLiteral("run.DAT"));
        s.SetTxtFilename(dataPath);
        return true;
    }

    // The readings the Output window marked stored, each with its CR LF, in order.
    QList<QByteArray> Stored() const {
        QList<QByteArray> lines;
        for (const QByteArray& text : view.output)
            if (text.endsWith(StoredMark))
                lines.append(text.chopped(StoredMark.size()) + "\r\n");
        return lines;
    }

    RunEngine::Phase Phase() const { return logic->Engine().CurrentPhase(); }

    // Waits until the box titled `title` is the one up, lets `underBox` happen while it is, then answers it.
    bool Answer(const QString& title, Prompter::Answer answer, const std::function<void()>& underBox = {}) {
        if (!QTest::qWaitFor([&] { return !test.prompter.OpenTitles().isEmpty(); }, WaitMs) ||
            test.prompter.OpenTitles().constFirst() != title)
            return false;
        if (underBox)
            underBox();
        return test.prompter.Respond(answer);
    }

    // The time-out box answered; while it is up the interval goes back to its 5000 ms, so that what follows
    // (the next run's commands, the wait after Retry) is not timed by the short one.
    bool AnswerTimeout(Prompter::Answer answer) {
        return Answer(TimeoutTitle, answer, [this] { logic->Link().SetInterval(5000); });
    }

    bool WaitStored(qsizetype count) {
        return QTest::qWaitFor([&] { return Stored().size() >= count; }, WaitMs);
    }

    // The clock moves on by the storage interval; the next reading is stored. Less than a time-out's 5 s
    // since the last reception, so no time-out becomes real meanwhile.
    bool StoreNext() {
        const qsizetype before = Stored().size();
        test.clock.Advance(1);
        return WaitStored(before + 1);
    }

    // With the line quiet: the short interval runs out once with no box (the clock has not moved since the
    // last reception, so it is bypassed), which shows that nothing is still on its way; then the clock moves
    // 5 s on, so the next time-out is real.
    bool MakeTimeOutReal() {
        QSignalSpy timedOut(&logic->Link(), &CycleLink::TimedOut);
        const qsizetype boxes = test.prompter.boxes.size();
        logic->Link().SetInterval(ShortTimeOutMs);
        if (!timedOut.wait(WaitMs) || test.prompter.boxes.size() != boxes)
            return false;
        test.clock.Advance(5);
        return true;
    }

    QByteArray Time() const { return logic->Link().TimeOfDay(test.clock.Now()); }
};

} // namespace

class tst_CycleRunFaultsE2e : public QObject {
    Q_OBJECT
private slots:
    void silenceCanceledKeepsTheStoredRecords();
    void timeoutLogGathersTheRunsOfADataFile();
    void pulledAdapterIsToldOnceAndRetriedUntilBack();
};

void tst_CycleRunFaultsE2e::silenceCanceledKeepsTheStoredRecords() {
    FaultRun f;
    if (!f.Start())
        QSKIP(qPrintable(f.sim.Error()));
    f.logic->cmdStart_Click();
    QTRY_COMPARE_WITH_TIMEOUT(f.Phase(), RunEngine::Phase::Running, WaitMs);
    QVERIFY(f.WaitStored(1));
    for (int i = 0; i < 3; ++i)
        QVERIFY(f.StoreNext());

    QVERIFY(f.sim.CommandAndWait("silent"));
    const qsizetype heard = f.sim.Received().size();
    QVERIFY(f.MakeTimeOutReal());
    QVERIFY(f.AnswerTimeout(Prompter::Answer::Cancel));
    QVERIFY(f.Answer(QStringLiteral("Communications Canceled"), Prompter::Answer::Ok));
    QTRY_COMPARE_WITH_TIMEOUT(f.test.prompter.boxes.size(), 2, WaitMs);

    const ScriptedPrompter::Box& timeout = f.test.prompter.boxes[0];
    QCOMPARE(timeout.title, TimeoutTitle);
    QCOMPARE(timeout.text, RetryText);
    QCOMPARE(timeout.icon, Prompter::Icon::Exclamation);
    QCOMPARE(timeout.buttons, Prompter::Buttons::RetryCancel);
    const ScriptedPrompter::Box& notice = f.test.prompter.boxes[1];
    QCOMPARE(notice.title, QStringLiteral("Communications Canceled"));
    QCOMPARE(notice.text, CancelNotice);
    QCOMPARE(notice.icon, Prompter::Icon::Exclamation);
    QCOMPARE(notice.buttons, Prompter::Buttons::Ok);

    QCOMPARE(f.Phase(), RunEngine::Phase::Idle);
    QCOMPARE(f.logic->Run().StatusText, QStringLiteral("Canceled"));
    QCOMPARE(f.view.panels.StatusBar2[1], QStringLiteral("Canceled"));
    QCOMPARE(f.view.outputUnloads, 1);
    QCOMPARE(f.view.runControls.last(), false);
    QVERIFY(!f.logic->Link().PortOpen());
    QVERIFY(!f.logic->DataRecorder().IsDataFileOpen());

    // Every record stored before the silence is in the file, each a reading the chiller sent, in order.
    const QList<QByteArray> stored = f.Stored();
    QVERIFY(stored.size() >= 4);
    const QByteArray data = ReadAll(f.dataPath);
    QCOMPARE(data, stored.join());
    const QString notSent = SimProcess::NotSentInOrder(data, f.sim.SentReadings());
    QVERIFY2(notSent.isEmpty(), qPrintable(notSent));

    // The chiller talks again and a later Start talks to it: the first commands since the silence are
    // Start's, so neither "TR0;", "HA;" nor "RF;" was sent after the cancel.
    QVERIFY(f.sim.CommandAndWait("talk"));
    f.logic->cmdStart_Click();
    QTRY_COMPARE_WITH_TIMEOUT(f.Phase(), RunEngine::Phase::Running, WaitMs);
    QCOMPARE(f.logic->Run().StatusText, QStringLiteral("Running"));
    QCOMPARE(f.sim.Received().mid(heard),
             (QList<QByteArray>{"RO;", "TR0;", "SA200;", "GO;", "TR1;", "TE1;"}));
    f.logic->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(f.Phase(), RunEngine::Phase::Idle, WaitMs);
    QCOMPARE(f.sim.Received().mid(heard + 6), (QList<QByteArray>{"TR0;", "HA;", "RF;"}));
}

void tst_CycleRunFaultsE2e::timeoutLogGathersTheRunsOfADataFile() {
    FaultRun f;
    if (!f.Start())
        QSKIP(qPrintable(f.sim.Error()));
    f.logic->Settings().SetChkFileLog(1);
    const QString timeoutLog = CycleLink::TimeoutLogPath(f.dataPath);
    const QString comLog = CycleLink::ComLogPath(f.dataPath);

    // The first run is cancelled at its time-out.
    f.logic->cmdStart_Click();
    QTRY_COMPARE_WITH_TIMEOUT(f.Phase(), RunEngine::Phase::Running, WaitMs);
    QVERIFY(f.WaitStored(1));
    QVERIFY(f.sim.CommandAndWait("silent"));
    const QByteArray quiet1 = f.Time();
    QVERIFY(f.MakeTimeOutReal());
    QVERIFY(f.AnswerTimeout(Prompter::Answer::Cancel));
    QVERIFY(f.Answer(QStringLiteral("Communications Canceled"), Prompter::Answer::Ok));
    QTRY_COMPARE_WITH_TIMEOUT(f.test.prompter.boxes.size(), 2, WaitMs);
    const QByteArray timeout1 = f.Time();
    const QByteArray firstRun = ReadAll(timeoutLog);
    QCOMPARE(DistinctLines(firstRun), (QList<QByteArray>{quiet1 + "= False Timeout, bypassed!\r",
                                                         timeout1 + "= Timeout Error Occurred.\r"}));
    QVERIFY(ReadAll(comLog).contains(timeout1 + "= Timeout OKed.\r\n"));

    // An hour later the second run on the same file: Retry, and the run goes on until Stop.
    QVERIFY(f.sim.CommandAndWait("talk"));
    f.test.clock.Advance(3600);
    const QByteArray start2 = f.Time();
    f.logic->cmdStart_Click(); // "File Exists": Yes
    QTRY_COMPARE_WITH_TIMEOUT(f.Phase(), RunEngine::Phase::Running, WaitMs);
    QVERIFY(f.WaitStored(f.Stored().size() + 1));
    QVERIFY(f.sim.CommandAndWait("silent"));
    const QByteArray quiet2 = f.Time();
    QVERIFY(f.MakeTimeOutReal());
    QVERIFY(f.AnswerTimeout(Prompter::Answer::Retry));
    QTRY_COMPARE_WITH_TIMEOUT(f.test.prompter.boxes.size(), 4, WaitMs);
    const QByteArray timeout2 = f.Time();
    QCOMPARE(f.test.prompter.boxes[3].title, TimeoutTitle);
    QCOMPARE(f.Phase(), RunEngine::Phase::Running);
    QVERIFY(f.sim.CommandAndWait("talk"));
    QVERIFY(f.StoreNext());
    f.logic->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(f.Phase(), RunEngine::Phase::Idle, WaitMs);
    QCOMPARE(f.logic->Run().StatusText, QStringLiteral("Stopped"));

    // One time-out log for both runs: the second run's lines follow the first's, and the closing of the
    // box is noted in the communication log only.
    const QByteArray bothRuns = ReadAll(timeoutLog);
    QVERIFY(bothRuns.startsWith(firstRun));
    QCOMPARE(DistinctLines(bothRuns.mid(firstRun.size())),
             (QList<QByteArray>{quiet2 + "= False Timeout, bypassed!\r",
                                timeout2 + "= Timeout Error Occurred.\r"}));
    QVERIFY(!bothRuns.contains("= Timeout OKed."));

    // The second Start made the communication log anew: it begins with its own opening and holds its one
    // time-out.
    const QByteArray secondLog = ReadAll(comLog);
    QVERIFY(secondLog.startsWith(start2 + "= Opening COM\r\n"));
    QCOMPARE(secondLog.count("= Timeout Error Occurred."), 1);
    QCOMPARE(secondLog.count("= Timeout OKed."), 1);
    QVERIFY(secondLog.contains(timeout2 + "= Timeout OKed.\r\n"));
}

void tst_CycleRunFaultsE2e::pulledAdapterIsToldOnceAndRetriedUntilBack() {
    FaultRun f;
    if (!f.Start(true))
        QSKIP(qPrintable(f.sim.Error()));
    f.logic->cmdStart_Click();
    QTRY_COMPARE_WITH_TIMEOUT(f.Phase(), RunEngine::Phase::Running, WaitMs);
    QVERIFY(f.WaitStored(1));
    QVERIFY(f.StoreNext());

    // The adapter is pulled in the middle of a reading: its first half waits in RxBuffer for a rest that
    // never comes.
    QVERIFY(f.sim.CommandAndWait("split 2000"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.state.RxBuffer.isEmpty() && !f.state.RxBuffer.contains('\n'), WaitMs);
    const qsizetype storedBefore = f.Stored().size();
    QVERIFY(f.sim.CommandAndWait("hangup"));
    QTRY_COMPARE_WITH_TIMEOUT(f.test.prompter.boxes.size(), 1, WaitMs);
    QCOMPARE(f.test.prompter.boxes[0].title, QStringLiteral("COM PORT ERROR"));
    QVERIFY(f.test.prompter.boxes[0].text.startsWith(
        QStringLiteral("COM1 (%1): the device was disconnected or stopped responding")
            .arg(f.test.folder.filePath(QStringLiteral("chiller")))));
    QVERIFY(!f.logic->Link().PortOpen());
    QCOMPARE(f.Phase(), RunEngine::Phase::Running);
    QVERIFY(f.Answer(QStringLiteral("COM PORT ERROR"), Prompter::Answer::Ok));
    // Nothing reaches the line while it is down: readings logged from here on were sent after the replug.
    const qsizetype sentBefore = f.sim.SentReadings().size();

    // The first time-out box finds it still out; it is plugged back in while the second box is up.
    QVERIFY(f.MakeTimeOutReal());
    QVERIFY(f.Answer(TimeoutTitle, Prompter::Answer::Retry));
    QTRY_COMPARE_WITH_TIMEOUT(f.test.prompter.boxes.size(), 2, WaitMs);
    QVERIFY(!f.logic->Link().PortOpen());
    QCOMPARE(f.Phase(), RunEngine::Phase::Running);
    f.test.clock.Advance(5);
    bool replugged = false;
    QVERIFY(f.Answer(TimeoutTitle, Prompter::Answer::Retry, [&] {
        f.sim.Command("replug");
        replugged = f.sim.WaitForDevice(WaitMs);
        f.logic->Link().SetInterval(5000);
    }));
    QTRY_COMPARE_WITH_TIMEOUT(f.test.prompter.boxes.size(), 3, WaitMs);
    QVERIFY(replugged);
    QVERIFY(f.logic->Link().PortOpen());
    for (int i = 1; i <= 2; ++i) {
        QCOMPARE(f.test.prompter.boxes[i].title, TimeoutTitle);
        QCOMPARE(f.test.prompter.boxes[i].text, RetryText);
        QCOMPARE(f.test.prompter.boxes[i].buttons, Prompter::Buttons::RetryCancel);
    }

    // The run goes on with readings that came after the replug.
    QVERIFY(f.StoreNext());
    QVERIFY(f.StoreNext());
    f.logic->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(f.Phase(), RunEngine::Phase::Idle, WaitMs);
    QCOMPARE(f.logic->Run().StatusText, QStringLiteral("Stopped"));
    // Nothing was sent again for the loss or the retries.
    QCOMPARE(f.sim.Received(),
             (QList<QByteArray>{"RO;", "TR0;", "SA200;", "GO;", "TR1;", "TE1;", "TR0;", "HA;", "RF;"}));

    // Every stored line is a whole reading the chiller sent: none joins the half from before the loss to a
    // reading after it.
    const QList<QByteArray> stored = f.Stored();
    const QByteArray data = ReadAll(f.dataPath);
    QCOMPARE(data, stored.join());
    const QList<QByteArray> sent = f.sim.SentReadings();
    QString notSent = SimProcess::NotSentInOrder(data, sent);
    QVERIFY2(notSent.isEmpty(), qPrintable(notSent));
    QVERIFY(stored.size() >= storedBefore + 2);
    notSent = SimProcess::NotSentInOrder(stored.mid(storedBefore).join(), sent.mid(sentBefore));
    QVERIFY2(notSent.isEmpty(), qPrintable(notSent));

    // One "COM PORT ERROR" for the whole event.
    QCOMPARE(f.test.prompter.boxes.size(), 3);
}

QTEST_GUILESS_MAIN(tst_CycleRunFaultsE2e)
#include "tst_cyclerun_faults_e2e.moc"

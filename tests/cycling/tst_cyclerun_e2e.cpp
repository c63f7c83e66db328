// A run against the chiller simulator on a pseudo-terminal, with the machine's own serial port and the manual
// clock: a cycle of two steps without Repeat, from Start to the end of the cycle.
#include "MachinePort.h"
#include "RecordingCycleView.h"
#include "SimProcess.h"
#include "TestPlatform.h"

#include "cycling/CycleLogging.h"
#include "platform/ProgramState.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class tst_CycleRunE2e : public QObject {
    Q_OBJECT
private slots:
    void twoStepCycle();
};

void tst_CycleRunE2e::twoStepCycle() {
    TestPlatform test;
    SimProcess sim;
    if (!sim.Start({QStringLiteral("--period-ms"), QStringLiteral("200")}))
        QSKIP(qPrintable(sim.Error()));
    QVERIFY(UseSimulator(test.platform, sim));
    const QString folder = test.folder.path();

    ProgramState state;
    RecordingCycleView view;
    CycleLogging logic(state, test.platform, view);
    logic.Load();
    CycleSettings& s = logic.Settings();
    for (int i = 2; i < CycleSettings::StepCount; ++i)
        s.SetChkStep(i, 0);
    s.SetChkRepeat(0);
    s.SetTxtTempInput(2, 0, QStringLiteral("-5.5"));
    s.SetUnit(CycleSettings::TimeUnit::Sec);
    s.SetTxtTimeInputN(1, QStringLiteral("10"));
    s.SetTxtTimeInputN(2, QStringLiteral("10"));
    s.SetTxtIntervalInput(QStringLiteral("1"));
    s.SetFormat(ChillerProtocol::TE1);
    s.SetChkFileLog(1);
    const QString dataPath = QDir(folder).filePath(QStringLiteral("run.DAT"));
    s.SetTxtFilename(dataPath);

    logic.cmdStart_Click();
    QTRY_COMPARE_WITH_TIMEOUT(logic.Engine().CurrentPhase(), RunEngine::Phase::Running, 5000);
    // Readings come; then the manual clock runs out step 1, and later step 2, which ends the run.
    QVERIFY(QTest::qWaitFor([&] { return view.output.size() >= 4; }, 5000));
    test.clock.Advance(10);
    QVERIFY(sim.WaitForReceived("SA-55;", 5000));
    QTRY_COMPARE_WITH_TIMEOUT(logic.Engine().CurrentPhase(), RunEngine::Phase::Running, 5000);
    test.clock.Advance(10);
    QVERIFY(sim.WaitForReceived("RF;", 5000));
    QVERIFY(QTest::qWaitFor([&] { return !logic.Link().PortOpen(); }, 5000));
    QCOMPARE(logic.Engine().CurrentPhase(), RunEngine::Phase::Idle);

    QCOMPARE(sim.Received(), (QList<QByteArray>{"RO;", "TR0;", "SA200;", "GO;", "TR1;", "TE1;", "SA-55;",
                                                "TR0;", "HA;", "RF;"}));
    QCOMPARE(view.runControls.last(), false);
    QCOMPARE(logic.Run().StatusText, QStringLiteral("Stopped"));

    // The communication log: the port opened first, then every command written, in order, each answered.
    QFile log(CycleLink::ComLogPath(dataPath));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logText = log.readAll();
    QList<QByteArray> tags;
    for (const QByteArray& line : logText.split('\n')) {
        for (const char* tag : {"= Opening", "= Writing:"}) {
            const qsizetype at = line.indexOf(tag);
            if (at >= 0)
                tags.append(line.mid(at).trimmed());
        }
    }
    QCOMPARE(tags, (QList<QByteArray>{"= Opening COM", "= Writing:RO;", "= Writing:TR0;", "= Writing:SA200;",
                                      "= Writing:GO;", "= Writing:TR1;", "= Writing:TE1;", "= Writing:SA-55;",
                                      "= Writing:TR0;", "= Writing:HA;", "= Writing:RF;"}));
    QVERIFY(logText.contains("= ReadStr:["));

    // Every line of the data file is a reading the Output window showed as stored, in the same order.
    QFile data(dataPath);
    QVERIFY(data.open(QIODevice::ReadOnly));
    const QByteArray stored = data.readAll();
    QByteArray expected;
    for (const QByteArray& text : view.output)
        if (text.endsWith(" [STORED]\r\n"))
            expected += text.chopped(int(qstrlen(" [STORED]\r\n"))) + "\r\n";
    QVERIFY(!expected.isEmpty());
    QCOMPARE(stored, expected);
    // And each of them is, byte for byte, a reading the simulator sent, in the order it sent them.
    const QList<QByteArray> sent = sim.SentReadings();
    const QString notSent = SimProcess::NotSentInOrder(stored, sent);
    QVERIFY2(notSent.isEmpty(), qPrintable(notSent));
}

QTEST_GUILESS_MAIN(tst_CycleRunE2e)
#include "tst_cyclerun_e2e.moc"

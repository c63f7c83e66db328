// The Cycle/Logging window, offscreen, running against the chiller simulator on a pseudo-terminal with the
// manual clock: Browse and Start clicked, readings recorded, the run ended by its clock.
#include "LaunchPadFixture.h"
#include "MachinePort.h"
#include "SimProcess.h"

#include "cycling/OutputWindow.h"
#include "cycling/frmCycleLogging.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

class tst_CycleLoggingWindowE2e : public QObject {
    Q_OBJECT
private slots:
    void monitorRun();
};

void tst_CycleLoggingWindowE2e::monitorRun() {
    SimProcess sim;
    if (!sim.Start({QStringLiteral("--period-ms"), QStringLiteral("100")}))
        QSKIP(qPrintable(sim.Error()));
    LaunchPadFixture launch(1);
    TestPlatform& test = launch.test;
    const QString folder = test.folder.path();
    QVERIFY(UseSimulator(test.platform, sim));
    launch.Show();
    QPointer<frmCycleLogging> window = launch.OpenCycling();
    QVERIFY(window);

    // A monitor run of 0.01 hours (36 s of the manual clock), a reading stored every second.
    CycleSettings& s = window->Settings();
    s.SetChkMonitorMode(1);
    s.SetTxtTimeInput(QStringLiteral("0.01"));
    s.SetTxtIntervalInput(QStringLiteral("1"));
    s.SetFormat(ChillerProtocol::TE1);
    s.SetChkShowOutput(1);
    const QString dataPath = QDir(folder).filePath(QStringLiteral("monitor.DAT"));
    test.fileDialogs.openAnswers.enqueue(dataPath);
    QTest::mouseClick(window->cmdFileNew, Qt::LeftButton);
    QTRY_COMPARE(window->txtFilename->text(), dataPath);

    QTest::mouseClick(window->cmdStart, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window->Logic().Engine().CurrentPhase(), RunEngine::Phase::Running, 5000);
    QCOMPARE(window->Logic().Run().StatusText, QStringLiteral("Monitoring"));
    // Readings come ten times a second; a store needs a second of the manual clock between them.
    const auto stored = [&] { return window->Output().Text().count(" [STORED]\r\n"); };
    for (int i = 1; i <= 3; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(stored() >= i, 5000);
        test.clock.Advance(1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(stored() >= 4, 5000);
    test.clock.Advance(36);
    QVERIFY(sim.WaitForReceived("RF;", 5000));
    QTRY_VERIFY_WITH_TIMEOUT(!window->Logic().Link().PortOpen(), 5000);
    QCOMPARE(window->Logic().Engine().CurrentPhase(), RunEngine::Phase::Idle);
    QVERIFY(window->cmdStart->isEnabled());

    // No set-points, no GO and no HA: the chiller is only watched, then handed back.
    QCOMPARE(sim.Received(), (QList<QByteArray>{"RO;", "TR0;", "TR1;", "TE1;", "TR0;", "RF;"}));

    // The data file holds the Output window's echo of every reading stored, in order, and each of them is,
    // byte for byte, a reading the simulator logged as sent, in the order it sent them.
    QByteArray expected;
    for (const QByteArray& line : window->Output().Text().split('\n')) {
        if (line.endsWith(" [STORED]\r"))
            expected += line.chopped(int(qstrlen(" [STORED]\r"))) + "\r\n";
    }
    QVERIFY(expected.count("\r\n") >= 4);
    QFile data(dataPath);
    QVERIFY(data.open(QIODevice::ReadOnly));
    const QByteArray dataFile = data.readAll();
    QCOMPARE(dataFile, expected);
    const QList<QByteArray> sent = sim.SentReadings();
    const QString notSent = SimProcess::NotSentInOrder(dataFile, sent);
    QVERIFY2(notSent.isEmpty(), qPrintable(notSent));
}

QTEST_MAIN(tst_CycleLoggingWindowE2e)
#include "tst_cyclelogging_window_e2e.moc"

// A run killed with SIGKILL in the middle keeps every record it stored: a child process (cyclerun_child) runs
// against the chiller simulator on the system clock and reports each record as it stores it; the test kills
// it after several and compares the data file with the reports.
#include "MachinePort.h"
#include "SimProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class tst_CycleRunKill : public QObject {
    Q_OBJECT
private slots:
    void killedMidRunKeepsEveryStoredRecord();
};

void tst_CycleRunKill::killedMidRunKeepsEveryStoredRecord() {
    const QString childPath = qEnvironmentVariable("GLEMO_RUN_CHILD");
    if (childPath.isEmpty())
        QSKIP("GLEMO_RUN_CHILD is not set (run through CTest)");
    SimProcess sim;
    // Readings ten times a second: with a 1 s interval every second of the run stores one.
    if (!sim.Start({QStringLiteral("--period-ms"), QStringLiteral("100")}))
        QSKIP(qPrintable(sim.Error()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(MapComPort(folder.path(), 1, sim.PortPath()));
    const QString dataPath = QDir(folder.path()).filePath(QStringLiteral("run.DAT"));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(childPath, {folder.path(), dataPath});
    QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));

    QByteArray reports;
    const auto storedCount = [&] {
        reports += child.readAllStandardOutput();
        return reports.count("STORED ");
    };
    const bool several =
        QTest::qWaitFor([&] { return storedCount() >= 4 || child.state() != QProcess::Running; }, 10000);
    QVERIFY(several);
    QCOMPARE(child.state(), QProcess::Running);
    child.kill(); // SIGKILL: no handler, no exit code, no flushing by the program
    QVERIFY(child.waitForFinished(5000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    reports += child.readAllStandardOutput(); // what it reported before it died, still in the pipe

    QByteArray reported;
    for (const QByteArray& line : reports.split('\n')) {
        if (line.startsWith("STORED "))
            reported += line.mid(int(qstrlen("STORED "))) + '\n';
    }
    QVERIFY(reported.count("\r\n") >= 4);

    QFile data(dataPath);
    QVERIFY(data.open(QIODevice::ReadOnly));
    const QByteArray stored = data.readAll();
    // Every reported record is there, in order; at most one more, stored before the kill could report it,
    // and then whole.
    QVERIFY2(stored.startsWith(reported), stored.constData());
    const QByteArray unreported = stored.mid(reported.size());
    if (!unreported.isEmpty()) {
        QVERIFY2(unreported.endsWith("\r\n"), unreported.constData());
        QCOMPARE(unreported.count('\n'), 1);
        QCOMPARE(unreported.count('\r'), 1);
    }
}

QTEST_GUILESS_MAIN(tst_CycleRunKill)
#include "tst_cyclerun_kill.moc"

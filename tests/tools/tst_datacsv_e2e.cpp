// A data file recorded end to end, by the run against the chiller simulator on a pseudo-terminal with the
// machine's own serial port and the manual clock, read back by glemo-data csv: each row holds what the
// simulator sent, the run time the clock gave, and the messages it was told to send.
#include "MachinePort.h"
#include "RecordingCycleView.h"
#include "SimProcess.h"
#include "TestPlatform.h"

#include "Csv.h"

#include "cycling/CycleLogging.h"
#include "platform/ProgramState.h"

#include <QBuffer>
#include <QtTest>

namespace {

constexpr int WaitMs = 5000;
const QByteArray StoredMark = " [STORED]\r\n";

// The fields of a CSV row that has no quoted field.
QList<QByteArray> Fields(const QByteArray& row) {
    return row.split(',');
}

} // namespace

class tst_DataCsvE2e : public QObject {
    Q_OBJECT
private slots:
    void recordedRunAsCsv();
};

void tst_DataCsvE2e::recordedRunAsCsv() {
    TestPlatform test;
    SimProcess sim;
    // --distinct: no reading equals any of the 999 before it, so each row matches one reading sent.
    if (!sim.Start({QStringLiteral("--period-ms"), QStringLiteral("100"), QStringLiteral("--distinct")}))
        QSKIP(qPrintable(sim.Error()));
    QVERIFY(UseSimulator(test.platform, sim));

    // Step 1 alone, 600 s, every second stored, TE4a: the run time in seconds.
    ProgramState state;
    RecordingCycleView view;
    CycleLogging logic(state, test.platform, view);
    logic.Load();
    CycleSettings& s = logic.Settings();
    for (int i = 1; i < CycleSettings::StepCount; ++i)
        s.SetChkStep(i, 0);
    s.SetChkRepeat(0);
    s.SetUnit(CycleSettings::TimeUnit::Sec);
    s.SetTxtTimeInputN(1, QStringLiteral("600"));
    s.SetTxtIntervalInput(QStringLiteral("1"));
    s.SetFormat(ChillerProtocol::TE4a);
    const QString dataPath = test.folder.filePath(QStringLiteral("run.DAT"));
    s.SetTxtFilename(dataPath);

    const auto stored = [&] {
        qsizetype count = 0;
        for (const QByteArray& text : view.output)
            count += text.endsWith(StoredMark) ? 1 : 0;
        return count;
    };
    // The run time of each record: the clock stands still between the test's steps, so every record stored
    // since the last look was stored at the second the clock shows now.
    QList<int> seconds;
    int now = 0;
    const auto waitStored = [&](qsizetype count) {
        const bool done = QTest::qWaitFor([&] { return stored() >= count; }, WaitMs);
        while (seconds.size() < stored())
            seconds.append(now);
        return done;
    };
    const auto storeNext = [&] {
        test.clock.Advance(1);
        ++now;
        return waitStored(stored() + 1);
    };
    const auto waitMessage = [&](const QByteArray& message) {
        return QTest::qWaitFor(
            [&] {
                for (const QByteArray& text : view.output)
                    if (text.endsWith(StoredMark) && text.contains(message))
                        return true;
                return false;
            },
            WaitMs);
    };

    logic.cmdStart_Click();
    QTRY_COMPARE_WITH_TIMEOUT(logic.Engine().CurrentPhase(), RunEngine::Phase::Running, WaitMs);
    QVERIFY(waitStored(1));
    for (int i = 0; i < 3; ++i)
        QVERIFY(storeNext());
    // An alarm is attached to the next reading, stored at once; an alarm and a stop then, to one record or
    // two as the readings fall between them.
    QVERIFY(sim.CommandAndWait("alarm 12"));
    QVERIFY(waitMessage(">ALARM: 12"));
    QVERIFY(waitStored(stored()));
    QVERIFY(storeNext());
    QVERIFY(sim.CommandAndWait("alarm 3"));
    QVERIFY(sim.CommandAndWait("stop 0"));
    QVERIFY(waitMessage(">STOP: 0"));
    QVERIFY(waitStored(stored()));
    for (int i = 0; i < 2; ++i)
        QVERIFY(storeNext());
    logic.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(logic.Engine().CurrentPhase(), RunEngine::Phase::Idle, WaitMs);
    QCOMPARE(seconds.size(), stored());

    QByteArray csv;
    QByteArray errors;
    QBuffer out(&csv);
    QBuffer err(&errors);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    QCOMPARE(Csv::Run({dataPath}, out, err), 0);
    QCOMPARE(errors, QByteArray());
    QVERIFY(!csv.contains('"'));

    QList<QByteArray> rows = csv.split('\n');
    QCOMPARE(rows.takeLast(), QByteArray()); // after the last CR LF
    for (QByteArray& row : rows) {
        QVERIFY(row.endsWith('\r'));
        row.chop(1);
    }
    QCOMPARE(rows.takeFirst(), QByteArray("record,state,run time (s),T1,T2,T3,S1,S2,S3,messages,unreadable"));
    QCOMPARE(rows.size(), seconds.size());

    // Each row is a reading the simulator sent, in the order sent: state word and every number equal.
    const QList<QByteArray> sent = sim.SentReadings();
    qsizetype next = 0;
    QList<QByteArray> messages;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<QByteArray> fields = Fields(rows[r]);
        QCOMPARE(fields.size(), 11);
        QCOMPARE(fields[0], QByteArray::number(r + 1));
        QCOMPARE(fields[2].toDouble(), double(seconds[r]));
        QCOMPARE(fields[10], QByteArray());
        if (!fields[9].isEmpty())
            messages += fields[9].split(';');
        bool found = false;
        for (; next < sent.size() && !found; ++next) {
            const QList<QByteArray> words = sent[next].trimmed().split(' ');
            if (words.size() != 7 || words[0] != '>' + fields[1] + ':')
                continue;
            found = true;
            for (int i = 1; i < 7 && found; ++i)
                found = words[i].toDouble() == fields[2 + i].toDouble();
        }
        QVERIFY2(found, qPrintable(QStringLiteral("row %1 (%2) is no reading sent after the one before it")
                                       .arg(r + 1)
                                       .arg(QString::fromLatin1(rows[r]))));
    }
    for (QByteArray& message : messages)
        message = message.trimmed();
    QCOMPARE(messages, (QList<QByteArray>{"ALARM: 12", "ALARM: 3", "STOP: 0"}));
}

QTEST_GUILESS_MAIN(tst_DataCsvE2e)
#include "tst_datacsv_e2e.moc"

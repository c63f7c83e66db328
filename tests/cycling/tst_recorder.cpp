// The recorder without a window or a port: the TE4a record, which lines are stored and when, alarms attached
// to the next record, TE3's two-line readings, the data file byte for byte, a disk that refuses the write
// (also in a run on the fake port, where it ends the run), and the storing schedule of a 48-hour run against
// an independent model of it.
#include "FakeSerialPort.h"
#include "TestPlatform.h"

#include "cycling/CycleLogging.h"
#include "cycling/CycleRunState.h"
#include "cycling/Recorder.h"
#include "cycling/RunEngine.h"
#include "link/ChillerProtocol.h"
#include "platform/ProgramState.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>
#include <utility>

#include <sys/resource.h>
#include <sys/stat.h>

using TimeUnit = CycleSettings::TimeUnit;
using Format = ChillerProtocol::DataFormat;

// What arrives when: run seconds and the received text.
using Script = QList<std::pair<int, QByteArray>>;
// Registers Script with Qt's meta-type system so that addColumn and QFETCH can carry it as a data
// column in storingSchedule.
Q_DECLARE_METATYPE(Script)

namespace {

// Records what the recorder shows and ignores the control calls. Output is counted on every call
// but kept only while keepOutput is set, so a long run can check how many lines were echoed
// without holding all of them.
class FakeView : public CycleLoggingView {
public:
    void SetRunControls(bool) override {}
    void ShowStatusBars(const StatusBarPanels&) override {}
    void AppendOutput(const QByteArray& text) override {
        ++outputCount;
        if (keepOutput)
            output.append(text);
    }
    void AlertMessage(const QByteArray& text) override { alerts.append(text); }
    void SetStopCycling(bool) override {}
    void UnloadOutput() override {}
    void SetFocus(Control) override {}

    // exactSchedule clears this before echoing 172801 readings and compares outputCount instead.
    bool keepOutput = true;
    qint64 outputCount = 0;
    QByteArrayList output;
    QByteArrayList alerts;
};

// A recorder with an open data file and the run state as Start leaves it.
struct Fixture {
    // Sets the format and interval before the Recorder is built, then puts the run fields where
    // Start leaves them: first reading pending, last store at minute 0, no alarm waiting. A test
    // that needs another platform setting, such as the locale, has to build and open a new
    // recorder itself. opened keeps OpenDataFile's result so each test can verify it.
    explicit Fixture(Format format, const QString& interval = QStringLiteral("30")) {
        settings.SetFormat(format);
        settings.SetTxtIntervalInput(interval);
        run.FirstReadingPending = true;
        run.LastStoreMinutes = 0;
        run.PendingAlarmText.clear();
        recorder = std::make_unique<Recorder>(state, run, settings, view, test.platform);
        dataPath = test.folder.filePath(QStringLiteral("run.DAT"));
        FileError error;
        opened = recorder->OpenDataFile(dataPath, error);
    }
    // Minutes are computed in double and then narrowed to float, as formatTE4aLine also does; 90 s
    // gives 1.5 and 5400 s gives 90.
    void At(qint64 seconds) {
        run.RunSeconds = seconds;
        run.RunMinutes = float(double(seconds) / 60.0);
    }
    // Appends to the shared receive buffer and processes it as one reception. An incomplete line
    // is left in RxBuffer for the next call.
    void Receive(const QByteArray& text) {
        ChillerProtocol::AppendReceived(state.RxBuffer, text);
        recorder->ProcessRxBuffer();
    }
    // Reads through a separate QFile, so the result is what another program would see while the
    // recorder still has the file open. The marker text makes a failed open fail every comparison
    // instead of matching an empty file.
    QByteArray DataFile() const {
        QFile file(dataPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    TestPlatform test;
    ProgramState state;
    CycleRunState run;
    CycleSettings settings;
    FakeView view;
    std::unique_ptr<Recorder> recorder;
    QString dataPath;
    bool opened = false;
};

// Tags each reading with its second so the stored records show which readings were kept;
// Reading(30) is ">ON:+20.0 t30\r\n".
QByteArray Reading(int second) {
    return ">ON:+20.0 t" + QByteArray::number(second) + "\r\n";
}

// Both ends are inclusive: Readings(0, 95, 5) gives 20 entries, at 0, 5, … 95.
Script Readings(int from, int to, int step) {
    Script script;
    for (int s = from; s <= to; s += step)
        script.append({s, Reading(s)});
    return script;
}

// The scan skips every entry at the same or an earlier second, so text added at a second that
// already has a reading arrives after it. With(every5, 42, x) places x between 40 and 45. The
// script is taken by value and returned changed.
Script With(Script script, int second, const QByteArray& text) {
    qsizetype i = 0;
    while (i < script.size() && script[i].first <= second)
        ++i;
    script.insert(i, {second, text});
    return script;
}

// Each record is followed by CRLF, which is the expected data file; an empty list gives an empty
// file.
QByteArray Records(const QList<QByteArray>& records) {
    QByteArray file;
    for (const QByteArray& record : records)
        file += record + "\r\n";
    return file;
}

// An independent model of the storing schedule for a reading every second from the start of the run: the
// seconds whose reading is stored. Exact: the schedule in whole seconds. Single precision: the run time, the
// schedule and the due time each rounded to float as a single-precision program keeps them.
QList<qint64> ExactModel(qint64 runSeconds, int interval) {
    // Second 0 is always stored as the first reading. The next due time advances by the interval
    // from the previous due time, not from the time of the store, so the grid never shifts. For 2
    // s over 48 hours this gives 0, 2, … 172800: 86401 stores.
    QList<qint64> stored{0};
    qint64 next = interval;
    for (qint64 s = 1; s <= runSeconds; ++s) {
        if (s >= next) {
            stored.append(s);
            next += interval;
        }
    }
    return stored;
}

// The due time is built from the last due time in float, and a reading counts when it is within
// 0.0001 minute of that due time, the tolerance the 30.005 and 30.01 rows of storingSchedule pin
// down. Rounding each sum to float lets the error grow over 172800 seconds.
QList<qint64> SinglePrecisionModel(qint64 runSeconds, int interval) {
    QList<qint64> stored{0};
    float last = 0.0f;
    for (qint64 s = 1; s <= runSeconds; ++s) {
        const float runMinutes = float(double(s) / 60.0);
        const float due = float(double(last) + interval / 60.0);
        if (double(runMinutes) >= double(due) - 0.0001) {
            stored.append(s);
            last = due;
        }
    }
    return stored;
}

// Counts stored seconds that are not a multiple of the interval. It is 0 for ExactModel's list.
qsizetype OffGrid(const QList<qint64>& stored, int interval) {
    return std::count_if(stored.begin(), stored.end(), [&](qint64 s) { return s % interval != 0; });
}

// Writes beyond `bytes` in any file of this process fail with EFBIG while it lives, as on a full disk.
class FileSizeLimit {
public:
    // Only the soft limit is lowered, and the limits as found are kept so the destructor can put
    // them back. A write past the limit raises SIGXFSZ, which initTestCase ignores, so the write
    // itself fails.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved); }

private:
    rlimit saved{};
};

} // namespace

class TestRecorder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Beyond the size limit the write fails instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
    }

    // Columns: the line as received, the run time in seconds, the time unit, the decimal
    // separator, and the expected record. The rows show minutes with three decimals (90 s gives
    // 1.500), hours with five (1 s is 0.000277… h, so 0.00028), and seconds with one (90.0). The
    // first five characters form the head of the record; when the fifth character is a sign, it
    // goes in front of the time.
    void formatTE4aLine_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("runSeconds");
        QTest::addColumn<TimeUnit>("unit");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QByteArray>("record");
        const QChar point = QLatin1Char('.');
        QTest::newRow("minutes, blank put before the second sign")
            << QByteArray(">OFF:+12.5-3.0") << 90 << TimeUnit::Min << point
            << QByteArray(">OFF: 1.500 +12.5 -3.0");
        QTest::newRow("fifth character a sign: it moves before the time")
            << QByteArray(">ON:+20.0-5.5") << 30 << TimeUnit::Min << point
            << QByteArray(">ON: +0.500 20.0 -5.5");
        QTest::newRow("signs beyond the first scan's length stay unseparated")
            << QByteArray(">OFF:1-2-3-4-5") << 0 << TimeUnit::Min << point
            << QByteArray(">OFF: 0.000 1 -2 -3 -4-5");
        QTest::newRow("hours, runs of blanks made single")
            << QByteArray(">ON: +20.0   -5.5") << 5400 << TimeUnit::Hr << point
            << QByteArray(">ON: 1.50000 +20.0 -5.5");
        QTest::newRow("hours rounded to five decimals")
            << QByteArray(">OFF:+1") << 1 << TimeUnit::Hr << point << QByteArray(">OFF: 0.00028 +1");
        QTest::newRow("seconds, one decimal")
            << QByteArray(">PON:+20.0") << 90 << TimeUnit::Sec << point << QByteArray(">PON: 90.0 +20.0");
        QTest::newRow("regional comma") << QByteArray(">OFF:+12.5-3.0") << 90 << TimeUnit::Min
                                        << QChar(QLatin1Char(',')) << QByteArray(">OFF: 1,500 +12.5 -3.0");
        QTest::newRow("regional comma in hours") << QByteArray(">OFF:+1") << 5400 << TimeUnit::Hr
                                                 << QChar(QLatin1Char(',')) << QByteArray(">OFF: 1,50000 +1");
        QTest::newRow("only one blank after a sign removed")
            << QByteArray(">OFF:+  5") << 0 << TimeUnit::Min << point << QByteArray(">OFF: 0.000 + 5");
        // The line ends after the head, so the record is the head, a blank, the time and a
        // trailing blank.
        QTest::newRow("shorter than five: all head")
            << QByteArray(">ON") << 0 << TimeUnit::Min << point << QByteArray(">ON 0.000 ");
        QTest::newRow("8-bit bytes kept, the fifth a sign")
            << QByteArray(">ON:+20.0\xb0") << 60 << TimeUnit::Min << point
            << QByteArray(">ON: +1.000 20.0\xb0");
    }
    // The minutes are narrowed to float just as Fixture::At does it, so the rounding matches what
    // a run passes.
    void formatTE4aLine() {
        QFETCH(QByteArray, line);
        QFETCH(int, runSeconds);
        QFETCH(TimeUnit, unit);
        QFETCH(QChar, separator);
        QFETCH(QByteArray, record);
        QCOMPARE(FormatTE4aLine(line, float(runSeconds / 60.0), unit, separator), record);
    }

    // Monitor mode 1 gives hours whatever the unit is; modes 0 and 2 both follow the unit.
    void runTimeUnit_data() {
        QTest::addColumn<int>("monitorMode");
        QTest::addColumn<TimeUnit>("unit");
        QTest::addColumn<TimeUnit>("runUnit");
        QTest::newRow("monitor mode is hours") << 1 << TimeUnit::Sec << TimeUnit::Hr;
        QTest::newRow("grey monitor box is a cycle") << 2 << TimeUnit::Sec << TimeUnit::Sec;
        QTest::newRow("cycle in minutes") << 0 << TimeUnit::Min << TimeUnit::Min;
        QTest::newRow("cycle in hours") << 0 << TimeUnit::Hr << TimeUnit::Hr;
    }
    void runTimeUnit() {
        QFETCH(int, monitorMode);
        QFETCH(TimeUnit, unit);
        QFETCH(TimeUnit, runUnit);
        CycleSettings settings;
        settings.SetChkMonitorMode(monitorMode);
        settings.SetUnit(unit);
        QCOMPARE(RunTimeUnit(settings), runUnit);
    }

    // The German locale must be in place before the Recorder is built, so the recorder is rebuilt
    // and the file opened again. Monitor mode 1 means hours: 5400 s is 1.5 h, written with a comma
    // as 1,50000. LastDataText holds the record without its CRLF.
    void te4aRecordInRun() {
        Fixture f(ChillerProtocol::TE4a);
        f.test.platform.Locale = QLocale(QLocale::German, QLocale::Germany);
        f.recorder = std::make_unique<Recorder>(f.state, f.run, f.settings, f.view, f.test.platform);
        FileError error;
        QVERIFY(f.recorder->OpenDataFile(f.dataPath, error));
        f.settings.SetChkMonitorMode(1);
        f.At(5400);
        f.Receive(">OFF:+12.5-3.0\r\n");
        QCOMPARE(f.DataFile(), QByteArray(">OFF: 1,50000 +12.5 -3.0\r\n"));
        QCOMPARE(f.run.LastDataText, QByteArray(">OFF: 1,50000 +12.5 -3.0"));
    }

    // With a reading every 5 s and an interval of 30 s, the readings at 0, 30, 60 and 90 are
    // stored. An alarm makes the next reading (45) be stored at once, with two blanks and the
    // alarm text without its CRLF after it. The store at 60 still follows, because the schedule is
    // not moved. Alerts show the text with its CRLF, and only when Show Alert is on.
    void storingSchedule_data() {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("showAlert");
        QTest::addColumn<Script>("script");
        QTest::addColumn<QByteArrayList>("stored");
        QTest::addColumn<QByteArrayList>("alerts");
        const Script every5 = Readings(0, 95, 5);
        const QByteArray t0 = ">ON:+20.0 t0";
        const QByteArray t30 = ">ON:+20.0 t30";
        const QByteArray t60 = ">ON:+20.0 t60";
        const QByteArray t90 = ">ON:+20.0 t90";
        QTest::newRow("a line every 5 s, interval 30 s")
            << QStringLiteral("30") << true << every5 << QByteArrayList{t0, t30, t60, t90}
            << QByteArrayList{};
        QTest::newRow("alarm between stores: next line at once, schedule kept")
            << QStringLiteral("30") << true << With(every5, 42, ">ALARM:12 HIGH TEMP\r\n")
            << QByteArrayList{t0, t30, ">ON:+20.0 t45  >ALARM:12 HIGH TEMP", t60, t90}
            << QByteArrayList{">ALARM:12 HIGH TEMP\r\n"};
        QTest::newRow("two messages attached in order")
            << QStringLiteral("30") << true << With(With(every5, 41, ">ALARM:12\r\n"), 43, ">STOP:3\r\n")
            << QByteArrayList{t0, t30, ">ON:+20.0 t45  >ALARM:12 >STOP:3", t60, t90}
            << QByteArrayList{">ALARM:12\r\n", ">STOP:3\r\n"};
        QTest::newRow("Show Alert off: attached, not shown")
            << QStringLiteral("30") << false << With(every5, 42, ">ALARM:12 HIGH TEMP\r\n")
            << QByteArrayList{t0, t30, ">ON:+20.0 t45  >ALARM:12 HIGH TEMP", t60, t90} << QByteArrayList{};
        QTest::newRow("alarm before the first reading")
            << QStringLiteral("30") << true << With(Readings(2, 32, 5), 1, ">STOP:1\r\n")
            << QByteArrayList{">ON:+20.0 t2  >STOP:1", ">ON:+20.0 t32"} << QByteArrayList{">STOP:1\r\n"};
        // The first reading (7) is stored. The next due time is still 30, so 32 is stored, then 62
        // for the due time of 60.
        QTest::newRow("late first reading: the schedule stays at 0")
            << QStringLiteral("30") << true << Readings(7, 62, 5)
            << QByteArrayList{">ON:+20.0 t7", ">ON:+20.0 t32", ">ON:+20.0 t62"} << QByteArrayList{};
        // Interval 10. 25 is past the due time of 10 and is stored, and the due time becomes 20.
        // 26 is past 20 and is stored, and the due time becomes 30. 27 and 29 wait, 30 is stored,
        // and 31 waits for 40.
        QTest::newRow("slow lines all stored, fast ones until caught up")
            << QStringLiteral("10") << true
            << Script{{0, Reading(0)},   {25, Reading(25)}, {26, Reading(26)}, {27, Reading(27)},
                      {29, Reading(29)}, {30, Reading(30)}, {31, Reading(31)}}
            << QByteArrayList{t0, ">ON:+20.0 t25", ">ON:+20.0 t26", t30} << QByteArrayList{};
        // 30.005 s is 0.5000833 minute. The reading at 30 s (0.5 minute) falls short by 0.0000833,
        // which is within 0.0001, so it is stored. At 30.01 s it falls short by 0.000167, so it
        // waits until 35.
        QTest::newRow("due within 0.0001 minute: stored")
            << QStringLiteral("30.005") << true << Readings(0, 35, 5) << QByteArrayList{t0, t30}
            << QByteArrayList{};
        QTest::newRow("due beyond 0.0001 minute: waits")
            << QStringLiteral("30.01") << true << Readings(0, 35, 5) << QByteArrayList{t0, ">ON:+20.0 t35"}
            << QByteArrayList{};
    }
    // TE4 stores the line as received, with no time column. Only lines starting ">ON:" are
    // counted, because alarm lines are attached to readings rather than echoed on their own.
    // chopped(11) removes " [STORED]\r\n". The Stored signal carries each record without its CRLF.
    // LastDataText must equal the last echoed line without its mark and CRLF, whether or not that
    // line was stored.
    void storingSchedule() {
        QFETCH(QString, interval);
        QFETCH(bool, showAlert);
        QFETCH(Script, script);
        QFETCH(QByteArrayList, stored);
        QFETCH(QByteArrayList, alerts);
        Fixture f(ChillerProtocol::TE4, interval);
        QVERIFY(f.opened);
        f.run.ShowAlert = showAlert;
        QSignalSpy told(f.recorder.get(), &Recorder::Stored);
        qsizetype readings = 0;
        for (const auto& [second, text] : script) {
            f.At(second);
            f.Receive(text);
            readings += text.startsWith(">ON:");
        }
        QCOMPARE(f.DataFile(), Records(stored));
        QCOMPARE(f.view.alerts, alerts);
        QVERIFY(f.state.RxBuffer.isEmpty());
        QVERIFY(f.run.PendingAlarmText.isEmpty());

        // Every reading is echoed once, in order; exactly the stored ones carry the mark.
        QCOMPARE(f.view.output.size(), readings);
        QByteArrayList marked;
        for (const QByteArray& line : f.view.output) {
            if (line.endsWith(" [STORED]\r\n"))
                marked.append(line.chopped(11));
            else
                QVERIFY2(line.endsWith("\r\n") && !line.contains("[STORED]"), line.constData());
        }
        QCOMPARE(marked, stored);
        // Each stored record is told once, as written, in order.
        QByteArrayList toldRecords;
        for (const QList<QVariant>& signal : told)
            toldRecords.append(signal.first().toByteArray());
        QCOMPARE(toldRecords, stored);
        QCOMPARE(f.run.LastDataText,
                 f.view.output.last().chopped(f.view.output.last().endsWith("]\r\n") ? 11 : 2));
    }

    // A '>' message other than an alarm or stop, like ">ID:CHILLER", is dropped like any other
    // line.
    void otherLinesDropped_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("question mark") << QByteArray("?\r\n");
        QTest::newRow("empty line") << QByteArray("\r\n");
        QTest::newRow("state word without its >") << QByteArray("ON:+20.0\r\n");
        QTest::newRow("command answer") << QByteArray("OK\r\n");
        QTest::newRow("other > message") << QByteArray(">ID:CHILLER\r\n");
        QTest::newRow("several together") << QByteArray("?\r\n\r\nOK\r\n");
    }
    // A dropped line empties the buffer but leaves no trace: nothing is echoed and the first
    // reading is still pending. The reading that follows is stored alone, with nothing attached.
    void otherLinesDropped() {
        QFETCH(QByteArray, text);
        Fixture f(ChillerProtocol::TE4);
        f.Receive(text);
        QVERIFY(f.state.RxBuffer.isEmpty());
        QVERIFY(f.view.output.isEmpty());
        QVERIFY(f.view.alerts.isEmpty());
        QVERIFY(f.run.LastDataText.isEmpty());
        QVERIFY(f.run.FirstReadingPending);
        QVERIFY(f.DataFile().isEmpty());

        // Nothing of it sticks to the next reading.
        f.Receive(">OFF:+1\r\n");
        QCOMPARE(f.DataFile(), QByteArray(">OFF:+1\r\n"));
    }

    // A bare "\r" does not end the line; only "\r\n" does, and until then the text stays in
    // RxBuffer unechoed.
    void partialLineWaits() {
        Fixture f(ChillerProtocol::TE4);
        f.Receive(">ON:+20");
        QCOMPARE(f.state.RxBuffer, QByteArray(">ON:+20"));
        QVERIFY(f.view.output.isEmpty());
        f.Receive(".0\r");
        QVERIFY(f.view.output.isEmpty());
        f.Receive("\n");
        QCOMPARE(f.DataFile(), QByteArray(">ON:+20.0\r\n"));
        QVERIFY(f.state.RxBuffer.isEmpty());
    }

    // At 10 s with the interval of 30 s, ">ON:a" is stored as the first reading. The alarm then
    // makes ">OFF:b" be stored at once even though it is not due. "?" is dropped, ">PON:c" is
    // echoed but not stored, and ">ON:d" has no CRLF yet, so it stays in the buffer. LastDataText
    // follows the last echoed reading, not the last stored one.
    void everyLineOfOneReception() {
        Fixture f(ChillerProtocol::TE4);
        f.At(10);
        f.Receive(">ON:a\r\n>ALARM:7\r\n>OFF:b\r\n?\r\n>PON:c\r\n>ON:d");
        QCOMPARE(f.DataFile(), QByteArray(">ON:a\r\n>OFF:b  >ALARM:7\r\n"));
        QCOMPARE(f.view.output,
                 (QByteArrayList{">ON:a [STORED]\r\n", ">OFF:b  >ALARM:7 [STORED]\r\n", ">PON:c\r\n"}));
        QCOMPARE(f.view.alerts, QByteArrayList{">ALARM:7\r\n"});
        QCOMPARE(f.state.RxBuffer, QByteArray(">ON:d"));
        QCOMPARE(f.run.LastDataText, QByteArray(">PON:c"));
    }

    // A TE3 reading is two lines starting at a '>', joined by a blank. Text before the '>' is
    // dropped, but only once a '>' is in the buffer. Anything after the second line stays for
    // later. An empty second line leaves a trailing blank, and alarm lines before or between the
    // two lines are attached.
    void te3_data() {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArrayList>("alerts");
        QTest::newRow("two lines joined by a blank")
            << QByteArrayList{">ON:+20.0\r\n+21.0 +22.0\r\n"} << QByteArray(">ON:+20.0 +21.0 +22.0\r\n")
            << QByteArray() << QByteArrayList{};
        QTest::newRow("text before > dropped")
            << QByteArrayList{"xx?\r\nOK>OFF:1\r\n2\r\n"} << QByteArray(">OFF:1 2\r\n") << QByteArray()
            << QByteArrayList{};
        QTest::newRow("split arrival") << QByteArrayList{"?>ON:1\r", "\n2", "\r", "\n"}
                                       << QByteArray(">ON:1 2\r\n") << QByteArray() << QByteArrayList{};
        QTest::newRow("no > yet: nothing removed") << QByteArrayList{"abc\r\n", "def\r\n"} << QByteArray()
                                                   << QByteArray("abc\r\ndef\r\n") << QByteArrayList{};
        QTest::newRow("first line only: waits")
            << QByteArrayList{"x>ON:1\r\n2"} << QByteArray() << QByteArray(">ON:1\r\n2") << QByteArrayList{};
        QTest::newRow("nothing after the two lines removed")
            << QByteArrayList{">ON:1\r\n2\r\n>ON:3\r\n"} << QByteArray(">ON:1 2\r\n")
            << QByteArray(">ON:3\r\n") << QByteArrayList{};
        QTest::newRow("any line at a > is a reading")
            << QByteArrayList{">X\r\n\r\n"} << QByteArray(">X \r\n") << QByteArray() << QByteArrayList{};
        QTest::newRow("alarm before the reading attached")
            << QByteArrayList{">ALARM:5\r\n>ON:1\r\n2\r\n"} << QByteArray(">ON:1 2  >ALARM:5\r\n")
            << QByteArray() << QByteArrayList{">ALARM:5\r\n"};
        QTest::newRow("alarm between the two lines attached")
            << QByteArrayList{">ON:1\r\n>ALARM:5\r\n2\r\n"} << QByteArray(">ON:1 2  >ALARM:5\r\n")
            << QByteArray() << QByteArrayList{">ALARM:5\r\n"};
        QTest::newRow("alarm behind dropped text")
            << QByteArrayList{"junk>STOP:2\r\n>ON:1\r\n2\r\n"} << QByteArray(">ON:1 2  >STOP:2\r\n")
            << QByteArray() << QByteArrayList{">STOP:2\r\n"};
    }
    // One echo is expected per joined reading: one when a record was written, none when nothing
    // was.
    void te3() {
        QFETCH(QByteArrayList, pieces);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, left);
        QFETCH(QByteArrayList, alerts);
        Fixture f(ChillerProtocol::TE3);
        for (const QByteArray& piece : pieces)
            f.Receive(piece);
        QCOMPARE(f.DataFile(), file);
        QCOMPARE(f.state.RxBuffer, left);
        QCOMPARE(f.view.alerts, alerts);
        QCOMPARE(f.view.output.size(), file.isEmpty() ? 0 : 1);
    }

    // All seven two-line readings are echoed, but with the default interval of 30 s only those at
    // 0, 30 and 60 are stored.
    void te3RecordsOnSchedule() {
        Fixture f(ChillerProtocol::TE3);
        for (int s = 0; s <= 60; s += 10) {
            f.At(s);
            f.Receive(">ON:" + QByteArray::number(s) + "\r\n+20.0\r\n");
        }
        QCOMPARE(f.DataFile(), QByteArray(">ON:0 +20.0\r\n>ON:30 +20.0\r\n>ON:60 +20.0\r\n"));
        QCOMPARE(f.view.output.size(), 7);
    }

    // The Fixture has already opened the file; opening it again after the earlier run's text was
    // written must empty it. Byte 0xb0 is written unchanged. At 0 minutes the fifth character '+'
    // moves in front of the time, giving +0.000.
    void dataFileByteForByte() {
        Fixture f(ChillerProtocol::TE4a);
        {
            QFile old(f.dataPath);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an earlier run\r\n");
        }
        FileError error;
        QVERIFY(f.recorder->OpenDataFile(f.dataPath, error));
        QVERIFY(f.DataFile().isEmpty());

        f.Receive(">ON:+20.0\xb0\r\n");
        // Readable by another program at once, without closing.
        QCOMPARE(f.DataFile(), QByteArray(">ON: +0.000 20.0\xb0\r\n"));
        // One sync follows the first store. A second store within the same clock second is not
        // synced until the clock moves on.
        QCOMPARE(f.recorder->Syncs(), 1);
        f.At(30);
        f.Receive(">ALARM:1\r\n>ON:+20.1-3\r\n");
        QCOMPARE(f.DataFile(), QByteArray(">ON: +0.000 20.0\xb0\r\n>ON: +0.500 20.1 -3  >ALARM:1\r\n"));
        // Within the same second of the clock: not synced again yet.
        QCOMPARE(f.recorder->Syncs(), 1);
        f.test.clock.Advance(1);
        f.At(60);
        f.Receive(">OFF:+19.9\r\n");
        QCOMPARE(f.recorder->Syncs(), 2);
        // Closing succeeds, and closing a file that is already closed succeeds too.
        QVERIFY(f.recorder->CloseDataFile());
        QCOMPARE(f.DataFile(), QByteArray(">ON: +0.000 20.0\xb0\r\n>ON: +0.500 20.1 -3  >ALARM:1\r\n"
                                          ">OFF: 1.000 +19.9\r\n"));
        QVERIFY(!f.recorder->IsDataFileOpen());
        QVERIFY(f.recorder->CloseDataFile());
    }

    // Both records are stored in the same clock second (the first reading, then the reading the
    // alarm forces). The second sync waits for SyncTimer, shortened to 10 ms so QTRY_COMPARE sees
    // it fire.
    void deferredSync() {
        Fixture f(ChillerProtocol::TE4);
        f.recorder->SyncTimer.setInterval(10);
        f.Receive(">ON:1\r\n>ALARM:1\r\n>ON:2\r\n");
        QCOMPARE(f.recorder->Syncs(), 1);
        QVERIFY(f.recorder->SyncTimer.isActive());
        QTRY_COMPARE(f.recorder->Syncs(), 2);
    }

    void openRefuses_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("device") << QStringLiteral("device");
        QTest::newRow("FIFO without a reader") << QStringLiteral("fifo");
    }
    // Three paths that are not regular files are each refused with a nonzero error number: the
    // folder itself, /dev/full (skipped where it does not exist) and a FIFO that no one reads.
    // Readings are still echoed afterwards, but without the stored mark.
    void openRefuses() {
        QFETCH(QString, kind);
        Fixture f(ChillerProtocol::TE4);
        QString path = f.test.folder.path();
        if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/full");
            if (!QFile::exists(path))
                QSKIP("no /dev/full here");
        } else if (kind == QLatin1String("fifo")) {
            path = f.test.folder.filePath(QStringLiteral("pipe.DAT"));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        FileError error;
        QVERIFY(!f.recorder->OpenDataFile(path, error));
        QVERIFY(error.number != 0);
        QVERIFY(!f.recorder->IsDataFileOpen());
        f.Receive(">ON:1\r\n");
        QCOMPARE(f.view.output, QByteArrayList{">ON:1\r\n"});
    }

    // With no file open, the reading is echoed without the mark and FirstReadingPending stays
    // true.
    void noFileNoStore() {
        Fixture f(ChillerProtocol::TE4);
        f.recorder->CloseDataFile();
        f.Receive(">ON:1\r\n");
        QCOMPARE(f.view.output, QByteArrayList{">ON:1\r\n"});
        QVERIFY(f.run.FirstReadingPending);
    }

    // spareBytes lets the first 4 bytes of the failing record fit under the limit, so the file has
    // to be cut back to its last whole record.
    void writeFailure_data() {
        QTest::addColumn<int>("storedBefore");
        QTest::addColumn<int>("spareBytes");
        QTest::newRow("first record") << 0 << 0;
        QTest::newRow("after stored records") << 2 << 0;
        QTest::newRow("record cut by the limit") << 1 << 4;
    }
    // An interval of 1 makes each reading due, one second apart. The limit is the current size
    // plus the spare bytes, so the first reading of the pair fails to write. The handler receives
    // another reading while the failure is being reported; nestedFailures shows that this nested
    // reception raised no second failure. The failed reading is neither echoed nor consumed, so
    // the buffer still starts with it.
    void writeFailure() {
        QFETCH(int, storedBefore);
        QFETCH(int, spareBytes);
        Fixture f(ChillerProtocol::TE4, QStringLiteral("1"));
        QVERIFY(f.opened);
        for (int s = 0; s < storedBefore; ++s) {
            f.At(s);
            f.Receive(Reading(s));
        }
        const QByteArray before = f.DataFile();
        const qsizetype echoed = f.view.output.size();

        QSignalSpy failed(f.recorder.get(), &Recorder::WriteFailed);
        QSignalSpy told(f.recorder.get(), &Recorder::Stored);
        int nestedFailures = -1;
        // Whoever handles the failure may let a reception in before it returns.
        connect(f.recorder.get(), &Recorder::WriteFailed, this, [&] {
            f.Receive(Reading(99));
            nestedFailures = int(failed.size());
        });
        {
            FileSizeLimit limit(rlim_t(before.size() + spareBytes));
            f.At(storedBefore);
            f.Receive(Reading(storedBefore) + Reading(storedBefore + 1));
        }
        // The run tells the user; the file ends at its last whole record, even when part of the next fitted.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(nestedFailures, 1);
        QCOMPARE(told.size(), 0); // a record that did not reach the file is not told as stored
        // The recorder names the file; the run asks the box (writeFailureEndsTheRun).
        QCOMPARE(failed.first().first().toString(), f.dataPath);
        QVERIFY(f.test.prompter.boxes.isEmpty());
        QCOMPARE(f.view.output.size(), echoed);
        QVERIFY(f.state.RxBuffer.startsWith(Reading(storedBefore)));
        QVERIFY(!f.recorder->IsDataFileOpen());
        QCOMPARE(f.DataFile(), before);

        // Nothing more is handled until a data file is opened again.
        f.Receive(Reading(100));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(f.view.output.size(), echoed);
        QCOMPARE(f.DataFile(), before);
    }

    void writeFailureEndsTheRun_data() { writeFailure_data(); }
    // The whole run goes over the fake port. The four CRLF answers cover the start commands RO;,
    // TR0;, TR1; and TE4;. Monitor mode 1 and an interval of 1 make each ticked reading stored.
    void writeFailureEndsTheRun() {
        QFETCH(int, storedBefore);
        QFETCH(int, spareBytes);
        TestPlatform test;
        ProgramState state;
        FakeView view;
        CycleSettings settings;
        settings.SetChkMonitorMode(1);
        settings.SetFormat(Format::TE4);
        settings.SetTxtIntervalInput(QStringLiteral("1"));
        RunEngine engine(state, test.platform, settings, view);
        engine.Load();
        auto& port = static_cast<FakeSerialPort&>(engine.Link().Port());
        const QString dataPath = test.folder.filePath(QStringLiteral("run.DAT"));
        for (int i = 0; i < 4; ++i)
            port.AnswerNextWrite("\r\n");
        engine.Start(dataPath);
        QTRY_COMPARE(engine.CurrentPhase(), RunEngine::Phase::Running);
        for (int s = 0; s < storedBefore; ++s) {
            test.clock.Advance(s == 0 ? 0 : 1);
            engine.Tick();
            QVERIFY(port.ReceiveAndWait(Reading(s)));
        }
        QFile data(dataPath);
        QVERIFY(data.open(QIODevice::ReadOnly));
        const QByteArray before = data.readAll();
        QCOMPARE(before.count("\r\n"), storedBefore);
        const qsizetype echoed = view.output.size();

        {
            // Stop sends TR0; and RF;, and each answer brings a reading with it; neither reading
            // may be echoed or stored. The run must reach Idle before the limit is lifted.
            FileSizeLimit limit(rlim_t(before.size() + spareBytes));
            test.clock.Advance(1);
            engine.Tick();
            // Stop's commands are answered one by one while readings keep coming: none is handled.
            for (int i = 0; i < 2; ++i)
                port.AnswerNextWrite("\r\n" + Reading(99));
            QVERIFY(port.ReceiveAndWait(Reading(storedBefore) + Reading(storedBefore + 1)));
            QTRY_VERIFY(engine.Idle());
        }
        QCOMPARE(port.written, (QByteArrayList{"RO;", "TR0;", "TR1;", "TE4;", "TR0;", "RF;"}));
        // Exactly one critical box naming the file is expected, and the run's early end carries
        // the same text.
        QTRY_VERIFY(test.prompter.OpenTitles().isEmpty());
        QCOMPARE(test.prompter.boxes.size(), 1);
        const auto& box = test.prompter.boxes.first();
        QCOMPARE(box.title, QStringLiteral("FILE ERROR"));
        QCOMPARE(box.text, QStringLiteral("Cannot write to file: [") + dataPath + QLatin1Char(']'));
        QCOMPARE(box.icon, Prompter::Icon::Critical);
        QCOMPARE(box.buttons, Prompter::Buttons::Ok);
        QVERIFY(engine.EarlyEnd());
        QCOMPARE(engine.EarlyEnd()->text, box.text);
        // Only Stop's note follows the failed record's place in the Output window.
        QCOMPARE(view.output.mid(echoed), QByteArrayList{"Cycling Done.\r\n"});
        QCOMPARE(engine.Run().StatusText, QStringLiteral("Stopped"));
        QVERIFY(!engine.DataRecorder().IsDataFileOpen());
        QVERIFY(!engine.Link().PortOpen());
        // Reading the same open QFile again from the start shows the file unchanged by the failed
        // record.
        data.seek(0);
        QCOMPARE(data.readAll(), before);
    }

    void exactSchedule_data() {
        QTest::addColumn<int>("interval");
        QTest::newRow("1 s") << 1;
        QTest::newRow("2 s") << 2;
    }
    // 48 hours is 172800 s, so the exact schedule stores 172800 / interval + 1 readings, none of
    // them off the grid. The float model is checked to differ, so matching the exact model means
    // the recorder does not keep the schedule in single precision.
    void exactSchedule() {
        QFETCH(int, interval);
        const qint64 runSeconds = 48 * 3600;
        const QList<qint64> exact = ExactModel(runSeconds, interval);
        const QList<qint64> single = SinglePrecisionModel(runSeconds, interval);
        QCOMPARE(exact.size(), runSeconds / interval + 1);
        QCOMPARE(OffGrid(exact, interval), 0);
        // What single precision would have done: records lost at 1 s, stores off the grid at 2 s.
        if (interval == 1)
            QVERIFY2(single.size() < exact.size(), qPrintable(QString::number(single.size())));
        else
            QVERIFY2(OffGrid(single, interval) > single.size() / 4,
                     qPrintable(QString::number(OffGrid(single, interval))));

        // TE1 records are stored as received, so each stored line carries its own second.
        Fixture f(ChillerProtocol::TE1, QString::number(interval));
        QVERIFY(f.opened);
        f.view.keepOutput = false;
        for (qint64 s = 0; s <= runSeconds; ++s) {
            f.At(s);
            f.Receive(">ON:" + QByteArray::number(s) + "\r\n");
        }
        QVERIFY(f.recorder->CloseDataFile());
        QCOMPARE(f.view.outputCount, runSeconds + 1);

        QList<qint64> stored;
        const QByteArray file = f.DataFile();
        // Splitting at '\n' leaves the '\r' on each line: mid(4) drops ">ON:" and chopped(1) drops
        // the '\r', leaving the second. The final empty piece is skipped.
        for (const QByteArray& line : file.split('\n')) {
            if (!line.isEmpty())
                stored.append(line.mid(4).chopped(1).toLongLong());
        }
        QCOMPARE(stored.size(), exact.size());
        QCOMPARE(stored, exact);
    }
};

QTEST_GUILESS_MAIN(TestRecorder)
#include "tst_recorder.moc"

/*
 * Tests a follower of a growing data file. Each Check reads what was added since the last look and
 * emits Appended with the whole lines, numbered from the start of the file, or emits StartedOver
 * when the file was emptied, rewritten or replaced. Seen collects both signals. Write and Append
 * change the file between Checks, so each test decides exactly what every Check finds. The tests
 * also cover the file's time unit, a missing file, a FIFO, and the system's change notice once
 * Start runs.
 */
#include "DataFollower.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// What a follower gave: each line's number and its readings' first value, and how often it started over.
struct Seen {
    // Line numbers as the follower gave them; they start again from 1 after a start over.
    QList<qint64> numbers;
    // The first reading of each line. value(0, -1) gives -1 for a line with no reading, so such a
    // line still shows up here.
    QList<double> firsts;
    // Incremented once for each StartedOver signal.
    int startedOver = 0;

    explicit Seen(DataFollower& follower) {
        QObject::connect(&follower, &DataFollower::Appended, [this](const QList<DataFollower::Line>& lines) {
            for (const DataFollower::Line& line : lines) {
                numbers.append(line.number);
                firsts.append(line.record.readings.value(0, -1));
            }
        });
        QObject::connect(&follower, &DataFollower::StartedOver, [this] { ++startedOver; });
    }
};

// An ON record with three readings whose first is n, so firsts tells which record a line came from
// even when numbering restarts. For example, Record(3) is ">ON: +3.0 +10.0 +5.0\r\n", 22 bytes.
QByteArray Record(int n) {
    return QByteArray(">ON: +") + QByteArray::number(n) + ".0 +10.0 +5.0\r\n";
}

// True only if the file opened in the given mode and every byte was written. Without Append,
// WriteOnly or Truncate empties the file first.
bool Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

bool Append(const QString& path, const QByteArray& bytes) {
    return Write(path, bytes, QIODevice::Append);
}

} // namespace

class tst_DataFollower : public QObject {
    Q_OBJECT

private slots:
    void init();
    void appendedRecordsOnce();
    void emptiedAndWrittenAgain();
    void emptiedAndWrittenPastTheOldEnd();
    void replacedByAnotherFile();
    void timeUnitOfTheFile();
    void missingThenCreated();
    void fifoNotWaitedOn();
    void changeNoticeWithoutThePoll();

private:
    // One temporary folder serves every test of this object, so RUN.DAT outlives each test. init
    // removes and recreates it.
    QTemporaryDir folder;
    QString path;
};

void tst_DataFollower::init() {
    // replacedByAnotherFile renames another file over this path and missingThenCreated deletes it.
    // Removing and then creating gives each test an empty regular file regardless of what the test
    // before it did.
    path = folder.filePath(QStringLiteral("RUN.DAT"));
    QFile::remove(path);
    QVERIFY(Write(path, QByteArray(), QIODevice::WriteOnly));
}

void tst_DataFollower::appendedRecordsOnce() {
    DataFollower follower(path);
    Seen seen(follower);
    QVERIFY(Append(path, Record(1) + Record(2)));
    // Records 1 and 2 arrive together in one Appended.
    QVERIFY(follower.Check());
    // A Check that finds nothing new still succeeds and adds no line.
    QVERIFY(follower.Check()); // nothing new: nothing again
    // A line written in two halves is given once it is whole.
    const QByteArray third = Record(3);
    // The first 7 bytes, ">ON: +3", are held back as an unfinished line; Waiting counts them.
    QVERIFY(Append(path, third.left(7)));
    QVERIFY(follower.Check());
    QCOMPARE(seen.numbers, (QList<qint64>{1, 2}));
    QCOMPARE(follower.Waiting(), 7);
    // Bytes 7 to 20 of the 22, ending with the CR. A line ending only in CR is still not whole, so
    // nothing more is given.
    QVERIFY(Append(path, third.mid(7, third.size() - 8))); // all but the LF of its CR LF
    QVERIFY(follower.Check());
    QCOMPARE(seen.numbers.size(), 2);
    // The last LF completes record 3, and record 4 comes in the same Check, so both arrive
    // together.
    QVERIFY(Append(path, third.right(1) + Record(4)));
    QVERIFY(follower.Check());
    QCOMPARE(seen.numbers, (QList<qint64>{1, 2, 3, 4}));
    QCOMPARE(seen.firsts, (QList<double>{1, 2, 3, 4}));
    QCOMPARE(seen.startedOver, 0);
    // Once every line ended, no byte is left waiting.
    QCOMPARE(follower.Waiting(), 0);
}

void tst_DataFollower::emptiedAndWrittenAgain() {
    DataFollower follower(path);
    Seen seen(follower);
    QVERIFY(Append(path, Record(1) + Record(2) + Record(3)));
    QVERIFY(follower.Check());
    // Truncating to zero bytes counts as one start over.
    QVERIFY(Write(path, QByteArray(), QIODevice::WriteOnly | QIODevice::Truncate)); // a new run's Start
    QVERIFY(follower.Check());
    QCOMPARE(seen.startedOver, 1);
    QVERIFY(Append(path, Record(7) + Record(8)));
    QVERIFY(follower.Check());
    // Numbering restarts at 1 after the start over, while firsts shows that these lines are
    // records 7 and 8.
    QCOMPARE(seen.numbers, (QList<qint64>{1, 2, 3, 1, 2}));
    QCOMPARE(seen.firsts, (QList<double>{1, 2, 3, 7, 8}));
    QCOMPARE(seen.startedOver, 1);
}

// Emptied and written again beyond where the last look ended, before the next look: the bytes before that
// end are no longer those read.
void tst_DataFollower::emptiedAndWrittenPastTheOldEnd() {
    DataFollower follower(path);
    Seen seen(follower);
    QVERIFY(Append(path, Record(1) + Record(2)));
    QVERIFY(follower.Check());
    // The four new records make the file longer than the two that were read, so size alone would
    // look like an append. The test still expects a start over and all four rewritten records,
    // numbered 1 to 4.
    QVERIFY(Write(path, Record(5) + Record(6) + Record(7) + Record(8),
                  QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(follower.Check());
    QCOMPARE(seen.startedOver, 1);
    QCOMPARE(seen.numbers, (QList<qint64>{1, 2, 1, 2, 3, 4}));
    QCOMPARE(seen.firsts, (QList<double>{1, 2, 5, 6, 7, 8}));
}

void tst_DataFollower::replacedByAnotherFile() {
    DataFollower follower(path);
    Seen seen(follower);
    QVERIFY(Append(path, Record(1) + Record(2)));
    QVERIFY(follower.Check());
    const QString other = folder.filePath(QStringLiteral("other.dat"));
    QVERIFY(Write(other, Record(1) + Record(2) + Record(9), QIODevice::WriteOnly));
    // The rename puts a different file at the path whose first two records equal those already
    // read.
    QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
    QVERIFY(follower.Check());
    QCOMPARE(seen.startedOver, 1);
    // The replacement is followed from its start: all three of its records come again, identical
    // beginning included.
    QCOMPARE(seen.firsts, (QList<double>{1, 2, 1, 2, 9}));
}

void tst_DataFollower::timeUnitOfTheFile() {
    DataFollower follower(path);
    QList<std::optional<double>> times;
    connect(&follower, &DataFollower::Appended, this, [&](const QList<DataFollower::Line>& lines) {
        for (const DataFollower::Line& line : lines)
            times.append(line.record.runTime);
    });
    // Records whose first number has no sign. runTime takes that number: 0.017 and 0.033.
    QVERIFY(Append(path, ">OFF: 0.017 +20.7 +14.9\r\n>OFF: 0.033 +20.5 +14.7\r\n"));
    QVERIFY(follower.Check());
    QCOMPARE(follower.Unit(), DataRecord::TimeUnit::Minutes);
    QCOMPARE(times, (QList<std::optional<double>>{0.017, 0.033}));
    // A new run in another format.
    QVERIFY(Write(path, Record(1), QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(follower.Check());
    // After the start over the unit is read again from the new content. Record(1) has only signed
    // readings, so the file has no run time.
    QCOMPARE(follower.Unit(), DataRecord::TimeUnit::None);
    QCOMPARE(times.last(), std::nullopt);
}

void tst_DataFollower::missingThenCreated() {
    QVERIFY(QFile::remove(path));
    DataFollower follower(path);
    Seen seen(follower);
    // A missing file makes Check fail and keep the system's error text.
    QVERIFY(!follower.Check());
    QCOMPARE(follower.Error(), QStringLiteral("No such file or directory"));
    QVERIFY(Append(path, Record(1)));
    // Once the file exists, the next Check succeeds, clears the error and gives the record.
    QVERIFY(follower.Check());
    QCOMPARE(follower.Error(), QString());
    QCOMPARE(seen.numbers, (QList<qint64>{1}));
}

void tst_DataFollower::fifoNotWaitedOn() {
    const QString fifo = folder.filePath(QStringLiteral("fifo.dat"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // Opening a FIFO for reading waits for a writer. The test passes only if Check returns at
    // once, refusing the path as not a regular file.
    DataFollower follower(fifo);
    QVERIFY(!follower.Check());
    QCOMPARE(follower.Error(), QStringLiteral("Not a regular file"));
}

// The system's change notice alone brings an appended record, long before the next poll.
void tst_DataFollower::changeNoticeWithoutThePoll() {
    DataFollower follower(path);
    Seen seen(follower);
    QSignalSpy appended(&follower, &DataFollower::Appended);
    // A poll only once an hour, while the wait below lasts at most 10 s. Only a change notice can
    // bring the record in time.
    follower.Start(3600 * 1000);
    QVERIFY(Append(path, Record(1)));
    QVERIFY(appended.wait(10000));
    QCOMPARE(seen.numbers, (QList<qint64>{1}));
}

QTEST_GUILESS_MAIN(tst_DataFollower)
#include "tst_datafollower.moc"

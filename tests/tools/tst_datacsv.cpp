// glemo-data csv and summary on small whole files: the bytes of the CSV, the text of the summary, what goes
// to standard error and the exit code; and the files and options they refuse.
#include "Commands.h"
#include "Csv.h"
#include "DataFile.h"
#include "Summary.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// One in-process run of a command: its exit code and what it wrote to each stream.
struct Result {
    // -1 until the command has returned.
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a command in-process on `arguments`, with the data file's path written RUN.DAT in what it said.
Result Run(int (*command)(const QStringList&, QIODevice&, QIODevice&), const QStringList& arguments,
           const QString& path) {
    // Both buffers collect in memory, so the expected text can be compared byte for byte.
    Result result;
    QBuffer out(&result.out);
    QBuffer err(&result.err);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    result.code = command(arguments, out, err);
    // Every occurrence of the temporary path becomes RUN.DAT, so expected messages do not depend
    // on where the folder was made; an empty path leaves the output as written.
    if (!path.isEmpty()) {
        result.out.replace(path.toUtf8(), "RUN.DAT");
        result.err.replace(path.toUtf8(), "RUN.DAT");
    }
    return result;
}

// Fails on a short write as well as on a failed open.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Builds option lists such as {"--interval", "2"} from C strings.
QStringList Words(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* word : words)
        list.append(QString::fromLatin1(word));
    return list;
}

// The header of a TE4a file whose run times are in seconds, shared by the rows that expect it.
const QByteArray Te4aHeader = "record,state,run time (s),T1,T2,T3,S1,S2,S3,messages,unreadable\r\n";

} // namespace

class tst_DataCsv : public QObject {
    Q_OBJECT

private slots:
    void csv_data();
    void csv();
    void summary_data();
    void summary();
    void refused_data();
    void refused();
    void outputFile();
    void readsTheFileAsItStoodWhenOpened();
    void program_data();
    void program();

private:
    // One folder for the whole test object: each test rewrites its own file in it, and the FIFOs
    // made once are found again by later rows.
    QTemporaryDir folder;
};

void tst_DataCsv::csv_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<int>("code");
    const QStringList none;

    // One reading gives one column T1. Every line ends in CR LF, and empty messages and unreadable
    // fields leave trailing commas.
    QTest::newRow("TE1") << QByteArray(">OFF: +21.9\r\n>OFF: +21.8\r\n") << none
                         << QByteArray("record,state,T1,messages,unreadable\r\n"
                                       "1,OFF,21.9,,\r\n"
                                       "2,OFF,21.8,,\r\n")
                         << QByteArray() << 0;
    // With --interval a time column is the record number times the interval: record 1 at 2 s,
    // record 2 at 4 s. The reading -0.0 is written 0.
    QTest::newRow("TE2 with an interval")
        << QByteArray(">OFF: +21.6 +19.7 +18.8\r\n>ON: +21.6 +19.4 -0.0\r\n") << Words({"--interval", "2"})
        << QByteArray("record,state,time (s),T1,T2,T3,messages,unreadable\r\n"
                      "1,OFF,2,21.6,19.7,18.8,,\r\n"
                      "2,ON,4,21.6,19.4,0,,\r\n")
        << QByteArray() << 0;
    // The times must print as 0.1, 0.2 and 0.3, not with the binary rounding of 3 × 0.1.
    QTest::newRow("interval with decimals")
        << QByteArray(">OFF: +1.0\r\n>OFF: +2.0\r\n>OFF: +3.0\r\n") << Words({"--interval=0.1"})
        << QByteArray("record,state,time (s),T1,messages,unreadable\r\n"
                      "1,OFF,0.1,1,,\r\n"
                      "2,OFF,0.2,2,,\r\n"
                      "3,OFF,0.3,3,,\r\n")
        << QByteArray() << 0;
    // Six readings are named T1 to T3 and S1 to S3; +20.0 is written 20.
    QTest::newRow("TE4") << QByteArray(">OFF: +21.2 +16.9 +14.8 +20.0 +10.0 +5.0\r\n") << none
                         << QByteArray("record,state,T1,T2,T3,S1,S2,S3,messages,unreadable\r\n"
                                       "1,OFF,21.2,16.9,14.8,20,10,5,,\r\n")
                         << QByteArray() << 0;
    // Two spaces between readings still give six columns.
    QTest::newRow("TE3 joined") << QByteArray(">OFF: +21.4 +18.2 +16.6  +20.0 +10.0 +5.0\r\n") << none
                                << QByteArray("record,state,T1,T2,T3,S1,S2,S3,messages,unreadable\r\n"
                                              "1,OFF,21.4,18.2,16.6,20,10,5,,\r\n")
                                << QByteArray() << 0;
    // A first unsigned number is the run time. The comma decimal 1,50000 becomes 1.5. --interval
    // adds no time column when the file has one.
    QTest::newRow("TE4a hours, the interval left to its column")
        << QByteArray(">OFF: 0.00028 +21.0 +15.8 +13.2 +20.0 +10.0 +5.0\r\n"
                      ">OFF: 1,50000 +20.9 +15.6 +12.9 +20.0 +10.0 +5.0\r\n")
        << Words({"--interval", "1"})
        << QByteArray("record,state,run time (h),T1,T2,T3,S1,S2,S3,messages,unreadable\r\n"
                      "1,OFF,0.00028,21,15.8,13.2,20,10,5,,\r\n"
                      "2,OFF,1.5,20.9,15.6,12.9,20,10,5,,\r\n")
        << QByteArray() << 0;
    // The expected header names this run time in minutes, where 0.00028 above was in hours.
    QTest::newRow("TE4a minutes") << QByteArray(">ON: 0.017 +20.7 +14.9 +11.9 +15.0 +10.0 +5.0\r\n") << none
                                  << QByteArray("record,state,run time (min),T1,T2,T3,S1,S2,S3,messages,"
                                                "unreadable\r\n"
                                                "1,ON,0.017,20.7,14.9,11.9,15,10,5,,\r\n")
                                  << QByteArray() << 0;
    // Messages follow two spaces; each loses its '>' and several are joined by "; ", as in "ALARM:
    // 3; STOP: 0".
    QTest::newRow("TE4a seconds, one and two messages")
        << QByteArray(">ON: 5.0 +20.9 +20.1 +19.2 +15.0 +10.0 +5.0\r\n"
                      ">ON: 7.0 +20.5 +19.4 +18.3 +15.0 +10.0 +5.0  >ALARM: 12\r\n"
                      ">OFF: 8.0 +20.3 +19.1 +17.9 +15.0 +10.0 +5.0  >ALARM: 3 >STOP: 0\r\n")
        << none
        << Te4aHeader + "1,ON,5,20.9,20.1,19.2,15,10,5,,\r\n"
                        "2,ON,7,20.5,19.4,18.3,15,10,5,ALARM: 12,\r\n"
                        "3,OFF,8,20.3,19.1,17.9,15,10,5,ALARM: 3; STOP: 0,\r\n"
        << QByteArray() << 0;
    // The readings glued to the state word and to each other still split at their signs. Two
    // readings are named R1 and R2, as in other rows.
    QTest::newRow("glued signs") << QByteArray(">OFF:+12.5-3.0\r\n") << none
                                 << QByteArray("record,state,R1,R2,messages,unreadable\r\n"
                                               "1,OFF,12.5,-3,,\r\n")
                                 << QByteArray() << 0;
    // The widest record has three readings, so shorter and empty records leave their columns
    // blank.
    QTest::newRow("empty readings: as many columns as the widest record")
        << QByteArray(">PON: +1.0 +2.0 +3.0\r\n>OFF:\r\n>OFF: +1.5  >STOP: 0\r\n") << none
        << QByteArray("record,state,T1,T2,T3,messages,unreadable\r\n"
                      "1,PON,1,2,3,,\r\n"
                      "2,OFF,,,,,\r\n"
                      "3,OFF,1.5,,,STOP: 0,\r\n")
        << QByteArray() << 0;
    // Message bytes are read as Windows-1252 and written as UTF-8: 0xB0 becomes C2 B0 and 0x80
    // becomes E2 82 AC.
    QTest::newRow("Windows-1252 in a message") << QByteArray(">ON: +1.0  >ALARM: 20\xb0"
                                                             "C \x80\r\n")
                                               << none
                                               << QByteArray("record,state,T1,messages,unreadable\r\n"
                                                             "1,ON,1,ALARM: 20\xc2\xb0"
                                                             "C \xe2\x82\xac,\r\n")
                                               << QByteArray() << 0;
    // A field holding a comma or quote is quoted, with its inner quotes doubled.
    QTest::newRow("a quote and a comma in a message")
        << QByteArray(">ON: +1.0  >STOP: \"door\", open\r\n") << none
        << QByteArray("record,state,T1,messages,unreadable\r\n"
                      "1,ON,1,\"STOP: \"\"door\"\", open\",\r\n")
        << QByteArray() << 0;
    // A last line with no CR LF is kept raw in the unreadable column and named on standard error,
    // and the exit code turns to 1.
    QTest::newRow("a last line without CR LF")
        << QByteArray(">ON: 1.0 +20.5 +19.4\r\n>ON: 2.0 +20.4 +19") << none
        << QByteArray("record,state,run time (s),R1,R2,messages,unreadable\r\n"
                      "1,ON,1,20.5,19.4,,\r\n"
                      "2,,,,,,>ON: 2.0 +20.4 +19\r\n")
        << QByteArray("RUN.DAT: line 2: cut short: the file ends inside a record (a write cut short?)\n")
        << 1;
    // A line with no state word, a reading that is no number, a bare CR inside a line and an empty
    // line each become an unreadable record. Record 4 is quoted because of its CR, and its 0x01 is
    // written as E2 90 81.
    QTest::newRow("unreadable lines: raw text kept, quoted where it must be")
        << QByteArray(">OFF: +21.9\r\nOK\r\n>OFF: +2,1.9\r\n>OFF: +1\r+2\x01\r\n\r\n>OFF: +21.8\r\n") << none
        << QByteArray("record,state,T1,messages,unreadable\r\n"
                      "1,OFF,21.9,,\r\n"
                      "2,,,,OK\r\n"
                      "3,,,,\">OFF: +2,1.9\"\r\n"
                      "4,,,,\">OFF: +1\r+2\xe2\x90\x81\"\r\n"
                      "5,,,,\r\n"
                      "6,OFF,21.8,,\r\n")
        << QByteArray("RUN.DAT: line 2: no state word (>ON:, >OFF: or >PON:) at its start\n"
                      "RUN.DAT: line 3: a reading is no number: +2,1.9\n"
                      "RUN.DAT: line 4: a reading is no number: +1\r\n"
                      "RUN.DAT: line 5: no state word (>ON:, >OFF: or >PON:) at its start\n")
        << 1;
    // A field starting with = or + gets a leading apostrophe so a spreadsheet shows it as text.
    // The HYPERLINK message is also quoted for its quotes.
    QTest::newRow("text that looks like a formula stays text")
        << QByteArray(">ON: +1.0  >=HYPERLINK(\"x\")\r\n=cmd|' /C calc'!A0\r\n+1\r\n") << none
        << QByteArray("record,state,T1,messages,unreadable\r\n"
                      "1,ON,1,\"'=HYPERLINK(\"\"x\"\")\",\r\n"
                      "2,,,,'=cmd|' /C calc'!A0\r\n"
                      "3,,,,'+1\r\n")
        << QByteArray("RUN.DAT: line 2: no state word (>ON:, >OFF: or >PON:) at its start\n"
                      "RUN.DAT: line 3: no state word (>ON:, >OFF: or >PON:) at its start\n")
        << 1;
    // No records: the header has only its fixed columns and the exit code is 0.
    QTest::newRow("empty file") << QByteArray() << none << QByteArray("record,state,messages,unreadable\r\n")
                                << QByteArray() << 0;
}

// Each row truncates the same csv.DAT before running.
void tst_DataCsv::csv() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, errors);
    QFETCH(int, code);
    const QString path = folder.filePath(QStringLiteral("csv.DAT"));
    QVERIFY(WriteFile(path, file));

    const Result result = Run(&Csv::Run, QStringList{path} + options, path);

    QCOMPARE(result.out, csv);
    QCOMPARE(result.err, errors);
    QCOMPARE(result.code, code);
}

// The rows check the interval and gap logic with worked numbers.
void tst_DataCsv::summary_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<int>("code");

    // One record a second for 4 s, then nothing for 40 s (a pulled cable), an alarm twice and a stop, and a
    // record cut short at the end.
    const QByteArray gapped = ">ON: 1.0 +20.0 +10.0 +5.0\r\n"
                              ">ON: 2.0 +19.5 +10.0 +5.0\r\n"
                              ">ON: 3.0 +19.0 +10.0 +5.0  >ALARM: 12\r\n"
                              ">ON: 4.0 +18.5 +10.0 +5.0\r\n"
                              ">ON: 44.0 +17.0 +10.0 +5.0  >ALARM: 12 >ALARM: 3\r\n"
                              ">OFF: 45.0 +17.5 +10.0 +5.0  >STOP: 0\r\n"
                              ">OFF: 46.0 +18.0 +10.0 +5.0\r\n"
                              ">OFF: 47.0 +18";
    // The exit code is 1 because of the record cut short.
    QTest::newRow("TE4a: the interval from the run times, a gap, messages")
        << gapped << QStringList()
        << QStringLiteral("File:      RUN.DAT\n"
                          "Records:   8, 1 of them unreadable (named on standard error)\n"
                          "Run time:  1.0 s → 46.0 s, a span of 45 s\n"
                          "Interval:  1 s, the median of the differences of consecutive run times\n"
                          "\n"
                          "Column    Min   Max    Mean\n"
                          "T1 (°C)    17    20   18.50\n"
                          "T2 (°C)    10    10   10.00\n"
                          "T3 (°C)     5     5    5.00\n"
                          "\n"
                          "Messages:  4\n"
                          "  ALARM   3   ALARM: 12 ×2, ALARM: 3 ×1\n"
                          "  STOP    1   STOP: 0 ×1\n"
                          "\n"
                          "Gaps longer than three intervals (3 s): 1\n"
                          "  after record 4 at 4.0 s: 40 s, until record 5 at 44.0 s\n")
        << 1;
    // Given 15 s, the threshold is 45 s and the 40 s gap no longer counts.
    QTest::newRow("TE4a: a longer interval given hides the gap")
        << gapped << Words({"--interval", "15"})
        << QStringLiteral("File:      RUN.DAT\n"
                          "Records:   8, 1 of them unreadable (named on standard error)\n"
                          "Run time:  1.0 s → 46.0 s, a span of 45 s\n"
                          "Interval:  15 s (--interval)\n"
                          "\n"
                          "Column    Min   Max    Mean\n"
                          "T1 (°C)    17    20   18.50\n"
                          "T2 (°C)    10    10   10.00\n"
                          "T3 (°C)     5     5    5.00\n"
                          "\n"
                          "Messages:  4\n"
                          "  ALARM   3   ALARM: 12 ×2, ALARM: 3 ×1\n"
                          "  STOP    1   STOP: 0 ×1\n"
                          "\n"
                          "Gaps longer than three intervals (45 s): none\n")
        << 1;
    // From 0.00028 h to 1.00056 h is 1.00028 h, shown as 1 h 1 s; the 1 h between records 2 and 3
    // is far over the 3 s threshold.
    QTest::newRow("TE4a hours")
        << QByteArray(">OFF: 0.00028 +21.0\r\n>OFF: 0.00056 +20.0\r\n>OFF: 1.00056 +19.0\r\n")
        << QStringList()
        << QStringLiteral("File:      RUN.DAT\n"
                          "Records:   3\n"
                          "Run time:  0.00028 h → 1.00056 h, a span of 1 h 1 s\n"
                          "Interval:  1 s, the median of the differences of consecutive run times\n"
                          "\n"
                          "Column    Min   Max    Mean\n"
                          "T1 (°C)    19    21   20.00\n"
                          "\n"
                          "Messages:  none\n"
                          "\n"
                          "Gaps longer than three intervals (3 s): 1\n"
                          "  after record 2 at 0.00056 h: 1 h, until record 3 at 1.00056 h\n")
        << 0;
    // Without a time column or --interval there is no Interval line and gaps cannot be counted. R1
    // and R2 carry no °C unit.
    QTest::newRow("no time column, no interval")
        << QByteArray(">OFF: +21.9 +1\r\n>OFF: +21.7 +2\r\n") << QStringList()
        << QStringLiteral("File:      RUN.DAT\n"
                          "Records:   2\n"
                          "Time:      unknown: the file has no time column (only TE4a stores the run time); "
                          "--interval SECONDS counts its records that many seconds apart\n"
                          "\n"
                          "Column    Min    Max    Mean\n"
                          "R1       21.7   21.9   21.80\n"
                          "R2          1      2    1.50\n"
                          "\n"
                          "Messages:  none\n"
                          "\n"
                          "Gaps:      cannot be told: the file has no time column (only TE4a stores the run "
                          "time)\n")
        << 0;
    // Times are record number × 30: 30 s for record 1, 60 s for record 2.
    QTest::newRow("no time column, an interval")
        << QByteArray(">OFF: +21.9\r\n>OFF: +21.7\r\n") << Words({"--interval", "30"})
        << QStringLiteral("File:      RUN.DAT\n"
                          "Records:   2\n"
                          "Time:      30 s → 60 s, the record number × 30 s (the file has no time column)\n"
                          "Interval:  30 s (--interval)\n"
                          "\n"
                          "Column     Min    Max    Mean\n"
                          "T1 (°C)   21.7   21.9   21.80\n"
                          "\n"
                          "Messages:  none\n"
                          "\n"
                          "Gaps:      cannot be told: the file has no time column (only TE4a stores the run "
                          "time)\n")
        << 0;
    // No records: no column table at all.
    QTest::newRow("empty file") << QByteArray() << QStringList()
                                << QStringLiteral("File:      RUN.DAT\n"
                                                  "Records:   0\n"
                                                  "Time:      unknown: the file has no time column (only "
                                                  "TE4a stores the run time); --interval SECONDS counts its "
                                                  "records that many seconds apart\n"
                                                  "\n"
                                                  "Messages:  none\n"
                                                  "\n"
                                                  "Gaps:      cannot be told: the file has no time column "
                                                  "(only TE4a stores the run time)\n")
                                << 0;
}

// The summary holds UTF-8 such as → and °, so it is compared as text.
void tst_DataCsv::summary() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    QFETCH(QString, summary);
    QFETCH(int, code);
    const QString path = folder.filePath(QStringLiteral("summary.DAT"));
    QVERIFY(WriteFile(path, file));

    const Result result = Run(&Summary::Run, QStringList{path} + options, path);

    QCOMPARE(QString::fromUtf8(result.out), summary);
    QCOMPARE(result.code, code);
    // Exactly one line on standard error when the code is 1, for the one unreadable record; none
    // otherwise.
    QCOMPARE(result.err.count('\n'), qsizetype(code == 1 ? 1 : 0));
}

void tst_DataCsv::refused_data() {
    QTest::addColumn<bool>("summary");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    // Only paths here; refused() creates ok.DAT and the FIFO before each row runs.
    const QString data = folder.filePath(QStringLiteral("ok.DAT"));
    const QString fifo = folder.filePath(QStringLiteral("fifo.DAT"));
    const QString missing = folder.filePath(QStringLiteral("missing.DAT"));
    QTest::newRow("missing file")
        << false << QStringList{missing}
        << QStringLiteral("glemo-data csv: %1: No such file or directory\n").arg(missing);
    QTest::newRow("a folder")
        << true << QStringList{folder.path()}
        << QStringLiteral("glemo-data summary: %1: Is a directory\n").arg(folder.path());
    // Opening a FIFO for reading blocks until a writer comes. The row expects an immediate refusal
    // instead.
    QTest::newRow("a FIFO, not waited on")
        << false << QStringList{fifo} << QStringLiteral("glemo-data csv: %1: Not a regular file\n").arg(fifo);
    QTest::newRow("a FIFO to summary")
        << true << QStringList{fifo}
        << QStringLiteral("glemo-data summary: %1: Not a regular file\n").arg(fifo);
    QTest::newRow("no file") << false << QStringList{}
                             << QStringLiteral(
                                    "glemo-data csv: no data file given\nTry 'glemo-data csv --help'.\n");
    // The count and both names are reported, even when the same file is given twice.
    QTest::newRow("two files") << true << QStringList{data, data}
                               << QStringLiteral(
                                      "glemo-data summary: one data file at a time, not 2: %1, %1\n"
                                      "Try 'glemo-data summary --help'.\n")
                                      .arg(data);
    QTest::newRow("unknown option") << false << QStringList{data, QStringLiteral("--plot")}
                                    << QStringLiteral("glemo-data csv: unknown option '--plot'\n"
                                                      "Try 'glemo-data csv --help'.\n");
    QTest::newRow("no -o for summary") << true << QStringList{data, QStringLiteral("-o"), QStringLiteral("x")}
                                       << QStringLiteral("glemo-data summary: unknown option '-o'\n"
                                                         "Try 'glemo-data summary --help'.\n");
    QTest::newRow("-o without its file") << false << QStringList{data, QStringLiteral("-o")}
                                         << QStringLiteral("glemo-data csv: -o wants a value\n"
                                                           "Try 'glemo-data csv --help'.\n");
    // A comma decimal is refused here, though the data file itself accepts one.
    QTest::newRow("interval no number")
        << false << QStringList{data, QStringLiteral("--interval"), QStringLiteral("1,5")}
        << QStringLiteral(
               "glemo-data csv: --interval wants the seconds between records, a number greater than "
               "0 such as 1 or 0.5, not '1,5'\nTry 'glemo-data csv --help'.\n");
    // Zero is refused: the interval must be greater than 0.
    QTest::newRow("interval zero")
        << true << QStringList{data, QStringLiteral("--interval=0")}
        << QStringLiteral(
               "glemo-data summary: --interval wants the seconds between records, a number greater "
               "than 0 such as 1 or 0.5, not '0'\nTry 'glemo-data summary --help'.\n");
    // "./ok.DAT" is spelled differently from the data path but is the same file, and the message
    // names it in its plain form.
    QTest::newRow("the CSV over its data file")
        << false << QStringList{data, QStringLiteral("-o"), folder.filePath(QStringLiteral("./ok.DAT"))}
        << QStringLiteral("glemo-data csv: the CSV would overwrite the data file %1\n"
                          "Try 'glemo-data csv --help'.\n")
               .arg(data);
    QTest::newRow("the CSV into a folder")
        << false << QStringList{data, QStringLiteral("--output"), folder.path()}
        << QStringLiteral("glemo-data csv: %1: Is a directory\n").arg(folder.path());
}

// The paths in each message stay unreplaced here, since Run gets an empty path; every refusal must
// write nothing to standard output.
void tst_DataCsv::refused() {
    QFETCH(bool, summary);
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("ok.DAT")), ">OFF: +21.9\r\n"));
    const QByteArray fifo = QFile::encodeName(folder.filePath(QStringLiteral("fifo.DAT")));
    // mkfifo fails on an existing name, hence the check; the FIFO made for an earlier row is
    // reused.
    if (!QFile::exists(QString::fromLocal8Bit(fifo)))
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);

    const Result result = Run(summary ? &Summary::Run : &Csv::Run, arguments, QString());

    QCOMPARE(QString::fromUtf8(result.err), error);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.code, int(ExitCode::UsageOrFile));
}

// -o writes the CSV to the file it names, replacing what was there, and nothing to standard output.
void tst_DataCsv::outputFile() {
    const QString data = folder.filePath(QStringLiteral("run.DAT"));
    const QString csv = folder.filePath(QStringLiteral("run.csv"));
    QVERIFY(WriteFile(data, ">OFF: +21.9\r\n"));
    // A longer file is put there first, so a write that did not truncate would leave x's behind.
    QVERIFY(WriteFile(csv, QByteArray(1000, 'x')));

    const Result result = Run(&Csv::Run, {data, QStringLiteral("-o"), csv}, data);

    QCOMPARE(result.code, 0);
    QCOMPARE(result.out, QByteArray());
    QFile written(csv);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("record,state,T1,messages,unreadable\r\n1,OFF,21.9,,\r\n"));
}

// A run that goes on writing between the two passes changes neither: both read the bytes there were.
void tst_DataCsv::readsTheFileAsItStoodWhenOpened() {
    // The appended line has two readings. Counts of 2 lines and 1 reading show that neither pass
    // saw it.
    const QString path = folder.filePath(QStringLiteral("growing.DAT"));
    QVERIFY(WriteFile(path, ">OFF: +1.0\r\n>OFF: +2.0\r\n"));
    DataFile::Reader reader;
    QVERIFY(reader.Open(path));
    QFile appender(path);
    QVERIFY(appender.open(QIODevice::Append));
    appender.write(">OFF: +3.0 +4.0\r\n");
    appender.close();

    QCOMPARE(reader.LineCount(), qint64(2));
    QCOMPARE(reader.ReadingCount(), 1);
    QVERIFY(reader.Rewind());
    DataFile::Line line;
    QList<QByteArray> lines;
    while (reader.Next(line))
        lines.append(line.text);
    // Lines come back without their CR LF.
    QCOMPARE(lines, (QList<QByteArray>{">OFF: +1.0", ">OFF: +2.0"}));
    QVERIFY(reader.Error().isEmpty());
}

// Rows for the built program, where a blocking FIFO would show as the 30 s wait running out.
void tst_DataCsv::program_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    const QString data = folder.filePath(QStringLiteral("program.DAT"));
    const QString fifo = folder.filePath(QStringLiteral("program-fifo.DAT"));
    QTest::newRow("csv") << QStringList{QStringLiteral("csv"), data} << 1
                         << QByteArray(
                                "record,state,T1,messages,unreadable\r\n1,OFF,21.9,,\r\n2,,,,>OFF: +2\r\n")
                         << QByteArray(
                                "RUN.DAT: line 2: cut short: the file ends inside a record (a write cut "
                                "short?)\n");
    QTest::newRow("a FIFO with no writer")
        << QStringList{QStringLiteral("summary"), fifo} << 2 << QByteArray()
        << QByteArray("glemo-data summary: RUN.DAT: Not a regular file\n");
    // No command exits 2; its standard error is checked only by prefix, so the err column stays
    // empty.
    QTest::newRow("no command") << QStringList{} << 2 << QByteArray() << QByteArray();
}

// The built program: the command dispatched, the CSV on standard output, and a FIFO refused at once.
void tst_DataCsv::program() {
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    // Skipped unless GLEMO_DATA names the built program.
    const QString program = qEnvironmentVariable("GLEMO_DATA");
    if (program.isEmpty())
        QSKIP("GLEMO_DATA names no glemo-data to run");
    const QString data = folder.filePath(QStringLiteral("program.DAT"));
    QVERIFY(WriteFile(data, ">OFF: +21.9\r\n>OFF: +2"));
    const QByteArray fifo = QFile::encodeName(folder.filePath(QStringLiteral("program-fifo.DAT")));
    if (!QFile::exists(QString::fromLocal8Bit(fifo)))
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);

    QProcess process;
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), code);
    QByteArray said = process.readAllStandardError();
    // Both temporary paths become RUN.DAT, as Run does for the in-process tests.
    said.replace(QFile::encodeName(data), "RUN.DAT").replace(fifo, "RUN.DAT");
    if (arguments.isEmpty()) {
        QVERIFY(said.startsWith("Usage: glemo-data COMMAND"));
    } else {
        QCOMPARE(said, err);
    }
    QCOMPARE(process.readAllStandardOutput(), out);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_DataCsv)
#include "tst_datacsv.moc"

// The Cycle/Logging window's logic with a recording view: its load, the status bar texts and the run state
// that follows "Show Output Window", "Show Alert Messages" and the Output window's "Continuous Update".
#include "RecordingCycleView.h"
#include "StringLists.h"
#include "TestPlatform.h"

#include "cycling/CycleLogging.h"
#include "platform/ProgramState.h"

#include <QFile>
#include <QTest>
#include <QTimer>

#include <memory>

using CheckField = CycleSettings::CheckField;
using TimeUnit = CycleSettings::TimeUnit;

namespace {

struct Fixture {
    // The locale is set before the logic is built on the platform.
    explicit Fixture(const QLocale& locale = QLocale::c()) {
        test.platform.Locale = locale;
        logic = std::make_unique<CycleLogging>(state, test.platform, view);
    }
    CycleSettings& Settings() { return logic->Settings(); }
    CycleRunState& Run() { return logic->Run(); }

    TestPlatform test;
    ProgramState state;
    RecordingCycleView view;
    // The logic is declared last, so it is destroyed before the view, state and platform it refers
    // to.
    std::unique_ptr<CycleLogging> logic;
};

// The run fields are written as name=value text, so a failed comparison names the field. Booleans
// print as 0 or 1.
QStringList RunFields(const CycleRunState& run) {
    return {QStringLiteral("ShowOutput=%1").arg(run.ShowOutput),
            QStringLiteral("ShowAlert=%1").arg(run.ShowAlert),
            QStringLiteral("LogComToFile=%1").arg(run.LogComToFile),
            QStringLiteral("StatusText=") + run.StatusText,
            QStringLiteral("LastDataText=") + QString::fromLatin1(run.LastDataText),
            QStringLiteral("CurrentStep=%1").arg(run.CurrentStep),
            QStringLiteral("StepCount=%1").arg(run.StepCount)};
}

// The run state a load leaves: output hidden, alerts shown, no logging, status "Stopped", no data,
// step 0 of 5.
const QStringList RunAtLoad = {QStringLiteral("ShowOutput=0"),   QStringLiteral("ShowAlert=1"),
                               QStringLiteral("LogComToFile=0"), QStringLiteral("StatusText=Stopped"),
                               QStringLiteral("LastDataText="),  QStringLiteral("CurrentStep=0"),
                               QStringLiteral("StepCount=5")};

// The settings that the load itself sets, in one comparable text.
QStringList LoadedSettings(const CycleSettings& s) {
    QStringList fields{QStringLiteral("chkMonitorMode=%1").arg(s.chkMonitorMode()),
                       QStringLiteral("chkShowOutput=%1").arg(s.chkShowOutput()),
                       QStringLiteral("chkShowAlert=%1").arg(s.chkShowAlert()),
                       QStringLiteral("unit=%1").arg(int(s.Unit())),
                       QStringLiteral("txtFilename=") + s.txtFilename()};
    // Steps are numbered from 1 to StepCount, and channels from 0 to ChannelCount-1.
    for (int k = 1; k <= CycleSettings::StepCount; ++k) {
        for (int c = 0; c < CycleSettings::ChannelCount; ++c)
            fields << QStringLiteral("txtTempInput%1(%2)=").arg(k).arg(c) + s.txtTempInput(k, c);
        fields << QStringLiteral("txtTimeInput%1=").arg(k) + s.txtTimeInputN(k);
    }
    return fields;
}

// Every temperature is 20 and every time is 120, in minutes, with no data file.
QStringList LoadedSettingsExpected() {
    QStringList fields{QStringLiteral("chkMonitorMode=0"), QStringLiteral("chkShowOutput=0"),
                       QStringLiteral("chkShowAlert=1"), QStringLiteral("unit=%1").arg(int(TimeUnit::Min)),
                       QStringLiteral("txtFilename=")};
    for (int k = 1; k <= CycleSettings::StepCount; ++k) {
        for (int c = 0; c < CycleSettings::ChannelCount; ++c)
            fields << QStringLiteral("txtTempInput%1(%2)=20").arg(k).arg(c);
        fields << QStringLiteral("txtTimeInput%1=120").arg(k);
    }
    return fields;
}

// Flattens the bars into ten texts, StatusBar1's six followed by StatusBar2's four, in the same
// order as the bars lambda below.
QStringList Texts(const StatusBarPanels& panels) {
    QStringList texts;
    for (const QString& text : panels.StatusBar1)
        texts << text;
    for (const QString& text : panels.StatusBar2)
        texts << text;
    return texts;
}

} // namespace

class tst_CycleLogging : public QObject {
    Q_OBJECT
private slots:
    void loadGivesRunStateOfLoad();
    void statusBars_data();
    void statusBars();
    void showChecksMirrored_data();
    void showChecksMirrored();
    void continuousUpdateSetsFeedAndBox();
    void browse_data();
    void browse();
};

void tst_CycleLogging::loadGivesRunStateOfLoad() {
    Fixture fresh;
    // A load must clear what the other tool left in the shared receive buffer.
    fresh.state.RxBuffer = "left by the other tool";
    fresh.logic->Load();
    QCOMPARE(RunFields(fresh.Run()), RunAtLoad);
    QCOMPARE(LoadedSettings(fresh.Settings()), LoadedSettingsExpected());
    QVERIFY(fresh.state.RxBuffer.isEmpty());
    QVERIFY(!fresh.logic->Engine().tmrTemperatureClock.isActive());
    QVERIFY(!fresh.logic->Link().Armed());
    // The link's interval returns to 5000 after a load.
    QCOMPARE(fresh.logic->Link().Interval(), 5000);
    QCOMPARE(fresh.logic->Engine().CurrentPhase(), RunEngine::Phase::Idle);
    // The clock and the time-out pace the run to the millisecond; a coarse timer may fire 5 % late.
    QCOMPARE(fresh.logic->Engine().tmrTemperatureClock.timerType(), Qt::PreciseTimer);
    const auto* timeOut = fresh.logic->Link().findChild<QTimer*>(QStringLiteral("tmrTimeOut"));
    QVERIFY(timeOut);
    QCOMPARE(timeOut->timerType(), Qt::PreciseTimer);
    // The view was told once to disable the run controls.
    QCOMPARE(fresh.view.runControls, QList<bool>{false});

    // Every field the load names goes back, whatever it held; the monitor-mode switch checks the steps again.
    Fixture used;
    CycleSettings& s = used.Settings();
    // Every field the load restores is first set to a value other than the one it loads, so a
    // field it forgot would show.
    s.SetChkMonitorMode(1);
    s.SetChkShowOutput(1);
    s.SetChkShowAlert(0);
    s.SetUnit(TimeUnit::Sec);
    s.SetTxtFilename(QStringLiteral("/tmp/run.DAT"));
    for (int k = 1; k <= CycleSettings::StepCount; ++k) {
        s.SetTxtTempInput(k, k % 3, QStringLiteral("-5.5"));
        s.SetTxtTimeInputN(k, QStringLiteral("90"));
    }
    CycleRunState& run = used.Run();
    run.LogComToFile = true;
    run.StepCount = 3;
    run.StatusText = QStringLiteral("Canceled");
    run.LastDataText = "+20.0";
    used.state.RxBuffer = "\r\n>ALARM:";
    used.logic->Engine().tmrTemperatureClock.start(100);
    used.logic->Link().SetInterval(10);
    used.logic->Link().Arm();

    used.logic->Load();
    QCOMPARE(RunFields(run), RunAtLoad);
    QCOMPARE(LoadedSettings(s), LoadedSettingsExpected());
    // The step boxes and Repeat are not among the loaded fields compared above, so they are
    // checked on their own: all must be checked.
    for (int i = 0; i < CycleSettings::StepCount; ++i)
        QCOMPARE(s.chkStep(i), 1);
    QCOMPARE(s.chkRepeat(), 1);
    QVERIFY(used.state.RxBuffer.isEmpty());
    QVERIFY(!used.logic->Engine().tmrTemperatureClock.isActive());
    QVERIFY(!used.logic->Link().Armed());
    QCOMPARE(used.logic->Link().Interval(), 5000);
    QCOMPARE(used.view.runControls, QList<bool>{false});
}

void tst_CycleLogging::statusBars_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<QString>("time"); // the current step's time, or the monitor hours
    QTest::addColumn<int>("step");
    // The values that the run has counted, in minutes.
    QTest::addColumn<float>("stepMinutes");
    QTest::addColumn<float>("runMinutes");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("lastData");
    QTest::addColumn<QStringList>("expected");

    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const int hr = int(TimeUnit::Hr), min = int(TimeUnit::Min), sec = int(TimeUnit::Sec);
    const QString minutes = QStringLiteral("     Minutes remaining at this step:");
    const QString totalMinutes = QStringLiteral("     Total minutes running :");
    const QString seconds = QStringLiteral("     Seconds remaining at this step:");
    const QString totalSeconds = QStringLiteral("     Total seconds running :");
    const QString hours = QStringLiteral("       Hours remaining at this step:");
    const QString totalHours = QStringLiteral("       Total hours running :");
    // Builds the ten panel texts. Times carry a trailing space: minutes have two decimals, hours
    // four, and seconds none but keep the decimal point.
    const auto bars = [](const char* step, const QString& remainingText, const char* remaining,
                         const QString& totalText, const char* total, const char* status,
                         const QString& data = QString()) {
        return QStringList{QStringLiteral("At temperature step #"),
                           QLatin1String(step),
                           remainingText,
                           QLatin1String(remaining),
                           totalText,
                           QLatin1String(total),
                           QStringLiteral("Status:"),
                           QLatin1String(status),
                           QStringLiteral("    Data : "),
                           data};
    };

    // At step 0 no step time applies, so both times show "0.00 ".
    QTest::newRow("before any run") << c << min << false << "120" << 0 << 0.0f << 0.0f << "Stopped"
                                    << QByteArray()
                                    << bars("0", minutes, "0.00 ", totalMinutes, "0.00 ", "Stopped");
    QTest::newRow("minutes at the start")
        << c << min << false << "120" << 1 << 0.0f << 0.0f << "Running" << QByteArray()
        << bars("1", minutes, "120.00 ", totalMinutes, "0.00 ", "Running");
    // 45 - 10.5 = 34.50 minutes remain. The byte 0xB0 in the data appears as the degree sign,
    // U+00B0.
    QTest::newRow("minutes during step 3, 8-bit data")
        << c << min << false << "45" << 3 << 10.5f << 250.25f << "Running"
        << QByteArray(">OFF: 1.500 +12.5\xB0")
        << bars("3", minutes, "34.50 ", totalMinutes, "250.25 ", "Running",
                QStringLiteral(">OFF: 1.500 +12.5\u00B0"));
    // The run's 120 minutes are shown as 120 × 60 = 7200 seconds, and the step still has its 90
    // seconds.
    QTest::newRow("seconds, 90 at the start")
        << c << sec << false << "90" << 2 << 0.0f << 120.0f << "Running" << QByteArray()
        << bars("2", seconds, "90. ", totalSeconds, "7200. ", "Running");
    // 90 - 1.6 × 60 = -6, so a step that overran shows a negative remainder. The total is 96
    // seconds.
    QTest::newRow("seconds past the step's end")
        << c << sec << false << "90" << 5 << 1.6f << 1.6f << "Running" << QByteArray()
        << bars("5", seconds, "-6. ", totalSeconds, "96. ", "Running");
    // 2 h - 30/60 h = 1.5 h remain, and 90 minutes is also 1.5 h.
    QTest::newRow("hours") << c << hr << false << "2" << 4 << 30.0f << 90.0f << "Running" << QByteArray()
                           << bars("4", hours, "1.5000 ", totalHours, "1.5000 ", "Running");
    // In monitor mode hours are shown even though the unit is seconds.
    QTest::newRow("monitor 0.5 h at the start, whatever the unit")
        << c << sec << true << "0.5" << 1 << 0.0f << 0.0f << "Monitoring" << QByteArray()
        << bars("1", hours, "0.5000 ", totalHours, "0.0000 ", "Monitoring");
    // One second is 1/3600 h, so 48 - 0.000278 gives "47.9997 " and the total rounds to "0.0003 ".
    QTest::newRow("monitor one second in")
        << c << min << true << "48" << 1 << float(1.0 / 60) << float(1.0 / 60) << "Monitoring"
        << QByteArray("+20.1")
        << bars("1", hours, "47.9997 ", totalHours, "0.0003 ", "Monitoring", QStringLiteral("+20.1"));
    // The German locale's decimal comma replaces the point in every time.
    QTest::newRow("decimal comma, minutes")
        << german << min << false << "120" << 1 << 0.5f << 0.5f << "Stopped" << QByteArray()
        << bars("1", minutes, "119,50 ", totalMinutes, "0,50 ", "Stopped");
    QTest::newRow("decimal comma, seconds")
        << german << sec << false << "90" << 1 << 0.0f << 120.0f << "Running" << QByteArray()
        << bars("1", seconds, "90, ", totalSeconds, "7200, ", "Running");
}

void tst_CycleLogging::statusBars() {
    QFETCH(QLocale, locale);
    QFETCH(int, unit);
    QFETCH(bool, monitor);
    QFETCH(QString, time);
    QFETCH(int, step);
    QFETCH(float, stepMinutes);
    QFETCH(float, runMinutes);
    QFETCH(QString, status);
    QFETCH(QByteArray, lastData);
    QFETCH(QStringList, expected);

    Fixture f(locale);
    f.logic->Load();
    CycleSettings& s = f.Settings();
    s.SetUnit(TimeUnit(unit));
    s.SetChkMonitorMode(monitor ? 1 : 0);
    // Monitor mode uses its one time field. Otherwise the current step's time is set, and at step
    // 0 no time is set at all.
    if (monitor)
        s.SetTxtTimeInput(time);
    else if (step >= 1)
        s.SetTxtTimeInputN(step, time);
    CycleRunState& run = f.Run();
    run.CurrentStep = qint16(step);
    run.StepMinutes = stepMinutes;
    run.RunMinutes = runMinutes;
    run.StatusText = status;
    run.LastDataText = lastData;

    f.logic->UpdateStatusBars();
    QCOMPARE(Texts(f.view.panels), expected);
    // The free function, given only the decimal separator, must give the same texts as the
    // window's update.
    QCOMPARE(Texts(StatusBarTexts(s, run, locale.decimalPoint().at(0))), expected);
}

void tst_CycleLogging::showChecksMirrored_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<bool>("showOutput");
    QTest::addColumn<bool>("showAlert");

    const int output = int(CheckField::chkShowOutput), alert = int(CheckField::chkShowAlert);
    // Of the values 0, 1 and 2, only 1 turns a flag on.
    QTest::newRow("Show Output checked") << output << QList<int>{1} << true << true;
    QTest::newRow("Show Output checked, then cleared") << output << QList<int>{1, 0} << false << true;
    // Checked, then grey (2): the flag turns off again.
    QTest::newRow("Show Output grey is not checked") << output << QList<int>{1, 2} << false << true;
    QTest::newRow("Show Alert cleared") << alert << QList<int>{0} << false << false;
    QTest::newRow("Show Alert cleared, then checked") << alert << QList<int>{0, 1} << false << true;
    // Show Alert is checked at load, so grey alone turns the alerts off.
    QTest::newRow("Show Alert grey is not checked") << alert << QList<int>{2} << false << false;
}

void tst_CycleLogging::showChecksMirrored() {
    QFETCH(int, field);
    QFETCH(QList<int>, values);
    QFETCH(bool, showOutput);
    QFETCH(bool, showAlert);

    Fixture f;
    f.logic->Load();
    for (int value : values)
        QVERIFY(f.Settings().SetCheck(CheckField(field), 0, value));
    QCOMPARE(f.Run().ShowOutput, showOutput);
    QCOMPARE(f.Run().ShowAlert, showAlert);
}

void tst_CycleLogging::continuousUpdateSetsFeedAndBox() {
    Fixture f;
    f.logic->Load();
    f.Settings().SetChkShowOutput(1);

    // Unticking Continuous Update stops the feed and clears the checked Show Output box.
    f.logic->chkUpdateOutput_Click(false);
    QCOMPARE(f.Run().ShowOutput, false);
    QCOMPARE(f.Settings().chkShowOutput(), 0);

    // Checked again, the feed resumes and "Show Output Window" is checked with it.
    f.logic->chkUpdateOutput_Click(true);
    QCOMPARE(f.Run().ShowOutput, true);
    QCOMPARE(f.Settings().chkShowOutput(), 1);

    // The box was grey: the feed still follows "Continuous Update", and the box becomes checked.
    f.Settings().SetChkShowOutput(2);
    // Setting the box to grey alone stops the feed.
    QCOMPARE(f.Run().ShowOutput, false);
    f.logic->chkUpdateOutput_Click(true);
    QCOMPARE(f.Run().ShowOutput, true);
    QCOMPARE(f.Settings().chkShowOutput(), 1);
}

// "long" stands for a 300-character name.
void tst_CycleLogging::browse_data() {
    // Names are files in the program folder: "old" exists, "new" does not, "long" cannot be asked about.
    QTest::addColumn<QStringList>("chosen");   // the dialog's answers, "" for a cancel
    QTest::addColumn<QList<int>>("answers");   // to "File Exists": 1 Yes, 0 No
    QTest::addColumn<QString>("expected");     // txtFilename afterwards
    QTest::addColumn<QStringList>("boxes");    // "title|icon|file" of each message box
    QTest::addColumn<QStringList>("proposed"); // the name each dialog proposed

    // A cancel empties the name. The first dialog proposes an empty name, not the "chosen before"
    // set below.
    QTest::newRow("cancel empties") << L({""}) << QList<int>() << QStringLiteral("") << QStringList()
                                    << L({""});
    QTest::newRow("new file") << L({"new"}) << QList<int>() << QStringLiteral("new") << QStringList()
                              << L({""});
    QTest::newRow("existing, Yes") << L({"old"}) << QList<int>{1} << QStringLiteral("old")
                                   << L({"File Exists|Exclamation|old"}) << L({""});
    // After No, the second dialog proposes the name that was refused.
    QTest::newRow("existing, No, cancel") << L({"old", ""}) << QList<int>{0} << QStringLiteral("")
                                          << L({"File Exists|Exclamation|old"}) << L({"", "old"});
    QTest::newRow("existing, No, new") << L({"old", "new"}) << QList<int>{0} << QStringLiteral("new")
                                       << L({"File Exists|Exclamation|old"}) << L({"", "old"});
    // A name whose existence cannot be told raises a critical box and no question, and the dialog
    // opens again on it.
    QTest::newRow("cannot tell, then new") << L({"long", "new"}) << QList<int>() << QStringLiteral("new")
                                           << L({"FILE ERROR|Critical|long"}) << L({"", "long"});
}

void tst_CycleLogging::browse() {
    QFETCH(QStringList, chosen);
    QFETCH(QList<int>, answers);
    QFETCH(QString, expected);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, proposed);
    Fixture f;
    f.logic->Load();
    const QString folder = f.test.folder.path() + QLatin1Char('/');
    QFile old(folder + QStringLiteral("old"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    // A name longer than the system allows: whether it exists cannot be told.
    const QString names[] = {QStringLiteral("old"), QStringLiteral("new"), QString(300, QLatin1Char('x'))};
    // An empty answer stays empty and stands for a cancel. "long" becomes the 300-character name,
    // and any other name is a file in the folder.
    auto path = [&](const QString& name) {
        if (name.isEmpty())
            return QString();
        return folder + (name == QLatin1String("long") ? names[2] : name);
    };
    // A name set beforehand, so that a cancel is seen to clear it and the first proposal is seen
    // not to reuse it.
    f.Settings().SetTxtFilename(QStringLiteral("chosen before"));
    for (const QString& name : chosen)
        f.test.fileDialogs.openAnswers.enqueue(path(name));
    for (int answer : answers)
        f.test.prompter.answers.enqueue(answer ? Prompter::Answer::Yes : Prompter::Answer::No);

    f.logic->cmdFileNew_Click();

    QCOMPARE(f.Settings().txtFilename(), path(expected));
    QStringList shown;
    for (const auto& box : f.test.prompter.boxes) {
        // The box's first line is the file's path, and the rest is its question.
        const QString file = box.text.section(QStringLiteral("\r\n"), 0, 0);
        shown << QStringLiteral("%1|%2|%3")
                     .arg(box.title,
                          box.icon == Prompter::Icon::Critical ? QStringLiteral("Critical")
                                                               : QStringLiteral("Exclamation"),
                          file == path(QStringLiteral("long")) ? QStringLiteral("long")
                                                               : file.mid(folder.size()));
        if (box.title == QLatin1String("File Exists")) {
            QCOMPARE(box.text.section(QStringLiteral("\r\n"), 1),
                     QStringLiteral("This file already exists, will it be OK to overwrite it? "));
            QCOMPARE(box.buttons, Prompter::Buttons::YesNo);
        } else {
            QVERIFY(box.text.contains(QStringLiteral("Cannot tell whether this file exists")));
        }
    }
    QCOMPARE(shown, boxes);
    QStringList asked;
    // Every dialog opened has the same title and filter.
    for (int i = 0; i < chosen.size(); ++i)
        asked << QStringLiteral("open|Save Data in File|Data Files (*.DAT)|*.DAT");
    QCOMPARE(f.test.fileDialogs.asked, asked);
    QStringList proposedPaths;
    // The names proposed are turned into paths in the same way as the answers.
    for (const QString& name : proposed)
        proposedPaths << path(name);
    QCOMPARE(f.test.fileDialogs.proposed, proposedPaths);
}

QTEST_GUILESS_MAIN(tst_CycleLogging)
#include "tst_cyclelogging.moc"

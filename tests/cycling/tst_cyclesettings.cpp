/*
 * Checks CycleSettings and CycleRunState against their load values and their rules. Fields
 * flattens every setting into one string list, so a whole object can be compared with LoadFields
 * in a single QCOMPARE. CheckChanges turns recorded CheckChanged emissions into readable "field
 * index value" strings. The tests cover SetDefaults, how StepDurationMinutes picks the monitor
 * hours or the step's own time and converts the unit, setters that refuse impossible boxes or
 * values without changing anything or emitting, signals that fire only on a real change, and the
 * order of check changes that switching monitor mode causes.
 */
#include "cycling/CycleRunState.h"
#include "cycling/CycleSettings.h"

#include <QSignalSpy>
#include <QTest>

using CheckField = CycleSettings::CheckField;
using TextField = CycleSettings::TextField;
using TimeUnit = CycleSettings::TimeUnit;

namespace {

// Every field of the settings in one comparable text, so a test can tell "all as at load" in one check.
QStringList Fields(const CycleSettings& s) {
    QStringList fields;
    // Step checks are indexed from 0, while the per-step text boxes below are indexed from 1 to
    // StepCount; the loops keep that split so the boxes at both bounds are listed.
    for (int i = 0; i < CycleSettings::StepCount; ++i)
        fields << QStringLiteral("chkStep(%1)=%2").arg(i).arg(s.chkStep(i));
    // Enum values such as Format and Unit are printed through int so the list stays plain text and
    // a mismatch shows as two numbers.
    fields << QStringLiteral("chkRepeat=%1").arg(s.chkRepeat())
           << QStringLiteral("chkMonitorMode=%1").arg(s.chkMonitorMode())
           << QStringLiteral("txtTimeInput=") + s.txtTimeInput()
           << QStringLiteral("txtIntervalInput=") + s.txtIntervalInput()
           << QStringLiteral("format=%1").arg(int(s.Format()))
           << QStringLiteral("chkFileLog=%1").arg(s.chkFileLog())
           << QStringLiteral("txtFilename=") + s.txtFilename()
           << QStringLiteral("chkShowOutput=%1").arg(s.chkShowOutput())
           << QStringLiteral("chkShowAlert=%1").arg(s.chkShowAlert());
    // LoadFields writes these loops with the literals 3 and 5, so the whole-list comparison also
    // fails if ChannelCount or StepCount stop matching them, because the lists then differ in
    // length.
    for (int c = 0; c < CycleSettings::ChannelCount; ++c) {
        fields << QStringLiteral("chkEnableChannel(%1)=%2").arg(c).arg(s.chkEnableChannel(c));
        for (int k = 1; k <= CycleSettings::StepCount; ++k)
            fields << QStringLiteral("txtTempInput%1(%2)=").arg(k).arg(c) + s.txtTempInput(k, c);
    }
    for (int k = 1; k <= CycleSettings::StepCount; ++k)
        fields << QStringLiteral("txtTimeInput%1=").arg(k) + s.txtTimeInputN(k);
    fields << QStringLiteral("unit=%1").arg(int(s.Unit()));
    return fields;
}

// The values expected right after construction or SetDefaults, in the same order and wording as
// Fields: all steps and Repeat checked, monitor mode off, only channel 0 enabled, every
// temperature box "20", every step time "120", unit minutes, format TE4a, alerts on, file log and
// output off, and an empty filename.
QStringList LoadFields() {
    QStringList fields;
    for (int i = 0; i < 5; ++i)
        fields << QStringLiteral("chkStep(%1)=1").arg(i);
    fields << QStringLiteral("chkRepeat=1") << QStringLiteral("chkMonitorMode=0")
           << QStringLiteral("txtTimeInput=48") << QStringLiteral("txtIntervalInput=30")
           << QStringLiteral("format=%1").arg(int(ChillerProtocol::TE4a)) << QStringLiteral("chkFileLog=0")
           << QStringLiteral("txtFilename=") << QStringLiteral("chkShowOutput=0")
           << QStringLiteral("chkShowAlert=1");
    for (int c = 0; c < 3; ++c) {
        fields << QStringLiteral("chkEnableChannel(%1)=%2").arg(c).arg(c == 0 ? 1 : 0);
        for (int k = 1; k <= 5; ++k)
            fields << QStringLiteral("txtTempInput%1(%2)=20").arg(k).arg(c);
    }
    for (int k = 1; k <= 5; ++k)
        fields << QStringLiteral("txtTimeInput%1=120").arg(k);
    fields << QStringLiteral("unit=%1").arg(int(TimeUnit::Min));
    return fields;
}

// The check changes a spy saw, as "field index value".
QStringList CheckChanges(const QSignalSpy& spy) {
    QStringList changes;
    // Each spy entry is one CheckChanged emission with the arguments (field, index, value); the
    // field is turned into its key name through QMetaEnum, so an emission of (chkStep, 4, 0) reads
    // "chkStep 4 0".
    for (const QList<QVariant>& args : spy)
        changes << QStringLiteral("%1 %2 %3")
                       .arg(QLatin1String(
                           QMetaEnum::fromType<CheckField>().valueToKey(int(args.at(0).value<CheckField>()))))
                       .arg(args.at(1).toInt())
                       .arg(args.at(2).toInt());
    return changes;
}

} // namespace

// Each slot builds its own CycleSettings, so no test depends on state left by another.
class tst_CycleSettings : public QObject {
    Q_OBJECT

private slots:
    // A fresh object must already equal the load values, and SetDefaults must restore them after
    // changes to checks, texts, format, unit and monitor mode.
    void defaultsAreTheLoadValues() {
        CycleSettings settings;
        QCOMPARE(Fields(settings), LoadFields());
        QVERIFY(!settings.MonitorMode());

        // SetDefaults brings every field back, whatever was changed, monitor mode included.
        for (int c = 0; c < 3; ++c)
            settings.SetChkEnableChannel(c, 2);
        // The highest step and channel (5, 2) and a middle step time are changed, so a reset that
        // skipped a box at the bound would show.
        settings.SetTxtTempInput(5, 2, QStringLiteral("-5"));
        settings.SetTxtTimeInputN(3, QStringLiteral("9"));
        settings.SetTxtFilename(QStringLiteral("/tmp/run.DAT"));
        settings.SetFormat(ChillerProtocol::TE2);
        settings.SetUnit(TimeUnit::Sec);
        settings.SetChkShowAlert(0);
        // Monitor mode is set last: turning it on also unchecks the steps and Repeat, as
        // monitorModeSwitchesStepsAndRepeat shows, so SetDefaults must undo that side effect as
        // well.
        settings.SetChkMonitorMode(1);
        // Guards the test itself: if the changes above had left the fields at their load values,
        // the final comparison would prove nothing.
        QVERIFY(Fields(settings) != LoadFields());
        settings.SetDefaults();
        QCOMPARE(Fields(settings), LoadFields());
    }

    // A new run state is stopped, at step 0 of 5, with no text waiting; only alerts are shown, in
    // line with the load values chkShowAlert=1 and chkShowOutput=0.
    void runStateAtLoad() {
        const CycleRunState state;
        QVERIFY(!state.ShowOutput);
        QVERIFY(state.ShowAlert);
        QVERIFY(!state.LogComToFile);
        QVERIFY(!state.FirstReadingPending);
        QCOMPARE(state.StatusText, QStringLiteral("Stopped"));
        QVERIFY(state.LastDataText.isEmpty() && state.PendingAlarmText.isEmpty());
        QCOMPARE(state.CurrentStep, qint16(0));
        QCOMPARE(state.StepCount, qint16(5));
    }

    // Each row gives the monitor check value, the time unit, the text in the chosen step's time
    // box, the monitor-hours text, the step asked for and the expected minutes.
    void stepDuration_data() {
        QTest::addColumn<int>("monitor");
        QTest::addColumn<TimeUnit>("unit");
        QTest::addColumn<QString>("stepTime");
        QTest::addColumn<QString>("monitorHours");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("minutes");

        // Seconds are divided by 60 and hours multiplied by 60: 90 s gives 1.5 minutes and 2 h
        // gives 120 minutes.
        QTest::newRow("seconds 90") << 0 << TimeUnit::Sec << "90"
                                    << "48" << 3 << 1.5;
        QTest::newRow("hours 2") << 0 << TimeUnit::Hr << "2"
                                 << "48" << 3 << 120.0;
        QTest::newRow("minutes as typed") << 0 << TimeUnit::Min << "45.25"
                                          << "48" << 3 << 45.25;
        // Only the leading number is read: "1,5" stops at the comma and gives 1 minute, and "abc"
        // gives 0.
        QTest::newRow("comma ends the number") << 0 << TimeUnit::Min << "1,5"
                                               << "48" << 3 << 1.0;
        QTest::newRow("no number") << 0 << TimeUnit::Hr << "abc"
                                   << "48" << 3 << 0.0;
        // With monitor mode on, the monitor-hours box is used whatever the unit and the step: 0.5
        // h is 30 minutes under both seconds and hours, and at step 0 a value of 2 h still gives
        // 120 minutes.
        QTest::newRow("monitor hours, unit seconds") << 1 << TimeUnit::Sec << "90"
                                                     << "0.5" << 3 << 30.0;
        QTest::newRow("monitor hours, unit hours") << 1 << TimeUnit::Hr << "90"
                                                   << "0.5" << 3 << 30.0;
        QTest::newRow("monitor hours, any step") << 1 << TimeUnit::Min << "90"
                                                 << "2" << 0 << 120.0;
        // A check value of 2 is not monitor mode, so the step's own 90 minutes is used.
        QTest::newRow("grey monitor box is cycle mode") << 2 << TimeUnit::Min << "90"
                                                        << "2" << 3 << 90.0;
        // Outside steps 1 to 5 the result is 0: step 0 comes before any step, and step 6 is past
        // the last.
        QTest::newRow("no step yet") << 0 << TimeUnit::Min << "90"
                                     << "48" << 0 << 0.0;
        QTest::newRow("step past the last") << 0 << TimeUnit::Min << "90"
                                            << "48" << 6 << 0.0;
    }

    void stepDuration() {
        QFETCH(int, monitor);
        QFETCH(TimeUnit, unit);
        QFETCH(QString, stepTime);
        QFETCH(QString, monitorHours);
        QFETCH(int, step);
        QFETCH(double, minutes);

        CycleSettings settings;
        // Each step has its own time, so a wrong step shows.
        for (int k = 1; k <= 5; ++k)
            settings.SetTxtTimeInputN(k, QString::number(1000 * k));
        // Only steps 1 to 5 have a box; for steps 0 and 6 the boxes keep 1000*k, and the expected
        // 0 shows that none of them is read.
        if (step >= 1 && step <= 5)
            settings.SetTxtTimeInputN(step, stepTime);
        settings.SetTxtTimeInput(monitorHours);
        settings.SetUnit(unit);
        // Every monitor value in the rows (0, 1 or 2) is one a check can hold, so the setter must
        // accept it.
        QVERIFY(settings.SetChkMonitorMode(monitor));
        QCOMPARE(StepDurationMinutes(settings, step), minutes);
    }

    // Check values run from 0 to 2, so 3 and -1 are refused. Indexes outside a field's boxes are
    // refused too: steps 0 to 4, channels 0 to 2, and index 0 only for single checks such as
    // Repeat.
    void settersRefuseWhatTheFieldCannotHold_data() {
        QTest::addColumn<CheckField>("field");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");

        QTest::newRow("step value 3") << CheckField::chkStep << 2 << 3;
        QTest::newRow("step value -1") << CheckField::chkStep << 0 << -1;
        QTest::newRow("step index 5") << CheckField::chkStep << 5 << 1;
        QTest::newRow("step index -1") << CheckField::chkStep << -1 << 0;
        QTest::newRow("repeat value 3") << CheckField::chkRepeat << 0 << 3;
        QTest::newRow("repeat index 1") << CheckField::chkRepeat << 1 << 0;
        QTest::newRow("monitor value -1") << CheckField::chkMonitorMode << 0 << -1;
        QTest::newRow("show alert value 3") << CheckField::chkShowAlert << 0 << 3;
        QTest::newRow("channel value 3") << CheckField::chkEnableChannel << 1 << 3;
        QTest::newRow("channel index 3") << CheckField::chkEnableChannel << 3 << 1;
        QTest::newRow("channel index 5") << CheckField::chkEnableChannel << 5 << 0;
    }

    // A refused set must return false, leave every field as it was and emit no CheckChanged;
    // comparing the whole Fields list also catches a write to the wrong box.
    void settersRefuseWhatTheFieldCannotHold() {
        QFETCH(CheckField, field);
        QFETCH(int, index);
        QFETCH(int, value);

        CycleSettings settings;
        QSignalSpy checks(&settings, &CycleSettings::CheckChanged);
        const QStringList before = Fields(settings);
        QVERIFY(!settings.SetCheck(field, index, value));
        QCOMPARE(Fields(settings), before);
        QCOMPARE(checks.count(), 0);
    }

    // Temperature boxes are steps 1 to 5 by channels 0 to 2, and step time boxes are 1 to 5; every
    // index outside these must be refused.
    void textSettersRefuseUnknownBoxes() {
        CycleSettings settings;
        QSignalSpy texts(&settings, &CycleSettings::TextChanged);
        const QStringList before = Fields(settings);
        QVERIFY(!settings.SetTxtTempInput(0, 0, QStringLiteral("1")));
        QVERIFY(!settings.SetTxtTempInput(6, 0, QStringLiteral("1")));
        QVERIFY(!settings.SetTxtTempInput(1, 3, QStringLiteral("1")));
        QVERIFY(!settings.SetTxtTempInput(1, -1, QStringLiteral("1")));
        QVERIFY(!settings.SetTxtTimeInputN(0, QStringLiteral("1")));
        QVERIFY(!settings.SetTxtTimeInputN(6, QStringLiteral("1")));
        // The single interval box takes no index, so index 1 is refused.
        QVERIFY(!settings.SetText(TextField::txtIntervalInput, 1, 0, QStringLiteral("1")));
        QCOMPARE(Fields(settings), before);
        QCOMPARE(texts.count(), 0);
        // Reading an unknown box gives an empty QString.
        QCOMPARE(settings.txtTempInput(6, 0), QString());

        // The bounds themselves are boxes.
        QVERIFY(settings.SetTxtTempInput(5, 2, QStringLiteral("-5")));
        QVERIFY(settings.SetTxtTempInput(1, 0, QStringLiteral("3")));
        QCOMPARE(settings.txtTempInput(5, 2), QStringLiteral("-5"));
        QCOMPARE(settings.txtTempInput(1, 0), QStringLiteral("3"));
        // Setting box (1,0) must not touch box (1,2), which keeps its load value "20".
        QCOMPARE(settings.txtTempInput(1, 2), QStringLiteral("20"));
    }

    void signalsOnlyOnChange() {
        CycleSettings settings;
        QSignalSpy checks(&settings, &CycleSettings::CheckChanged);
        QSignalSpy texts(&settings, &CycleSettings::TextChanged);
        QSignalSpy formats(&settings, &CycleSettings::FormatChanged);
        QSignalSpy units(&settings, &CycleSettings::UnitChanged);

        // Each of these already holds the value being set, so the setters report success but
        // nothing is emitted.
        QVERIFY(settings.SetChkShowAlert(1));
        QVERIFY(settings.SetChkEnableChannel(0, 1));
        QVERIFY(settings.SetChkStep(4, 1));
        QCOMPARE(checks.count(), 0);
        // The identical second call is accepted but silent, so the two real changes give exactly
        // two entries.
        QVERIFY(settings.SetChkEnableChannel(2, 2));
        QVERIFY(settings.SetChkEnableChannel(2, 2));
        QVERIFY(settings.SetChkStep(4, 0));
        QCOMPARE(CheckChanges(checks),
                 QStringList({QStringLiteral("chkEnableChannel 2 2"), QStringLiteral("chkStep 4 0")}));

        settings.SetTxtTimeInput(QStringLiteral("48"));
        settings.SetTxtTempInput(2, 1, QStringLiteral("20"));
        QCOMPARE(texts.count(), 0);
        // Texts are kept as typed: blanks and a comma are a change of their own.
        settings.SetTxtTempInput(2, 1, QStringLiteral(" 20"));
        settings.SetTxtTempInput(2, 1, QStringLiteral(" 20"));
        settings.SetTxtTimeInputN(3, QStringLiteral("1,5"));
        // Three calls make two changes: the repeated " 20" is silent.
        QCOMPARE(texts.count(), 2);
        // TextChanged carries (field, step, channel, text).
        QCOMPARE(texts.at(0).at(0).value<TextField>(), TextField::txtTempInputN);
        QCOMPARE(texts.at(0).at(1).toInt(), 2);
        QCOMPARE(texts.at(0).at(2).toInt(), 1);
        QCOMPARE(texts.at(0).at(3).toString(), QStringLiteral(" 20"));
        QCOMPARE(texts.at(1).at(0).value<TextField>(), TextField::txtTimeInputN);
        QCOMPARE(texts.at(1).at(1).toInt(), 3);
        QCOMPARE(settings.txtTempInput(2, 1), QStringLiteral(" 20"));
        QCOMPARE(settings.txtTimeInputN(3), QStringLiteral("1,5"));

        // TE4a and minutes are the load values, so neither call emits.
        settings.SetFormat(ChillerProtocol::TE4a);
        settings.SetUnit(TimeUnit::Min);
        QCOMPARE(formats.count() + units.count(), 0);
        settings.SetFormat(ChillerProtocol::TE3);
        settings.SetFormat(ChillerProtocol::TE3);
        settings.SetUnit(TimeUnit::Hr);
        settings.SetUnit(TimeUnit::Hr);
        QCOMPARE(formats.count(), 1);
        QCOMPARE(formats.at(0).at(0).value<ChillerProtocol::DataFormat>(), ChillerProtocol::TE3);
        QCOMPARE(settings.Format(), ChillerProtocol::TE3);
        QCOMPARE(units.count(), 1);
        QCOMPARE(units.at(0).at(0).value<TimeUnit>(), TimeUnit::Hr);
    }

    void monitorModeSwitchesStepsAndRepeat() {
        CycleSettings settings;
        // A mixed start (step 1 grey, step 2 unchecked, Repeat unchecked, the rest checked) makes
        // only some boxes change when monitor mode turns on.
        QVERIFY(settings.SetChkStep(1, 2));
        QVERIFY(settings.SetChkStep(2, 0));
        QVERIFY(settings.SetChkRepeat(0));
        QSignalSpy checks(&settings, &CycleSettings::CheckChanged);

        // On: the box's own change first, then each step and Repeat through its setter, only where it
        // changes.
        QVERIFY(settings.SetChkMonitorMode(1));
        QVERIFY(settings.MonitorMode());
        // Turning on unchecks every step and Repeat. Step 2 and Repeat were already 0, so they are
        // absent from the list, and the monitor box's own change comes first.
        QCOMPARE(CheckChanges(checks),
                 QStringList({QStringLiteral("chkMonitorMode 0 1"), QStringLiteral("chkStep 0 0"),
                              QStringLiteral("chkStep 1 0"), QStringLiteral("chkStep 3 0"),
                              QStringLiteral("chkStep 4 0")}));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(settings.chkStep(i), 0);
        QCOMPARE(settings.chkRepeat(), 0);

        // Setting it again is no change and has no effect.
        settings.SetChkStep(0, 1);
        checks.clear();
        // Step 0 was checked again by hand; setting monitor mode to 1 a second time must leave it
        // checked.
        QVERIFY(settings.SetChkMonitorMode(1));
        QCOMPARE(checks.count(), 0);
        QCOMPARE(settings.chkStep(0), 1);

        // Off: all steps and Repeat checked, whatever they were.
        QVERIFY(settings.SetChkMonitorMode(0));
        QVERIFY(!settings.MonitorMode());
        // Turning off checks Repeat and every step not already checked; step 0 was 1 and so is
        // absent, and Repeat is listed before the steps.
        QCOMPARE(CheckChanges(checks),
                 QStringList({QStringLiteral("chkMonitorMode 0 0"), QStringLiteral("chkRepeat 0 1"),
                              QStringLiteral("chkStep 1 1"), QStringLiteral("chkStep 2 1"),
                              QStringLiteral("chkStep 3 1"), QStringLiteral("chkStep 4 1")}));

        // Grey is not monitor mode: leaving monitor mode for grey checks them all again.
        QVERIFY(settings.SetChkMonitorMode(1));
        // Going straight from 1 to 2 counts as leaving monitor mode, so the steps and Repeat come
        // back checked.
        QVERIFY(settings.SetChkMonitorMode(2));
        QVERIFY(!settings.MonitorMode());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(settings.chkStep(i), 1);
        QCOMPARE(settings.chkRepeat(), 1);

        // Other fields are left alone.
        QCOMPARE(settings.chkEnableChannel(0), 1);
        QCOMPARE(settings.chkShowAlert(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_CycleSettings)
#include "tst_cyclesettings.moc"

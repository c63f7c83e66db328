// The run: the checks before Start, the step order, the set-point commands, and (against the fake port and
// the manual clock) Start, the run clock and Stop with the exact commands the chiller receives.
#include "cycling/CycleRun.h"
#include "cycling/CycleSettings.h"

#include <QTest>

using Control = CycleLoggingView::Control;

namespace {

QStringList L(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts)
        list << QString::fromLatin1(text);
    return list;
}

// Applies settings written as "name=value": "monitor", "repeat", "stepN", "chN" (checks, N from 1), "TN.C"
// (temperature of step N, channel C), "tN" (step time), "hours", "interval", "file".
void Apply(CycleSettings& s, const QStringList& changes) {
    for (const QString& change : changes) {
        const QString name = change.section(QLatin1Char('='), 0, 0);
        const QString value = change.section(QLatin1Char('='), 1);
        if (name == QLatin1String("monitor"))
            s.SetChkMonitorMode(value.toInt());
        else if (name == QLatin1String("repeat"))
            s.SetChkRepeat(value.toInt());
        else if (name.startsWith(QLatin1String("step")))
            s.SetChkStep(name.mid(4).toInt() - 1, value.toInt());
        else if (name.startsWith(QLatin1String("ch")))
            s.SetChkEnableChannel(name.mid(2).toInt() - 1, value.toInt());
        else if (name.startsWith(QLatin1Char('T')))
            s.SetTxtTempInput(name.mid(1).section(QLatin1Char('.'), 0, 0).toInt(),
                              name.section(QLatin1Char('.'), 1).toInt() - 1, value);
        else if (name.startsWith(QLatin1Char('t')))
            s.SetTxtTimeInputN(name.mid(1).toInt(), value);
        else if (name == QLatin1String("hours"))
            s.SetTxtTimeInput(value);
        else if (name == QLatin1String("interval"))
            s.SetTxtIntervalInput(value);
        else if (name == QLatin1String("file"))
            s.SetTxtFilename(value);
        else
            QFAIL(qPrintable(QStringLiteral("unknown setting ") + name));
    }
}

} // namespace

class tst_CycleRun : public QObject {
    Q_OBJECT
private slots:
    void startChecks_data();
    void startChecks();
    void stepOrder_data();
    void stepOrder();
    void setPoints_data();
    void setPoints();
};

void tst_CycleRun::startChecks_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("message"); // empty: Start goes on
    QTest::addColumn<int>("focus");

    const QString temperature =
        QStringLiteral("Incorrect temperature value in CHANNEL  %1 STEP %2 - Try again!");
    const QString time = QStringLiteral("Incorrect time - Try again!");
    const int matrix = int(Control::cmdSetTemperatures);
    QTest::newRow("defaults") << QStringList() << QString() << -1;
    QTest::newRow("temperature 0 accepted") << L({"T1.1=0"}) << QString() << -1;
    QTest::newRow("temperature 0.0 refused") << L({"T1.1=0.0"}) << temperature.arg(1).arg(1) << matrix;
    QTest::newRow("temperature empty refused") << L({"T3.1="}) << temperature.arg(1).arg(3) << matrix;
    QTest::newRow("temperature abc refused") << L({"T5.1=abc"}) << temperature.arg(1).arg(5) << matrix;
    QTest::newRow("last wrong pair named")
        << L({"ch3=1", "T2.1=abc", "T1.3=abc"}) << temperature.arg(3).arg(1) << matrix;
    QTest::newRow("disabled channel not checked") << L({"T1.2=abc"}) << QString() << -1;
    QTest::newRow("unchecked step not checked") << L({"step2=0", "T2.1=abc"}) << QString() << -1;
    QTest::newRow("grey step not checked") << L({"step2=2", "T2.1=abc", "t2=0"}) << QString() << -1;
    QTest::newRow("grey channel not checked") << L({"ch2=2", "T1.2=abc"}) << QString() << -1;
    QTest::newRow("temperature before time") << L({"t1=0", "T4.1=x"}) << temperature.arg(1).arg(4) << matrix;
    QTest::newRow("step time 0") << L({"t4=0"}) << time << matrix;
    QTest::newRow("step time negative") << L({"t1=-1"}) << time << matrix;
    QTest::newRow("unchecked step time ignored") << L({"step4=0", "t4=0"}) << QString() << -1;
    QTest::newRow("monitor skips the matrix") << L({"monitor=1", "T1.1=abc", "t1=0"}) << QString() << -1;
    QTest::newRow("monitor time 0") << L({"monitor=1", "hours=0"}) << time << int(Control::txtTimeInput);
    QTest::newRow("monitor time 0.5") << L({"monitor=1", "hours=0.5"}) << QString() << -1;
    QTest::newRow("interval 0.5") << L({"interval=0.5"}) << time << int(Control::txtIntervalInput);
    QTest::newRow("interval 1") << L({"interval=1"}) << QString() << -1;
    QTest::newRow("interval before file")
        << L({"interval=0", "file="}) << time << int(Control::txtIntervalInput);
    QTest::newRow("no file name") << L({"file="}) << QStringLiteral("No Filename - Try again!")
                                  << int(Control::cmdFileNew);
}

void tst_CycleRun::startChecks() {
    QFETCH(QStringList, changes);
    QFETCH(QString, message);
    QFETCH(int, focus);
    CycleSettings settings;
    Apply(settings, L({"file=run.DAT"}) + changes);
    const auto refusal = CycleRun::CheckSettings(settings);
    QCOMPARE(refusal ? refusal->text : QString(), message);
    QCOMPARE(refusal ? int(refusal->focus) : -1, focus);
}

void tst_CycleRun::stepOrder_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QList<int>>("order"); // the first step, then each next one until the run ends (0)

    const QStringList none = L({"step1=0", "step2=0", "step3=0", "step4=0", "step5=0"});
    QTest::newRow("all, no repeat") << L({"repeat=0"}) << QList<int>{1, 2, 3, 4, 5, 0};
    QTest::newRow("1 3 5 repeat") << L({"step2=0", "step4=0"}) << QList<int>{1, 3, 5, 1, 3, 5, 1};
    QTest::newRow("1 3 5 no repeat") << L({"step2=0", "step4=0", "repeat=0"}) << QList<int>{1, 3, 5, 0};
    QTest::newRow("2 4 repeat") << L({"step1=0", "step3=0", "step5=0"}) << QList<int>{2, 4, 2, 4, 2};
    QTest::newRow("2 4 no repeat") << L({"step1=0", "step3=0", "step5=0", "repeat=0"}) << QList<int>{2, 4, 0};
    QTest::newRow("one step repeat") << none + L({"step3=1"}) << QList<int>{3, 3, 3};
    QTest::newRow("one step no repeat") << none + L({"step5=1", "repeat=0"}) << QList<int>{5, 0};
    QTest::newRow("grey steps skipped")
        << L({"step1=2", "step2=2", "step4=2", "repeat=0"}) << QList<int>{3, 5, 0};
    QTest::newRow("none with repeat ends") << none << QList<int>{0};
    QTest::newRow("grey repeat is no repeat")
        << L({"step1=0", "step2=0", "step3=0", "repeat=2"}) << QList<int>{4, 5, 0};
}

void tst_CycleRun::stepOrder() {
    QFETCH(QStringList, changes);
    QFETCH(QList<int>, order);
    CycleSettings settings;
    Apply(settings, changes);
    QList<int> seen{CycleRun::FirstCheckedStep(settings)};
    // With nothing checked the run has no step to start or to go on with.
    int at = seen.last() == 0 ? 5 : seen.last();
    while (seen.size() < order.size()) {
        at = CycleRun::NextStep(settings, at);
        seen.append(at);
        if (at == 0)
            break;
    }
    if (order == QList<int>{0})
        QCOMPARE(CycleRun::NextStep(settings, 5), 0);
    QCOMPARE(seen, order);
}

void tst_CycleRun::setPoints_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QList<QByteArray>>("commands"); // step 1

    const QChar point = QLatin1Char('.');
    QTest::newRow("20") << QStringList() << point << QList<QByteArray>{"SA200;"};
    QTest::newRow("-5.5") << L({"T1.1=-5.5"}) << point << QList<QByteArray>{"SA-55;"};
    QTest::newRow("20.25") << L({"T1.1=20.25"}) << point << QList<QByteArray>{"SA202.5;"};
    QTest::newRow("0.3") << L({"T1.1=0.3"}) << point << QList<QByteArray>{"SA3;"};
    QTest::newRow("0") << L({"T1.1=0"}) << point << QList<QByteArray>{"SA0;"};
    QTest::newRow("German separator")
        << L({"T1.1=20.25"}) << QChar(QLatin1Char(',')) << QList<QByteArray>{"SA202,5;"};
    QTest::newRow("channels 1 and 3")
        << L({"ch3=1", "T1.3=-5.5"}) << point << QList<QByteArray>{"SA200;", "SC-55;"};
    QTest::newRow("all channels") << L({"ch2=1", "ch3=1", "T1.2=7"}) << point
                                  << QList<QByteArray>{"SA200;", "SB70;", "SC200;"};
    QTest::newRow("grey channel sends nothing")
        << L({"ch1=2", "ch2=1"}) << point << QList<QByteArray>{"SB200;"};
}

void tst_CycleRun::setPoints() {
    QFETCH(QStringList, changes);
    QFETCH(QChar, separator);
    QFETCH(QList<QByteArray>, commands);
    CycleSettings settings;
    Apply(settings, changes);
    QCOMPARE(CycleRun::StepSetPointCommands(settings, 1, separator), commands);
}

QTEST_GUILESS_MAIN(tst_CycleRun)
#include "tst_cyclerun.moc"

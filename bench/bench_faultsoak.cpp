// A fault soak: a monitor run on the manual clock against the chiller simulator on a pseudo-terminal, through
// the machine's own serial port, while faults drawn from a fixed seed hit the line: silences under 5 s of the
// injected clock (false time-outs) and over 5 s (the "Timeout Error" box, answered Retry, sometimes with
// readings arriving while it is up), garbage bursts, split lines, alarm lines, and hang-ups of the line
// followed by a replug (the port's report answered OK, the time-out boxes Retry).
//
// The clock moves 2 s at every reception and the interval is 1 s, so every complete reading is due when it
// is handled. Afterwards the data file is checked against the simulator's own log of the readings it sent and
// of its alarm lines: each sent reading is expected, or at risk in a window where the program drops
// readings (a reading joined to garbage of at most 256 bytes, more than 256 bytes held while the box was up,
// in flight at a hang-up, sent before the port was reopened, sent while the run stopped).
//
//   bench_faultsoak [--seed N] [--faults N] [--hangups N] [--period-ms MS] [--folder DIR]
//
// The time-out keeps its 5000 ms: the false time-out test compares whole seconds of the clock with the
// timer's interval, so only that interval puts the line between false and real at 5 s of the injected clock.
// Each silence therefore costs 5 s of real time; the default of 40 faults takes about 2 to 3 minutes.
#include "ProcessUsage.h"
#include "SimProcess.h"
#include "TestPlatform.h"

#include "cycling/CycleLogging.h"
#include "platform/ProgramState.h"
#include "platform/QtSerialPort.h"
#include "platform/SerialPort.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

class NullView : public CycleLoggingView {
public:
    void SetRunControls(bool) override {}
    void ShowStatusBars(const StatusBarPanels&) override {}
    void AppendOutput(const QByteArray&) override {}
    void AlertMessage(const QByteArray&) override {}
    void SetStopCycling(bool) override {}
    void UnloadOutput() override {}
    void SetFocus(Control) override {}
};

enum class Fault { ShortSilence, LongSilence, Garbage, Split, Alarm, HangUp };

const char* FaultName(Fault fault) {
    switch (fault) {
    case Fault::ShortSilence:
        return "silence under 5 s";
    case Fault::LongSilence:
        return "silence of 5 s or more";
    case Fault::Garbage:
        return "garbage burst";
    case Fault::Split:
        return "split line";
    case Fault::Alarm:
        return "alarm line";
    case Fault::HangUp:
        return "hang-up and replug";
    }
    return "?";
}

// Readings [from, to) of the simulator's log that the program may drop by its own rules, and why.
struct Risk {
    qsizetype from;
    qsizetype to;
    QByteArray reason;
};

// Readings the simulator sent while the time-out box was up; whether they may be lost depends on their size.
struct HeldRange {
    qsizetype from;
    qsizetype to;
};

struct AlarmSent {
    qsizetype before; // readings sent before it
    QByteArray line;
};

const QByteArray ReasonGarbage = "joined to a garbage prefix of at most 256 bytes";
const QByteArray ReasonHeld = "over 256 characters held while the box was up";
const QByteArray ReasonHangUp = "in flight at the hang-up";
const QByteArray ReasonReopen = "sent before the port was reopened";
const QByteArray ReasonStop = "sent while the run stopped";

class Soak {
public:
    Soak(quint32 seedValue, int faults, int hangUpCount, int periodMs, const QString& folder)
        : seed(seedValue), random(seedValue), faultCount(faults), hangUps(hangUpCount), period(periodMs),
          folderPath(folder.isEmpty() ? test.folder.path() : folder) {}

    int Run();

private:
    bool Setup();
    void Inject(Fault fault);
    void ShortSilence();
    void LongSilence();
    void HangUp();
    void Garbage();
    void Split();
    void Alarm();
    void OnBox(int index);
    int Report(double cpu, double wallSeconds, long rssStart, long rssEnd);

    bool WaitUntil(const std::function<bool()>& done, int timeoutMs, const char* what);
    void RunFor(int ms);
    bool WaitReadings(qsizetype count);
    bool Control(const QByteArray& line);
    // Moves the clock on until `seconds` whole seconds have passed since the link last heard the chiller.
    void SilenceFor(qint64 seconds);
    bool WaitForTimeoutBox(const char* what);

    TestPlatform test;
    quint32 seed;
    QRandomGenerator random;
    int faultCount;
    int hangUps;
    int period;
    QString folderPath;
    SimProcess sim;
    ProgramState state;
    NullView view;
    std::unique_ptr<CycleLogging> logic;
    QString dataPath;

    bool failed = false;
    QStringList failures;
    QMap<QByteArray, int> injected;
    QMap<QByteArray, int> hangUpKinds;
    QMap<QString, int> boxesByTitle;
    int timeoutBoxes = 0;
    int timeoutBoxesDue = 0;
    int portReports = 0;
    int firings = 0;
    std::function<void()> boxAction; // what the episode does while a time-out box is up
    QList<Risk> risks;
    QList<HeldRange> held;
    QList<AlarmSent> alarms;
};

bool Soak::WaitUntil(const std::function<bool()>& done, int timeoutMs, const char* what) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            failures << QStringLiteral("HANG: no %1 within %2 ms").arg(QLatin1String(what)).arg(timeoutMs);
            failed = true;
            return false;
        }
        RunFor(20); // looking more often only adds the bench's own CPU to the figure
    }
    return true;
}

void Soak::RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Soak::WaitReadings(qsizetype count) {
    const qsizetype target = sim.SentReadings().size() + count;
    return WaitUntil([&] { return sim.SentReadings().size() >= target; }, 5000 + int(count) * period * 4,
                     "readings from the simulator");
}

bool Soak::Control(const QByteArray& line) {
    if (sim.CommandAndWait(line))
        return true;
    failures << QStringLiteral("the simulator did not carry out \"%1\"").arg(QString::fromLatin1(line));
    failed = true;
    return false;
}

void Soak::SilenceFor(qint64 seconds) {
    const qint64 since = logic->Link().SecondsSinceLastComm();
    if (seconds > since)
        test.clock.Advance(int(seconds - since));
}

bool Soak::WaitForTimeoutBox(const char* what) {
    ++timeoutBoxesDue;
    const int before = timeoutBoxes;
    return WaitUntil([&] { return timeoutBoxes > before && !logic->Run().TimeoutPending; }, 12000, what);
}

bool Soak::Setup() {
    const QString linkPath = QDir(folderPath).filePath(QStringLiteral("chiller"));
    if (!sim.Start({QStringLiteral("--link"), linkPath, QStringLiteral("--period-ms"),
                    QString::number(period), QStringLiteral("--tau-s"), QStringLiteral("0"),
                    QStringLiteral("--distinct")})) {
        failures << sim.Error();
        return false;
    }
    QFile ini(QDir(folderPath).filePath(QStringLiteral("ports.ini")));
    if (!ini.open(QIODevice::WriteOnly)) {
        failures << QStringLiteral("cannot write ports.ini");
        return false;
    }
    ini.write("COM1=" + QFile::encodeName(linkPath) + "\n");
    ini.close();
    const QString folder = folderPath;
    test.platform.NewSerialPort = [folder] { return std::make_unique<QtSerialPort>(folder); };
    test.prompter.whileShown = [this](int index) { OnBox(index); };

    logic = std::make_unique<CycleLogging>(state, test.platform, view);
    logic->Load();
    CycleSettings& s = logic->Settings();
    s.SetChkMonitorMode(1);
    s.SetTxtTimeInput(QStringLiteral("10000")); // hours: the run outlasts the soak, which stops it
    s.SetTxtIntervalInput(QStringLiteral("1"));
    s.SetFormat(ChillerProtocol::TE4);
    s.SetChkFileLog(1);
    dataPath = QDir(folderPath).filePath(QStringLiteral("soak.DAT"));
    QFile::remove(dataPath);
    QFile::remove(CycleLink::TimeoutLogPath(dataPath));
    s.SetTxtFilename(dataPath);

    // The injected clock follows the line: 2 s a reception, then the clock's tick sees it at once.
    QObject::connect(&logic->Link().Port(), &SerialPort::OnComm, logic.get(), [this] {
        if (!logic->Run().Running)
            return;
        test.clock.Advance(2);
        logic->TemperatureClockTick();
    });
    QObject::connect(&logic->Link(), &CycleLink::TimedOut, logic.get(), [this] { ++firings; });

    logic->cmdStart_Click();
    if (!logic->Run().Running) {
        failures << QStringLiteral("the run did not start");
        return false;
    }
    return WaitUntil([&] { return !logic->Run().FirstReadingPending; }, 5000, "first stored reading");
}

void Soak::OnBox(int index) {
    // A copy: a box shown meanwhile (the port report under a time-out box) grows the list.
    const ScriptedPrompter::Box box = test.prompter.boxes.at(index);
    ++boxesByTitle[box.title];
    if (box.title == QStringLiteral("Timeout Error")) {
        ++timeoutBoxes;
        if (box.buttons != Prompter::Buttons::RetryCancel) {
            failures << QStringLiteral("a time-out box without Retry");
            failed = true;
        }
        if (boxAction)
            boxAction();
    } else if (box.title == QStringLiteral("COM PORT ERROR")) {
        ++portReports;
    } else {
        failures << QStringLiteral("unexpected box \"%1\": %2").arg(box.title, box.text.simplified());
        failed = true;
    }
}

void Soak::Inject(Fault fault) {
    ++injected[FaultName(fault)];
    switch (fault) {
    case Fault::ShortSilence:
        return ShortSilence();
    case Fault::LongSilence:
        return LongSilence();
    case Fault::Garbage:
        return Garbage();
    case Fault::Split:
        return Split();
    case Fault::Alarm:
        return Alarm();
    case Fault::HangUp:
        return HangUp();
    }
}

void Soak::ShortSilence() {
    const qint64 seconds = random.bounded(2, 5);
    if (!Control("silent"))
        return;
    RunFor(100); // a reading on its way still arrives
    SilenceFor(seconds);
    const int before = firings;
    const int boxes = timeoutBoxes;
    if (!WaitUntil([&] { return firings > before; }, 8000, "false time-out"))
        return;
    if (timeoutBoxes != boxes) {
        failures << QStringLiteral("a silence of %1 s brought the time-out box").arg(seconds);
        failed = true;
    }
    Control("talk");
}

void Soak::LongSilence() {
    const qint64 seconds = random.bounded(5, 61);
    const qsizetype whileUp = random.bounded(100) < 60 ? random.bounded(1, 10) : 0;
    if (!Control("silent"))
        return;
    RunFor(100);
    SilenceFor(seconds);
    boxAction = [this, whileUp] {
        if (whileUp == 0 || !Control("talk"))
            return;
        const qsizetype from = sim.SentBeforeLastControl();
        WaitUntil([&] { return sim.SentReadings().size() >= from + whileUp; }, 5000, "readings while boxed");
        if (!Control("silent"))
            return;
        held.append({from, sim.SentBeforeLastControl()});
        RunFor(100); // they reach the program while the box is still up
    };
    WaitForTimeoutBox("time-out box after a long silence");
    boxAction = nullptr;
    Control("talk");
}

void Soak::HangUp() {
    // Three ways for the line to go down: between readings, in the middle of a reading (its first half
    // received, the rest never sent), or while the time-out box of a silence is up.
    const int variant = random.bounded(3);
    const int reports = portReports;
    qsizetype cut = -1;
    qsizetype inFlight = -1;
    if (variant == 2) {
        ++hangUpKinds["under the time-out box"];
        if (!Control("silent"))
            return;
        RunFor(100);
        SilenceFor(random.bounded(5, 31));
        boxAction = [&] {
            if (!Control("hangup"))
                return;
            cut = sim.SentBeforeLastControl();
            WaitUntil([&] { return portReports > reports; }, 5000, "report of the port failed under the box");
        };
        WaitForTimeoutBox("time-out box before the hang-up");
        boxAction = nullptr;
        // Heard again only once replugged.
        if (!Control("talk") || cut < 0)
            return;
    } else {
        if (variant == 1) {
            ++hangUpKinds["in the middle of a reading"];
            const qsizetype before = sim.SentReadings().size();
            if (!Control("split 400"))
                return;
            // The split reading and any queued behind its second half never reach the line.
            inFlight = sim.SentReadings().size();
            if (!WaitUntil([&] { return sim.SentReadings().size() > inFlight; }, 5000, "split reading"))
                return;
            inFlight = std::max(before, inFlight);
            RunFor(100);
        }
        if (!Control("hangup"))
            return;
        cut = sim.SentBeforeLastControl();
        if (!WaitUntil([&] { return portReports > reports; }, 5000, "report of the failed port"))
            return;
    }
    if (cut > 0)
        risks.append({inFlight >= 0 ? inFlight : cut - 1, cut, ReasonHangUp});
    // Replugged while the first or the second time-out box is up; a Retry before it finds the port still
    // gone.
    const int boxes = random.bounded(1, 3);
    qsizetype replugged = -1;
    for (int box = 1; box <= boxes && !failed; ++box) {
        SilenceFor(random.bounded(5, 31));
        boxAction = [&, box, boxes] {
            if (box != boxes || !Control("replug"))
                return;
            replugged = sim.SentBeforeLastControl();
            if (!sim.WaitForDevice(5000)) {
                failures << QStringLiteral("no device after replug");
                failed = true;
            }
        };
        WaitForTimeoutBox("time-out box while the line is down");
        boxAction = nullptr;
    }
    if (replugged >= 0)
        risks.append({replugged, sim.SentReadings().size() + 2, ReasonReopen});
    WaitUntil([&] { return logic->Link().PortOpen(); }, 5000, "port reopened after Retry");
}

void Soak::Garbage() {
    const int bytes = random.bounded(1, 601);
    if (!Control("garbage " + QByteArray::number(bytes)))
        return;
    // More than 256 bytes are emptied by the next reception before the reading is appended.
    const qsizetype next = sim.SentBeforeLastControl();
    if (bytes <= 256)
        risks.append({next, next + 1, ReasonGarbage});
}

void Soak::Split() {
    Control("split " + QByteArray::number(random.bounded(10, 400)));
}

void Soak::Alarm() {
    const int count = random.bounded(1, 3);
    for (int i = 0; i < count; ++i) {
        const QByteArray code = QByteArray::number(random.bounded(1, 100));
        if (!Control("alarm " + code))
            return;
        alarms.append({sim.SentBeforeLastControl(), ">ALARM: " + code});
    }
}

int Soak::Run() {
    QElapsedTimer wall;
    wall.start();
    if (!Setup()) {
        for (const QString& failure : std::as_const(failures))
            std::printf("%s\n", qPrintable(failure));
        return 2;
    }

    // The plan: faults in random order, the hang-ups among them.
    QList<Fault> plan;
    for (int i = 0; i < faultCount; ++i)
        plan.append(Fault(random.bounded(5)));
    for (int i = 0; i < hangUps; ++i)
        plan.insert(random.bounded(int(plan.size()) + 1), Fault::HangUp);

    WaitReadings(20);
    const long rssStart = RssKiB();
    const double cpuStart = CpuSeconds();
    for (const Fault fault : std::as_const(plan)) {
        if (failed || !logic->Run().Running)
            break;
        Inject(fault);
        WaitReadings(random.bounded(8, 26));
    }
    if (!logic->Run().Running && !failed) {
        failures << QStringLiteral("the run ended during the soak (status %1)").arg(logic->Run().StatusText);
        failed = true;
    }
    const double cpu = CpuSeconds() - cpuStart;
    const long rssEnd = RssKiB();

    const qsizetype beforeStop = sim.SentReadings().size();
    logic->Stop();
    RunFor(200); // the simulator's last log lines
    const qsizetype sentCount = sim.SentReadings().size();
    if (beforeStop > 0)
        risks.append({beforeStop - 1, sentCount, ReasonStop});
    return Report(cpu, wall.nsecsElapsed() / 1e9, rssStart, rssEnd);
}

int Soak::Report(double cpu, double wallSeconds, long rssStart, long rssEnd) {
    const QList<QByteArray> sent = sim.SentReadings();
    QList<QByteArray> reason(sent.size());
    for (const Risk& risk : std::as_const(risks))
        for (qsizetype i = std::max<qsizetype>(0, risk.from); i < std::min(risk.to, sent.size()); ++i)
            if (reason[i].isEmpty())
                reason[i] = risk.reason;
    // Held readings are safe while the buffer stays within 256 characters until the first reception after
    // the box, which empties a longer one.
    int heldOver = 0;
    for (const HeldRange& range : std::as_const(held)) {
        qsizetype bytes = 0;
        for (qsizetype i = range.from; i < range.to && i < sent.size(); ++i)
            bytes += sent[i].size();
        if (bytes <= 256)
            continue;
        ++heldOver;
        for (qsizetype i = range.from; i < range.to && i < sent.size(); ++i)
            if (reason[i].isEmpty())
                reason[i] = ReasonHeld;
    }

    QFile file(dataPath);
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    QList<QByteArray> lines = data.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    qsizetype cursor = 0;
    qsizetype alarmCursor = 0;
    qsizetype storedExpected = 0;
    qsizetype lost = 0;
    qsizetype corrupt = 0;
    qsizetype outOfOrder = 0;
    qsizetype alarmsRight = 0;
    qsizetype alarmsWrong = 0;
    QMap<QByteArray, qsizetype> riskStored;
    QMap<QByteArray, qsizetype> riskDropped;
    QStringList lostAt;
    const auto missing = [&](qsizetype i) {
        if (!reason[i].isEmpty()) {
            ++riskDropped[reason[i]];
            return;
        }
        ++lost;
        if (lostAt.size() < 10)
            lostAt << QString::number(i);
    };
    for (const QByteArray& raw : std::as_const(lines)) {
        if (!raw.endsWith('\r')) {
            ++corrupt;
            continue;
        }
        const QByteArray line = raw.chopped(1);
        const qsizetype attachedAt = line.indexOf("  >");
        const QByteArray reading = (attachedAt < 0 ? line : line.left(attachedAt)) + "\r\n";
        const QByteArray attached = attachedAt < 0 ? QByteArray() : line.mid(attachedAt + 1);
        const qsizetype at = sent.indexOf(reading, cursor);
        if (at < 0) {
            ++(sent.indexOf(reading) >= 0 ? outOfOrder : corrupt);
            continue;
        }
        for (qsizetype i = cursor; i < at; ++i)
            missing(i);
        if (reason[at].isEmpty())
            ++storedExpected;
        else
            ++riskStored[reason[at]];
        cursor = at + 1;
        QByteArray due;
        while (alarmCursor < alarms.size() && alarms[alarmCursor].before <= at)
            due += ' ' + alarms[alarmCursor++].line;
        if (!due.isEmpty() || !attached.isEmpty())
            ++(due == attached ? alarmsRight : alarmsWrong);
    }
    for (qsizetype i = cursor; i < sent.size(); ++i)
        missing(i);
    const qsizetype expected = std::count(reason.cbegin(), reason.cend(), QByteArray());

    QFile tim(CycleLink::TimeoutLogPath(dataPath));
    QByteArray timText;
    if (tim.open(QIODevice::ReadOnly))
        timText = tim.readAll();

    std::printf("fault soak: seed %u, %d faults and %d hang-ups, readings every %d ms\n", seed, faultCount,
                hangUps, period);
    std::printf("wall time               %.1f s; injected run time %.2f h\n", wallSeconds,
                double(logic->Run().RunSeconds) / 3600.0);
    std::printf("faults injected        ");
    for (auto it = injected.cbegin(); it != injected.cend(); ++it)
        std::printf(" %s %d;", it.key().constData(), it.value());
    std::printf("\n  hang-ups              %d between readings;",
                injected.value(FaultName(Fault::HangUp)) - hangUpKinds.value("under the time-out box") -
                    hangUpKinds.value("in the middle of a reading"));
    for (auto it = hangUpKinds.cbegin(); it != hangUpKinds.cend(); ++it)
        std::printf(" %d %s;", it.value(), it.key().constData());
    std::printf("\nboxes shown            ");
    for (auto it = boxesByTitle.cbegin(); it != boxesByTitle.cend(); ++it)
        std::printf(" \"%s\" %d;", qPrintable(it.key()), it.value());
    std::printf("\ntime-outs               %d ran out: %lld false, %lld real (time-out log)\n", firings,
                qlonglong(timText.count("= False Timeout, bypassed!")),
                qlonglong(timText.count("= Timeout Error Occurred.")));
    std::printf("readings sent           %lld\n", qlonglong(sent.size()));
    std::printf("records expected        %lld\n", qlonglong(expected));
    std::printf("records stored          %lld (%lld expected ones)\n", qlonglong(lines.size()),
                qlonglong(storedExpected));
    std::printf("lost                    %lld%s%s\n", qlonglong(lost), lostAt.isEmpty() ? "" : ", readings ",
                qPrintable(lostAt.join(u' ')));
    std::printf("extra/corrupt           %lld, out of order or repeated %lld\n", qlonglong(corrupt),
                qlonglong(outOfOrder));
    std::printf("alarm attachments       %lld right, %lld wrong (%lld alarm lines sent)\n",
                qlonglong(alarmsRight), qlonglong(alarmsWrong), qlonglong(alarms.size()));
    std::printf("drop windows            (stored / dropped)\n");
    for (const QByteArray& why : {ReasonGarbage, ReasonHeld, ReasonHangUp, ReasonReopen, ReasonStop})
        std::printf("  %-48s %lld / %lld\n", why.constData(), qlonglong(riskStored.value(why)),
                    qlonglong(riskDropped.value(why)));
    std::printf("boxes with readings held %lld, of which over 256 characters %d\n", qlonglong(held.size()),
                heldOver);
    // The bench's own copy of the simulator's log grows with every reading; the program's share is the rest.
    qsizetype logBytes = 0;
    for (const QByteArray& reading : sent)
        logBytes += reading.capacity() + qsizetype(sizeof(QByteArray)) + 32; // 32: block headers, roughly
    std::printf("RSS start / end         %ld kB / %ld kB: growth %ld kB, of which the bench's copy of the "
                "simulator's log about %lld kB\n",
                rssStart, rssEnd, rssEnd - rssStart, qlonglong(logBytes / 1024));
    std::printf("CPU                     %.2f s during the soak (%.1f us per reading sent)\n", cpu,
                sent.isEmpty() ? 0.0 : 1e6 * cpu / double(sent.size()));
    // Each silence of 5 s or more brings one box, and a port that fails is reported once.
    if (timeoutBoxes != timeoutBoxesDue)
        failures
            << QStringLiteral("%1 time-out boxes where %2 were due").arg(timeoutBoxes).arg(timeoutBoxesDue);
    const int hangUpsDone = injected.value(FaultName(Fault::HangUp));
    if (portReports != hangUpsDone)
        failures << QStringLiteral("%1 port reports for %2 hang-ups").arg(portReports).arg(hangUpsDone);
    for (const QString& failure : std::as_const(failures))
        std::printf("FAILURE: %s\n", qPrintable(failure));
    const bool ok = failures.isEmpty() && lost == 0 && corrupt == 0 && outOfOrder == 0 && alarmsWrong == 0;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fault soak of a monitor run against chiller-sim."));
    parser.addHelpOption();
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the faults."),
                                        QStringLiteral("N"), QStringLiteral("20261213"));
    const QCommandLineOption faultsOption(QStringLiteral("faults"), QStringLiteral("Faults to inject."),
                                          QStringLiteral("N"), QStringLiteral("40"));
    const QCommandLineOption periodOption(QStringLiteral("period-ms"),
                                          QStringLiteral("Interval of the simulator's readings."),
                                          QStringLiteral("MS"), QStringLiteral("50"));
    const QCommandLineOption folderOption(QStringLiteral("folder"),
                                          QStringLiteral("Folder of the files (default: a temporary one)."),
                                          QStringLiteral("DIR"));
    const QCommandLineOption hangUpsOption(
        QStringLiteral("hangups"),
        QStringLiteral("Hang-ups among them (default: one in twenty, at least one)."), QStringLiteral("N"));
    parser.addOptions({seedOption, faultsOption, hangUpsOption, periodOption, folderOption});
    parser.process(app);

    if (qEnvironmentVariableIsEmpty("GLEMO_SIM"))
        qputenv("GLEMO_SIM", GLEMO_SIM_PATH);
    const quint32 seed = parser.value(seedOption).toUInt();
    std::printf("seed %u (bench_faultsoak --seed %u repeats the faults)\n", seed, seed);
    std::fflush(stdout);
    const int faults = std::max(1, parser.value(faultsOption).toInt());
    const int hangUps = parser.isSet(hangUpsOption) ? std::max(0, parser.value(hangUpsOption).toInt())
                                                    : std::max(1, faults / 20);
    Soak soak(seed, faults, hangUps, std::max(10, parser.value(periodOption).toInt()),
              parser.value(folderOption));
    return soak.Run();
}

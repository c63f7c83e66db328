// A fault soak: a run on the manual clock against the chiller simulator on a pseudo-terminal, through the
// machine's own serial port, while faults drawn from a fixed seed hit the line: silences under 5 s of the
// injected clock (false time-outs) and over 5 s (the "Timeout Error" box, answered Retry, sometimes with
// readings arriving while it is up), garbage bursts, split lines, alarm lines, and hang-ups of the line
// followed by a replug (the port's report answered OK, the time-out boxes Retry). The bench answers each box
// the run asks at its next look at the line, after what its episode does while that box is up.
//
// The clock moves a fixed step at every reception, before the program handles it, and the run clock ticks
// then. A tap on the port writes what each read gave the program and the run second it came at to files, so
// that the oracle knows when every line reached the program. Afterwards the data file is checked against the
// simulator's own log of the readings it sent: each sent reading is expected or not by the storing schedule,
// modelled here on whole seconds with the interval, or at risk in a window where the program drops readings
// (joined to a garbage burst, more than 256 bytes held while the box was up, in flight at a hang-up, sent
// before the port was reopened, sent while the run stopped); an at-risk reading counts by what became of it.
//
//   bench_faultsoak [--seed N] [--faults N] [--hangups N] [--period-ms MS] [--folder DIR]
//       a monitor run stopped after the faults, 2 s of clock a reception, interval 1 s, TE4
//   bench_faultsoak --long [--seed N] [--faults N] [--hangups N] [--period-ms MS] [--folder DIR]
//       both long soaks, about 8 minutes (scripts/soak builds and runs them):
//       a 48-hour monitor run, 24 s a reception, interval 30 s, TE4a, ended by its own clock;
//       an 8-hour cycle with Repeat (steps 1, 2 and 4 of 7, 11 and 5 minutes, channels 1 and 3), 6 s a
//       reception, interval 10 s, TE4a in seconds, stopped at 8 hours; its set-point commands are checked
//   bench_faultsoak --run monitor48|cycle8 ...   one of them
//
// The time-out keeps its 5000 ms: the false time-out test compares whole seconds of the clock with the
// timer's interval, so only that interval puts the line between false and real at 5 s of the injected clock.
// Each silence therefore costs 5 s of real time. Faults are kept out of the last quarter hour of a long run
// and, in the cycle, out of the last 150 s of a step, where the clock would otherwise be moved by the bench
// across a step change that the line cannot answer.
#include "MachinePort.h"
#include "NullCycleView.h"
#include "ProcessUsage.h"
#include "SimProcess.h"
#include "TestPlatform.h"

#include "cycling/CycleLogging.h"
#include "cycling/CycleSettings.h"
#include "cycling/RunEngine.h"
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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The machine's serial port with a tap on what each read hands the program.
class TappedPort : public SerialPort {
public:
    TappedPort(const QString& programFolder, std::function<void(const QByteArray&)> tap)
        : inner(programFolder), onRead(std::move(tap)) {
        connect(&inner, &SerialPort::OnComm, this, &SerialPort::OnComm);
        connect(&inner, &SerialPort::Failed, this, &SerialPort::Failed);
    }
    void SetCommPort(int port) override { inner.SetCommPort(port); }
    int CommPort() const override { return inner.CommPort(); }
    void SetLineSettings(const LineSettings& settings) override { inner.SetLineSettings(settings); }
    bool PortOpen() const override { return inner.PortOpen(); }
    bool SetPortOpen(bool open) override { return inner.SetPortOpen(open); }
    [[nodiscard]] bool Output(const QByteArray& bytes) override { return inner.Output(bytes); }
    QByteArray Input() override {
        const QByteArray bytes = inner.Input();
        onRead(bytes);
        return bytes;
    }
    QString DeviceName() const override { return inner.DeviceName(); }
    QString LastError() const override { return inner.LastError(); }
    ErrorKind LastErrorKind() const override { return inner.LastErrorKind(); }

private:
    QtSerialPort inner;
    std::function<void(const QByteArray&)> onRead;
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

// One step of the soak's cycle: its time in seconds, the temperatures of channels 1 and 3, and the set-point
// commands the chiller must receive for them.
struct CycleStep {
    int step;
    int seconds;
    const char* channel1;
    const char* channel3;
    QByteArray commands;
};

const QList<CycleStep> SoakCycle = {
    {1, 420, "20", "-5.5", "SA200;SC-55;"},
    {2, 660, "35.5", "12", "SA355;SC120;"},
    {4, 300, "4", "0", "SA40;SC0;"},
};

// What a soak runs: how long on the injected clock (0: until the faults are done), how far the clock moves
// a reception, the interval, the format and the kind of run.
struct RunPlan {
    QByteArray name;
    bool cycle = false;
    qint64 runSeconds = 0;
    int clockStep = 2;
    int interval = 1;
    ChillerProtocol::DataFormat format = ChillerProtocol::TE4;
};

RunPlan ShortPlan() {
    return {"monitor run stopped after the faults", false, 0, 2, 1, ChillerProtocol::TE4};
}
RunPlan Monitor48Plan() {
    return {"48-hour monitor run", false, 48 * 3600, 24, 30, ChillerProtocol::TE4a};
}
RunPlan Cycle8Plan() {
    return {"8-hour cycle with Repeat", true, 8 * 3600, 6, 10, ChillerProtocol::TE4a};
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

// One read of the port: where it ends in the received stream, the run second it came at, and whether the
// time-out box was up (the program then holds the text until the first reception after the box).
struct TapRead {
    qint64 end;
    qint64 second;
    bool held;
};

const QByteArray ReasonGarbage = "right after a garbage burst";
const QByteArray ReasonHeld = "over 256 characters held while the box was up";
const QByteArray ReasonHangUp = "in flight at the hang-up";
const QByteArray ReasonReopen = "sent before the port was reopened";
const QByteArray ReasonStop = "sent while the run stopped";

// The simulator's log file: the readings writes it sent and the commands it received, in order.
struct SimLog {
    QList<QByteArray> sent;
    QList<QByteArray> received;
};

SimLog ReadSimLog(const QString& path) {
    SimLog log;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return log;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().chopped(1);
        const bool received = line.startsWith("RX ");
        if (!received && !line.startsWith("TX "))
            continue;
        const qsizetype msEnd = line.indexOf(' ', 3);
        const qsizetype clockEnd = msEnd < 0 ? -1 : line.indexOf(' ', msEnd + 1);
        if (clockEnd < 0)
            continue;
        (received ? log.received : log.sent).append(SimProcess::Unescape(line.mid(clockEnd + 1)));
    }
    return log;
}

// A record's reading without the TE4a time column, blanks made single, for matching against what was sent.
QByteArray ReadingKey(const QByteArray& reading, bool timeColumn, QByteArray* time) {
    QList<QByteArray> words = reading.simplified().split(' ');
    if (timeColumn && words.size() > 1)
        *time = words.takeAt(1);
    return words.join(' ');
}

class Soak {
public:
    Soak(const RunPlan& runPlan, quint32 seedValue, int faults, int hangUpCount, int periodMs,
         const QString& folder)
        : plan(runPlan), seed(seedValue), random(seedValue), faultCount(faults), hangUps(hangUpCount),
          period(periodMs), folderPath(folder.isEmpty() ? test.folder.path() : folder) {}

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
    void AnswerBoxes();
    bool Recording() const;
    bool RunOn() const;
    void BeforeReception();
    void Tap(const QByteArray& bytes);
    void KeepAwayFromStepChange();
    QString CheckCommands(const QList<QByteArray>& received, qint64 endSecond, int* stepChanges) const;
    int Report(double cpu, double wallSeconds, long rssStart, long rssEnd);

    bool WaitUntil(const std::function<bool()>& done, int timeoutMs, const char* what);
    void RunFor(int ms);
    bool WaitReadings(qsizetype count);
    bool Control(const QByteArray& line);
    // Moves the clock on until `seconds` whole seconds have passed since the link last heard the chiller.
    void SilenceFor(qint64 seconds);
    bool WaitForTimeoutBox(const char* what);
    qint64 RunSecond() const { return runStart.secsTo(test.clock.now); }

    TestPlatform test;
    RunPlan plan;
    quint32 seed;
    QRandomGenerator random;
    int faultCount;
    int hangUps;
    int period;
    QString folderPath;
    SimProcess sim;
    ProgramState state;
    NullCycleView view;
    std::unique_ptr<CycleLogging> logic;
    QString dataPath;
    QString simLogPath;
    QDateTime runStart;

    // The tap goes to files, so that the bench's own memory stays out of the figure.
    QFile tapStream;
    QFile tapIndex;
    qint64 tapOffset = 0;
    // The phase a time-out box interrupted: the run records on under it, as far as the clock goes.
    RunEngine::Phase boxedPhase = RunEngine::Phase::Idle;
    bool answeringBox = false;
    qsizetype sentAtEnd = -1; // readings the simulator had sent when the run ended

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
    for (;;) {
        AnswerBoxes();
        if (done())
            break;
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
    const qsizetype target = sim.SentCount() + count;
    return WaitUntil([&] { return sim.SentCount() >= target; }, 5000 + int(count) * period * 4,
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
    const qint64 since = CycleLink::WholeSeconds(logic->Run().LastCommTime, test.clock.now);
    if (seconds > since)
        test.clock.Advance(int(seconds - since));
}

bool Soak::WaitForTimeoutBox(const char* what) {
    ++timeoutBoxesDue;
    const int before = timeoutBoxes;
    return WaitUntil(
        [&] {
            return timeoutBoxes > before && logic->Engine().CurrentPhase() != RunEngine::Phase::TimeoutBox;
        },
        12000, what);
}

// The run clock runs and readings are recorded; under a time-out box the clock stands still, but the
// injected one moves on with the receptions, as it did before the box.
bool Soak::Recording() const {
    if (!logic)
        return false;
    const RunEngine::Phase phase = logic->Engine().CurrentPhase();
    return phase == RunEngine::Phase::Running ||
           (phase == RunEngine::Phase::TimeoutBox && boxedPhase == RunEngine::Phase::Running);
}

// The run goes on: recording, or sending a step change's set-points. Not stopping, not over.
bool Soak::RunOn() const {
    if (!logic)
        return false;
    const auto on = [](RunEngine::Phase phase) {
        return phase == RunEngine::Phase::Running || phase == RunEngine::Phase::ChangingStep;
    };
    const RunEngine::Phase phase = logic->Engine().CurrentPhase();
    return on(phase) || (phase == RunEngine::Phase::TimeoutBox && on(boxedPhase));
}

void Soak::BeforeReception() {
    // The chiller's readings set the pace of the injected clock; the run clock sees the new time at once,
    // before the reception is handled, as its 100 ms ticks would.
    if (!Recording())
        return;
    test.clock.Advance(plan.clockStep);
    logic->TemperatureClockTick();
    if (!Recording() && sentAtEnd < 0)
        sentAtEnd = sim.SentCount();
}

void Soak::Tap(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    tapStream.write(bytes);
    tapOffset += bytes.size();
    tapIndex.write(QByteArray::number(tapOffset) + ' ' + QByteArray::number(RunSecond()) + ' ' +
                   (logic->Engine().CurrentPhase() == RunEngine::Phase::TimeoutBox ? '1' : '0') + '\n');
}

bool Soak::Setup() {
    const QString linkPath = QDir(folderPath).filePath(QStringLiteral("chiller"));
    simLogPath = QDir(folderPath).filePath(QStringLiteral("chiller-sim.log"));
    if (!sim.Start({QStringLiteral("--link"), linkPath, QStringLiteral("--log"), simLogPath,
                    QStringLiteral("--period-ms"), QString::number(period), QStringLiteral("--tau-s"),
                    QStringLiteral("0"), QStringLiteral("--distinct")})) {
        failures << sim.Error();
        return false;
    }
    sim.KeepSentReadings(false);
    if (!MapComPort(folderPath, 1, sim.PortPath())) {
        failures << QStringLiteral("cannot write ports.ini");
        return false;
    }
    tapStream.setFileName(QDir(folderPath).filePath(QStringLiteral("received.bin")));
    tapIndex.setFileName(QDir(folderPath).filePath(QStringLiteral("received.idx")));
    if (!tapStream.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !tapIndex.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failures << QStringLiteral("cannot write the tap files");
        return false;
    }
    const QString folder = folderPath;
    // Connected before the link's own reception, which the logic connects when it is built.
    test.platform.NewSerialPort = [this, folder] {
        auto port = std::make_unique<TappedPort>(folder, [this](const QByteArray& bytes) { Tap(bytes); });
        QObject::connect(port.get(), &SerialPort::OnComm, port.get(), [this] { BeforeReception(); });
        return port;
    };
    // The run's boxes stay up until AnswerBoxes answers them.
    test.prompter.holdOpen = true;

    logic = std::make_unique<CycleLogging>(state, test.platform, view);
    logic->Load();
    CycleSettings& s = logic->Settings();
    if (plan.cycle) {
        for (int step = 1; step <= CycleSettings::StepCount; ++step)
            s.SetChkStep(step - 1, 0);
        for (const CycleStep& step : SoakCycle) {
            s.SetChkStep(step.step - 1, 1);
            s.SetTxtTimeInputN(step.step, QString::number(step.seconds));
            s.SetTxtTempInput(step.step, 0, QLatin1String(step.channel1));
            s.SetTxtTempInput(step.step, 2, QLatin1String(step.channel3));
        }
        s.SetChkEnableChannel(0, 1);
        s.SetChkEnableChannel(1, 0);
        s.SetChkEnableChannel(2, 1);
        s.SetChkRepeat(1);
        s.SetUnit(CycleSettings::TimeUnit::Sec);
    } else {
        s.SetChkMonitorMode(1);
        // The short soak outlasts its faults and is stopped; a long one ends by its own clock.
        s.SetTxtTimeInput(plan.runSeconds > 0 ? QString::number(plan.runSeconds / 3600)
                                              : QStringLiteral("10000"));
    }
    s.SetTxtIntervalInput(QString::number(plan.interval));
    s.SetFormat(plan.format);
    s.SetChkFileLog(1);
    dataPath = QDir(folderPath).filePath(QStringLiteral("soak.DAT"));
    QFile::remove(dataPath);
    QFile::remove(CycleLink::TimeoutLogPath(dataPath));
    s.SetTxtFilename(dataPath);

    QObject::connect(&logic->Link(), &CycleLink::TimedOut, logic.get(), [this] { ++firings; });
    RunEngine::Phase previous = RunEngine::Phase::Idle;
    QObject::connect(&logic->Engine(), &RunEngine::PhaseChanged, logic.get(),
                     [this, previous](RunEngine::Phase phase) mutable {
                         if (phase == RunEngine::Phase::TimeoutBox)
                             boxedPhase = previous;
                         previous = phase;
                     });

    runStart = test.clock.now;
    // Start returns with its first command on the line; the run is on once all of them were answered.
    logic->cmdStart_Click();
    const RunEngine& engine = logic->Engine();
    WaitUntil([&] { return engine.CurrentPhase() == RunEngine::Phase::Running || engine.Idle(); }, 5000,
              "run started");
    if (engine.CurrentPhase() != RunEngine::Phase::Running) {
        failures << QStringLiteral("the run did not start");
        return false;
    }
    return WaitUntil([&] { return !logic->Run().FirstReadingPending; }, 5000, "first stored reading");
}

void Soak::AnswerBoxes() {
    // An episode's action runs while its box is up; its own waits leave that box alone.
    if (answeringBox)
        return;
    answeringBox = true;
    // The run asks one box at a time, and Respond answers the oldest one open: the first of those still
    // open at the end of the list.
    while (!test.prompter.OpenTitles().isEmpty()) {
        const ScriptedPrompter::Box box =
            test.prompter.boxes.at(test.prompter.boxes.size() - test.prompter.OpenTitles().size());
        ++boxesByTitle[box.title];
        Prompter::Answer answer = Prompter::Answer::Ok;
        if (box.title == QStringLiteral("Timeout Error")) {
            ++timeoutBoxes;
            if (box.buttons != Prompter::Buttons::RetryCancel) {
                failures << QStringLiteral("a time-out box without Retry");
                failed = true;
            } else {
                answer = Prompter::Answer::Retry;
            }
            if (boxAction)
                boxAction();
        } else if (box.title == QStringLiteral("COM PORT ERROR")) {
            ++portReports;
        } else {
            failures << QStringLiteral("unexpected box \"%1\": %2").arg(box.title, box.text.simplified());
            failed = true;
        }
        test.prompter.Respond(answer);
    }
    answeringBox = false;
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
        WaitUntil([&] { return sim.SentCount() >= from + whileUp; }, 5000, "readings while boxed");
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
            // The report is a box of its own: it comes once this one is answered.
            WaitUntil([&] { return logic->Link().Lost(); }, 5000, "port failed under the box");
        };
        WaitForTimeoutBox("time-out box before the hang-up");
        boxAction = nullptr;
        if (!WaitUntil([&] { return portReports > reports; }, 5000,
                       "report of the port failed under the box"))
            return;
        // Heard again only once replugged.
        if (!Control("talk") || cut < 0)
            return;
    } else {
        if (variant == 1) {
            ++hangUpKinds["in the middle of a reading"];
            const qsizetype before = sim.SentCount();
            if (!Control("split 400"))
                return;
            // The split reading and any queued behind its second half never reach the line.
            inFlight = sim.SentCount();
            if (!WaitUntil([&] { return sim.SentCount() > inFlight; }, 5000, "split reading"))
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
        risks.append({replugged, sim.SentCount() + 2, ReasonReopen});
    WaitUntil([&] { return logic->Link().PortOpen(); }, 5000, "port reopened after Retry");
}

void Soak::Garbage() {
    const int bytes = random.bounded(1, 601);
    if (!Control("garbage " + QByteArray::number(bytes)))
        return;
    // The next reading is lost when it arrives joined to the burst: always within 256 bytes, and beyond them
    // when both come in one read, before the reception that would empty the buffer.
    const qsizetype next = sim.SentBeforeLastControl();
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

void Soak::KeepAwayFromStepChange() {
    if (!plan.cycle)
        return;
    for (;;) {
        const CycleRunState& run = logic->Run();
        const qint64 left = qint64(StepDurationMinutes(logic->Settings(), run.CurrentStep) * 60.0) -
                            run.StepStartTime.secsTo(test.clock.now);
        if (left >= 150 || failed || !RunOn())
            return;
        WaitReadings(5);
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
    QList<Fault> faults;
    for (int i = 0; i < faultCount; ++i)
        faults.append(Fault(random.bounded(5)));
    for (int i = 0; i < hangUps; ++i)
        faults.insert(random.bounded(int(faults.size()) + 1), Fault::HangUp);

    WaitReadings(20);
    const long rssStart = RssKiB();
    const double cpuStart = CpuSeconds();
    // A long run spreads its faults over its time and keeps its last quarter hour quiet.
    const bool bounded = plan.runSeconds > 0;
    const qint64 quietFrom = plan.runSeconds - 15 * 60;
    const int gap =
        bounded ? std::max<int>(8, int((quietFrom / plan.clockStep - 20) / (faults.size() + 1))) : 0;
    for (const Fault fault : std::as_const(faults)) {
        if (failed || !RunOn())
            break;
        if (bounded && !WaitReadings(random.bounded(gap / 2, gap * 3 / 2 + 1)))
            break;
        if (bounded && RunSecond() >= quietFrom)
            break;
        KeepAwayFromStepChange();
        if (failed || !RunOn())
            break;
        Inject(fault);
        if (!bounded)
            WaitReadings(random.bounded(8, 26));
    }
    if (bounded && !failed) {
        // The rest of the run: a monitor run ends by its own clock, the cycle is stopped at its hours.
        const qint64 left = std::max<qint64>(0, plan.runSeconds - RunSecond());
        const int timeoutMs = 30000 + int(left / plan.clockStep) * period * 4;
        if (plan.cycle)
            WaitUntil([&] { return RunSecond() >= plan.runSeconds; }, timeoutMs, "end of the cycle's hours");
        else
            WaitUntil([&] { return !RunOn(); }, timeoutMs, "end of the monitor run by its clock");
    }
    if (!bounded && !RunOn() && !failed) {
        failures << QStringLiteral("the run ended during the soak (status %1)").arg(logic->Run().StatusText);
        failed = true;
    }
    const double cpu = CpuSeconds() - cpuStart;
    const long rssEnd = RssKiB();

    const RunEngine& engine = logic->Engine();
    if (!engine.Idle() && engine.CurrentPhase() != RunEngine::Phase::Stopping) {
        sentAtEnd = sim.SentCount();
        logic->Stop();
    }
    if (sentAtEnd < 0)
        sentAtEnd = sim.SentCount();
    // Stop's commands are answered one after another.
    WaitUntil([&] { return engine.Idle(); }, 30000, "end of the run's Stop");
    RunFor(300); // the simulator's last log lines
    // The one reading at the end may have been on its way when the run ended.
    risks.append({sentAtEnd - 2, sim.SentCount() + 1, ReasonStop});
    tapStream.close();
    tapIndex.close();
    return Report(cpu, wall.nsecsElapsed() / 1e9, rssStart, rssEnd);
}

// The commands the chiller received: the opening ones, in a cycle the set-points of each step change in the
// order of the steps, and the closing ones. Empty when right.
QString Soak::CheckCommands(const QList<QByteArray>& received, qint64 endSecond, int* stepChanges) const {
    QList<QByteArray> opening = {"RO;", "TR0;"};
    QList<QByteArray> closing = {"TR0;"};
    if (plan.cycle) {
        opening << "SA200;"
                << "SC-55;"
                << "GO;";
        closing << "HA;";
    }
    opening << "TR1;"
            << "TE4;";
    closing << "RF;";
    const auto joined = [](const QList<QByteArray>& commands) { return commands.join(' '); };
    if (received.size() < opening.size() + closing.size())
        return QStringLiteral("too few commands: %1").arg(QString::fromLatin1(joined(received)));
    if (received.mid(0, opening.size()) != opening)
        return QStringLiteral("opening commands %1")
            .arg(QString::fromLatin1(joined(received.mid(0, opening.size()))));
    if (received.mid(received.size() - closing.size()) != closing)
        return QStringLiteral("closing commands %1")
            .arg(QString::fromLatin1(joined(received.mid(received.size() - closing.size()))));
    const QList<QByteArray> middle =
        received.mid(opening.size(), received.size() - opening.size() - closing.size());
    *stepChanges = 0;
    if (!plan.cycle)
        return middle.isEmpty() ? QString()
                                : QStringLiteral("commands during the run: %1")
                                      .arg(QString::fromLatin1(joined(middle.mid(0, 6))));
    // Each step change sends the next step's set-points, channel 1 then 3; then it lasts its time, to
    // within one step of the clock.
    qsizetype at = 0;
    qint64 begins = 0;
    for (int change = 1;; ++change) {
        const CycleStep& current = SoakCycle[(change - 1) % SoakCycle.size()];
        if (at == middle.size()) {
            if (endSecond >= begins + current.seconds + qint64(change) * plan.clockStep)
                return QStringLiteral("no step change after step %1 began (at least %2 s before the end)")
                    .arg(current.step)
                    .arg(begins);
            return {};
        }
        const CycleStep& next = SoakCycle[change % SoakCycle.size()];
        const QByteArray got = middle.value(at) + middle.value(at + 1);
        if (got != next.commands)
            return QStringLiteral("step change %1 sent %2 where step %3 needs %4")
                .arg(change)
                .arg(QString::fromLatin1(got), QString::number(next.step),
                     QString::fromLatin1(next.commands));
        begins += current.seconds;
        if (begins > endSecond)
            return QStringLiteral("step change %1 came before its step had run its time").arg(change);
        at += 2;
        *stepChanges = change;
    }
}

int Soak::Report(double cpu, double wallSeconds, long rssStart, long rssEnd) {
    const SimLog log = ReadSimLog(simLogPath);
    const QList<QByteArray>& sent = log.sent;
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

    // When each reading was handled: the read that completed it, or the first read after the box that held
    // it; -1 when it never arrived whole.
    QByteArray stream;
    QFile streamFile(tapStream.fileName());
    if (streamFile.open(QIODevice::ReadOnly))
        stream = streamFile.readAll();
    QList<TapRead> reads;
    QFile indexFile(tapIndex.fileName());
    if (indexFile.open(QIODevice::ReadOnly))
        for (const QByteArray& line : indexFile.readAll().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 3)
                reads.append({words[0].toLongLong(), words[1].toLongLong(), words[2] == "1"});
        }
    QList<qint64> handledAt(sent.size(), -1);
    qsizetype streamCursor = 0;
    // The simulator's readings repeat after 1000 (its distinct digits are three): a reading that never
    // reached the port must not be taken for its twin 1000 readings on, some 45 kB further. One that arrived
    // lies within a garbage burst and a few readings of the cursor.
    constexpr qsizetype MatchWindow = 16 * 1024;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const qsizetype at = stream.indexOf(sent[i], streamCursor);
        if (at < 0 || at - streamCursor > MatchWindow)
            continue;
        streamCursor = at + sent[i].size();
        auto read = std::upper_bound(reads.cbegin(), reads.cend(), qint64(streamCursor - 1),
                                     [](qint64 offset, const TapRead& r) { return offset < r.end; });
        while (read != reads.cend() && read->held)
            ++read;
        if (read != reads.cend())
            handledAt[i] = read->second;
    }
    stream.clear();

    QFile file(dataPath);
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    QList<QByteArray> lines = data.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    const bool timeColumn = plan.format == ChillerProtocol::TE4a;
    QList<QByteArray> keys;
    for (const QByteArray& reading : sent)
        keys.append(ReadingKey(reading, false, nullptr));
    struct Record {
        QByteArray attached;
        QByteArray time;
    };
    QList<Record> records;
    QList<qsizetype> storedAs(sent.size(), -1);
    qsizetype cursor = 0;
    qsizetype corrupt = 0;
    qsizetype outOfOrder = 0;
    for (const QByteArray& raw : std::as_const(lines)) {
        if (!raw.endsWith('\r')) {
            ++corrupt;
            continue;
        }
        const QByteArray line = raw.chopped(1);
        const qsizetype attachedAt = line.indexOf("  >");
        Record record;
        const QByteArray key =
            ReadingKey(attachedAt < 0 ? line : line.left(attachedAt), timeColumn, &record.time);
        record.attached = attachedAt < 0 ? QByteArray() : line.mid(attachedAt + 1);
        const qsizetype at = keys.indexOf(key, cursor);
        if (at < 0) {
            ++(keys.indexOf(key) >= 0 ? outOfOrder : corrupt);
            continue;
        }
        storedAs[at] = records.size();
        records.append(record);
        cursor = at + 1;
    }

    // The storing schedule on whole seconds: the first reading is stored whenever it comes, a reading after
    // an alarm line is stored with it, and any other when the run time has reached the last scheduled store
    // plus the interval, which then becomes the last scheduled store.
    bool first = true;
    qint64 lastStore = 0;
    qsizetype alarmCursor = 0;
    qsizetype expected = 0;
    qsizetype storedExpected = 0;
    qsizetype lost = 0;
    qsizetype extra = 0;
    qsizetype neverArrived = 0;
    qsizetype timesWrong = 0;
    qsizetype alarmsRight = 0;
    qsizetype alarmsWrong = 0;
    QMap<QByteArray, qsizetype> riskStored;
    QMap<QByteArray, qsizetype> riskDropped;
    QStringList lostAt;
    QStringList extraAt;
    const double timeScale = plan.cycle ? 1.0 : 1.0 / 3600.0; // TE4a: seconds in the cycle, hours in monitor
    const double timeTolerance = plan.cycle ? 0.06 : 0.000015;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const bool inFile = storedAs[i] >= 0;
        const bool alarmPending = alarmCursor < alarms.size() && alarms[alarmCursor].before <= i;
        const qint64 t = handledAt[i];
        const bool due = t >= 0 && (first || t >= lastStore + plan.interval || alarmPending);
        if (reason[i].isEmpty()) {
            if (t < 0)
                ++neverArrived;
            if (due)
                ++expected;
            if (due && inFile)
                ++storedExpected;
            if (due && !inFile) {
                ++lost;
                if (lostAt.size() < 10)
                    lostAt << QString::number(i);
            }
        } else {
            ++(inFile ? riskStored : riskDropped)[reason[i]];
        }
        if (inFile && !due) {
            ++extra;
            if (extraAt.size() < 10)
                extraAt << QString::number(i);
        }
        if (!inFile)
            continue;
        if (first)
            first = false;
        else if (!alarmPending)
            lastStore += plan.interval;
        const Record& record = records[storedAs[i]];
        QByteArray attach;
        while (alarmCursor < alarms.size() && alarms[alarmCursor].before <= i)
            attach += ' ' + alarms[alarmCursor++].line;
        if (!attach.isEmpty() || !record.attached.isEmpty())
            ++(attach == record.attached ? alarmsRight : alarmsWrong);
        if (timeColumn) {
            bool ok = false;
            const double shown = QByteArray(record.time).replace(',', '.').toDouble(&ok);
            if (!ok || t < 0 || std::abs(shown - double(t) * timeScale) > timeTolerance)
                ++timesWrong;
        }
    }

    int stepChanges = 0;
    const qint64 endSecond = logic->Run().RunSeconds;
    const QString commands = CheckCommands(log.received, endSecond, &stepChanges);
    if (!commands.isEmpty())
        failures << QStringLiteral("commands: %1").arg(commands);
    if (plan.runSeconds > 0 && !plan.cycle &&
        (endSecond < plan.runSeconds || endSecond >= plan.runSeconds + plan.clockStep))
        failures << QStringLiteral("the monitor run ended at run second %1").arg(endSecond);

    QFile tim(CycleLink::TimeoutLogPath(dataPath));
    QByteArray timText;
    if (tim.open(QIODevice::ReadOnly))
        timText = tim.readAll();

    std::printf("\n== %s: seed %u, %d faults and %d hang-ups, readings every %d ms, clock %d s a reception, "
                "interval %d s\n",
                plan.name.constData(), seed, faultCount, hangUps, period, plan.clockStep, plan.interval);
    std::printf("wall time               %.1f s; injected run time %.2f h\n", wallSeconds,
                double(endSecond) / 3600.0);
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
    if (plan.cycle)
        std::printf("step changes            %d, set-points right and in order%s\n", stepChanges,
                    commands.isEmpty() ? ", ended with TR0; HA; RF;" : " (see FAILURE)");
    else
        std::printf("commands                %s\n",
                    commands.isEmpty() ? "RO; TR0; TR1; TE4; and at the end TR0; RF;" : "see FAILURE");
    std::printf("readings sent           %lld\n", qlonglong(sent.size()));
    std::printf("records expected        %lld (by the schedule, outside the drop windows)\n",
                qlonglong(expected));
    std::printf("records stored          %lld (%lld expected ones)\n", qlonglong(lines.size()),
                qlonglong(storedExpected));
    std::printf("missing                 %lld%s%s\n", qlonglong(lost), lostAt.isEmpty() ? "" : ", readings ",
                qPrintable(lostAt.join(u' ')));
    std::printf("extra                   %lld stored when not due%s%s; %lld corrupt; %lld out of order or "
                "repeated\n",
                qlonglong(extra), extraAt.isEmpty() ? "" : ", readings ", qPrintable(extraAt.join(u' ')),
                qlonglong(corrupt), qlonglong(outOfOrder));
    if (timeColumn)
        std::printf("TE4a time column        %lld wrong of %lld\n", qlonglong(timesWrong),
                    qlonglong(records.size()));
    std::printf("never reached the port  %lld outside the drop windows\n", qlonglong(neverArrived));
    std::printf("alarm attachments       %lld right, %lld wrong (%lld alarm lines sent)\n",
                qlonglong(alarmsRight), qlonglong(alarmsWrong), qlonglong(alarms.size()));
    std::printf("drop windows            (stored / dropped)\n");
    for (const QByteArray& why : {ReasonGarbage, ReasonHeld, ReasonHangUp, ReasonReopen, ReasonStop})
        std::printf("  %-48s %lld / %lld\n", why.constData(), qlonglong(riskStored.value(why)),
                    qlonglong(riskDropped.value(why)));
    std::printf("boxes with readings held %lld, of which over 256 characters %d\n", qlonglong(held.size()),
                heldOver);
    std::printf("RSS start / end         %ld kB / %ld kB: growth %ld kB (the simulator's log and the tap are "
                "in files)\n",
                rssStart, rssEnd, rssEnd - rssStart);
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
    const bool ok = failures.isEmpty() && lost == 0 && extra == 0 && corrupt == 0 && outOfOrder == 0 &&
                    alarmsWrong == 0 && timesWrong == 0 && neverArrived == 0;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fault soak of runs against chiller-sim."));
    parser.addHelpOption();
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the faults."),
                                        QStringLiteral("N"), QStringLiteral("20261213"));
    const QCommandLineOption faultsOption(QStringLiteral("faults"),
                                          QStringLiteral("Faults to inject (default 40, 30 a long run)."),
                                          QStringLiteral("N"));
    const QCommandLineOption periodOption(
        QStringLiteral("period-ms"),
        QStringLiteral("Interval of the simulator's readings (default 50, 20 in the long runs)."),
        QStringLiteral("MS"));
    const QCommandLineOption folderOption(QStringLiteral("folder"),
                                          QStringLiteral("Folder of the files (default: a temporary one)."),
                                          QStringLiteral("DIR"));
    const QCommandLineOption hangUpsOption(
        QStringLiteral("hangups"),
        QStringLiteral("Hang-ups among them (default: one in twenty, at least one; 2 a long run)."),
        QStringLiteral("N"));
    const QCommandLineOption longOption(QStringLiteral("long"),
                                        QStringLiteral("The 48-hour monitor run, then the 8-hour cycle."));
    const QCommandLineOption runOption(
        QStringLiteral("run"), QStringLiteral("One long run: monitor48 or cycle8."), QStringLiteral("NAME"));
    parser.addOptions(
        {seedOption, faultsOption, hangUpsOption, periodOption, folderOption, longOption, runOption});
    parser.process(app);

    if (qEnvironmentVariableIsEmpty("GLEMO_SIM"))
        qputenv("GLEMO_SIM", GLEMO_SIM_PATH);
    const quint32 seed = parser.value(seedOption).toUInt();
    QList<RunPlan> plans;
    if (parser.isSet(longOption))
        plans = {Monitor48Plan(), Cycle8Plan()};
    else if (parser.value(runOption) == QStringLiteral("monitor48"))
        plans = {Monitor48Plan()};
    else if (parser.value(runOption) == QStringLiteral("cycle8"))
        plans = {Cycle8Plan()};
    else if (parser.isSet(runOption)) {
        std::fprintf(stderr, "--run wants monitor48 or cycle8\n");
        return 2;
    } else
        plans = {ShortPlan()};
    const bool longRuns = plans.first().runSeconds > 0;
    std::printf("seed %u (the same options with --seed %u repeat the faults)\n", seed, seed);
    std::fflush(stdout);
    const int faults =
        std::max(1, parser.isSet(faultsOption) ? parser.value(faultsOption).toInt() : (longRuns ? 30 : 40));
    const int hangUps = parser.isSet(hangUpsOption) ? std::max(0, parser.value(hangUpsOption).toInt())
                                                    : (longRuns ? 2 : std::max(1, faults / 20));
    const int period =
        std::max(10, parser.isSet(periodOption) ? parser.value(periodOption).toInt() : (longRuns ? 20 : 50));
    int status = 0;
    for (const RunPlan& plan : std::as_const(plans)) {
        QString folder = parser.value(folderOption);
        if (!folder.isEmpty() && plans.size() > 1) {
            folder = QDir(folder).filePath(QString::fromLatin1(plan.name).section(u' ', 0, 0));
            QDir().mkpath(folder);
        }
        Soak soak(plan, seed, faults, hangUps, period, folder);
        status = std::max(status, soak.Run());
    }
    return status;
}

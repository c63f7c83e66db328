// The Cycle/Logging run engine and its link in every data format, fed with a script of events: receptions,
// the clock moving and ticking, time-outs, answers to the boxes it asks, a port that fails and comes back,
// Stop and new Starts, with the data file and the communication log on real files. Checked after every
// event: the receive buffer never holds more than 256 characters plus the last reception; at most one box is
// up; at most one command went out, and it is the one the engine waits on; nothing goes out while idle;
// after Stop only its own commands, in order; while the time-out box is up nothing is stored and the clock
// stands still. At the end of each run the data file holds exactly the records echoed as stored, each a
// whole line.
#include "FakeSerialPort.h"
#include "FuzzInput.h"
#include "FuzzPlatform.h"
#include "TestPlatform.h"

#include "cycling/CycleRunState.h"
#include "cycling/CycleSettings.h"
#include "cycling/Recorder.h"
#include "cycling/RunEngine.h"
#include "link/ChillerProtocol.h"
#include "link/CycleLink.h"
#include "platform/ProgramState.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QMetaObject>

#include <functional>

namespace {

using DataFormat = ChillerProtocol::DataFormat;
using Phase = RunEngine::Phase;
using TimeUnit = CycleSettings::TimeUnit;

const QByteArray Stored = QByteArrayLiteral(" [STORED]\r\n");

class FuzzView : public CycleLoggingView {
public:
    void SetRunControls(bool) override {}
    void ShowStatusBars(const StatusBarPanels&) override {}
    // Each echo is of the record just made: told stored by its mark, and the chiller may send the mark too.
    // Start and Stop write a note of their own.
    void AppendOutput(const QByteArray& text) override {
        if (text == "New Output from chiller...\r\n" || text == "Cycling Done.\r\n")
            return;
        if (text == run->LastDataText + Stored)
            stored += run->LastDataText + "\r\n";
        else
            Require(text == run->LastDataText + "\r\n", "an echo is the last record as a whole line");
    }
    void AlertMessage(const QByteArray& text) override {
        Require(text.endsWith("\r\n"), "an alert is a whole line");
    }
    void SetStopCycling(bool) override {}
    void UnloadOutput() override {}
    void SetFocus(Control) override {}

    const CycleRunState* run = nullptr;
    QByteArray stored; // the records echoed as stored since the data file was opened, each with its CR LF
};

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Broken("the data file cannot be read back");
    return file.readAll();
}

// Every record a whole line beginning with the ">" of a reading, and the file exactly the stored echoes.
void CheckDataFile(const QString& path, const FuzzView& view) {
    const QByteArray contents = ReadFile(path);
    if (contents != view.stored) {
        std::fprintf(stderr, "data file:\n%s\nstored echoes:\n%s\n",
                     contents.left(2000).toHex(' ').constData(),
                     view.stored.left(2000).toHex(' ').constData());
        Broken("the data file holds exactly the records echoed as stored");
    }
    Require(contents.isEmpty() || contents.endsWith("\r\n"), "the data file ends with a whole line");
    qsizetype start = 0;
    while (start < contents.size()) {
        const qsizetype end = contents.indexOf("\r\n", start);
        Require(contents[start] == '>', "a record begins with the reading's >");
        start = end + 2;
    }
}

// The commands Stop sends, in order; a command the line refused is missing, none is added.
bool ClosingInOrder(const QList<QByteArray>& sent, bool monitor) {
    QList<QByteArray> closing{"TR0;"};
    if (!monitor)
        closing.append("HA;");
    closing.append("RF;");
    qsizetype next = 0;
    for (const QByteArray& command : sent) {
        while (next < closing.size() && closing[next] != command)
            ++next;
        if (next == closing.size())
            return false;
        ++next;
    }
    return true;
}

const QByteArray Prefixes[] = {">ON:", ">OFF:", ">PON:", ">ALARM:", ">STOP:", ">", "?", ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    ProgramState state;
    FuzzPlatform seams;
    ManualClock& clock = seams.clock;
    ScriptedPrompter& prompter = seams.prompter;
    FakeSerialPort*& port = seams.port;
    Platform& platform = seams.platform;
    const std::uint8_t setup = input.Byte();
    const std::uint8_t steps = input.Byte();
    platform.Locale = setup & 0x80 ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c();

    CycleSettings settings;
    // The first byte: format in bits 0-2, unit in bits 3-4, monitor mode bit 5, communication log bit 6,
    // regional comma bit 7. The second: the steps checked in bits 0-4, Repeat bit 5, channels 2 and 3 bits
    // 6 and 7. The step times keep their 120 units.
    settings.SetFormat(DataFormat((setup & 0x07) % 5));
    settings.SetUnit(TimeUnit(((setup >> 3) & 0x03) % 3));
    settings.SetChkMonitorMode((setup >> 5) & 0x01);
    for (int i = 0; i < CycleSettings::StepCount; ++i)
        settings.SetChkStep(i, (steps >> i) & 0x01);
    settings.SetChkRepeat((steps >> 5) & 0x01);
    settings.SetChkEnableChannel(1, (steps >> 6) & 0x01);
    settings.SetChkEnableChannel(2, (steps >> 7) & 0x01);
    settings.SetTxtIntervalInput(QString::fromLatin1(input.Piece(8)));

    FuzzView view;
    RunEngine engine(state, platform, settings, view);
    engine.Load();
    CycleRunState& run = engine.Run();
    view.run = &run;
    CycleLink& link = engine.Link();
    Require(port != nullptr, "the link made its port");
    const QString dataPath = FuzzFolder().filePath(QStringLiteral("run.DAT"));
    // The time-out log gathers every run's time-outs: one input's runs only, so it does not grow all along.
    QFile::remove(CycleLink::TimeoutLogPath(dataPath));

    // A run is on from Start until the engine idles again; then its data file is checked.
    bool runOn = false;
    qsizetype stopFrom = -1; // the writes before Stop began
    const auto start = [&] {
        if (!engine.Idle())
            return;
        view.stored.clear();
        run.LogComToFile = setup & 0x40;
        runOn = true;
        stopFrom = -1;
        engine.Start(dataPath);
    };

    // A reception is announced as the event loop delivers it: at the top of an event.
    const auto receive = [&](const QByteArray& bytes) {
        if (!port->open)
            return;
        port->pending += bytes;
        const qsizetype received = port->pending.size();
        emit port->OnComm();
        Require(state.RxBuffer.size() <= 256 + received,
                "the buffer holds at most 256 characters plus the last reception");
    };

    // One turn of the event loop, and the checks after it.
    const auto turn = [&](const std::function<void()>& event) {
        const Phase before = engine.CurrentPhase();
        const qsizetype writes = port->written.size();
        const qint64 runSeconds = run.RunSeconds;
        const QByteArray stored = view.stored;
        const bool idle = engine.Idle();
        event();

        const Phase after = engine.CurrentPhase();
        Require(prompter.OpenTitles().size() <= 1, "one box at a time");
        const QList<QByteArray> sent = port->written.mid(writes);
        Require(sent.size() <= 1, "one command at a time");
        if (!sent.isEmpty()) {
            Require(!idle || runOn, "nothing is sent while idle");
            const QList<QByteArray> queued = engine.Queued();
            Require(!queued.isEmpty() && queued.front() == sent.front(),
                    "the command sent is the one the engine waits on");
        }
        if (before == Phase::TimeoutBox && after == Phase::TimeoutBox) {
            Require(view.stored == stored, "nothing is stored while the time-out box is up");
            Require(run.RunSeconds == runSeconds, "the run clock stands still while the time-out box is up");
        }
        // Whatever a turn that stops the run sends is Stop's.
        if (stopFrom < 0 && runOn && (after == Phase::Stopping || after == Phase::Idle))
            stopFrom = writes;
        if (stopFrom >= 0)
            Require(ClosingInOrder(port->written.mid(stopFrom), settings.MonitorMode()),
                    "after Stop only its own commands, in order");
        if (runOn && after == Phase::Idle) {
            runOn = false;
            Require(!link.PortOpen() && !link.Armed(), "an idle window has the port closed and no time-out");
            CheckDataFile(dataPath, view);
        }
    };

    turn(start);
    while (!input.AtEnd()) {
        switch (input.Byte() % 13) {
        case 0: // a reception of any bytes
        case 1: {
            const QByteArray bytes = input.Piece();
            turn([&] { receive(bytes); });
            break;
        }
        case 2: { // a line of one of the chiller's forms
            const QByteArray& prefix = Prefixes[input.Byte() % std::size(Prefixes)];
            const QByteArray line = prefix + input.Piece(60) + "\r\n";
            turn([&] { receive(line); });
            break;
        }
        case 3: { // the clock moves on some seconds, or minutes, and the run clock ticks
            const std::uint8_t step = input.Byte();
            turn([&] {
                clock.Advance(step & 0x80 ? (step & 0x7F) * 60 : step);
                engine.Tick();
            });
            break;
        }
        case 4: // the reply time-out runs out, as the link's timer does it
            turn([&] {
                if (link.Armed()) {
                    link.Disarm();
                    emit link.TimedOut();
                }
            });
            break;
        case 5: { // the box that is up is answered; a time-out box with Retry or Cancel
            const bool cancel = input.Byte() & 1;
            turn([&] {
                const QStringList open = prompter.OpenTitles();
                if (open.isEmpty())
                    return;
                const ScriptedPrompter::Box& box = prompter.boxes[prompter.boxes.size() - open.size()];
                prompter.Respond(box.buttons != Prompter::Buttons::RetryCancel ? Prompter::Answer::Ok
                                 : cancel                                      ? Prompter::Answer::Cancel
                                                                               : Prompter::Answer::Retry);
            });
            break;
        }
        case 6:
            run.ShowAlert = input.Byte() % 2 == 1;
            break;
        case 7: { // the adapter is pulled: the port fails and cannot be opened until it is back
            const bool deadLine = input.Byte() & 1;
            turn([&] {
                port->refuseOpen = true;
                if (deadLine) {
                    // The line is dead before the port knows: the next write fails.
                    port->failOutput = true;
                } else if (port->open) {
                    port->open = false;
                    port->pending.clear();
                    ++port->closeCount;
                    emit port->Failed(QStringLiteral("Input/output error"));
                }
            });
            break;
        }
        case 8: // the adapter is back
            port->refuseOpen = false;
            port->failOutput = false;
            port->lastError.clear();
            port->lastErrorKind = SerialPort::ErrorKind::None;
            break;
        case 9: // the data file's late sync comes due
            turn([&] {
                if (engine.DataRecorder().SyncTimer.isActive())
                    QMetaObject::invokeMethod(&engine.DataRecorder().SyncTimer, "timeout",
                                              Qt::DirectConnection);
            });
            break;
        case 10: // Stop
            turn([&] { engine.Stop(); });
            break;
        case 11: // Start, when the window is idle
            turn(start);
            break;
        case 12: { // a reading of the form asked for, split in two receptions
            const QByteArray line = Prefixes[input.Byte() % 3] + input.Piece(40) + "\r\n";
            const qsizetype cut = input.Byte() % (line.size() + 1);
            turn([&] { receive(line.left(cut)); });
            turn([&] { receive(line.mid(cut)); });
            break;
        }
        }
    }
    if (runOn)
        CheckDataFile(dataPath, view);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzApplication();
    return 0;
}

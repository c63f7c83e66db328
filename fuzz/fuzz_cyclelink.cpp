// The Cycle/Logging reception and the recorder during a run, in every data format, fed with a script of
// receptions, clock ticks, time-outs answered Retry or Cancel, a failing port and new runs, with the data
// file and the communication log on real files. Checked: the receive buffer never holds more than 256
// characters plus the last reception, and the data file holds exactly the records echoed as stored, each a
// whole line.
#include "FakeSerialPort.h"
#include "FuzzInput.h"
#include "FuzzPlatform.h"
#include "TestPlatform.h"

#include "cycling/CycleLogging.h"
#include "cycling/CycleSettings.h"
#include "cycling/Recorder.h"
#include "link/ChillerProtocol.h"
#include "link/CycleLink.h"
#include "cycling/CycleRunState.h"
#include "platform/ProgramState.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QMetaObject>

#include <utility>

namespace {

using DataFormat = ChillerProtocol::DataFormat;
using TimeUnit = CycleSettings::TimeUnit;

const QByteArray Stored = QByteArrayLiteral(" [STORED]\r\n");

class FuzzView : public CycleLoggingView {
public:
    void SetRunControls(bool) override {}
    void ShowStatusBars(const StatusBarPanels&) override {}
    // Each echo is of the record just made: told stored by its mark, and the chiller may send the mark too.
    void AppendOutput(const QByteArray& text) override {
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
    platform.Locale = setup & 0x80 ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c();

    CycleSettings settings;
    // The first byte: format in bits 0-2, unit in bits 3-4, monitor mode bit 5, communication log bit 6,
    // regional comma bit 7.
    settings.SetFormat(DataFormat((setup & 0x07) % 5));
    settings.SetUnit(TimeUnit(((setup >> 3) & 0x03) % 3));
    settings.SetChkMonitorMode((setup >> 5) & 0x01);
    settings.SetTxtIntervalInput(QString::fromLatin1(input.Piece(8)));

    CycleRunState run;
    FuzzView view;
    view.run = &run;
    CycleLink link(state, run, platform);
    Recorder recorder(state, run, settings, view, platform);
    link.ProcessRxBuffer = [&recorder] { recorder.ProcessRxBuffer(); };
    const QString dataPath = FuzzFolder().filePath(QStringLiteral("run.DAT"));
    // The time-out log gathers every run's time-outs: one input's runs only, so it does not grow all along.
    QFile::remove(CycleLink::TimeoutLogPath(dataPath));
    const auto stop = [&] {
        run.Running = false;
        link.tmrTimeOut.stop();
        recorder.CloseDataFile();
        link.CloseComLog();
        link.ClosePort();
        CheckDataFile(dataPath, view);
    };
    link.StopRun = stop;
    QObject::connect(&recorder, &Recorder::WriteFailed, stop);
    // The run as Start leaves it: files open, port open, the first reading pending, the clock at zero.
    const auto start = [&] {
        FileError error;
        if (!recorder.OpenDataFile(dataPath, error))
            Broken("the data file cannot be created");
        view.stored.clear();
        run.LogComToFile = setup & 0x40;
        if (run.LogComToFile && !link.OpenComLog(CycleLink::ComLogPath(dataPath), error))
            Broken("the communication log cannot be created");
        link.SetDataFile(dataPath);
        run.CommsCanceled = false;
        run.FirstReadingPending = true;
        run.PendingAlarmText.clear();
        run.LastStoreMinutes = 0;
        run.RunStartTime = clock.Now();
        run.RunSeconds = 0;
        run.RunMinutes = 0;
        if (!link.PortOpen())
            link.OpenPort(state.ComPort);
        run.Running = true;
        link.tmrTimeOut.start();
        run.LastCommTime = clock.Now();
    };
    start();

    // A reception is announced as the event loop delivers it: at the top of a step, or while a box is up.
    const auto receive = [&](const QByteArray& bytes) {
        if (!port->open)
            return;
        port->pending += bytes;
        const qsizetype received = port->pending.size();
        emit port->OnComm();
        Require(state.RxBuffer.size() <= 256 + received,
                "the buffer holds at most 256 characters plus the last reception");
    };

    while (!input.AtEnd()) {
        switch (input.Byte() % 10) {
        case 0: // a reception of any bytes
        case 1:
            receive(input.Piece());
            break;
        case 2: { // a line of one of the chiller's forms
            const QByteArray& prefix = Prefixes[input.Byte() % std::size(Prefixes)];
            receive(prefix + input.Piece(60) + "\r\n");
            break;
        }
        case 3: { // the run clock ticks after some seconds, or minutes
            const std::uint8_t step = input.Byte();
            clock.Advance(step & 0x80 ? (step & 0x7F) * 60 : step);
            if (run.Running) {
                run.RunSeconds = CycleLink::WholeSeconds(run.RunStartTime, clock.Now());
                run.RunMinutes = float(run.RunSeconds) / 60.0f;
            }
            break;
        }
        case 4: { // the reply time-out runs out; the box is answered, perhaps after a reception meanwhile
            if (!link.tmrTimeOut.isActive())
                break;
            const std::uint8_t answer = input.Byte();
            prompter.answers.enqueue(answer & 1 ? Prompter::Answer::Cancel : Prompter::Answer::Retry);
            const QByteArray meanwhile = answer & 2 ? input.Piece(60) : QByteArray();
            bool shown = false;
            prompter.whileShown = [&](int) {
                if (!std::exchange(shown, true) && !meanwhile.isEmpty())
                    receive(meanwhile);
            };
            link.TimeoutHandler();
            prompter.whileShown = nullptr;
            prompter.answers.clear();
            break;
        }
        case 5:
            run.ShowAlert = input.Byte() % 2 == 1;
            break;
        case 6: // the adapter is pulled: the port closes and says so
            if (port->open) {
                port->open = false;
                port->pending.clear();
                emit port->Failed(QStringLiteral("Input/output error"));
            }
            break;
        case 7: // the data file's late sync comes due
            if (recorder.SyncTimer.isActive())
                QMetaObject::invokeMethod(&recorder.SyncTimer, "timeout", Qt::DirectConnection);
            break;
        case 8: // Stop, then a new run on the same data file
            if (run.Running)
                stop();
            start();
            break;
        case 9: // a reading of the form asked for, split in two receptions
        {
            const QByteArray line = Prefixes[input.Byte() % 3] + input.Piece(40) + "\r\n";
            const qsizetype cut = input.Byte() % (line.size() + 1);
            receive(line.left(cut));
            receive(line.mid(cut));
            break;
        }
        }
    }
    if (run.Running)
        stop();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzApplication();
    return 0;
}

#pragma once

#include "cycling/CycleLoggingView.h"
#include "cycling/CycleRunState.h"
#include "cycling/CycleSettings.h"
#include "cycling/Recorder.h"
#include "link/CycleLink.h"
#include "platform/Platform.h"
#include "platform/Prompter.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

struct ProgramState;

// The status bar texts for the settings and the run state: the step, the time left in the step and the run
// time in hours (monitor mode or OptHr), seconds (OptSec) or minutes, each value followed by one blank, with
// the given decimal separator; then the status word and the last data record.
StatusBarPanels StatusBarTexts(const CycleSettings& settings, const CycleRunState& run,
                               QChar decimalSeparator);

// A run of the Cycle/Logging window: Start, the run clock with its step changes, the replies and the
// recorder, the time-out handling and Stop. Its phase says where the run stands; Start, a step change and
// Stop put their commands in one queue, and the head is sent and waits for the chiller's first reception
// after it, or for its time-out to be handled, before the next is sent. Every handler runs to its end:
// nothing waits, and the message boxes of a run are asked and answered later, one at a time.
class RunEngine : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        Idle,         // no run: Start may begin one
        Starting,     // Start's commands are being sent
        Running,      // the clock runs and the chiller's readings are recorded
        ChangingStep, // the new step's set-points are being sent; the clock only counts
        Stopping,     // Stop's commands are being sent
        TimeoutBox,   // the time-out box is up: receptions wait in RxBuffer and the clock stands still
    };
    Q_ENUM(Phase)

    RunEngine(ProgramState& state, const Platform& platform, const CycleSettings& settings,
              CycleLoggingView& view, QObject* parent = nullptr);
    ~RunEngine() override;

    // The run state as the window loads it, the timers off.
    void Load();

    // Begins a run on the data file, whose settings Start has checked: the controls of a run, the data file
    // and (with LogComToFile) the communication log, the port, then the opening commands. Nothing happens
    // unless the engine is idle.
    void Start(const QString& dataFile);
    // Ends the run, whoever asks: the clock stops, the commands still queued are dropped, and once the
    // command on the line (if any) is answered, TR0; (in a cycle HA;) and RF; are the last the chiller gets;
    // then the port and the files close and the window idles. Nothing happens while idle or stopping.
    void Stop();
    // One tick of the run clock: the elapsed times, the step change, the end of the run, the status bars
    // (redrawn only when what they show has changed).
    void Tick();
    // Writes both status bars from the settings and the run state.
    void UpdateStatusBars();

    Phase CurrentPhase() const { return phase; }
    bool Idle() const { return phase == Phase::Idle; }
    // The commands queued, the head (sent, waiting for its reply) first.
    QList<QByteArray> Queued() const { return QList<QByteArray>(queue.begin(), queue.end()); }

    // Why the last run ended before its time, as the box that told it: Start could not begin it (the data
    // file, the log, the port, no step), a record could not be written, or communications were canceled
    // while it ran. Empty while it runs, and when it ran to its end or was stopped.
    struct Failure {
        QString title;
        QString text;
    };
    const std::optional<Failure>& EarlyEnd() const { return failure; }

    CycleRunState& Run() { return run; }
    const CycleRunState& Run() const { return run; }
    CycleLink& Link() { return link; }
    Recorder& DataRecorder() { return recorder; }

    QTimer tmrTemperatureClock; // the run clock

    // The message of a real time-out: with Retry and Cancel, or (first reading still pending) OK only.
    static QString TimeoutText(qint16 comPort, bool retry);
    static QString CancelNotice(qint16 comPort);

signals:
    void PhaseChanged(RunEngine::Phase phase);

private:
    void SetPhase(Phase next);
    void Enqueue(const QList<QByteArray>& commands);
    void SendHead();
    void HeadDone();
    void QueueDrained();
    void BeginRunning();
    void WatchReadings();
    void FinishStop();
    void FileOpenFailed(const QString& path);

    void Received();
    void TimedOut();
    void TimeoutHandler();
    void TimeoutAnswered(quint64 number, bool cancel);

    // Asks a box of the run; while one is up, the next waits for its answer.
    void AskBox(const QString& title, const QString& text, Prompter::Icon icon, Prompter::Buttons buttons,
                std::function<void(Prompter::Answer)> answered = nullptr);
    // Asks the box that tells why the run ends early, and keeps it as the run's failure (the first counts).
    void AskFailure(const QString& title, const QString& text, Prompter::Icon icon);
    void ShowNextBox();

    ProgramState& state;
    const Platform platform;
    const CycleSettings& settings;
    CycleLoggingView& view;
    CycleRunState run;
    CycleLink link;
    Recorder recorder;

    Phase phase = Phase::Idle;
    // The phase a time-out box interrupted, resumed when it is answered Retry.
    Phase interrupted = Phase::Idle;
    // The commands to send; the head has been written and waits for its reply.
    std::deque<QByteArray> queue;
    // Counts the writes, so a reception can tell whether the head it answers is still the one it found.
    quint64 sends = 0;
    // Counts runs: a box answered after its run ended finds another number.
    quint64 runNumber = 0;
    // Start found no step to run: it stops once RO; and TR0; are answered.
    bool noSteps = false;
    // A cancelled time-out: Stop sends nothing.
    bool canceled = false;
    std::optional<Failure> failure;
    // The run's and the step's start, and the step's length so far, in whole seconds on UTC.
    qint64 runStart = 0;
    qint64 stepStart = 0;
    qint64 stepSeconds = 0;
    // What the status bars were drawn from, so that a tick that changes nothing draws nothing.
    struct Shown {
        qint16 step = -1;
        qint64 stepSeconds = -1;
        qint64 runSeconds = -1;
        QString status;
        QByteArray data;
        bool operator==(const Shown& other) const {
            return step == other.step && stepSeconds == other.stepSeconds && runSeconds == other.runSeconds &&
                   status == other.status && data == other.data;
        }
    };
    Shown shown;

    struct Box {
        QString title;
        QString text;
        Prompter::Icon icon;
        Prompter::Buttons buttons;
        std::function<void(Prompter::Answer)> answered;
    };
    bool boxUp = false;
    // Boxes waiting for the one that is up.
    std::deque<Box> boxes;
    // A time-out that fell while another box was up: handled when no box is up.
    bool timeoutHeld = false;
};

#pragma once

#include "AnsweringPrompter.h"
#include "HeadlessView.h"
#include "RunEvents.h"
#include "RunOptions.h"

#include "cycling/CycleLogging.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// A run of the Cycle/Logging window's engine without a display: the settings come from a template, read as
// Recall reads it; Start's checks, the commands, the data file and the logs are the window's own; what the
// window would ask a person is answered by the options; and what happens is told to the listeners.
class HeadlessRun : public QObject {
    Q_OBJECT
public:
    enum ExitCode {
        Ended = 0,  // the cycle or the monitor time is over, or the run was stopped
        Failed = 1, // the run could not begin, a record could not be written, or communications were canceled
        Refused = 2, // the template, the settings or the data file refused it before anything was sent
    };

    // The platform's serial ports, clock, program folder and region are used; its boxes and file dialogs
    // are not: the run answers its own boxes.
    HeadlessRun(const RunOptions& options, const Platform& platform, QObject* parent = nullptr);
    ~HeadlessRun() override;

    // Tells the status changes, stored records, alarms and messages to `listener` too (not owned; it
    // outlives the run).
    void AddListener(RunEvents* listener);

    // Reads the template, takes the options and starts the run through Start's checks. False when it was
    // refused before anything reached the chiller; Reason() says why. Otherwise Finished comes when the run
    // is over, also when it could not begin.
    bool Start();
    // Ends the run as Stop does (what SIGINT and SIGTERM ask): Stop's commands go out, then the files close.
    void Stop();

    // The box the program ends with: the refusal or the failure; empty title when the run ended well.
    const AnsweringPrompter::Box& Reason() const { return reason; }

    CycleLogging& Logic() { return *logic; }

signals:
    // The run is over, its files closed: the program's exit code.
    void Finished(int exitCode);

private:
    // Every listener hears every event, in the order they were added.
    class FanOut : public RunEvents {
    public:
        void Status(const QString& status) override;
        void Record(qint64 number, const QByteArray& line) override;
        void Alarm(const QByteArray& line) override;
        void Message(const QString& title, const QString& text) override;
        std::vector<RunEvents*> listeners;
    };

    void PhaseChanged(RunEngine::Phase phase);
    void Finish();

    const RunOptions options;
    FanOut events;
    AnsweringPrompter prompter;
    HeadlessView view;
    Platform platform;
    ProgramState state;
    std::unique_ptr<CycleLogging> logic;
    AnsweringPrompter::Box reason;
    qint64 records = 0;
    bool started = false;
    bool finishing = false;
};

#pragma once

#include "RunEvents.h"
#include "RunOptions.h"

#include "platform/Prompter.h"

#include <QObject>
#include <QString>

#include <functional>

// The person at the window, as a run without a display has it: every box is answered by the options.
// Start's checks ask with Show: the question before overwriting the data file is answered by --overwrite,
// and any other warning refuses the run (the first one is kept). The run's boxes, asked with Ask, are told as
// messages and answered at the next turn of the event loop: a time-out by --on-timeout, except that a lost
// port is always retried, as the adapter may come back; every other box with OK.
class AnsweringPrompter : public Prompter {
public:
    struct Box {
        QString title;
        QString text;
    };

    // `portLost` tells whether the run's port is lost at the time a time-out is answered.
    AnsweringPrompter(RunEvents& events, const RunOptions& options, std::function<bool()> portLost);

    Answer Show(const QString& title, const QString& text, Icon icon, Buttons buttons) override;
    void Ask(const QString& title, const QString& text, Icon icon, Buttons buttons,
             Answered answered) override;

    // The first box of Start's checks that refused the run; its title is empty when none did.
    const Box& Refusal() const { return refusal; }

private:
    RunEvents& events;
    const RunOptions options;
    std::function<bool()> portLost;
    Box refusal;
    // Answers are delivered through it; gone with the prompter, so none comes after.
    QObject context;
};

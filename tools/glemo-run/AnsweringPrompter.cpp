/*
 * Answers a headless run's boxes from its options instead of a person. Show answers Start's checks
 * at once and keeps the first refusal for later reporting; Ask reports each box as a message and
 * delivers its answer afterwards.
 */
#include "AnsweringPrompter.h"

#include <utility>

AnsweringPrompter::AnsweringPrompter(RunEvents& runEvents, const RunOptions& runOptions,
                                     std::function<bool()> isPortLost)
    : events(runEvents), options(runOptions), portLost(std::move(isPortLost)) {}

Prompter::Answer AnsweringPrompter::Show(const QString& title, const QString& text, Icon icon,
                                         Buttons buttons) {
    // Start's one question is whether to write over the data file.
    if (buttons == Buttons::YesNo) {
        if (options.overwrite)
            return Answer::Yes;
        // Only the first refusal is kept, so Refusal names what stopped the run first.
        if (refusal.title.isEmpty())
            refusal = {title, options.dataPath + QStringLiteral(": this data file already exists; glemo-run "
                                                                "writes over it only with --overwrite.")};
        return Answer::No;
    }
    // Information boxes never refuse; any other icon is kept as the refusal, though the box is
    // still answered OK.
    if (icon != Icon::Information && refusal.title.isEmpty())
        refusal = {title, text};
    return Answer::Ok;
}

void AnsweringPrompter::Ask(const QString& title, const QString& text, Icon, Buttons buttons,
                            Answered answered) {
    events.Message(title, text);
    Answer answer = Answer::Ok;
    // A lost port is retried whatever --on-timeout says.
    if (buttons == Buttons::RetryCancel)
        answer =
            options.onTimeout == RunOptions::OnTimeout::Retry || portLost() ? Answer::Retry : Answer::Cancel;
    else if (buttons == Buttons::YesNo)
        answer = Answer::No;
    // Queued on the member object, so the answer arrives after Ask returns, and never once the
    // prompter is gone.
    if (answered)
        QMetaObject::invokeMethod(
            &context, [answered = std::move(answered), answer] { answered(answer); }, Qt::QueuedConnection);
}

/*
 * Provides the fakes behind TestPlatform: a prompter that records boxes and answers them, file
 * dialogs answered from queues, and a platform wired to these fakes over a temporary folder. A box
 * from Ask waits in `open` until AnswerQueued, posted on `context`, or Respond answers the oldest
 * box.
 */
#include "TestPlatform.h"

#include "FakeSerialPort.h"

Prompter::Answer ScriptedPrompter::Next(Buttons buttons) {
    if (!answers.isEmpty())
        return answers.dequeue();
    // With no queued answer, YesNo gives Yes, RetryCancel gives Retry, and every other set gives
    // Ok.
    switch (buttons) {
    case Buttons::YesNo:
        return Prompter::Answer::Yes;
    case Buttons::RetryCancel:
        return Prompter::Answer::Retry;
    default:
        return Prompter::Answer::Ok;
    }
}

Prompter::Answer ScriptedPrompter::Show(const QString& title, const QString& text, Icon icon,
                                        Buttons buttons) {
    boxes.append({title, text, icon, buttons});
    return Next(buttons);
}

void ScriptedPrompter::Ask(const QString& title, const QString& text, Icon icon, Buttons buttons,
                           Answered answered) {
    boxes.append({title, text, icon, buttons});
    // The box's index into `boxes` is kept so that its buttons and title can be read while it is
    // open.
    open.append({int(boxes.size()) - 1, std::move(answered)});
    // One call is posted per box, and each answers only the oldest open box. holdOpen is checked
    // again when the call runs, so setting it before the loop turns still keeps the box open.
    if (!holdOpen)
        QMetaObject::invokeMethod(
            &context, [this] { AnswerQueued(); }, Qt::QueuedConnection);
}

void ScriptedPrompter::AnswerQueued() {
    if (!holdOpen && !open.isEmpty())
        Respond(Next(boxes[open.first().index].buttons));
}

bool ScriptedPrompter::Respond(Prompter::Answer answer) {
    if (open.isEmpty())
        return false;
    // The box leaves `open` before its callback runs, so a box asked inside the callback queues
    // behind those still open.
    const Open box = open.takeFirst();
    if (box.answered)
        box.answered(answer);
    return true;
}

QStringList ScriptedPrompter::OpenTitles() const {
    QStringList titles;
    for (const Open& box : open)
        titles.append(boxes[box.index].title);
    return titles;
}

QString QueuedFileDialogs::OpenFileName(const QString& title, const QString& filter,
                                        const QString& fileName) {
    asked.append(QStringLiteral("open|%1|%2").arg(title, filter));
    proposed.append(fileName);
    // An empty queue gives an empty name.
    return openAnswers.isEmpty() ? QString() : openAnswers.dequeue();
}

QString QueuedFileDialogs::SaveFileName(const QString& title, const QString& filter,
                                        const QString& fileName) {
    asked.append(QStringLiteral("save|%1|%2").arg(title, filter));
    proposed.append(fileName);
    return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
}

TestPlatform::TestPlatform() {
    platform.NewSerialPort = [] { return std::make_unique<FakeSerialPort>(); };
    platform.clock = &clock;
    platform.prompter = &prompter;
    platform.fileDialogs = &fileDialogs;
    platform.helpViewer = &helpViewer;
    platform.ProgramFolder = folder.path();
    // As in a copy whose folder can be written; a suite that wants the user's folder sets it.
    platform.Settings = {folder.path(), {}};
    platform.Locale = QLocale::c();
}

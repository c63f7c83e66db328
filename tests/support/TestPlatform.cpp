#include "TestPlatform.h"

#include "FakeSerialPort.h"

Prompter::Answer ScriptedPrompter::Show(const QString& title, const QString& text, Icon icon,
                                        Buttons buttons) {
    boxes.append({title, text, icon, buttons});
    if (whileShown)
        whileShown(int(boxes.size()) - 1);
    if (!answers.isEmpty())
        return answers.dequeue();
    switch (buttons) {
    case Buttons::YesNo:
        return Answer::Yes;
    case Buttons::RetryCancel:
        return Answer::Retry;
    default:
        return Answer::Ok;
    }
}

QString QueuedFileDialogs::OpenFileName(const QString& title, const QString& filter,
                                        const QString& fileName) {
    asked.append(QStringLiteral("open|%1|%2").arg(title, filter));
    proposed.append(fileName);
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
    platform.Locale = QLocale::c();
}

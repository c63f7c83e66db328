#include "HeadlessRun.h"

#include "cycling/TemplateFile.h"

HeadlessRun::HeadlessRun(const RunOptions& runOptions, const Platform& seams, QObject* parent)
    : QObject(parent), options(runOptions),
      prompter(events, runOptions, [this] { return logic->Link().Lost(); }), view(events), platform(seams) {
    platform.prompter = &prompter;
    platform.fileDialogs = nullptr;
    platform.helpViewer = nullptr;
    logic = std::make_unique<CycleLogging>(state, platform, view);
    connect(&logic->Engine(), &RunEngine::PhaseChanged, this, &HeadlessRun::PhaseChanged);
    connect(&logic->DataRecorder(), &Recorder::Stored, this,
            [this](const QByteArray& record) { events.Record(++records, record); });
}

HeadlessRun::~HeadlessRun() = default;

void HeadlessRun::AddListener(RunEvents* listener) {
    events.listeners.push_back(listener);
}

bool HeadlessRun::Start() {
    logic->Load();
    // A template that could be read only in part is not run: nobody is there to look at what it left out.
    if (logic->RecallTemplate(options.templatePath) != TemplateFile::Outcome::Loaded) {
        reason = prompter.Refusal();
        return false;
    }
    CycleSettings& settings = logic->Settings();
    settings.SetTxtFilename(options.dataPath);
    settings.SetChkFileLog(options.logCom ? 1 : 0);
    // Alarms are always told, whatever the template's Alert check: they are what a lab watches for.
    logic->Run().ShowAlert = true;
    state.ComPort = qint16(options.comPort);

    logic->cmdStart_Click();
    if (!started) {
        reason = prompter.Refusal();
        if (reason.title.isEmpty())
            reason = {QStringLiteral("Wrong Input"), QStringLiteral("The run did not start.")};
        return false;
    }
    return true;
}

void HeadlessRun::Stop() {
    logic->Stop();
}

void HeadlessRun::PhaseChanged(RunEngine::Phase phase) {
    if (phase == RunEngine::Phase::Starting)
        started = true;
    // The engine's handler closes the files after it has gone idle: the end is told once it has returned.
    if (phase == RunEngine::Phase::Idle && started && !finishing) {
        finishing = true;
        QMetaObject::invokeMethod(this, &HeadlessRun::Finish, Qt::QueuedConnection);
    }
}

void HeadlessRun::Finish() {
    const auto& failure = logic->Engine().EarlyEnd();
    if (failure)
        reason = {failure->title, failure->text};
    emit Finished(failure ? Failed : Ended);
}

void HeadlessRun::FanOut::Status(const QString& status) {
    for (RunEvents* listener : listeners)
        listener->Status(status);
}

void HeadlessRun::FanOut::Record(qint64 number, const QByteArray& line) {
    for (RunEvents* listener : listeners)
        listener->Record(number, line);
}

void HeadlessRun::FanOut::Alarm(const QByteArray& line) {
    for (RunEvents* listener : listeners)
        listener->Alarm(line);
}

void HeadlessRun::FanOut::Message(const QString& title, const QString& text) {
    for (RunEvents* listener : listeners)
        listener->Message(title, text);
}

#include "platform/ReplyWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include <utility>

namespace {

int depth = 0;

struct Deferred {
    QPointer<QObject> context;
    std::function<void()> action;
};
std::vector<Deferred> deferred;

void RunDeferred() {
    std::vector<Deferred> due;
    due.swap(deferred);
    for (Deferred& item : due) {
        if (item.context)
            QMetaObject::invokeMethod(item.context.data(), std::move(item.action), Qt::QueuedConnection);
    }
}

} // namespace

struct ReplyWait::Frame {
    QEventLoop loop;
    std::function<bool()> ended;
    bool done = false;
    Outcome outcome = Outcome::Quit;
};

ReplyWait::ReplyWait(QObject* parent) : QObject(parent) {}

ReplyWait::~ReplyWait() {
    // The frames live on the stacks of the running waits, which are still there to return.
    for (Frame* frame : frames)
        EndFrame(*frame, Outcome::Destroyed);
}

ReplyWait::Outcome ReplyWait::Wait(const std::function<bool()>& ended) {
    Frame frame;
    frame.ended = ended;
    frames.push_back(&frame);
    ++depth;

    const QPointer<ReplyWait> self(this);
    // The first check comes after the events that are pending now have run.
    QTimer::singleShot(0, this, [this] { Recheck(); });
    // Returns at once when the program is already quitting; QCoreApplication::exit() ends it like every loop.
    if (!frame.done)
        frame.loop.exec();

    --depth;
    if (depth == 0)
        RunDeferred();
    if (!self)
        return Outcome::Destroyed;
    frames.erase(std::find(frames.begin(), frames.end(), &frame));
    return frame.done ? frame.outcome : Outcome::Quit;
}

void ReplyWait::Recheck() {
    // A copy: a condition may start or end waits of its own.
    const std::vector<Frame*> running = frames;
    for (Frame* frame : running) {
        if (!frame->done && frame->ended && frame->ended())
            EndFrame(*frame, Outcome::Ended);
    }
}

void ReplyWait::Cancel() {
    for (Frame* frame : frames) {
        if (!frame->done)
            EndFrame(*frame, Outcome::Cancelled);
    }
}

void ReplyWait::EndFrame(Frame& frame, Outcome outcome) {
    frame.done = true;
    frame.outcome = outcome;
    frame.loop.exit();
}

int ReplyWait::Depth() {
    return depth;
}

void ReplyWait::WhenNoWait(QObject* context, std::function<void()> action) {
    if (depth == 0)
        action();
    else
        deferred.push_back({context, std::move(action)});
}

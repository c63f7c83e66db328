#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QEventLoop;

// The one place that waits: a command is sent and the caller waits for the chiller's answer while the user
// interface keeps running. The wait sleeps in a local event loop; receptions, timers, message boxes and
// clicks run inside it and may end it.
//
// Whatever runs inside a wait must leave the waiting object and its caller alive: the object is guarded (a
// wait whose object is deleted returns Destroyed without touching it), and code that unloads a window asks
// WhenNoWait() to delete it once the outermost wait has returned.
class ReplyWait : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Ended,     // the wait's condition held at a check
        Cancelled, // Cancel(): the owner stops or goes away
        Quit,      // the program is quitting: the caller must give up its work
        Destroyed, // the object was deleted during the wait: the caller must not touch its owner
    };

    explicit ReplyWait(QObject* parent = nullptr);
    ~ReplyWait() override;

    // Lets pending events run at least once, then sleeps until `ended()` holds at a check (one is made after
    // those first events, then at every Recheck()), Cancel() is called or the program quits. Waits nest: a
    // wait started inside another returns first.
    Outcome Wait(const std::function<bool()>& ended);

    // Something changed that may end the running waits (a reception, the time-out handling): their
    // conditions are checked now.
    void Recheck();
    // Ends every running wait of this object with Cancelled.
    void Cancel();
    bool Waiting() const { return !frames.empty(); }

    // Waits running now in the whole program, nested ones included.
    static int Depth();
    // Runs `action` once no wait runs: at once when none runs, else queued when the outermost wait returns
    // (nothing runs if `context` is gone by then).
    static void WhenNoWait(QObject* context, std::function<void()> action);

private:
    struct Frame;
    void EndFrame(Frame& frame, Outcome outcome);

    std::vector<Frame*> frames; // the running waits of this object, innermost last
};

/*
 * Turns SIGINT and SIGTERM into the Caught signal through a non-blocking pipe: the handler writes
 * one byte, the signal's number, and a QSocketNotifier on the read end wakes the event loop, which
 * drains the pipe and emits Caught once per byte.
 */
#include "StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the pipe, for the handler.
volatile sig_atomic_t writeEnd = -1;

const int Stopping[] = {SIGINT, SIGTERM};

void Handler(int signalNumber) {
    // errno is saved and restored so the interrupted code never sees the errno of this write.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a stop request: dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    // Any failure returns with notifier still null, so Installed reports false.
    if (::pipe2(pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    writeEnd = pipe[1];
    struct sigaction action {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets a system call the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : Stopping) {
        if (::sigaction(signalNumber, &action, nullptr) != 0)
            return;
    }
    notifier = new QSocketNotifier(pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &StopSignals::Read);
}

StopSignals::~StopSignals() {
    for (const int signalNumber : Stopping)
        std::signal(signalNumber, SIG_DFL);
    // The default actions come back first, so the handler cannot run while writeEnd is cleared and
    // the pipe closed.
    writeEnd = -1;
    for (const int fd : pipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

void StopSignals::Read() {
    unsigned char bytes[16];
    ssize_t count;
    // Reads until the non-blocking pipe is empty, so two signals caught together give two Caught.
    while ((count = ::read(pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit Caught(bytes[i]);
    }
}

/*
 * Paces bytes onto the pty at a rate set by the baud. Send queues a segment and calls Pump at
 * once. While anything is queued, a 10 ms precise timer calls Pump again. Pump writes only as many
 * bytes as the time since lineFreeAtMs allows. lineFreeAtMs is when the line finishes its last
 * byte; each write pushes it on, and a segment's pause is timed from it through holdUntilMs.
 */
#include "LinePacer.h"

#include "Pty.h"

#include <algorithm>

namespace {

// A peer that stopped reading must not make us hoard output without end; beyond this the oldest goes.
constexpr qsizetype MaxQueued = 16384;

} // namespace

LinePacer::LinePacer(Pty& line, int baud, QObject* parent)
    : QObject(parent), pty(line), byteMs(baud > 0 ? 10000.0 / baud : 0.0) {
    clock.start();
    tick.setInterval(10);
    tick.setTimerType(Qt::PreciseTimer);
    connect(&tick, &QTimer::timeout, this, &LinePacer::Pump);
}

void LinePacer::Send(const QByteArray& bytes, int pauseBeforeMs) {
    if (bytes.isEmpty())
        return;
    // An idle line's free time is brought up to now, so idle time does not turn into a burst.
    if (queue.isEmpty())
        lineFreeAtMs = std::max(lineFreeAtMs, NowMs());
    queue.append({bytes, pauseBeforeMs});
    queued += bytes.size();
    while (queued > MaxQueued && queue.size() > 1) {
        queued -= queue.first().bytes.size();
        queue.removeFirst();
        holdUntilMs = -1;
    }
    Pump();
}

void LinePacer::Clear() {
    queue.clear();
    queued = 0;
    holdUntilMs = -1;
    tick.stop();
}

void LinePacer::Pump() {
    const double now = NowMs();
    while (!queue.isEmpty()) {
        Segment& segment = queue.first();
        if (segment.pauseMs > 0) {
            if (holdUntilMs < 0)
                holdUntilMs = std::max(now, lineFreeAtMs) + segment.pauseMs;
            if (now < holdUntilMs)
                break;
            lineFreeAtMs = std::max(lineFreeAtMs, holdUntilMs);
            segment.pauseMs = 0;
            holdUntilMs = -1;
        }
        qsizetype count = segment.bytes.size();
        if (byteMs > 0) {
            if (now < lineFreeAtMs)
                break;
            // Bytes whose slot has begun: 5 ms past lineFreeAtMs at 1.04 ms a byte gives 4 + 1 = 5
            // bytes.
            count = std::min(count, static_cast<qsizetype>((now - lineFreeAtMs) / byteMs) + 1);
        }
        const qint64 written = pty.Write(segment.bytes.left(count));
        if (written < 0) {
            Clear();
            return;
        }
        lineFreeAtMs += static_cast<double>(written) * byteMs;
        queued -= written;
        segment.bytes.remove(0, written);
        if (segment.bytes.isEmpty())
            queue.removeFirst();
        if (written < count)
            break; // the pty is full; try again at the next tick
    }
    if (queue.isEmpty())
        tick.stop();
    else if (!tick.isActive())
        tick.start();
}

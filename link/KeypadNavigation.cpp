#include "link/KeypadNavigation.h"

#include <algorithm>
#include <limits>

namespace {

// A rectangle seen along the direction of travel (start and end) and across it.
struct Spans {
    int alongStart, alongEnd, acrossStart, acrossEnd;
};

Spans SpansOf(const QRect& key, bool horizontal) {
    if (horizontal)
        return {key.left(), key.left() + key.width(), key.top(), key.top() + key.height()};
    return {key.top(), key.top() + key.height(), key.left(), key.left() + key.width()};
}

} // namespace

int NextKey(const QList<QRect>& keys, int from, KeyDirection direction) {
    if (from < 0 || from >= keys.size())
        return from;
    const bool horizontal = direction == KeyDirection::Left || direction == KeyDirection::Right;
    const bool forward = direction == KeyDirection::Right || direction == KeyDirection::Down;
    const Spans start = SpansOf(keys[from], horizontal);

    // The gap between the start key and a key beyond it; a key lies beyond when its centre is past the start
    // key's far edge. Coordinates are doubled so that centres stay whole.
    auto beyond = [&](const Spans& key) {
        return forward ? key.alongStart + key.alongEnd > 2 * start.alongEnd
                       : key.alongStart + key.alongEnd < 2 * start.alongStart;
    };
    auto gap = [&](const Spans& key) {
        return forward ? key.alongStart - start.alongEnd : start.alongStart - key.alongEnd;
    };
    auto overlaps = [&](const Spans& key) {
        return std::min(key.acrossEnd, start.acrossEnd) > std::max(key.acrossStart, start.acrossStart);
    };

    int nearestGap = std::numeric_limits<int>::max();
    for (int index = 0; index < keys.size(); ++index) {
        const Spans key = SpansOf(keys[index], horizontal);
        if (index != from && beyond(key) && overlaps(key))
            nearestGap = std::min(nearestGap, gap(key));
    }
    if (nearestGap != std::numeric_limits<int>::max()) {
        // The picture's keys stand a little out of line: keys within half the start key's length of the
        // nearest one form the same column or row, and the first of them across the direction is taken.
        const int slack = (start.alongEnd - start.alongStart) / 2;
        int best = from;
        int bestAcross = std::numeric_limits<int>::max();
        for (int index = 0; index < keys.size(); ++index) {
            const Spans key = SpansOf(keys[index], horizontal);
            if (index != from && beyond(key) && overlaps(key) && gap(key) <= nearestGap + slack &&
                key.acrossStart < bestAcross) {
                best = index;
                bestAcross = key.acrossStart;
            }
        }
        return best;
    }

    const QPoint centre = keys[from].center();
    int best = from;
    int bestDistance = std::numeric_limits<int>::max();
    for (int index = 0; index < keys.size(); ++index) {
        if (index == from || !beyond(SpansOf(keys[index], horizontal)))
            continue;
        const QPoint offset = keys[index].center() - centre;
        const int distance = offset.x() * offset.x() + offset.y() * offset.y();
        if (distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

#pragma once

#include <QList>
#include <QRect>

enum class KeyDirection { Left, Right, Up, Down };

// The key an arrow moves to from key `from` on a picture of keys: the nearest key that lies in that direction
// and overlaps the start key's span across it; of several in about the same column or row, the first in
// reading order. Without such a key, the key in that direction whose centre is nearest. At the edge of the
// keypad the answer is `from`.
int NextKey(const QList<QRect>& keys, int from, KeyDirection direction);

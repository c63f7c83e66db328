#pragma once

#include <QDateTime>

// Date and time of day, to the second.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;
};

class SystemClock : public Clock {
public:
    QDateTime Now() const override;
};

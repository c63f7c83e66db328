/*
 * Gives the current local time with its milliseconds dropped.
 */
#include "platform/Clock.h"

QDateTime SystemClock::Now() const {
    QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

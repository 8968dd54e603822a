#include "today.h"

#include <QDateTime>
#include <QTime>

#include <chrono>
#include <mutex>

namespace
{
    // Asking the clock for the local date makes the C library check the time-zone file on
    // every call; a store asks several times per record. The date is therefore kept until
    // the next local midnight, and never longer than a second, so that a changed system
    // clock or zone shows within a second.
    struct ClockDate {
        std::mutex mutex;
        QDate pinned;
        QDate cached;
        std::chrono::steady_clock::time_point validUntil;
    };

    ClockDate& state()
    {
        static ClockDate s;
        return s;
    }
} // namespace

QDate Today::date()
{
    ClockDate& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (s.pinned.isValid())
        return s.pinned;
    const auto now = std::chrono::steady_clock::now();
    if (s.cached.isValid() && now < s.validUntil)
        return s.cached;
    const QDateTime local = QDateTime::currentDateTime();
    s.cached = local.date();
    const QDateTime midnight(s.cached.addDays(1), QTime(0, 0));
    const qint64 untilMidnight = midnight.isValid() ? local.msecsTo(midnight) : 0;
    s.validUntil = now + std::chrono::milliseconds(qBound(qint64(0), untilMidnight, qint64(1000)));
    return s.cached;
}

void Today::set(const QDate& date)
{
    ClockDate& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.pinned = date;
}

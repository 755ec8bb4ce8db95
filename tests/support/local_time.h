// Shared by the tests that work on local time: a scoped TZ pin and local
// date-time builders.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdlib>
#include <ctime>

namespace zm::test {

// Pins TZ for the life of the object and restores the previous value.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        if (m_hadOld)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadOld)
            setenv("TZ", m_old.constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_hadOld = false;
    QByteArray m_old;
};

inline QDateTime localDt(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

inline qint64 localMs(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return localDt(y, m, d, h, mi, s, ms).toMSecsSinceEpoch();
}

} // namespace zm::test

#pragma once

#include <QByteArray>

#include <cstdlib>
#include <ctime>

namespace zm::test {

// Pins the process time zone (TZ) for the life of the object and restores the
// previous value afterwards.
class ZonePin {
public:
    explicit ZonePin(const char* zone)
        : m_hadOld(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZonePin()
    {
        if (m_hadOld)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZonePin(const ZonePin&) = delete;
    ZonePin& operator=(const ZonePin&) = delete;

private:
    bool m_hadOld;
    QByteArray m_old;
};

} // namespace zm::test

// Gives a test process a private home and pins its time zone, so no test
// reads or writes the real home directory (settings, application data,
// ~/.qttest) and no result depends on the zone of the machine that runs it.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>

namespace zm::test {

// The zone every test runs in unless it pins another one itself.
inline constexpr const char* kDefaultTestTimeZone = "Asia/Shanghai";

// Sets TZ to the default test zone.
inline void pinDefaultTestTimeZone()
{
    setenv("TZ", kDefaultTestTimeZone, 1);
    tzset();
}

// Points HOME and the XDG directories at a fresh temporary directory that
// lives as long as the returned object, and sets TZ to the default test
// zone. Call it first in main, before any Qt object exists. Aborts the
// process when no temporary directory can be made: running on against the
// real home directory would be worse than not running.
class IsolatedEnvironment {
public:
    IsolatedEnvironment()
    {
        if (!m_home.isValid()) {
            std::fputs("cannot create a temporary home directory for the tests\n", stderr);
            std::abort();
        }
        const QByteArray home = QDir(m_home.path()).absolutePath().toLocal8Bit();
        setenv("HOME", home.constData(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
        pinDefaultTestTimeZone();
    }

private:
    QTemporaryDir m_home;
};

} // namespace zm::test

#include "core/local_zone.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

using zm::test::ScopedTimeZone;

// Zones with daylight saving at midnight, half-hour shifts, a skipped whole
// day (Apia, end of 2011), no transitions at all and a rule beyond 2038.
const char* const kZones[] = {"Asia/Shanghai",     "America/New_York",    "Europe/London",
                              "America/Sao_Paulo", "Australia/Lord_Howe", "Pacific/Apia",
                              "America/Havana",    "Asia/Tehran",         "UTC"};

class LocalZoneTest : public ::testing::TestWithParam<const char*> {};

// Every answer equals QDateTime's with Qt::LocalTime, transition days and
// instants before 1970 and after 2038 included.
TEST_P(LocalZoneTest, AgreesWithQDateTimeLocalTime)
{
    const ScopedTimeZone zone(GetParam());
    const QTime wallTimes[] = {QTime(0, 0),  QTime(0, 30), QTime(1, 30),
                               QTime(2, 30), QTime(12, 0), QTime(23, 59, 59, 999)};
    int mismatches = 0;
    for (QDate d(1905, 1, 1); d < QDate(2105, 1, 1) && mismatches < 5; d = d.addDays(1)) {
        const qint64 start = d.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        if (zm::localZoneStartOfDayMs(d) != start) {
            ++mismatches;
            ADD_FAILURE() << "start of " << d.toString(Qt::ISODate).toStdString();
        }
        // Wall-clock times on every day of 1960-2060, on the first of each
        // month outside.
        if ((d.year() < 1960 || d.year() > 2060) && d.day() != 1)
            continue;
        for (const QTime& t : wallTimes) {
            const QDateTime qt(d, t, Qt::LocalTime);
            const std::optional<qint64> ours = zm::localZoneInstantOf(d, t);
            if (ours.has_value() != qt.isValid() || (ours && *ours != qt.toMSecsSinceEpoch())) {
                ++mismatches;
                ADD_FAILURE() << "wall time " << qt.toString(Qt::ISODateWithMs).toStdString();
            }
        }
    }
    for (qint64 ms = -2208988800000 - 86400000; ms < 7258118400000 + 86400000 && mismatches < 5;
         ms += 7 * 3600000 + 123457) {
        for (const qint64 instant : {ms, -ms}) {
            if (zm::localZoneDateOf(instant) != QDateTime::fromMSecsSinceEpoch(instant, Qt::LocalTime).date()) {
                ++mismatches;
                ADD_FAILURE() << "date of " << instant;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalZoneTest, ::testing::ValuesIn(kZones));

// A change of zone is followed at once when the zone is read again.
TEST(LocalZoneFollowTest, FollowsAChangedZone)
{
    const QDate day(2024, 7, 1);
    qint64 shanghai = 0;
    {
        const ScopedTimeZone zone("Asia/Shanghai");
        shanghai = zm::localZoneStartOfDayMs(day);
        EXPECT_EQ(zm::localZoneDateOf(shanghai - 1), QDate(2024, 6, 30));
    }
    const ScopedTimeZone zone("Europe/Berlin");
    EXPECT_EQ(zm::localZoneStartOfDayMs(day), shanghai + 6 * 3600000);
    EXPECT_EQ(zm::localZoneDateOf(shanghai), QDate(2024, 6, 30));
}

} // namespace

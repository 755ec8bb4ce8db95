/*
 * Checks how stored sync settings are read, corrected, changed and written back. Reading starts
 * from a known device id and name and from whether WebDAV is configured, then lays the stored JSON
 * over them; missing or unusable values fall back to defaults and out-of-range minutes are
 * clamped. Changes go through copyWith, which returns a new value and applies the same limits.
 * Device names are partly derived from the device id, so the two are tested together.
 */
#include "domain/sync/cloud_sync_settings.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

const QString kId = QStringLiteral("0a1b2c3d-0000-4000-8000-000000000000");
const QString kName = QStringLiteral("Linux (0a1b)");

// Stands for loading on a device whose own id and name are kId and kName; no text means nothing
// was stored.
CloudSyncSettings resolve(const std::optional<QString>& text, bool webdav = false)
{
    return resolveEffectiveCloudSyncSettings(kId, kName, webdav, text);
}

TEST(CloudSyncSettingsTest, DefaultsAndTheBackendTheyImply)
{
    // Nothing stored, blank text, JSON that is not an object, broken JSON and wrongly typed fields
    // all give the same defaults. The unusable id zz is replaced by kId.
    for (const std::optional<QString>& text :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral(" ")),
          std::optional<QString>(QStringLiteral("[1]")), std::optional<QString>(QStringLiteral("{bad")),
          std::optional<QString>(QStringLiteral("{\"explicit_backend\":\"yes\",\"device_id\":\"zz\"}"))}) {
        const CloudSyncSettings s = resolve(text);
        EXPECT_EQ(s.backend(), CloudBackendType::none);
        EXPECT_FALSE(s.explicitBackend());
        EXPECT_FALSE(s.autoSyncEnabled());
        EXPECT_EQ(s.idleMinutes(), 3);
        EXPECT_EQ(s.scheduleIntervalMinutes(), 60);
        EXPECT_TRUE(s.archiveBackupAfterSync());
        EXPECT_EQ(s.deviceId(), kId);
        EXPECT_EQ(s.deviceName(), kName);
    }
    const CloudSyncSettings configured = resolve(std::nullopt, true);
    EXPECT_EQ(configured.backend(), CloudBackendType::webdav);
    EXPECT_FALSE(configured.explicitBackend());
    // A stored none holds against a configured WebDAV only when it is marked explicit; without the
    // mark, the next check shows WebDAV being chosen.
    EXPECT_EQ(resolve(QStringLiteral("{\"backend\":\"none\",\"explicit_backend\":true}"), true).backend(),
              CloudBackendType::none);
    EXPECT_EQ(resolve(QStringLiteral("{\"backend\":\"none\"}"), true).backend(), CloudBackendType::webdav);
    EXPECT_EQ(resolve(QStringLiteral("{\"backend\":\"S3\"}")).backend(), CloudBackendType::none);
}

TEST(CloudSyncSettingsTest, TriggersMinutesAndLayouts)
{
    struct Case {
        const char* text;
        bool startup, exit, idle, schedule;
        qint64 idleMinutes, scheduleMinutes;
    };
    // With no trigger keys, the single auto-sync switch turns on startup and exit. One trigger
    // key, even null, is enough to stop that, so the second row has everything off. Minutes are
    // clamped to 1..1440 for idle and 5..10080 for the schedule, a day and a week at most. A
    // string or a fraction is not converted but gives the default.
    const std::vector<Case> cases{
        {R"({"auto_sync_enabled":true})", true, true, false, false, 3, 60},
        {R"({"auto_sync_enabled":true,"sync_on_idle":null})", false, false, false, false, 3, 60},
        {R"({"sync_on_schedule":true,"sync_on_idle":true})", false, false, true, true, 3, 60},
        {R"({"idle_minutes":0,"schedule_interval_minutes":1})", false, false, false, false, 1, 5},
        {R"({"idle_minutes":5000,"schedule_interval_minutes":20000})", false, false, false, false, 1440, 10080},
        {R"({"idle_minutes":"10","schedule_interval_minutes":7.5})", false, false, false, false, 3, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CloudSyncSettings s = resolve(QString::fromUtf8(c.text));
        EXPECT_EQ(s.syncOnStartup(), c.startup);
        EXPECT_EQ(s.syncOnExit(), c.exit);
        EXPECT_EQ(s.syncOnIdle(), c.idle);
        EXPECT_EQ(s.syncOnSchedule(), c.schedule);
        EXPECT_EQ(s.idleMinutes(), c.idleMinutes);
        EXPECT_EQ(s.scheduleIntervalMinutes(), c.scheduleMinutes);
    }
}

TEST(CloudSyncSettingsTest, DeviceIdentity)
{
    // A version 4 UUID in lower case: the third group starts with 4 and the fourth with 8, 9, a or
    // b.
    const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString id = generateSyncDeviceId();
    EXPECT_TRUE(uuid.match(id).hasMatch()) << id.toStdString();
    EXPECT_NE(id, generateSyncDeviceId());
    EXPECT_EQ(defaultSyncDeviceNameForPlatform(id, kSyncPlatformName), QStringLiteral("Linux (") + id.left(4) + ")");

    // Dashes are dropped, letters lowered and eight characters kept. An id with nothing left
    // becomes device00, which is where the devi suffix below comes from.
    EXPECT_EQ(shortDeviceId(QStringLiteral("A1-B2c3d4e5")), QStringLiteral("a1b2c3d4"));
    EXPECT_EQ(shortDeviceId(QStringLiteral("---")), QStringLiteral("device00"));
    EXPECT_EQ(defaultSyncDeviceNameForPlatform(QStringLiteral("---"), QStringLiteral("Linux")),
              QStringLiteral("Linux (devi)"));
    // A blank platform becomes Device, and an id shorter than four characters is used whole.
    EXPECT_EQ(defaultSyncDeviceNameForPlatform(QStringLiteral("ab"), QStringLiteral("  ")),
              QStringLiteral("Device (ab)"));
    // Blanks around the name are ignored and a blank name counts as legacy, but the first part of
    // the legacy name alone does not.
    EXPECT_TRUE(isLegacyDefaultSyncDeviceName(QStringLiteral(" Brisaleth本机 ")));
    EXPECT_TRUE(isLegacyDefaultSyncDeviceName(QStringLiteral("   ")));
    EXPECT_FALSE(isLegacyDefaultSyncDeviceName(QStringLiteral("Brisaleth")));

    // A legacy stored name takes the suffix of the stored id.
    for (const char* name : {"Brisaleth本机", "   "}) {
        // The stored id keeps its case and dash; only the suffix is normalised. a1b2 rather than
        // 0a1b shows that the name was rebuilt from the stored id and not taken from kName.
        const CloudSyncSettings s = resolve(
            QStringLiteral("{\"device_id\":\"A1-B2c3d4e5\",\"device_name\":\"%1\"}").arg(QString::fromUtf8(name)));
        EXPECT_EQ(s.deviceId(), QStringLiteral("A1-B2c3d4e5"));
        EXPECT_EQ(s.deviceName(), QStringLiteral("Linux (a1b2)"));
    }
    EXPECT_EQ(resolve(QStringLiteral("{\"device_id\":\"-- --\"}")).deviceName(), QStringLiteral("Linux (devi)"));
}

TEST(CloudSyncSettingsTest, CopyWithAndTheStoredDocument)
{
    CloudSyncSettings s(kId, QStringLiteral("  "));
    // With no trigger on, enabling auto sync turns on startup and exit.
    s = s.copyWith({.autoSyncEnabled = true});
    EXPECT_TRUE(s.syncOnStartup() && s.syncOnExit() && !s.syncOnIdle() && !s.syncOnSchedule());
    s = s.copyWith({.syncOnExit = false, .syncOnSchedule = true, .syncOnStartup = false});
    s = s.copyWith({.autoSyncEnabled = true});
    EXPECT_TRUE(!s.syncOnStartup() && s.syncOnSchedule()); // one on: left as it is
    s = s.copyWith({.idleMinutes = 0, .scheduleIntervalMinutes = 1000000});
    EXPECT_EQ(s.idleMinutes(), 1);
    EXPECT_EQ(s.scheduleIntervalMinutes(), 10080);
    // The text is compared exactly, so key order and spacing are part of the stored format.
    // auto_sync_enabled is true with only the schedule on, and the blank name given at
    // construction has become the legacy default.
    EXPECT_EQ(jsontext::dump(s.toJson()),
              QStringLiteral("{\"backend\":\"none\",\"explicit_backend\":false,\"auto_sync_enabled\":true,"
                             "\"sync_on_startup\":false,\"sync_on_exit\":false,\"sync_on_idle\":false,"
                             "\"idle_minutes\":1,\"sync_on_schedule\":true,\"schedule_interval_minutes\":10080,"
                             "\"auto_archive_backup_enabled\":true,\"show_home_quick_entry\":false,"
                             "\"show_me_quick_entry\":false,\"device_id\":\"")
                  + kId + QStringLiteral("\",\"device_name\":\"Brisaleth本机\"}"));
    s = s.copyWith({.autoSyncEnabled = false});
    EXPECT_FALSE(s.autoSyncEnabled());
    // The document reads back as written.
    const CloudSyncSettings back = resolve(jsontext::dump(s.copyWith({.deviceName = QStringLiteral("桌面")}).toJson()));
    // The name is changed before the round trip because reading would replace the legacy default
    // with a platform name, and the two values would differ.
    EXPECT_EQ(back, s.copyWith({.deviceName = QStringLiteral("桌面")}));
}

} // namespace
} // namespace zm::sync

// What the strategy sheet shows: the cloud rows off without a complete
// target while the local rows stay, the warning of an incomplete WebDAV
// configuration, stored values outside the fixed choices, a cloud keep count
// of 0, and everything disabled while a sync runs.
#include "features/backup/backup_strategy_view.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::backup;
using sync::CloudBackendType;
namespace {

// One flag drives the startup, idle and schedule triggers together, so a test can store all three
// as on and still see what the view does with them when there is no usable target.
sync::CloudSyncSettings settingsWith(CloudBackendType backend, bool triggersOn = true)
{
    sync::CloudSyncSettingsChange change;
    change.backend = backend;
    change.syncOnStartup = triggersOn;
    change.syncOnIdle = triggersOn;
    change.idleMinutes = 10;
    change.syncOnSchedule = triggersOn;
    // 90 minutes lies between the listed 60 and 360, so the choices have to take in a stored
    // value.
    change.scheduleIntervalMinutes = 90;
    return sync::CloudSyncSettings(QStringLiteral("d"), QStringLiteral("本机")).copyWith(change);
}

// Complete enough to count as configured. Each test works on its own copy and breaks a single
// field of it.
sync::WebDavConfig strategyWebDav()
{
    sync::WebDavConfig c;
    c.serverUrl = QStringLiteral("https://dav.example.org/");
    c.username = QStringLiteral("u");
    c.password = QStringLiteral("p");
    c.autoBackupEnabled = true;
    return c;
}

// Flattens a choice list to plain numbers. The off entry becomes -1, so its place in the list is
// checked along with the minutes.
QList<qint64> values(const QList<StrategyChoice>& list)
{
    QList<qint64> out;
    for (const StrategyChoice& c : list)
        out.append(c.off ? -1 : c.value);
    return out;
}

TEST(BackupStrategyView, WithoutABackendTheCloudRowsAreOffWhileLocalRowsKeepTheirValues)
{
    BackupStrategyInput in;
    in.webDav = strategyWebDav();
    // The triggers are stored as on here, so the off texts below come from the missing backend and
    // not from the settings.
    in.settings = settingsWith(CloudBackendType::none);
    in.policy = sync::LocalAutoBackupPolicy(true, false, true, 15, false, 360, 7);
    const BackupStrategyView v = buildBackupStrategyView(in);
    EXPECT_FALSE(v.configured);
    // Not configured and disabled are separate states: without a target the page still accepts
    // input.
    EXPECT_FALSE(v.disabled);
    EXPECT_FALSE(v.cloudStartup);
    EXPECT_EQ(v.cloudIdleText, QStringLiteral("已关闭"));
    EXPECT_EQ(v.cloudScheduleText, QStringLiteral("已关闭"));
    EXPECT_FALSE(v.cloudArchive);
    EXPECT_EQ(v.backendLabel, QStringLiteral("不使用云同步"));
    EXPECT_TRUE(v.policy.backupOnStartup());
    EXPECT_EQ(v.localIdleText, QStringLiteral("15 分钟"));
    EXPECT_EQ(v.localKeepText, QStringLiteral("7 份"));
    // The stored 7 is placed in order between 5 and 10. No -1 appears, since a keep count has no
    // off entry.
    EXPECT_EQ(values(v.localKeepChoices), (QList<qint64>{5, 7, 10, 20, 50, 100}));
}

TEST(BackupStrategyView, IncompleteWebDavReadsPendingAndStoredValuesJoinTheChoices)
{
    BackupStrategyInput in;
    in.webDav = strategyWebDav();
    // A missing password alone makes the configuration incomplete, even though address and user
    // name are there.
    in.webDav->password.clear();
    in.settings = settingsWith(CloudBackendType::webdav);
    BackupStrategyView v = buildBackupStrategyView(in);
    EXPECT_EQ(v.connectionText, QStringLiteral("待配置"));
    EXPECT_FALSE(v.configured);
    EXPECT_FALSE(v.cloudStartup);

    in.webDav = strategyWebDav();
    // A keep count of 0 reads as the default of 10, and no 0 joins the choices below.
    in.webDav->keepCount = 0;
    v = buildBackupStrategyView(in);
    EXPECT_EQ(v.connectionText, QStringLiteral("已配置"));
    EXPECT_TRUE(v.cloudStartup);
    EXPECT_EQ(v.cloudIdleText, QStringLiteral("10 分钟"));
    EXPECT_EQ(v.cloudScheduleText, QStringLiteral("90 分钟"));
    EXPECT_EQ(values(v.cloudScheduleChoices), (QList<qint64>{-1, 15, 30, 60, 90, 360, 720, 1440}));
    // Index 4 is the inserted 90, which stays in minutes, while the 360 after it reads as 6 hours.
    EXPECT_EQ(v.cloudScheduleChoices[4].text, QStringLiteral("90 分钟"));
    EXPECT_EQ(v.cloudScheduleChoices[5].text, QStringLiteral("6 小时"));
    EXPECT_EQ(v.cloudKeepText, QStringLiteral("10 份"));
    EXPECT_EQ(values(v.cloudKeepChoices), (QList<qint64>{5, 10, 20, 30, 50}));
    EXPECT_TRUE(v.cloudArchive);
}

TEST(BackupStrategyView, ARunningSyncOrABusyPageDisablesTheMainPage)
{
    BackupStrategyInput in;
    // Each flag is set alone, so either one has to be enough to disable the page.
    in.syncRunning = true;
    EXPECT_TRUE(buildBackupStrategyView(in).disabled);
    in.syncRunning = false;
    in.pageBusy = true;
    EXPECT_TRUE(buildBackupStrategyView(in).disabled);
    in.pageBusy = false;
    EXPECT_FALSE(buildBackupStrategyView(in).disabled);
    // Nothing loaded yet: the defaults.
    const BackupStrategyView v = buildBackupStrategyView(in);
    EXPECT_EQ(v.deviceName, QStringLiteral("Brisaleth本机"));
    EXPECT_EQ(v.localScheduleText, QStringLiteral("已关闭"));
    EXPECT_EQ(v.localKeepText, QStringLiteral("10 份"));
}

} // namespace
} // namespace zm::test

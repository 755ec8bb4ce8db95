/*
 * Turns the stored backup settings, some of which may still be loading, into the texts, switches
 * and option lists of one view value. Missing values are replaced first, then the backend is
 * picked, and whether that backend is configured decides if the cloud triggers read as on. The
 * option lists come last, since one of them reuses the keep count already worked out for the view.
 * Nothing is stored or changed here.
 */
#include "features/backup/backup_strategy_view.h"

#include "features/backup/backup_formats.h"
#include "features/backup/backup_page_view.h"

namespace zm::backup {

using sync::CloudBackendType;

namespace {

QString strategyMinutesText(qint64 m) { return QStringLiteral("%1 分钟").arg(m); }
QString strategyCountText(qint64 n) { return QStringLiteral("%1 份").arg(n); }

// "已关闭" first when the page has it, then the fixed values with the current
// one added, each with its text.
QList<StrategyChoice> strategyChoices(const QList<qint64>& fixed, std::optional<qint64> current, bool withOff,
                                      QString (*text)(qint64))
{
    // The off entry carries value 0, so callers tell it apart by its flag and not by the number.
    QList<StrategyChoice> out;
    if (withOff)
        out.append({0, true, QStringLiteral("已关闭")});
    for (qint64 v : optionChoices(fixed, current))
        out.append({v, false, text(v)});
    return out;
}

QString strategyIntervalText(qint64 m) { return formatIntervalMinutes(m); }

} // namespace

BackupStrategyView buildBackupStrategyView(const BackupStrategyInput& in)
{
    BackupStrategyView v;
    const sync::WebDavConfig webDav = in.webDav.value_or(sync::WebDavConfig::unconfigured());
    const sync::S3Config s3 = in.s3.value_or(sync::S3Config::unconfigured());
    // WebDAV is resolved before this line because the default settings depend on whether it is
    // configured.
    const sync::CloudSyncSettings settings = in.settings.value_or(defaultBackupPageSettings(webDav.isConfigured()));
    v.policy = in.policy.value_or(sync::LocalAutoBackupPolicy());

    v.disabled = in.syncRunning || in.pageBusy;
    v.backend = settings.backend();
    const bool s3Backend = v.backend == CloudBackendType::s3;
    // Only the chosen backend counts: with S3 chosen and only WebDAV filled in this is false, and
    // a backend of none is false too.
    v.configured = (s3Backend && s3.isConfigured()) || (v.backend == CloudBackendType::webdav && webDav.isConfigured());

    // A backend other than S3 takes the WebDAV side here, as it does for the archive switch and
    // keep count below, so none shows WebDAV's values.
    v.includeAttachments = s3Backend ? s3.includeAttachments : webDav.includeAttachments;
    v.showHomeQuickEntry = settings.showHomeQuickEntry();
    v.showMeQuickEntry = settings.showMeQuickEntry();
    v.backendLabel = cloudBackendDisplayLabel(v.backend);
    v.connectionText = v.configured ? QStringLiteral("已配置") : QStringLiteral("待配置");
    v.deviceName = settings.deviceName();

    v.cloudStartup = v.configured && settings.syncOnStartup();
    v.cloudExit = v.configured && settings.syncOnExit();
    // Configured with idle sync on at 10 minutes gives "10 分钟"; if either condition fails, the off
    // text is used.
    v.cloudIdleText =
        v.configured && settings.syncOnIdle() ? strategyMinutesText(settings.idleMinutes()) : QStringLiteral("已关闭");
    v.cloudScheduleText = v.configured && settings.syncOnSchedule()
        ? formatIntervalMinutes(settings.scheduleIntervalMinutes())
        : QStringLiteral("已关闭");
    v.cloudArchive = v.configured && (s3Backend ? s3.autoBackupEnabled : webDav.autoBackupEnabled);
    v.cloudKeepCount = shownCloudKeepCount(s3Backend ? s3.keepCount : webDav.keepCount);
    v.cloudKeepText = strategyCountText(v.cloudKeepCount);

    v.localIdleText = v.policy.backupOnIdle() ? strategyMinutesText(v.policy.idleMinutes()) : QStringLiteral("已关闭");
    v.localScheduleText = v.policy.backupOnSchedule() ? formatIntervalMinutes(v.policy.scheduleIntervalMinutes())
                                                      : QStringLiteral("已关闭");
    v.localKeepText = strategyCountText(v.policy.keepCount());

    // The stored minutes are passed even while the trigger shows as off, so a value outside the
    // fixed list, say 7, can still be offered.
    v.cloudIdleChoices = strategyChoices({1, 3, 5, 10, 15, 30}, settings.idleMinutes(), true, strategyMinutesText);
    v.cloudScheduleChoices =
        strategyChoices({15, 30, 60, 360, 720, 1440}, settings.scheduleIntervalMinutes(), true, strategyIntervalText);
    v.cloudKeepChoices = strategyChoices({5, 10, 20, 30, 50}, v.cloudKeepCount, false, strategyCountText);
    v.localIdleChoices = strategyChoices({1, 3, 5, 10, 15, 30}, v.policy.idleMinutes(), true, strategyMinutesText);
    v.localScheduleChoices =
        strategyChoices({30, 60, 360, 720, 1440}, v.policy.scheduleIntervalMinutes(), true, strategyIntervalText);
    v.localKeepChoices = strategyChoices({5, 10, 20, 50, 100}, v.policy.keepCount(), false, strategyCountText);
    return v;
}

} // namespace zm::backup

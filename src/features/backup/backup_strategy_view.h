// What the strategy sheet ("同步与备份策略") shows for the stored values: the
// value texts and enabled states of its five sections and the choices of
// its option sub-pages. A pure function of its input; values still loading
// are replaced by their defaults, so the sheet is always complete.
#pragma once

#include "domain/sync/cloud_sync_settings.h"
#include "domain/sync/local_auto_backup_policy.h"
#include "domain/sync/s3_config.h"
#include "domain/sync/webdav_config.h"

#include <QList>
#include <QString>

#include <optional>

namespace zm::backup {

struct BackupStrategyInput {
    std::optional<sync::WebDavConfig> webDav;
    std::optional<sync::S3Config> s3;
    std::optional<sync::CloudSyncSettings> settings;
    std::optional<sync::LocalAutoBackupPolicy> policy;
    bool syncRunning = false;
    bool pageBusy = false;
};

// One choice of an option sub-page; `off` is the "已关闭" choice.
struct StrategyChoice {
    qint64 value = 0;
    bool off = false;
    QString text;
    bool operator==(const StrategyChoice&) const = default;
};

struct BackupStrategyView {
    bool disabled = false; // a sync runs or the page is busy
    sync::CloudBackendType backend = sync::CloudBackendType::none;
    bool configured = false;

    bool includeAttachments = true;
    bool showHomeQuickEntry = false;
    bool showMeQuickEntry = false;

    QString backendLabel;
    QString connectionText; // "已配置" / "待配置"
    QString deviceName;

    bool cloudStartup = false; // shown state: off while not configured
    bool cloudExit = false;
    QString cloudIdleText;
    QString cloudScheduleText;
    bool cloudArchive = false;
    qint64 cloudKeepCount = 10;
    QString cloudKeepText;

    sync::LocalAutoBackupPolicy policy;
    QString localIdleText;
    QString localScheduleText;
    QString localKeepText;

    // The choices of the option sub-pages, the current value marked by the
    // caller from the fields above.
    QList<StrategyChoice> cloudIdleChoices;
    QList<StrategyChoice> cloudScheduleChoices;
    QList<StrategyChoice> cloudKeepChoices;
    QList<StrategyChoice> localIdleChoices;
    QList<StrategyChoice> localScheduleChoices;
    QList<StrategyChoice> localKeepChoices;
};

BackupStrategyView buildBackupStrategyView(const BackupStrategyInput& input);

} // namespace zm::backup

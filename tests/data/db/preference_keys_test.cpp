// The registry of preference keys: the stored key texts, and that no source
// file names a registered key other than through the registry.
#include "data/db/preference_keys.h"
#include "data/db/preferences.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace zm::db {
namespace {

TEST(PreferenceKeys, StoredTextsAreFixedAndDistinct)
{
    // The texts are stored in users' files: a rename loses their settings.
    const std::vector<std::pair<PreferenceKey, const char*>> fixed{
        {prefs::currentBookId, "current_book_id"},
        {prefs::appSettings, "app_settings"},
        {prefs::entryPreferences, "record_diy_toolbar"},
        {prefs::appLockConfig, "app_lock_config"},
        {prefs::assetListDisplay, "asset_list_display_prefs"},
        {prefs::onlineRateSettings, "online_rate_settings"},
        {prefs::assetTrendMode, "asset_trend_mode"},
        {prefs::dueReminderSettings, "due_reminder_settings"},
        {prefs::periodicLastCheck, "periodic_last_check_ms"},
        {prefs::cloudSyncSettings, "cloud_sync_settings"},
        {prefs::backupWebDavConfig, "backup_webdav_config"},
        {prefs::backupS3Config, "backup_s3_config"},
        {prefs::cloudSyncCursor, "cloud_sync_cursor"},
        {prefs::cloudSyncPendingRemoteAttManifest, "cloud_sync_pending_remote_att_manifest"},
        {prefs::restorePendingAttachmentSwap, "restore_pending_attachment_swap"},
        {prefs::cloudSyncLastScheduleCheckAtMs, "cloud_sync_last_schedule_check_at_ms"},
        {prefs::cloudSyncLastGcAtMs, "cloud_sync_last_gc_at_ms"},
        {prefs::backupLastAtMs, "backup_last_at_ms"},
        {prefs::backupLastDataSha256, "backup_last_data_sha256"},
        {prefs::cloudSyncArchiveNames, "cloud_sync_archive_names"},
        {prefs::localAutoBackupLastAtMs, "local_auto_backup_last_at_ms"},
        {prefs::localAutoBackupLastSha256, "local_auto_backup_last_sha256"},
        {prefs::backupExternalDirBinding, "backup_external_dir_binding"},
        {prefs::backupExternalDirNeedsRebind, "backup_external_dir_needs_rebind"},
        {prefs::localAutoBackupPolicy, "local_auto_backup_policy"},
        {prefs::autoBillRecentCaptures, "auto_bill_recent_captures"},
        {prefs::autoBillSettings, "auto_bill_settings"},
        {prefs::aiBillParserConfig, "ai_bill_parser_config"},
        {prefs::ocrProviderConfig, "ocr_provider_config"},
        {prefs::speechEngineConfig, "speech_engine_config"},
        {prefs::mcpServerConfig, "mcp_server_config"},
        {prefs::importPendingPictures, "import_pending_pictures"},
    };
    for (const auto& [key, text] : fixed)
        EXPECT_EQ(key.name(), QLatin1String(text));
    EXPECT_EQ(registeredPreferenceKeys().size(), fixed.size());
    EXPECT_EQ(prefs::budgetMode.of(7).name(), QStringLiteral("budget_mode_7"));

    QSet<QString> seen;
    for (const PreferenceKey& key : registeredPreferenceKeys()) {
        EXPECT_FALSE(seen.contains(key.name())) << key.name().toStdString();
        seen.insert(key.name());
        for (const PreferenceKeyFamily& family : registeredPreferenceKeyFamilies())
            EXPECT_FALSE(key.name().startsWith(family.prefix())) << key.name().toStdString();
    }
}

// The line with its // comment removed (a "//" inside a text ends it too,
// which can only hide a use, never invent one).
QString codeOf(const QString& line)
{
    const qsizetype comment = line.indexOf(QLatin1String("//"));
    return comment < 0 ? line : line.left(comment);
}

// What the source guard looks for: the registry's own entry points, every
// fixed key as a whole quoted text, and every family prefix at the start of
// a quoted (or JavaScript template) text unless a letter follows it. A
// family key is the prefix and a decimal id ("budget_mode_7",
// "budget_mode_" + id, 'budget_mode_%1'), so a text that goes on with a
// letter ("budget_mode_toggle", a widget's objectName) is another name.
class RegistryNeedles {
public:
    RegistryNeedles()
    {
        m_texts << QStringLiteral("PreferenceKey::unregistered") << QStringLiteral("PreferenceRegistry::");
        for (const PreferenceKey& key : registeredPreferenceKeys()) {
            m_texts << QLatin1Char('"') + key.name() + QLatin1Char('"');
            m_texts << QLatin1Char('\'') + key.name() + QLatin1Char('\'');
        }
        for (const PreferenceKeyFamily& family : registeredPreferenceKeyFamilies()) {
            m_families.emplace_back(QStringLiteral("[\"'`]") + QRegularExpression::escape(family.prefix())
                                    + QStringLiteral("(?![A-Za-z])"));
        }
    }

    // Whether the code of one line names a registered key.
    bool namesKey(const QString& code) const
    {
        for (const QString& text : m_texts) {
            if (code.contains(text))
                return true;
        }
        for (const QRegularExpression& family : m_families) {
            if (family.match(code).hasMatch())
                return true;
        }
        return false;
    }

private:
    QStringList m_texts;
    std::vector<QRegularExpression> m_families;
};

TEST(PreferenceKeys, GuardTellsKeysFromOtherNames)
{
    const RegistryNeedles needles;
    const std::vector<std::pair<QString, bool>> lines{
        {QStringLiteral("readPreference(c, \"app_settings\")"), true},
        {QStringLiteral("key: 'asset_trend_mode'"), true},
        {QStringLiteral("QStringLiteral(\"budget_mode_7\")"), true},
        {QStringLiteral("QStringLiteral(\"budget_mode_\") + QString::number(id)"), true},
        {QStringLiteral("QStringLiteral(\"budget_mode_%1\").arg(id)"), true},
        {QStringLiteral("'budget_mode_' + id"), true},
        {QStringLiteral("`budget_mode_${id}`"), true},
        {QStringLiteral("PreferenceKey::unregistered(name)"), true},
        {QStringLiteral("objectName: \"budget_mode_toggle\""), false},
        {QStringLiteral("objectName: \"app_settings_button\""), false},
        {QStringLiteral("readonly property string mode: \"budget_mode\""), false},
        {QStringLiteral("prefs::budgetMode.of(bookId)"), false},
    };
    for (const auto& [line, named] : lines)
        EXPECT_EQ(needles.namesKey(line), named) << line.toStdString();
}

TEST(PreferenceKeys, SourcesNameKeysOnlyThroughTheRegistry)
{
    const QString root = qEnvironmentVariable("ZM_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty()) << "ZM_SOURCE_DIR is set by CTest";
    const QString registry = QStringLiteral("src/data/db/preference_keys.h");
    const RegistryNeedles needles;

    int files = 0;
    QStringList offending;
    QDirIterator it(root + QStringLiteral("/src"),
                    {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (relative == registry)
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (needles.namesKey(codeOf(lines[i])))
                offending << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines[i].trimmed());
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(offending.isEmpty()) << "name the key through db::prefs instead:\n"
                                     << offending.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace zm::db

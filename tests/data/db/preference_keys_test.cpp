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
        {prefs::assetListDisplay, "asset_list_display_prefs"},
        {prefs::onlineRateSettings, "online_rate_settings"},
        {prefs::assetTrendMode, "asset_trend_mode"},
        {prefs::periodicLastCheck, "periodic_last_check_ms"},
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

TEST(PreferenceKeys, SourcesNameKeysOnlyThroughTheRegistry)
{
    const QString root = qEnvironmentVariable("ZM_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty()) << "ZM_SOURCE_DIR is set by CTest";
    const QString registry = QStringLiteral("src/data/db/preference_keys.h");

    QStringList needles{QStringLiteral("PreferenceKey::unregistered"), QStringLiteral("PreferenceRegistry::")};
    for (const PreferenceKey& key : registeredPreferenceKeys()) {
        needles << QLatin1Char('"') + key.name() + QLatin1Char('"');
        needles << QLatin1Char('\'') + key.name() + QLatin1Char('\'');
    }
    for (const PreferenceKeyFamily& family : registeredPreferenceKeyFamilies()) {
        needles << QLatin1Char('"') + family.prefix();
        needles << QLatin1Char('\'') + family.prefix();
    }

    int files = 0;
    QStringList offending;
    QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.h"), QStringLiteral("*.cpp"),
                                                     QStringLiteral("*.qml")},
                    QDir::Files, QDirIterator::Subdirectories);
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
            const QString code = codeOf(lines[i]);
            for (const QString& needle : needles) {
                if (code.contains(needle))
                    offending << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines[i].trimmed());
            }
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(offending.isEmpty()) << "name the key through db::prefs instead:\n"
                                     << offending.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace zm::db

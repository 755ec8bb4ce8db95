// The one version number: project(... VERSION ...) in the top CMakeLists.txt
// reaches the about page and every backup manifest through the generated
// core/app_version.h.
#include "core/app_version.h"
#include "data/archive/zorvel_archive.h"
#include "features/settings/about_notifier.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace zm;

namespace {

// The version the top CMakeLists.txt declares, "" when it cannot be read.
QString declaredProjectVersion()
{
    QFile file(qEnvironmentVariable("ZM_SOURCE_DIR") + QStringLiteral("/CMakeLists.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression project(QStringLiteral("project\\(Zorvelmoor\\s+VERSION\\s+([0-9.]+)"));
    const QRegularExpressionMatch m = project.match(QString::fromUtf8(file.readAll()));
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

TEST(AppVersion, TheProjectVersionIsWhatTheAboutPageAndTheManifestsSay)
{
    const QString declared = declaredProjectVersion();
    ASSERT_FALSE(declared.isEmpty()) << "no project(... VERSION ...) in the top CMakeLists.txt";
    EXPECT_EQ(appVersion(), declared);

    settings::AboutNotifier about;
    EXPECT_EQ(about.version(), declared);

    const backup::PackedZorvelBackup packed = backup::packZorvelArchive(1709622489500, false, backup::SnapshotRows{});
    EXPECT_EQ(packed.manifest.appVersion, declared);
    const backup::ZorvelManifest read = backup::extractZorvelManifestOnly(packed.bytes);
    EXPECT_EQ(read.appVersion, declared);
}

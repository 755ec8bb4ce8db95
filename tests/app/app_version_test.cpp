// The one version number: project(... VERSION ...) in the top CMakeLists.txt
// reaches the about page and every backup manifest through the generated
// core/app_version.h, and no source of the application writes it again.
#include "core/app_version.h"
#include "data/archive/zorvel_archive.h"
#include "features/settings/about_notifier.h"

#include <QDirIterator>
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

    const archive::PackedZorvelBackup packed =
        archive::packZorvelArchive(1709622489500, false, archive::SnapshotRows{});
    EXPECT_EQ(packed.manifest.appVersion, declared);
    const backup::ZorvelManifest read = archive::extractZorvelManifestOnly(packed.bytes);
    EXPECT_EQ(read.appVersion, declared);
}

// A version written as a literal in the application's sources would stay
// behind when project() changes (the agent endpoint's server information was
// one): the quoted version appears in none of them.
TEST(AppVersion, NoSourceOfTheApplicationWritesTheVersionAgain)
{
    const QString declared = declaredProjectVersion();
    ASSERT_FALSE(declared.isEmpty()) << "no project(... VERSION ...) in the top CMakeLists.txt";
    const QByteArray quoted = '"' + declared.toUtf8() + '"';
    const QString root = qEnvironmentVariable("ZM_SOURCE_DIR");
    QStringList writers;
    int read = 0;
    for (const char* folder : {"src", "host", "embedding"}) {
        QDirIterator it(
            root + u'/' + QLatin1String(folder),
            {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.qml"), QStringLiteral("*.js")},
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
            ++read;
            if (file.readAll().contains(quoted))
                writers << file.fileName().mid(root.size() + 1);
        }
    }
    EXPECT_GT(read, 100) << "the sources were not found under " << qPrintable(root);
    EXPECT_TRUE(writers.isEmpty()) << qPrintable(writers.join(QStringLiteral(", ")));
}

// The licence page covers every library the application loads: each shared
// library that one of our libraries names (DT_NEEDED), and libcrypto, which
// the hashing code loads itself, has a bundled licence whose text the
// registry collects. The C and C++ runtimes and the system's OpenGL
// dispatch are the base system and need no entry.
#include "app/bundled_licenses.h"
#include "core/sha256.h"
#include "features/framework/license_registry.h"

#include "support/elf_needed.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

using namespace zm;

namespace {

// The files of the shared objects this process has mapped.
QStringList mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0 || !line.contains(".so"))
            continue;
        const QString path = QString::fromUtf8(line.mid(slash));
        if (!out.contains(path))
            out << path;
    }
    return out;
}

bool isOurs(const QString& name)
{
    return name.startsWith(QLatin1String("libzm_")) || name == QLatin1String("libzorvelmoor_app.so");
}

bool isBaseSystem(const QString& name)
{
    static const char* const prefixes[] = {"libc.so",   "libm.so",  "libstdc++.so",  "libgcc_s.so", "ld-linux",
                                           "libdl.so",  "librt.so", "libpthread.so", "libGLX.so",   "libOpenGL.so",
                                           "libEGL.so", "libGL.so", "libclang_rt."};
    for (const char* prefix : prefixes) {
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

const BundledLicense* licenseCovering(const QString& library)
{
    for (const BundledLicense& license : bundledLicenses()) {
        for (const QString& prefix : license.libraryPrefixes) {
            if (library.startsWith(prefix))
                return &license;
        }
    }
    return nullptr;
}

} // namespace

TEST(BundledLicenses, EveryLoadedLibraryOutsideTheBaseSystemHasALicenceEntry)
{
    // The first digest loads libcrypto.
    ASSERT_EQ(crypto::activeBackend(), crypto::Backend::libcrypto);
    QSet<QString> needed;
    int ourLibraries = 0;
    for (const QString& path : mappedLibraries()) {
        const QString name = QFileInfo(path).fileName();
        if (name.startsWith(QLatin1String("libcrypto.so")))
            needed.insert(name);
        if (!isOurs(name))
            continue;
        ++ourLibraries;
        for (const QString& library : zm::test::neededLibraries(path))
            needed.insert(library);
    }
    // The seven layers and the application are mapped.
    EXPECT_GE(ourLibraries, 7);
    EXPECT_TRUE(needed.contains(QStringLiteral("libsqlite3.so.0")));

    registerBundledIconLicenses();
    QSet<QString> collected;
    for (const fw::LicenseEntry& entry : fw::LicenseRegistry::instance().collect()) {
        if (!entry.paragraphs.join(QString()).trimmed().isEmpty())
            collected.insert(entry.package);
    }
    for (const QString& library : needed) {
        if (isOurs(library) || isBaseSystem(library))
            continue;
        const BundledLicense* license = licenseCovering(library);
        if (!license) {
            ADD_FAILURE() << library.toStdString() << " has no licence entry";
            continue;
        }
        EXPECT_TRUE(collected.contains(license->package))
            << license->package.toStdString() << " (for " << library.toStdString() << ") has no licence text";
    }
}

// The data layer as a shared library: what libzm_data needs at load time.
// A process that only reads the ledger loads libzm_data and what it names;
// the network stack (Qt Network, and through it Kerberos, GSSAPI, libproxy
// and brotli) belongs to zm_net alone, and libcrypto is loaded only when
// something is hashed.
#include "core/sha256.h"
#include "data/db/database.h"
#include "domain/backup/archive_paths.h"

#include "support/elf_needed.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace zm::test {
namespace {

TEST(DataLibraryTest, NeedsNoNetworkLibrary)
{
    const QString path = libraryHolding(reinterpret_cast<const void*>(&db::openDatabaseFile));
    ASSERT_TRUE(path.endsWith(QLatin1String("libzm_data.so"))) << path.toStdString();
    const QStringList needed = neededLibraries(path);
    // The list was read: the layer below and SQLite are in it.
    EXPECT_TRUE(needed.contains(QLatin1String("libzm_domain.so"))) << needed.join(u' ').toStdString();
    EXPECT_EQ(needed.filter(QLatin1String("libsqlite3")).size(), 1) << needed.join(u' ').toStdString();
    // Neither Qt Network nor QCoro's network part, nor the network library.
    for (const QString& name : needed) {
        EXPECT_FALSE(name.contains(QLatin1String("Network"))) << "libzm_data needs " << name.toStdString();
        EXPECT_FALSE(name.startsWith(QLatin1String("libzm_net"))) << "libzm_data needs " << name.toStdString();
    }
}

// None of the libraries under the data layer names libcrypto: it is loaded
// the first time a digest is computed, and then the digests still work.
TEST(DataLibraryTest, LoadsLibcryptoOnlyToHash)
{
    const QString libraries[] = {libraryHolding(reinterpret_cast<const void*>(&db::openDatabaseFile)),
                                 libraryHolding(reinterpret_cast<const void*>(&backup::sha256Hex)),
                                 libraryHolding(reinterpret_cast<const void*>(&crypto::activeBackend))};
    for (const QString& path : libraries) {
        ASSERT_FALSE(path.isEmpty());
        const QStringList needed = neededLibraries(path);
        EXPECT_TRUE(needed.filter(QLatin1String("libQt6Core")).size() == 1
                    || !needed.filter(QLatin1String("libzm_")).isEmpty())
            << path.toStdString() << ": " << needed.join(u' ').toStdString();
        EXPECT_TRUE(needed.filter(QLatin1String("libcrypto")).isEmpty())
            << path.toStdString() << " needs " << needed.join(u' ').toStdString();
    }
    EXPECT_EQ(crypto::activeBackend(), crypto::Backend::libcrypto);
    EXPECT_EQ(backup::sha256Hex("abc"),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

} // namespace
} // namespace zm::test

// The data layer as a shared library: what libzm_data needs at load time.
// A process that only reads the ledger loads libzm_data and what it names;
// the network stack (Qt Network, and through it Kerberos, GSSAPI, libproxy
// and brotli) belongs to zm_net alone, and libcrypto is loaded only when
// something is hashed.
#include "core/sha256.h"
#include "data/db/database.h"
#include "domain/backup/archive_paths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>

namespace zm::test {
namespace {

// The path of the loaded shared object holding `address`; empty when none.
QString libraryHolding(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    return QFile::decodeName(info.dli_fname);
}

// The DT_NEEDED entries of the 64-bit ELF file at `path`, in order; fails
// the test (and gives none) when the file is not one or has no dynamic
// section.
QStringList neededLibraries(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    const auto at = [&bytes](quint64 offset, quint64 size) {
        return offset <= quint64(bytes.size()) && size <= quint64(bytes.size()) - offset;
    };
    Elf64_Ehdr header;
    if (!at(0, sizeof header)) {
        ADD_FAILURE() << path.toStdString() << " is too short for an ELF header";
        return {};
    }
    std::memcpy(&header, bytes.constData(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        ADD_FAILURE() << path.toStdString() << " is not a 64-bit ELF file";
        return {};
    }
    const auto section = [&](quint64 index, Elf64_Shdr& out) {
        const quint64 offset = header.e_shoff + index * header.e_shentsize;
        if (index >= header.e_shnum || !at(offset, sizeof out))
            return false;
        std::memcpy(&out, bytes.constData() + offset, sizeof out);
        return true;
    };
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr dynamic, strings;
        if (!section(i, dynamic) || dynamic.sh_type != SHT_DYNAMIC)
            continue;
        if (!section(dynamic.sh_link, strings) || !at(dynamic.sh_offset, dynamic.sh_size)
            || !at(strings.sh_offset, strings.sh_size)) {
            ADD_FAILURE() << "damaged dynamic section in " << path.toStdString();
            return {};
        }
        QStringList out;
        for (quint64 off = 0; off + sizeof(Elf64_Dyn) <= dynamic.sh_size; off += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes.constData() + dynamic.sh_offset + off, sizeof entry);
            if (entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < strings.sh_size)
                out << QString::fromUtf8(bytes.constData() + strings.sh_offset + entry.d_un.d_val);
        }
        return out;
    }
    ADD_FAILURE() << path.toStdString() << " has no dynamic section";
    return {};
}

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

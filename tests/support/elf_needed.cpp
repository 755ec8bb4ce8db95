/*
 * Maps a code or data address to the shared object that holds it, and reads the DT_NEEDED names
 * out of an ELF file by hand. The whole file is loaded into memory, then the walk goes from header
 * to section table to dynamic section to its string table. Each structure is bounds-checked and
 * copied out before its fields are used.
 */
#include "support/elf_needed.h"

#include <gtest/gtest.h>

#include <QFile>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>

namespace zm::test {

QString libraryHolding(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    return QFile::decodeName(info.dli_fname);
}

QStringList neededLibraries(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    // Subtracts instead of adding, so a huge offset or size cannot wrap: in 100 bytes, offset 90
    // with size 20 fails because 20 > 10.
    const auto at = [&bytes](quint64 offset, quint64 size) {
        return offset <= quint64(bytes.size()) && size <= quint64(bytes.size()) - offset;
    };
    Elf64_Ehdr header;
    if (!at(0, sizeof header)) {
        ADD_FAILURE() << path.toStdString() << " is too short for an ELF header";
        return {};
    }
    // Copied rather than cast, since the buffer need not be aligned for the structure.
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
        // For a dynamic section, sh_link is the index of the string table its name offsets refer
        // to.
        if (!section(dynamic.sh_link, strings) || !at(dynamic.sh_offset, dynamic.sh_size)
            || !at(strings.sh_offset, strings.sh_size)) {
            ADD_FAILURE() << "damaged dynamic section in " << path.toStdString();
            return {};
        }
        QStringList out;
        // A trailing partial entry is ignored: with 16-byte entries, a size of 40 gives offsets 0
        // and 16.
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

} // namespace zm::test

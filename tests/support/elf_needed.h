// What a shared object of ours needs at load time, read from its ELF file.
#pragma once

#include <QString>
#include <QStringList>

namespace zm::test {

// The path of the loaded shared object holding `address`; empty when none.
QString libraryHolding(const void* address);

// The DT_NEEDED entries of the 64-bit ELF file at `path`, in order; fails
// the test (and gives none) when the file is not one or has no dynamic
// section.
QStringList neededLibraries(const QString& path);

} // namespace zm::test

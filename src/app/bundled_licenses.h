#pragma once

#include <QString>

namespace zm {

// The resource holding the licence text of the bank-logo icon set.
inline const QString kBankIconLicenseResource = QStringLiteral(":/assets/icons/banks/LICENSE.txt");

// Adds the collectors of the licence texts shipped as resources to the
// registry: the bank-logo and Material icon sets, Qt, QCoro, nlohmann JSON,
// Boost, zlib and SQLite. Acts once per process; a text that cannot be read
// yields nothing.
void registerBundledIconLicenses();

} // namespace zm

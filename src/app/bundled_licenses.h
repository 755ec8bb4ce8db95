#pragma once

#include <QString>

namespace zm {

// The resource holding the licence text of the bank-logo icon set.
inline const QString kBankIconLicenseResource = QStringLiteral(":/assets/icons/banks/LICENSE");

// Adds the bank-logo icon set's licence collector to the registry; acts once
// per process. The collector yields nothing when the text cannot be read.
void registerBundledIconLicenses();

} // namespace zm

#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace zm {

// The resource holding the licence text of the bank-logo icon set.
inline const QString kBankIconLicenseResource = QStringLiteral(":/assets/icons/banks/LICENSE.txt");

// One licence text shipped as a resource: the package it covers, its
// resource path and the file-name prefixes of the shared libraries of that
// package the application loads ("libQt6" covers libQt6Core.so.6 and its
// kin; none for the icon sets and the header-only libraries).
struct BundledLicense {
    QString package;
    QString resource;
    QStringList libraryPrefixes;
};

// Every licence the application ships, in the order the licence page lists
// them: the bank-logo and Material icon sets, Qt, QCoro, QtKeychain, nlohmann
// JSON, Boost, zlib, SQLite and OpenSSL's libcrypto.
const std::vector<BundledLicense>& bundledLicenses();

// Adds one collector per bundled licence to the registry. Acts once per
// process; a text that cannot be read yields nothing.
void registerBundledIconLicenses();

} // namespace zm

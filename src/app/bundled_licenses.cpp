/*
 * Keeps a table of licence texts held as Qt resources and registers a collector for each row with
 * the licence registry. Each collector opens its own resource and turns the text into one entry,
 * so the table itself holds only names and paths.
 */
#include "app/bundled_licenses.h"

#include "features/framework/license_registry.h"

#include <QFile>

namespace zm {

const std::vector<BundledLicense>& bundledLicenses()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid for callers.
    static const std::vector<BundledLicense> licenses = {
        {QStringLiteral("Bank logo icons"), kBankIconLicenseResource, {}},
        {QStringLiteral("Material Symbols icons"), QStringLiteral(":/assets/material/LICENSE"), {}},
        {QStringLiteral("Qt"), QStringLiteral(":/assets/licenses/qt/LICENSE"), {QStringLiteral("libQt6")}},
        {QStringLiteral("QCoro"), QStringLiteral(":/assets/licenses/qcoro/LICENSE"), {QStringLiteral("libQCoro6")}},
        {QStringLiteral("QtKeychain"),
         QStringLiteral(":/assets/licenses/qtkeychain/LICENSE"),
         {QStringLiteral("libqt6keychain")}},
        {QStringLiteral("JSON for Modern C++ (nlohmann/json)"),
         QStringLiteral(":/assets/licenses/nlohmann-json/LICENSE"),
         {}},
        {QStringLiteral("Boost"), QStringLiteral(":/assets/licenses/boost/LICENSE"), {}},
        {QStringLiteral("zlib"), QStringLiteral(":/assets/licenses/zlib/LICENSE"), {QStringLiteral("libz.")}},
        {QStringLiteral("SQLite"), QStringLiteral(":/assets/licenses/sqlite/LICENSE"), {QStringLiteral("libsqlite3")}},
        {QStringLiteral("http-parser"),
         QStringLiteral(":/assets/licenses/http-parser/LICENSE"),
         {QStringLiteral("libhttp_parser")}},
        {QStringLiteral("OpenSSL (libcrypto)"),
         QStringLiteral(":/assets/licenses/openssl/LICENSE"),
         {QStringLiteral("libcrypto")}},
    };
    return licenses;
}

void registerBundledIconLicenses()
{
    static bool registered = false;
    if (registered)
        return;
    // The flag lasts for the process, so a repeated call adds no duplicate collectors.
    registered = true;
    // One collector per text, so that a text that cannot be read leaves the
    // others listed.
    for (const BundledLicense& license : bundledLicenses()) {
        // The row is captured by copy, so the collector does not depend on the loop's reference.
        fw::LicenseRegistry::instance().addCollector([license]() -> std::vector<fw::LicenseEntry> {
            QFile file(license.resource);
            if (!file.open(QIODevice::ReadOnly))
                return {};
            const QString text = QString::fromUtf8(file.readAll());
            // Blank lines are kept: "a\n\nb\n" splits into "a", "", "b" and a final "".
            return {fw::LicenseEntry{license.package, text.split(QLatin1Char('\n'))}};
        });
    }
}

} // namespace zm

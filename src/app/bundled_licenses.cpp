#include "app/bundled_licenses.h"

#include "features/framework/license_registry.h"

#include <QFile>

namespace zm {

namespace {

// The licence texts shipped as resources, by the package they cover.
struct BundledLicense {
    const char* package;
    const char* resource;
};

const BundledLicense kBundledLicenses[] = {
    {"Bank logo icons", ":/assets/icons/banks/LICENSE.txt"},
    {"Material Symbols icons", ":/assets/material/LICENSE"},
    {"Qt", ":/assets/licenses/qt/LICENSE"},
    {"QCoro", ":/assets/licenses/qcoro/LICENSE"},
    {"JSON for Modern C++ (nlohmann/json)", ":/assets/licenses/nlohmann-json/LICENSE"},
    {"Boost", ":/assets/licenses/boost/LICENSE"},
    {"zlib", ":/assets/licenses/zlib/LICENSE"},
    {"SQLite", ":/assets/licenses/sqlite/LICENSE"},
};

} // namespace

void registerBundledIconLicenses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // One collector per text, so that a text that cannot be read leaves the
    // others listed.
    for (const BundledLicense& license : kBundledLicenses) {
        fw::LicenseRegistry::instance().addCollector([license]() -> std::vector<fw::LicenseEntry> {
            QFile file(QString::fromLatin1(license.resource));
            if (!file.open(QIODevice::ReadOnly))
                return {};
            const QString text = QString::fromUtf8(file.readAll());
            return {fw::LicenseEntry{QString::fromUtf8(license.package), text.split(QLatin1Char('\n'))}};
        });
    }
}

} // namespace zm

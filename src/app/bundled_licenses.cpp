#include "app/bundled_licenses.h"

#include "features/framework/license_registry.h"

#include <QFile>

namespace zm {

void registerBundledIconLicenses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    fw::LicenseRegistry::instance().addCollector([]() -> std::vector<fw::LicenseEntry> {
        QFile file(kBankIconLicenseResource);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(file.readAll());
        return {fw::LicenseEntry{QStringLiteral("Bank logo icons"), text.split(QLatin1Char('\n'))}};
    });
}

} // namespace zm

// The process-wide registry of third-party licence texts that the about page
// lists. Collectors are added once at start and asked only when the page
// collects; a collector that fails yields nothing.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zm::fw {

struct LicenseEntry {
    QString package; // label of the package the text covers
    QStringList paragraphs; // the text split at line breaks
};

using LicenseCollector = std::function<std::vector<LicenseEntry>()>;

class LicenseRegistry {
public:
    static LicenseRegistry& instance();

    void addCollector(LicenseCollector collector);
    // Every collector's entries in registration order; a collector that
    // throws contributes nothing.
    std::vector<LicenseEntry> collect() const;

private:
    std::vector<LicenseCollector> m_collectors;
};

} // namespace zm::fw

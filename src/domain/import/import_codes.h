// The codes of the import, export and batch screens: the page's three tabs.
// `importscreencodes` only gives the enum a meta-object; QML compares against the
// singleton `ImportTabs` (features/import/csv_import_notifier.h).
#pragma once

#include <QObject>

namespace zm::imports {

namespace importscreencodes {
Q_NAMESPACE
enum class ImportTab : int { importFile = 0, exportFile = 1, batches = 2 };
Q_ENUM_NS(ImportTab)
} // namespace importscreencodes
using importscreencodes::ImportTab;

} // namespace zm::imports

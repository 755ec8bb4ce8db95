/*
 * Returns the generated version macro, turned into a QString at compile time.
 */
#include "core/app_version.h"

#include "app_version_generated.h"

namespace zm {

QString appVersion() { return QStringLiteral(ZM_APP_VERSION); }

} // namespace zm

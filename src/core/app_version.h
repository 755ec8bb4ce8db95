// The application's version. Its one source is the version in project(...)
// of the top CMakeLists.txt; the about page, every backup manifest, the
// agent endpoint's server information and anything else that names the
// version read it here.
#pragma once

#include <QString>

namespace zm {

// major.minor.patch as the project declares it (as 1.2.2); never fails.
QString appVersion();

} // namespace zm

// Material icon names as the screens write them ("receipt_long_outlined",
// "tune_rounded", "pie_chart") mapped to the shipped SVG files of
// assets/material/<style>/<name>.svg.
#pragma once

#include <QString>

namespace zm::icons {

// The asset path of a Material icon name: "_rounded" → round/, "_outlined"
// → outlined/, "_sharp" → sharp/, any other name → filled/. A name ending in
// "_outline" is looked up in filled/ and then in outlined/ without the
// suffix. "now_widgets" is the package's "widgets". Empty when no shipped
// file matches.
QString materialIconAssetPath(const QString& name);

} // namespace zm::icons

#pragma once

#include "app/app_export.h"

#include <QRect>
#include <QSize>

namespace zm {

// The window geometry to restore from a saved one, kept on the screen:
// the size is brought between `minimum` and the available area (the
// minimum wins when the screen is smaller), then the window is moved the
// least distance that puts it wholly inside `available`. Returns a null
// rectangle when `saved` is not valid or `available` is empty, in which
// case the window keeps its default geometry.
ZM_APP_EXPORT QRect restoredWindowGeometry(const QRect& saved, const QRect& available, const QSize& minimum);

} // namespace zm

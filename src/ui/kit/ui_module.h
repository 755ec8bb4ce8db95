// Setup of the QML module Zorvelmoor.Ui (the UI kit, icons and pickers) for
// an engine.
#pragma once

class QQmlEngine;

namespace zm::ui {

// Makes `import Zorvelmoor.Ui` resolve in `engine`: the module's qmldir and
// files are resources of this library under qrc:/Zorvelmoor/Ui/, and its C++
// types register when the library is loaded. A program that uses the module
// only from QML calls this so that the linker keeps the library.
void useUiModule(QQmlEngine& engine);

} // namespace zm::ui

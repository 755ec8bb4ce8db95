// Setup of the QML module Zorvelmoor.Features for an engine.
#pragma once

class QQmlEngine;

namespace zm::fw {

// Makes `import Zorvelmoor.Features` resolve in `engine`: the module's qmldir
// and files are resources of this library under qrc:/Zorvelmoor/Features/,
// and its C++ types register when the library is loaded. A program that uses
// the module only from QML calls this so that the linker keeps the library.
// Also sets up Zorvelmoor.Ui, which the module's screens import.
void useFeaturesModule(QQmlEngine& engine);

} // namespace zm::fw

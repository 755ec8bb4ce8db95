// Qt's own texts in Chinese: the stock dialogs (the file panel's buttons and
// labels, the standard buttons) speak the interface's language.
#pragma once

namespace zm {

// Loads Qt's Simplified Chinese catalogue ("qt_zh_CN" from Qt's translations
// folder, with the catalogues it names) into the application, once per
// process; later calls answer the first one's result. False, with one
// warning in the log, when the catalogue is missing (the stock texts then
// stay in English).
bool installQtChineseTranslations();

} // namespace zm

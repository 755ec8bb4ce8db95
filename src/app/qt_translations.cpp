/*
 * Finds Qt's Chinese catalogue, installs it in the running application and remembers the outcome
 * for later calls.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zm {

bool installQtChineseTranslations()
{
    // The static initialiser runs once and a failure is remembered too, so the application object
    // must exist before the first call.
    static const bool installed = [] {
        // Owned by the application, which keeps it for the process's life.
        auto* translator = new QTranslator(QCoreApplication::instance());
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                              folder)) {
            qWarning("Qt's Chinese translations were not found in %s", qPrintable(folder));
            delete translator;
            return false;
        }
        return QCoreApplication::installTranslator(translator);
    }();
    return installed;
}

} // namespace zm

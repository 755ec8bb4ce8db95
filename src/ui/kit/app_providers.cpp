/*
 * Keeps the application's providers object in a dynamic property of the QML engine, where create
 * looks it up. Install has to come before QML first uses the singleton, because the engine keeps
 * the object it was given.
 */
#include "ui/kit/app_providers.h"

#include <QQmlEngine>

namespace zm::ui {

namespace {
constexpr const char* kProvidersProperty = "zmAppProviders";
}

void AppProviders::install(QQmlEngine* engine, AppProviders* providers)
{
    engine->setProperty(kProvidersProperty, QVariant::fromValue(static_cast<QObject*>(providers)));
}

AppProviders* AppProviders::create(QQmlEngine* engine, QJSEngine*)
{
    // A missing property yields null here, which leads to the inert object below.
    auto* installed = qobject_cast<AppProviders*>(engine->property(kProvidersProperty).value<QObject*>());
    if (installed) {
        QQmlEngine::setObjectOwnership(installed, QQmlEngine::CppOwnership);
        return installed;
    }
    return new AppProviders(engine);
}

void AppProviders::retry()
{
    if (m_retry)
        m_retry();
}

void AppProviders::setHideAssetMoney(bool hide)
{
    if (hide == m_hideAll)
        return;
    m_hideAll = hide;
    // Raised before the signal, so bindings that run again see a new number.
    ++m_revision;
    emit maskChanged();
}

void AppProviders::setHiddenAmountAssetIds(QSet<qint64> ids)
{
    if (ids == m_hiddenIds)
        return;
    m_hiddenIds = std::move(ids);
    ++m_revision;
    emit maskChanged();
}

bool AppProviders::isAssetAmountHidden(qint64 assetId) const
{
    if (m_hideAll)
        return true;
    return assetId >= 1 && m_hiddenIds.contains(assetId);
}

} // namespace zm::ui

/*
 * Holds the window size and an optional desktop override, from which the layout flags are derived
 * on each read. The setters share one `changed` signal and skip it when nothing differs.
 */
#include "app/window_adaptive.h"

#include "features/framework/app_scope.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>

namespace zm {

WindowAdaptive::WindowAdaptive(QObject* parent) : QObject(parent) {}

WindowAdaptive* WindowAdaptive::create(QQmlEngine* engine, QJSEngine*)
{
    fw::AppScope* scope = fw::AppScope::ofEngine(engine);
    auto* adaptive = scope ? qobject_cast<WindowAdaptive*>(scope->uiScope()) : nullptr;
    if (!adaptive)
        qFatal("no window adaptive installed in the application scope");
    // The object existed before QML asked for it, so the engine's garbage collector must not own
    // it.
    QJSEngine::setObjectOwnership(adaptive, QJSEngine::CppOwnership);
    return adaptive;
}

void WindowAdaptive::setWidth(qreal w)
{
    // `qFuzzyCompare` is unsuited to 0, the initial size; adding 1 avoids that.
    if (qFuzzyCompare(w + 1, m_width + 1))
        return;
    m_width = w;
    emit changed();
}

void WindowAdaptive::setHeight(qreal h)
{
    if (qFuzzyCompare(h + 1, m_height + 1))
        return;
    m_height = h;
    emit changed();
}

void WindowAdaptive::setDesktopOverride(const QVariant& value)
{
    if (value == m_override)
        return;
    m_override = value;
    emit changed();
}

bool WindowAdaptive::isDesktop() const
{
    if (m_override.isValid() && !m_override.isNull())
        return m_override.toBool();
    return true;
}

bool WindowAdaptive::isTablet() const
{
    // The shorter side decides: 1000 by 600 is no tablet, 1000 by 601 is.
    return !isDesktop() && std::min(m_width, m_height) > 600;
}

} // namespace zm

/*
 * Builds the kit objects as members of one scope and links it to an engine through a dynamic
 * property, which lookups read back and cast.
 */
#include "ui/kit/ui_scope.h"

#include <QQmlEngine>

namespace zm::ui {
namespace {
constexpr const char* kUiScopeProperty = "zmUiScope";
}

UiScope::UiScope(QObject* parent) : QObject(parent), m_theme(*this), m_adaptive(*this), m_popups(*this), m_motion(*this)
{}

UiScope::~UiScope() = default;

void UiScope::install(QQmlEngine* engine, UiScope* scope)
{
    // Stored as QObject* because ofEngine() reads back exactly that type.
    engine->setProperty(kUiScopeProperty, QVariant::fromValue(static_cast<QObject*>(scope)));
}

UiScope* UiScope::ofEngine(QQmlEngine* engine)
{
    if (!engine)
        return nullptr;
    return qobject_cast<UiScope*>(engine->property(kUiScopeProperty).value<QObject*>());
}

UiScope* UiScope::of(const QObject* object) { return object ? ofEngine(qmlEngine(object)) : nullptr; }

} // namespace zm::ui

#include "ui/kit/ui_scope.h"

#include <QQmlEngine>

namespace zm::ui {
namespace {
constexpr const char* kProperty = "zmUiScope";
}

UiScope::UiScope(QObject* parent)
    : QObject(parent), m_theme(*this), m_adaptive(*this), m_popups(*this)
{
}

UiScope::~UiScope() = default;

void UiScope::install(QQmlEngine* engine, UiScope* scope)
{
    engine->setProperty(kProperty, QVariant::fromValue(static_cast<QObject*>(scope)));
}

UiScope* UiScope::ofEngine(QQmlEngine* engine)
{
    if (!engine)
        return nullptr;
    return qobject_cast<UiScope*>(engine->property(kProperty).value<QObject*>());
}

UiScope* UiScope::of(const QObject* object)
{
    return object ? ofEngine(qmlEngine(object)) : nullptr;
}

} // namespace zm::ui

/*
 * Keeps a single message and the one timer that ends it. Both public ways of posting go through
 * show(), which overwrites the current message, and the timer, a dismissal and the action all end
 * in clearAll(). Every change of content is announced by the one signal changed().
 */
#include "features/framework/shell_messages.h"

#include "features/framework/app_scope.h"

#include <QQmlEngine>

namespace zm {

ShellMessages::ShellMessages(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ShellMessages::clearAll);
}

ShellMessages* ShellMessages::create(QQmlEngine* engine, QJSEngine*)
{
    if (fw::AppScope* scope = fw::AppScope::ofEngine(engine)) {
        // The empty name matches any direct child of this type.
        if (auto* host = scope->findChild<ShellMessages*>(QString(), Qt::FindDirectChildrenOnly)) {
            QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
            return host;
        }
    }
    return new ShellMessages(nullptr);
}

void ShellMessages::show(const QString& key, const QString& text, const QString& actionLabel,
                         std::function<void()> action, bool persistent)
{
    m_key = key;
    m_text = text;
    m_actionLabel = actionLabel;
    // The action of a replaced message is dropped without running.
    m_action = std::move(action);
    m_persistent = persistent;
    m_shown = true;
    // A timer left from an earlier short message would remove this persistent one; start()
    // likewise gives a new short message its full time.
    if (persistent)
        m_timer.stop();
    else
        m_timer.start(kShortMessageMs);
    emit changed();
}

void ShellMessages::showPersistent(const QString& key, const QString& text, const QString& actionLabel,
                                   std::function<void()> action)
{
    show(key, text, actionLabel, std::move(action), true);
}

void ShellMessages::showShort(const QString& text, const QString& key) { show(key, text, {}, {}, false); }

void ShellMessages::showShort(const QString& text, const QString& key, const QString& actionLabel,
                              std::function<void()> action)
{
    show(key, text, actionLabel, std::move(action), false);
}

void ShellMessages::clearAll()
{
    m_timer.stop();
    if (!m_shown)
        return;
    m_shown = false;
    m_key.clear();
    m_text.clear();
    m_actionLabel.clear();
    m_action = {};
    m_persistent = false;
    emit changed();
}

void ShellMessages::triggerAction()
{
    // Taken out first because clearAll() empties m_action. Clearing before the call lets a message
    // that the action itself posts stay on screen.
    std::function<void()> action = std::move(m_action);
    clearAll();
    if (action)
        action();
}

} // namespace zm

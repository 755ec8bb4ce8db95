// The shell's message host: one message at a time at the bottom of the
// window, short (gone after a few seconds) or persistent (until dismissed or
// replaced), with an optional action. The shell's QML shows it
// (`ShellMessageBar`); the root and its hookups post to it.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

namespace zm {

class ShellMessages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString key READ key NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(bool persistent READ persistent NOTIFY changed)

public:
    static constexpr int kShortMessageMs = 4000;

    explicit ShellMessages(QObject* parent);
    // The application's host (a child of the engine's application scope);
    // a host of its own for an engine without one.
    static ShellMessages* create(QQmlEngine* engine, QJSEngine*);

    bool shown() const { return m_shown; }
    QString key() const { return m_key; }
    QString text() const { return m_text; }
    QString actionLabel() const { return m_actionLabel; }
    bool persistent() const { return m_persistent; }

    // Shows a message that stays until dismissed or replaced.
    void showPersistent(const QString& key, const QString& text, const QString& actionLabel = {},
                        std::function<void()> action = {});
    // Shows a message that goes after kShortMessageMs.
    Q_INVOKABLE void showShort(const QString& text, const QString& key = {});
    // Shows a message with an action that goes after kShortMessageMs.
    void showShort(const QString& text, const QString& key, const QString& actionLabel, std::function<void()> action);
    // Removes the message shown, if any.
    Q_INVOKABLE void clearAll();
    // Runs the message's action, then removes the message.
    Q_INVOKABLE void triggerAction();

signals:
    void changed();

private:
    void show(const QString& key, const QString& text, const QString& actionLabel, std::function<void()> action,
              bool persistent);

    bool m_shown = false;
    bool m_persistent = false;
    QString m_key;
    QString m_text;
    QString m_actionLabel;
    std::function<void()> m_action;
    QTimer m_timer;
};

} // namespace zm

// What the kit's controls need of the application's providers, without
// depending on them: the retry of the error view (the application reopens
// its database) and whether account amounts are masked. The application
// installs one object per engine and keeps it current; without one (tests,
// the gallery) retry does nothing and nothing is masked.
#pragma once

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

namespace zm::ui {

class AppProviders : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hideAssetMoney READ hideAssetMoney NOTIFY maskChanged)
    // Rises with every mask change; a binding that calls isAssetAmountHidden
    // reads it first so that it is evaluated again.
    Q_PROPERTY(int maskRevision READ maskRevision NOTIFY maskChanged)

public:
    // The parent is required so that QML always goes through `create`.
    explicit AppProviders(QObject* parent) : QObject(parent) {}

    // Stores the object on the engine (the engine does not own it).
    static void install(QQmlEngine* engine, AppProviders* providers);
    // The engine's object; a fresh inert one (owned by the engine) when the
    // application installed none.
    static AppProviders* create(QQmlEngine* engine, QJSEngine*);

    // The error view's retry: the application invalidates its database.
    void setRetry(std::function<void()> retry) { m_retry = std::move(retry); }
    Q_INVOKABLE void retry();

    bool hideAssetMoney() const { return m_hideAll; }
    int maskRevision() const { return m_revision; }
    void setHideAssetMoney(bool hide);
    void setHiddenAmountAssetIds(QSet<qint64> ids);
    // True when every amount is masked, or the account (id above 0) is
    // among the hidden ones.
    Q_INVOKABLE bool isAssetAmountHidden(qint64 assetId) const;

signals:
    void maskChanged();

private:
    std::function<void()> m_retry;
    bool m_hideAll = false;
    int m_revision = 0;
    QSet<qint64> m_hiddenIds;
};

} // namespace zm::ui

// What every screen's view model reads the application through: the one
// database, the current book, today's date, the settings and any other
// app-wide provider (features/framework/app_providers.h), followed live from
// the provider container of the screen's AppScope. Screen reads themselves
// are `<Area>Queries::watch…` calls over `database()`.
//
// ScreenViewModel is the base of the view models: it finds the container
// when QML completes the object (or takes one from `setContainer` in tests)
// and calls `inputsChanged()` after every change of what it follows (or
// once for several of them, when the view model folds its changes).
// Tests hand a container their own database once with
// `ScreenInputs::injectDatabase` before anything reads it.
#pragma once

#include "features/framework/app_providers.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::fw {

class ScreenInputs : public QObject {
    Q_OBJECT

public:
    explicit ScreenInputs(QObject* parent = nullptr);
    ~ScreenInputs() override;

    // Follows the database, the settings, the amount mask, the current book
    // id and book and the local date of `container` (null: follows nothing); the providers
    // are created. Emits `changed` once attached.
    void attach(ProviderContainer* container);
    ProviderContainer* container() const { return m_container; }

    // Also follows `p`: `changed` after every change of its state.
    template <typename T>
    void follow(const Provider<T>& p)
    {
        followDef(p.def);
    }
    // Stops following `p` (followed or not): its listener goes, so an
    // autoDispose member nothing else holds is released on a later turn.
    // The defaults of attach() are never unfollowed.
    template <typename T>
    void unfollow(const Provider<T>& p)
    {
        unfollowDef(p.def);
    }
    // Follows `member` of a family in place of the member followed before
    // under the same `family` name (none the first time): the screen's key
    // moved (another period, another account). The old member is no longer
    // held, so an auto-disposed one is released unless another screen holds
    // it. `changed` follows as for `follow`.
    template <typename T>
    void followMember(const QString& family, const Provider<T>& member)
    {
        followMemberDef(family, member.def);
    }
    // The member followed under `family`, or null.
    std::shared_ptr<const ProviderDef> followedMember(const QString& family) const;

    // The value `p` has now; none while it loads (or failed without a value)
    // or when no container is attached.
    template <typename T>
    std::optional<T> valueOf(const Provider<T>& p) const
    {
        if (!m_container)
            return std::nullopt;
        const ProviderSnapshot s = m_container->snapshot(p, false);
        if (!s.hasValue || s.value.metaType() != QMetaType::fromType<T>())
            return std::nullopt;
        return detail::fromVariant<T>(s.value);
    }

    // Null while the database provider has no value.
    DatabasePtr database() const;
    std::optional<settings::AppSettings> settings() const;
    std::optional<qint64> currentBookId() const;
    std::optional<db::AccountBook> currentBook() const;
    // Which amounts show as "***" (account::AmountMask, the one rule of every
    // screen); none while the settings or the display preferences load.
    std::optional<account::AmountMask> amountMask() const;
    // Today's local date (the shell moves it at midnight and on resume).
    QDate localDate() const;
    // The message of the first followed value (or member) that failed (the database
    // first: a database that cannot be opened fails every value over it);
    // empty while none has failed.
    QString errorMessage() const;

    // For objects that start once over the database (the editor and its
    // helpers): reads the database of the AppScope around `owner` and hands
    // it to `start`, unless `owner` is gone by then. Without a scope, or
    // when the database fails, `failed` runs instead (when given and
    // `owner` still exists) with the message to show.
    static void withDatabase(QObject* owner, std::function<void(DatabasePtr)> start,
                             std::function<void(QString)> failed = nullptr);

    // Tests: `container` yields `database` as its database instead of
    // opening the application's file; the caller keeps and closes it. A
    // later call replaces it (every value over it is computed again).
    static void injectDatabase(ProviderContainer* container, DatabasePtr database);
    // The database injected into `container`, or null.
    static DatabasePtr injectedDatabase(const ProviderContainer* container);

signals:
    void changed();

private:
    void followDef(const std::shared_ptr<const ProviderDef>& def);
    void unfollowDef(const std::shared_ptr<const ProviderDef>& def);
    void followMemberDef(const QString& family, const std::shared_ptr<const ProviderDef>& def);
    void stop();

    struct Member {
        QString family;
        std::shared_ptr<const ProviderDef> def;
        quint64 handle = 0;
    };
    std::vector<Member> m_members;

    ProviderContainer* m_container = nullptr;
    QHash<QString, quint64> m_handles; // by provider id
    std::vector<std::shared_ptr<const ProviderDef>> m_followed;
};

// The base of screen view models (QML elements). Registered without a
// name so that the QML tools know every view model is a QObject (a
// Connections target, a property of type QtObject).
class ScreenViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS

public:
    explicit ScreenViewModel(QObject* parent = nullptr);
    ~ScreenViewModel() override;

    // Reads from `container` (tests; QML finds the AppScope's container).
    void setContainer(ProviderContainer* container);
    ProviderContainer* container() const { return m_inputs->container(); }

    void classBegin() override {}
    // Attaches to the container of the AppScope around the object, unless
    // one was set already.
    void componentComplete() override;

protected:
    ScreenInputs& inputs() const { return *m_inputs; }
    // Before attaching: the extra providers to follow (`inputs().follow`).
    virtual void followInputs() {}
    // After attaching and after every change of a followed value.
    virtual void inputsChanged() {}
    // From the constructor: `inputsChanged()` runs once per turn of the
    // event loop, after the changes already posted to it, instead of once
    // per changed value. One write can make a dozen followed values emit one
    // after another (an account, its records, every value derived from
    // them); a view model that rebuilds everything then builds once.
    void coalesceInputChanges() { m_folding = InputFolding::everyTurn; }
    // From the constructor: while the container defers its deliveries (the
    // refresh after a database replacement hands the screens their new
    // values a slice per turn), the changes of a turn fold into one
    // `inputsChanged()` on the next turn, instead of one per changed value;
    // otherwise, and for the first build after attaching, it
    // runs at once, so the screen shows what it has from its first frame
    // and a state a user set shows on the same turn.
    void foldDeferredInputChanges() { m_folding = InputFolding::whileDeferred; }

private:
    enum class InputFolding { none, everyTurn, whileDeferred };
    // One change of what the view model follows: inputsChanged() now, or
    // queued once (counted as the container's pending work until it ran).
    void takeInputChange();
    // Drops the queued inputsChanged(), if any.
    void dropQueuedChange();

    ScreenInputs* m_inputs;
    bool m_attached = false;
    bool m_builtOnce = false;
    InputFolding m_folding = InputFolding::none;
    // The queued inputsChanged() (a handle of runLater on m_queuedOn), or 0.
    quint64 m_queuedChange = 0;
    QPointer<ProviderContainer> m_queuedOn;
};

} // namespace zm::fw

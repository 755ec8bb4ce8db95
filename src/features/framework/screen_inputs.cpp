/*
 * Connects a screen to the providers of its container and tells the screen when one of them
 * changes. `ScreenInputs` keeps its lists of followed providers apart from the listener handles,
 * so the lists can be filled before a container exists and survive a change of container. Each
 * listener emits `changed`, which `ScreenViewModel` turns into `inputsChanged()`, at once or
 * through one queued call. Values are read from the container on demand, not stored here.
 * `withDatabase` stands apart: it reads the database once for an owner, without following it.
 */
#include "features/framework/screen_inputs.h"
#include "data/db/awaited_error.h"

#include "core/failure.h"
#include "features/framework/app_scope.h"

#include <QPointer>

#include <algorithm>

namespace zm::fw {

namespace {

constexpr const char* kInjectedDatabase = "zmInjectedDatabase";

// `owner` is weak because it may be destroyed while the read is pending, so it is tested after the
// `co_await` and before either callback runs. The callbacks are held by value, as `withDatabase`
// may have returned by then. A read that gives a null database without an error also ends in
// `failed`, with an empty message.
QCoro::Task<> readAndStart(QPointer<QObject> owner, QPointer<ProviderContainer> container,
                           std::function<void(DatabasePtr)> start, std::function<void(QString)> failed)
{
    std::optional<DatabasePtr> read;
    const std::exception_ptr error = co_await db::awaitedErrorOf(container->read(databaseProvider), read);
    const QString failure = error ? failureMessageOf(error) : QString();
    const DatabasePtr database = read ? *read : nullptr;
    if (!owner)
        co_return;
    if (database)
        start(std::move(database));
    else if (failed)
        failed(failure);
}

} // namespace

void ScreenInputs::withDatabase(QObject* owner, std::function<void(DatabasePtr)> start,
                                std::function<void(QString)> failed)
{
    AppScope* scope = AppScope::of(owner);
    if (!scope) {
        if (failed)
            failed(kGenericErrorMessage);
        return;
    }
    readAndStart(QPointer<QObject>(owner), QPointer<ProviderContainer>(scope->container()), std::move(start),
                 std::move(failed));
}

ScreenInputs::ScreenInputs(QObject* parent) : QObject(parent) {}

ScreenInputs::~ScreenInputs() { stop(); }

// Ends the listening but keeps `m_followed` and `m_members`, from which `attach` listens again.
// `m_container` is a raw pointer, so the container must still be alive here, also when the
// destructor calls this.
void ScreenInputs::stop()
{
    if (m_container) {
        for (quint64 h : std::as_const(m_handles))
            m_container->unlisten(h);
        for (Member& m : m_members) {
            if (m.handle)
                m_container->unlisten(m.handle);
            m.handle = 0;
        }
    }
    m_handles.clear();
}

void ScreenInputs::followMemberDef(const QString& family, const std::shared_ptr<const ProviderDef>& def)
{
    auto it = std::find_if(m_members.begin(), m_members.end(), [&](const Member& m) { return m.family == family; });
    if (it != m_members.end() && it->def->id == def->id)
        return;
    if (it == m_members.end()) {
        m_members.push_back(Member{family, def, 0});
        it = m_members.end() - 1;
    }
    // The new member first, so that a source both share stays held.
    const quint64 old = it->handle;
    it->def = def;
    it->handle = m_container ? m_container->listen(def, [this] { emit changed(); }) : 0;
    if (old && m_container)
        m_container->unlisten(old);
}

std::shared_ptr<const ProviderDef> ScreenInputs::followedMember(const QString& family) const
{
    for (const Member& m : m_members) {
        if (m.family == family)
            return m.def;
    }
    return nullptr;
}

void ScreenInputs::attach(ProviderContainer* container)
{
    stop();
    m_container = container;
    if (container) {
        // The defaults first; extra providers followed before attaching stay.
        std::vector<std::shared_ptr<const ProviderDef>> followed{databaseProvider.def,    appSettingsProvider.def,
                                                                 amountMaskProvider.def,  currentBookIdProvider.def,
                                                                 currentBookProvider.def, localDateProvider.def};
        for (const auto& def : m_followed) {
            if (std::none_of(followed.begin(), followed.end(), [&](const auto& d) { return d->id == def->id; }))
                followed.push_back(def);
        }
        // Emptied first, since `followDef` returns early for an id already listed and would add no
        // listener. If two extras were noted and one is the local date, the rebuilt list has 6
        // defaults + 1 extra = 7 entries.
        m_followed.clear();
        for (const auto& def : followed)
            followDef(def);
        for (Member& m : m_members)
            m.handle = container->listen(m.def, [this] { emit changed(); });
    }
    emit changed();
}

void ScreenInputs::followDef(const std::shared_ptr<const ProviderDef>& def)
{
    for (const auto& d : m_followed) {
        if (d->id == def->id)
            return;
    }
    m_followed.push_back(def);
    if (m_container)
        m_handles.insert(def->id, m_container->listen(def, [this] { emit changed(); }));
}

void ScreenInputs::unfollowDef(const std::shared_ptr<const ProviderDef>& def)
{
    for (const ProviderDef* d :
         {databaseProvider.def.get(), appSettingsProvider.def.get(), currentBookIdProvider.def.get(),
          currentBookProvider.def.get(), localDateProvider.def.get()}) {
        if (d->id == def->id)
            return;
    }
    const auto it = std::find_if(m_followed.begin(), m_followed.end(), [&](const auto& d) { return d->id == def->id; });
    if (it == m_followed.end())
        return;
    m_followed.erase(it);
    if (const auto h = m_handles.constFind(def->id); h != m_handles.constEnd()) {
        if (m_container)
            m_container->unlisten(h.value());
        m_handles.erase(h);
    }
}

DatabasePtr ScreenInputs::database() const { return valueOf(databaseProvider).value_or(nullptr); }
std::optional<settings::AppSettings> ScreenInputs::settings() const { return valueOf(appSettingsProvider); }
std::optional<account::AmountMask> ScreenInputs::amountMask() const { return valueOf(amountMaskProvider); }
std::optional<qint64> ScreenInputs::currentBookId() const { return valueOf(currentBookIdProvider); }

// The provider's own value is optional, so `valueOf` gives a nested optional; flattening it makes
// "still loading" and "no current book" look the same to callers.
std::optional<db::AccountBook> ScreenInputs::currentBook() const
{
    return valueOf(currentBookProvider).value_or(std::nullopt);
}

QDate ScreenInputs::localDate() const { return valueOf(localDateProvider).value_or(QDate::currentDate()); }

QString ScreenInputs::errorMessage() const
{
    if (!m_container)
        return QString();
    for (const auto& def : m_followed) {
        const ProviderSnapshot s = m_container->snapshotOf(def, false);
        if (s.status == ProviderStatus::error)
            return s.errorMessage;
    }
    for (const Member& m : m_members) {
        const ProviderSnapshot s = m_container->snapshotOf(m.def, false);
        if (s.status == ProviderStatus::error)
            return s.errorMessage;
    }
    return QString();
}

void ScreenInputs::injectDatabase(ProviderContainer* container, DatabasePtr database)
{
    // Written before the invalidation, so that a recomputation can already find the new database.
    container->setProperty(kInjectedDatabase, QVariant::fromValue(std::move(database)));
    // A database handed in later replaces the one every value was built on.
    if (container->exists(databaseProvider.id()))
        container->invalidate(databaseProvider.id());
}

DatabasePtr ScreenInputs::injectedDatabase(const ProviderContainer* container)
{
    if (!container)
        return nullptr;
    const QVariant v = container->property(kInjectedDatabase);
    return v.isValid() ? v.value<DatabasePtr>() : nullptr;
}

// ---- ScreenViewModel ------------------------------------------------------------

ScreenViewModel::ScreenViewModel(QObject* parent) : QObject(parent), m_inputs(new ScreenInputs(this))
{
    connect(m_inputs, &ScreenInputs::changed, this, [this] { takeInputChange(); });
}

// The queued call captures a bare `this`, so it must not outlive the object.
ScreenViewModel::~ScreenViewModel() { dropQueuedChange(); }

void ScreenViewModel::takeInputChange()
{
    if (!m_attached)
        return;
    ProviderContainer* c = container();
    // Without a container there is no queue, so the build runs at once. `whileDeferred` also needs
    // an earlier build; `everyTurn` queues even the first.
    const bool fold = c
        && (m_folding == InputFolding::everyTurn
            || (m_folding == InputFolding::whileDeferred && m_builtOnce && c->deliveriesDeferred()));
    if (!fold) {
        // This build covers every change a queued one would have.
        dropQueuedChange();
        m_builtOnce = true;
        inputsChanged();
        return;
    }
    // With `everyTurn`, 12 changes in one turn make a single call: the first reaches `runLater`,
    // the other 11 return here. A destroyed container clears `m_queuedOn`, so a stale handle does
    // not block a new call.
    if (m_queuedChange && m_queuedOn == c)
        return;
    dropQueuedChange();
    m_queuedOn = c;
    m_queuedChange = c->runLater([this] {
        // Cleared before `inputsChanged()`, so a change raised inside it queues a new call instead
        // of being taken as covered by this one.
        m_queuedChange = 0;
        m_queuedOn = nullptr;
        m_builtOnce = true;
        inputsChanged();
    });
}

void ScreenViewModel::dropQueuedChange()
{
    if (m_queuedChange && m_queuedOn)
        m_queuedOn->cancelLater(m_queuedChange);
    m_queuedChange = 0;
    m_queuedOn = nullptr;
}

// The order matters: `followInputs` notes the extras that `attach` then listens to, and
// `m_attached` must be set before `attach`, or `takeInputChange` would ignore the `changed` it
// ends with and the first build would be lost.
void ScreenViewModel::setContainer(ProviderContainer* container)
{
    dropQueuedChange();
    followInputs();
    m_attached = true;
    m_inputs->attach(container);
}

// A container set earlier wins. Without an enclosing scope the object stays unattached, and
// `inputsChanged()` does not run until `setContainer` is called.
void ScreenViewModel::componentComplete()
{
    if (m_attached)
        return;
    if (AppScope* scope = AppScope::of(this))
        setContainer(scope->container());
}

} // namespace zm::fw

/*
 * Edits the list of pinned routes in memory and stores every edit in the background. An edit
 * replaces `m_pinned`, marks the state dirty, emits `changed` and queues a save, so the sheet
 * shows the new list before it is stored. A single drain loop works through the queue from the
 * front; a failed save is reported by `saveFailed` and leaves the list as edited. When the sheet
 * closes, `finish` passes the edited list on, and the router moves if the module on screen changed
 * sides.
 */
#include "app/sidebar_pins.h"
#include "domain/settings/app_settings.h"

#include "app/shell_state.h"
#include "core/json_text.h"
#include "features/framework/app_scope.h"
#include "features/framework/route_location.h"

namespace zm {

namespace {

Json routesJson(const QStringList& routes)
{
    Json a = Json::array();
    for (const QString& r : routes)
        a.push_back(r.toStdString());
    return a;
}

QString titleOf(const QString& route)
{
    const std::optional<settings::SidebarPinnableItem> item = settings::sidebarPinnableItemForRoute(route);
    return item ? item->title : route;
}

} // namespace

// Works from the passed pins, not from the stored settings, which may lag behind while saves are
// still queued.
void syncActiveRouteForPinnedChange(fw::Router* router, const QStringList& pins, bool sideNavigation, bool expanded)
{
    if (!router || !sideNavigation)
        return;
    const fw::RouteLocation here = fw::RouteLocation::parse(router->location());
    if (here.path == QLatin1String("/workspace")) {
        const QString raw = here.query.value(QStringLiteral("target")).toString();
        QString active;
        if (const std::optional<QString> c = settings::canonicalizeSidebarPinnedRoute(raw))
            active = *c;
        else
            active = pins.isEmpty() ? QStringLiteral("/budget") : pins.first();
        // The module on screen is still pinned, so its workspace remains the right place.
        if (pins.contains(active))
            return;
        // Example: the target is "/tags" and the pins are now just "/books". An expanded window
        // goes to "/me" with section "/tags" and keeps the module in view; a smaller one goes to
        // the workspace of "/books".
        if (expanded) {
            // The target is passed on as it stood, merely trimmed; the resolved route steps in
            // only for a blank target.
            const QString section = raw.trimmed().isEmpty() ? active : raw.trimmed();
            router->go(QStringLiteral("/me?section=") + fw::encodeQueryValue(section));
            return;
        }
        if (pins.isEmpty())
            router->go(QStringLiteral("/me"));
        else
            router->go(QStringLiteral("/workspace?target=") + fw::encodeQueryValue(pins.first()));
        return;
    }
    if (here.path == QLatin1String("/me")) {
        const QString raw = here.query.value(QStringLiteral("section")).toString();
        const std::optional<QString> c = settings::canonicalizeSidebarPinnedRoute(raw);
        if (!c || !pins.contains(*c))
            return;
        // The section is handed over without canonicalising; `ShellState::activePinnedRoute` does
        // that when it reads the target.
        router->go(QStringLiteral("/workspace?target=") + fw::encodeQueryValue(raw.trimmed()));
    }
}

SidebarPinsNotifier::SidebarPinsNotifier(QObject* parent) : QObject(parent) {}

void SidebarPinsNotifier::componentComplete() { attach(fw::AppScope::of(this)); }

void SidebarPinsNotifier::attach(fw::AppScope* scope)
{
    if (!scope || m_scope)
        return;
    m_scope = scope;
    load();
}

void SidebarPinsNotifier::load()
{
    // Read once when the sheet opens; later changes elsewhere are not followed.
    settings::AppSettings settings = settings::AppSettings::defaults();
    if (m_scope) {
        const fw::ProviderSnapshot s = m_scope->container()->snapshot(appSettingsProvider, false);
        if (s.hasValue)
            settings = s.value.value<settings::AppSettings>();
    }
    m_pinned = settings.effectiveSidebarPinnedRoutes(m_isTablet);
    m_loaded = true;
    emit changed();
}

void SidebarPinsNotifier::setIsTablet(bool tablet)
{
    if (tablet == m_isTablet)
        return;
    m_isTablet = tablet;
    // Before the first load there is nothing to refresh, as `load` will use the new flag. After an
    // edit a reload would replace the edited list with the stored one, so the list then stays as
    // it is.
    if (m_loaded && !m_dirty)
        load();
    emit changed();
}

QVariantList SidebarPinsNotifier::pinnedRows() const
{
    QVariantList out;
    for (const QString& route : m_pinned) {
        out << QVariantMap{{QStringLiteral("route"), route},
                           {QStringLiteral("title"), titleOf(route)},
                           {QStringLiteral("icon"), ShellState::iconPairForRoute(route).first}};
    }
    return out;
}

QVariantList SidebarPinsNotifier::groups() const
{
    QVariantList out;
    QString current;
    QVariantList items;
    // Closes the group collected so far. The first call finds no name and adds nothing.
    auto flush = [&] {
        if (!current.isEmpty())
            out << QVariantMap{{QStringLiteral("name"), current}, {QStringLiteral("items"), items}};
        items.clear();
    };
    for (const settings::SidebarPinnableItem& item : settings::sidebarPinnableItems()) {
        // Groups are formed from neighbouring items, so the items of one group must stand together
        // in the source list; a name that came back later would open a second group.
        if (item.group != current) {
            flush();
            current = item.group;
        }
        items << QVariantMap{{QStringLiteral("route"), item.route},
                             {QStringLiteral("title"), item.title},
                             {QStringLiteral("icon"), ShellState::iconPairForRoute(item.route).first},
                             {QStringLiteral("pinned"), m_pinned.contains(item.route)}};
    }
    // The loop closes a group only when the next name differs, so the last one is closed here. For
    // items in groups A, A, B, the loop adds A with two items and this call adds B with one.
    flush();
    return out;
}

void SidebarPinsNotifier::toggleRoute(const QString& route, bool pinned)
{
    QStringList copy = m_pinned;
    if (pinned) {
        // Pinning a route twice leaves a single entry, which removal and reordering by position
        // rely on.
        if (!copy.contains(route))
            copy << route;
    } else {
        copy.removeAll(route);
    }
    m_pinned = copy;
    m_dirty = true;
    emit changed();
    enqueueSave(copy);
}

void SidebarPinsNotifier::reorderPinned(int from, int to)
{
    const int n = int(m_pinned.size());
    // `QStringList::move` requires valid positions, so they are checked before it is called.
    if (from == to || from < 0 || from >= n || to < 0 || to >= n)
        return;
    QStringList copy = m_pinned;
    // `to` is the final position: moving 0 to 2 in a, b, c gives b, c, a.
    copy.move(from, to);
    m_pinned = copy;
    m_dirty = true;
    emit changed();
    enqueueSave(copy);
}

void SidebarPinsNotifier::resetToDefault()
{
    m_pinned = settings::defaultSidebarPinnedRoutes(m_isTablet);
    m_dirty = true;
    emit changed();
    // No list means a reset, which is not the same as saving an empty list of pins.
    enqueueSave(std::nullopt);
}

void SidebarPinsNotifier::finish(bool sideNavigation, bool expanded)
{
    if (!m_dirty || !m_scope)
        return;
    syncActiveRouteForPinnedChange(m_scope->router(), m_pinned, sideNavigation, expanded);
}

void SidebarPinsNotifier::enqueueSave(std::optional<QStringList> pins)
{
    const int seq = m_saveSeq++;
    // The number makes each payload distinct, even when pinning, unpinning and pinning again
    // yields the same list. The flag after it separates a reset from an empty list, as both end in
    // an empty array. The payload has to be built before `pins` is moved away below.
    const Json payload =
        Json::array({"sidebar-pins", seq, !pins.has_value(), pins ? routesJson(*pins) : Json::array()});
    m_queue.push_back(PendingSave{m_commandIds.forPayload(payload), std::move(pins)});
    emit savesChanged();
    // A running drain finds the new entry by itself; starting another would let two saves overlap.
    if (!m_saving)
        drain();
}

QCoro::Task<> SidebarPinsNotifier::drain()
{
    m_saving = true;
    // Saves run one after another in the order of the changes.
    std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        while (!m_queue.empty()) {
            // The entry leaves the queue before it is written, and `m_saving` stands for it in
            // `pendingSaves`: one being written and two waiting make 3.
            PendingSave next = m_queue.front();
            m_queue.pop_front();
            const QString error = co_await saveOne(std::move(next));
            if (!error.isEmpty())
                emit saveFailed(error);
            emit savesChanged();
        }
        // Nothing suspends between the last check of the queue and this line, so no entry can slip
        // in unseen. Only now can `pendingSaves` reach 0, hence the further signal.
        m_saving = false;
        emit savesChanged();
    };
    co_await m_action.launch(std::move(body));
}

QCoro::Task<QString> SidebarPinsNotifier::saveOne(PendingSave save)
{
    try {
        // Thrown so that a lost scope takes the same way to `saveFailed` as a failed write.
        if (!m_scope)
            throw Failure(FailureCode::storageUnavailable, kPinsSaveFailedMessage);
        auto read = m_scope->container()->read(databaseProvider);
        DatabasePtr database = co_await m_action.step(std::move(read));
        settings::SettingsService settings(database);
        auto write = settings.saveSidebarPins(save.commandId, save.pins);
        co_await m_action.step(std::move(write));
    } catch (const fw::OwnerGone&) {
        // A vanished owner is not a failed save: passing the exception on also leaves the loop in
        // `drain` before it reads a member again.
        throw;
    } catch (const Failure& f) {
        co_return f.message();
    }
    co_return QString();
}

} // namespace zm

/*
 * Derives what the navigation panels display from provider snapshots at the moment QML reads a
 * property; the object itself keeps just the scope, the listen handles and the tablet flag.
 * Attaching to a scope subscribes to a set of providers and to the router's location, and every
 * such event ends in the one `changed` signal, on which QML reads the properties again. A getter
 * that starts to read another provider therefore needs that provider in `listen` too, or its
 * property goes stale. Without a scope, or while a snapshot has no value, the getters answer with
 * defaults. The opening methods at the end turn a route into a router location.
 */
#include "app/shell_state.h"

#include "app/global_shortcuts.h"
#include "features/backup/backup_providers.h"
#include "features/backup/backup_public.h"
#include "features/framework/app_providers.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"

#include <algorithm>

namespace zm {

namespace {

// Gives the default settings while the provider has no value, so callers need no separate case for
// settings that are not read yet.
settings::AppSettings settingsNow(fw::ProviderContainer& c)
{
    const fw::ProviderSnapshot s = c.snapshot(appSettingsProvider, false);
    return s.hasValue ? s.value.value<settings::AppSettings>() : settings::AppSettings::defaults();
}

} // namespace

ShellState::ShellState(QObject* parent) : QObject(parent) {}

ShellState::~ShellState()
{
    // A scope destroyed first reads as null through the QPointer; the handles are then dropped
    // without touching its container.
    if (m_scope) {
        for (quint64 h : m_handles)
            m_scope->container()->unlisten(h);
    }
}

// QML calls this after the object's declared properties are set, so `isTablet` already has its
// value when the first `changed` goes out.
void ShellState::componentComplete() { attach(fw::AppScope::of(this)); }

void ShellState::attach(fw::AppScope* scope)
{
    // While a scope is attached a second call does nothing, which keeps the listeners and the
    // router connection from being registered twice.
    if (!scope || m_scope)
        return;
    m_scope = scope;
    listen();
    // `activePinnedRoute` depends on the location and on no provider event, so navigation has to
    // raise `changed` as well.
    connect(scope->router(), &fw::Router::locationChanged, this, &ShellState::changed);
    // Anything read before this point was a scope-less default and must be read again, even if no
    // provider changes afterwards.
    emit changed();
}

void ShellState::listen()
{
    fw::ProviderContainer* c = m_scope->container();
    auto notify = m_action.guard([this] { emit changed(); });
    m_handles.push_back(c->listen(databaseProvider.def, notify));
    m_handles.push_back(c->listen(currentBookProvider.def, notify));
    m_handles.push_back(c->listen(appSettingsProvider.def, notify));
    // From here to the S3 configuration come the inputs of `syncStatus`. Both store configurations
    // are followed whatever the backend is, so a switch of backend needs no new subscription.
    m_handles.push_back(c->listen(backup::cloudSyncSettingsProvider.def, notify));
    m_handles.push_back(c->listen(backup::cloudSyncCursorProvider.def, notify));
    m_handles.push_back(c->listen(cloudSyncInProgressProvider.def, notify));
    m_handles.push_back(c->listen(syncBackoffStateProvider.def, notify));
    m_handles.push_back(c->listen(manualSyncFailedProvider.def, notify));
    m_handles.push_back(c->listen(backup::webDavConfigProvider.def, notify));
    m_handles.push_back(c->listen(backup::s3ConfigProvider.def, notify));
    m_handles.push_back(c->listen(capture::autoBillDraftCountProvider.def, notify));
}

int ShellState::draftBadgeCount() const
{
    // The settings switch comes before the count: with 4 drafts waiting and the badge dots off the
    // answer is 0.
    if (!m_scope || !settingsNow(*m_scope->container()).showBadgeDots())
        return 0;
    const fw::ProviderSnapshot s = m_scope->container()->snapshot(capture::autoBillDraftCountProvider, false);
    // A missing value counts as no drafts, and a negative number is raised to 0.
    return s.hasValue ? std::max(0, s.value.toInt()) : 0;
}

namespace {
bool autoBillPinned(fw::ProviderContainer& c, bool tablet)
{
    return settingsNow(c).effectiveSidebarPinnedRoutes(tablet).contains(QStringLiteral("/automation/auto-bill"));
}
} // namespace

// Tests the opposite condition to `pinnedAutoBillBadgeCount`, so at most one of the two is above
// 0: with 3 drafts and the module pinned, this gives 0 and the other 3. Changing the condition in
// one of them alone would show the drafts twice or nowhere.
int ShellState::moreBadgeCount() const
{
    return m_scope && !autoBillPinned(*m_scope->container(), m_isTablet) ? draftBadgeCount() : 0;
}

int ShellState::pinnedAutoBillBadgeCount() const
{
    return m_scope && autoBillPinned(*m_scope->container(), m_isTablet) ? draftBadgeCount() : 0;
}

QString ShellState::bookTitle() const
{
    if (m_scope) {
        const fw::ProviderSnapshot s = m_scope->container()->snapshot(currentBookProvider, false);
        if (s.hasValue) {
            // The value is itself an optional, so there are two ways to have no book: the provider
            // has no value, or its value is empty. Both fall through to the fixed title below.
            const auto book = s.value.value<std::optional<db::AccountBook>>();
            if (book)
                return book->name;
        }
    }
    return QStringLiteral("Brisaleth");
}

QString ShellState::bookError() const
{
    if (!m_scope)
        return QString();
    fw::ProviderContainer* c = m_scope->container();
    const fw::ProviderSnapshot database = c->snapshot(databaseProvider, false);
    if (database.status == fw::ProviderStatus::error)
        return database.errorMessage;
    const fw::ProviderSnapshot book = c->snapshot(currentBookProvider, false);
    // A provider that merely has no value yet also gives the empty string, so an empty result does
    // not prove that a book is loaded.
    return book.status == fw::ProviderStatus::error ? book.errorMessage : QString();
}

QColor ShellState::themeSeed() const
{
    const settings::AppSettings settings =
        m_scope ? settingsNow(*m_scope->container()) : settings::AppSettings::defaults();
    // `fromRgba` keeps the alpha byte, which the QColor constructor taking a QRgb ignores:
    // 0x80FF0000 gives alpha 128 here, not 255.
    return QColor::fromRgba(settings.themeSeedArgb32());
}

bool ShellState::darkTheme() const
{
    const settings::AppSettings settings =
        m_scope ? settingsNow(*m_scope->container()) : settings::AppSettings::defaults();
    return settings.themeMode() == settings::AppThemeModePreference::dark;
}

void ShellState::setIsTablet(bool tablet)
{
    if (tablet == m_isTablet)
        return;
    m_isTablet = tablet;
    // The flag selects the pin list, so the pinned items, the active route and the split of the
    // badge can all differ after this.
    emit changed();
}

QVariantList ShellState::pinnedItems() const
{
    QVariantList out;
    if (!m_scope)
        return out;
    const QStringList pins = settingsNow(*m_scope->container()).effectiveSidebarPinnedRoutes(m_isTablet);
    for (const QString& route : pins) {
        // A pin without an entry among the pinnable items still gets its row, with the route
        // itself as title and short label.
        const std::optional<settings::SidebarPinnableItem> item = settings::sidebarPinnableItemForRoute(route);
        const auto icons = iconPairForRoute(route);
        out.append(QVariantMap{
            {QStringLiteral("route"), route},
            {QStringLiteral("title"), item ? item->title : route},
            {QStringLiteral("shortLabel"), item ? item->shortLabel : route},
            {QStringLiteral("icon"), icons.first},
            {QStringLiteral("selectedIcon"), icons.second},
        });
    }
    return out;
}

QString ShellState::activePinnedRoute() const
{
    // Outside the workspace branch no pin is active, so the result is empty.
    if (!m_scope || m_scope->router()->currentBranch() != fw::ShellBranch::workspace)
        return {};
    const QString target =
        fw::RouteLocation::parse(m_scope->router()->location()).query.value(QStringLiteral("target")).toString();
    if (const std::optional<QString> canonical = settings::canonicalizeSidebarPinnedRoute(target))
        return *canonical;
    // A target that cannot be canonicalised counts as the first pin: with pins "/tags" and
    // "/books" the answer is "/tags", and without pins "/budget". `syncActiveRouteForPinnedChange`
    // uses the same fallback; the two must agree, or the highlighted pin and the move after an
    // edit would refer to different modules.
    const QStringList pins = settingsNow(*m_scope->container()).effectiveSidebarPinnedRoutes(m_isTablet);
    return pins.isEmpty() ? QStringLiteral("/budget") : pins.first();
}

// Gathers the inputs and leaves the wording to `describeSidebarSyncStatus`. Each input keeps its
// initial value below when its snapshot has none, so a partly loaded state still gives a status.
backup::SidebarSyncStatus ShellState::syncStatus() const
{
    sync::CloudBackendType backend = sync::CloudBackendType::none;
    sync::LocalSyncCursor cursor;
    bool syncing = false;
    // Until the store configurations are read the target counts as
    // configured: nothing is claimed missing that may be there.
    bool configured = true;
    SyncBackoffState backoff;
    bool manualRunFailed = false;
    if (m_scope) {
        fw::ProviderContainer* c = m_scope->container();
        if (const fw::ProviderSnapshot s = c->snapshot(backup::cloudSyncSettingsProvider, false); s.hasValue)
            backend = fw::detail::fromVariant<sync::CloudSyncSettings>(s.value).backend();
        if (const fw::ProviderSnapshot s = c->snapshot(backup::cloudSyncCursorProvider, false); s.hasValue)
            cursor = fw::detail::fromVariant<sync::LocalSyncCursor>(s.value);
        if (const fw::ProviderSnapshot s = c->snapshot(cloudSyncInProgressProvider, false); s.hasValue)
            syncing = s.value.toBool();
        if (const fw::ProviderSnapshot s = c->snapshot(syncBackoffStateProvider, false); s.hasValue)
            backoff = fw::detail::fromVariant<SyncBackoffState>(s.value);
        if (const fw::ProviderSnapshot s = c->snapshot(manualSyncFailedProvider, false); s.hasValue)
            manualRunFailed = s.value.toBool();
        // Only the chosen backend's configuration is consulted. With S3 chosen, an incomplete
        // WebDAV configuration has no effect, and without a backend `configured` stays true.
        if (backend == sync::CloudBackendType::webdav) {
            if (const fw::ProviderSnapshot s = c->snapshot(backup::webDavConfigProvider, false); s.hasValue)
                configured = fw::detail::fromVariant<sync::WebDavConfig>(s.value).isConfigured();
        } else if (backend == sync::CloudBackendType::s3) {
            if (const fw::ProviderSnapshot s = c->snapshot(backup::s3ConfigProvider, false); s.hasValue)
                configured = fw::detail::fromVariant<sync::S3Config>(s.value).isConfigured();
        }
    }
    return backup::describeSidebarSyncStatus(backend, configured, cursor, syncing, backoff, manualRunFailed);
}

// Each of these five getters builds the whole status anew, so they agree with one another as long
// as no provider changes between the reads.
QString ShellState::syncShortLabel() const { return syncStatus().shortLabel; }
QString ShellState::syncTooltip() const { return syncStatus().tooltip; }
QString ShellState::syncIcon() const { return syncStatus().icon; }
bool ShellState::syncHasConflict() const { return syncStatus().hasConflict; }
bool ShellState::syncCloudActive() const { return syncStatus().isCloudActive; }

void ShellState::openPinnedWorkspace(const QString& route)
{
    // The route becomes a query value inside another location, so it is encoded to keep its own
    // special characters from being read as part of the outer one.
    if (m_scope)
        m_scope->router()->go(QStringLiteral("/workspace?target=") + fw::encodeQueryValue(route));
}

void ShellState::openBackup(bool expandedWorkspace)
{
    if (!m_scope)
        return;
    // A pin wins over the window class: with "/backup" pinned, `expandedWorkspace` is not looked
    // at. The section literal further down carries its slash already percent-encoded, since it
    // does not pass through `encodeQueryValue`.
    const QStringList pins = settingsNow(*m_scope->container()).effectiveSidebarPinnedRoutes(m_isTablet);
    if (pins.contains(QStringLiteral("/backup")))
        openPinnedWorkspace(QStringLiteral("/backup"));
    else if (expandedWorkspace)
        m_scope->router()->go(QStringLiteral("/me?section=%2Fbackup"));
    else
        m_scope->router()->push(QStringLiteral("/backup"));
}

void ShellState::openNewRecord() { GlobalShortcuts::openNewRecordEntry(m_scope); }

QString ShellState::pinnableTitle(const QString& route) const
{
    const std::optional<settings::SidebarPinnableItem> item = settings::sidebarPinnableItemForRoute(route);
    // Unlike the rows of `pinnedItems`, an unknown route gives an empty string and not the route,
    // so a caller can tell that it is not pinnable.
    return item ? item->title : QString();
}

// Static because it needs no scope; `SidebarPinsNotifier` takes its icons from here too, which
// keeps the sheet and the panels alike.
std::pair<QString, QString> ShellState::iconPairForRoute(const QString& route)
{
    struct Pair {
        const char* route;
        const char* icon;
        const char* selected;
    };
    static const Pair kPairs[] = {
        {"/books", "book_outlined", "book_rounded"},
        {"/categories", "category_outlined", "category_rounded"},
        {"/tags", "label_outlined", "label_rounded"},
        {"/currencies", "currency_exchange", "currency_exchange"},
        {"/budget", "donut_large_outlined", "donut_large_rounded"},
        {"/reimburse", "request_quote_outlined", "request_quote_rounded"},
        {"/periodic", "event_repeat_outlined", "event_repeat_rounded"},
        {"/installments", "calendar_view_month_outlined", "calendar_view_month_rounded"},
        {"/debts", "swap_horiz_outlined", "swap_horiz_rounded"},
        {"/savings", "savings_outlined", "savings_rounded"},
        {"/reminders", "notifications_active_outlined", "notifications_active_rounded"},
        {"/backup", "cloud_sync_outlined", "cloud_sync_rounded"},
        {"/import/csv", "upload_file_outlined", "upload_file_rounded"},
        {"/settings/data-health", "health_and_safety_outlined", "health_and_safety_rounded"},
        {"/notes", "sticky_note_2_outlined", "sticky_note_2_rounded"},
        {"/templates", "bookmarks_outlined", "bookmarks_rounded"},
        {"/bank-cards", "credit_card_outlined", "credit_card_rounded"},
        {"/records/batch", "checklist_rtl_outlined", "checklist_rtl_rounded"},
        {"/attachments", "photo_library_outlined", "photo_library_rounded"},
        {"/automation/auto-bill", "bolt_outlined", "bolt_rounded"},
        {"/automation/url-scheme", "hub_outlined", "hub_rounded"},
        {"/security/app-lock", "lock_outline", "lock_rounded"},
        {"/settings/diy-toolbar", "tune_outlined", "tune_rounded"},
        {"/settings", "tune_outlined", "tune_rounded"},
        {"/about", "help_outline", "help_rounded"},
    };
    // The whole route has to match, not a prefix: "/settings/diy-toolbar" never ends at the
    // "/settings" row, and the order of the rows does not matter.
    for (const Pair& p : kPairs) {
        if (route == QLatin1String(p.route))
            return {QString::fromLatin1(p.icon), QString::fromLatin1(p.selected)};
    }
    // Routes without a row share this generic pair, so a newly pinnable module needs a row above
    // to get an icon of its own.
    return {QStringLiteral("now_widgets_outlined"), QStringLiteral("now_widgets_rounded")};
}

} // namespace zm

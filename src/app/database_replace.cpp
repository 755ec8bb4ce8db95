/*
 * Keeps the screen and the reminders in step with a database that changes underneath them. A
 * replacement event refreshes cached state first and then starts the eviction, which maps the
 * front route to a table row, looks the row up, and pops or redirects while the row is missing.
 * Changes to the reminder tables take a separate path: each one restarts a quiet timer, and its
 * expiry runs the resynchronisation. Both paths start from the subscriptions made when a database
 * is attached, and their callbacks go through the guarded action so that they do not outlive the
 * watcher.
 */
#include "app/database_replace.h"

#include "core/dropped.h"
#include "data/db/tables/row_rules.h"
#include "features/framework/app_scope.h"
#include "features/framework/route_location.h"

namespace zm {

namespace {

// A row of the dangling table: which entity a route shows and where to go
// when it is gone.
struct DanglingLookup {
    QString table;
    QString keyColumn;
    db::SqlValue key;
    QString fallback;
    bool fullShortcut = false; // after a full replacement: fall back at once
    bool mustBeLoan = false; // the account must also be a debt account
};

std::optional<qint64> integerSegment(const QString& s) { return fw::parseRouteInteger(s); }

// The lookup for `segments`, or none when no row matches or its id cannot
// be read.
std::optional<DanglingLookup> danglingLookupFor(const QStringList& segments)
{
    // A single segment such as "/assets" names a list, which shows no one entity and so cannot
    // dangle.
    if (segments.size() < 2)
        return std::nullopt;
    const QString& first = segments[0];
    const QString& second = segments[1];
    const bool edit = segments.last() == QLatin1String("edit");
    const QString id = QStringLiteral("id");

    // The record id stays text and is bound as it stands, so no integer check applies here; the
    // same holds for tags and wishes below.
    if (first == QLatin1String("record") && second != QLatin1String("new"))
        return DanglingLookup{QStringLiteral("record"), QStringLiteral("record_id"), second, QStringLiteral("/"), edit};

    // Routes "/<first>/<integer id>..." over a table keyed by "id".
    struct ById {
        const char* first;
        const char* table;
        const char* fallback;
        bool excludeNew;
    };
    static const ById byId[] = {
        {"assets", "asset", "/assets", false},
        {"debts", "asset", "/debts", false},
        {"installments", "installment", "/installments", false},
        {"periodic", "record_period", "/periodic", false},
        {"savings", "money_save_plan", "/savings", false},
    };
    // "/debts/7/edit" matches the second row: table asset, id 7, fallback "/debts", with
    // fullShortcut set by the trailing "edit" and mustBeLoan set by "debts". "/assets/7" reads the
    // same table but accepts an asset of any type.
    for (const ById& row : byId) {
        if (first != QLatin1String(row.first))
            continue;
        const std::optional<qint64> n = integerSegment(second);
        // A known first segment without a readable id ends the search, since no later rule handles
        // the same first segment.
        if (!n)
            return std::nullopt;
        return DanglingLookup{QLatin1String(row.table),    id,   *n,
                              QLatin1String(row.fallback), edit, first == QLatin1String("debts")};
    }
    // Deposit routes need a third segment to count, and they take the full-replacement shortcut
    // whatever that segment is.
    if (first == QLatin1String("deposits") && segments.size() >= 3) {
        if (const std::optional<qint64> n = integerSegment(second))
            return DanglingLookup{QStringLiteral("asset"), id, *n, QStringLiteral("/deposits"), true};
        return std::nullopt;
    }
    // Statistics routes carry their id in the third segment: "/stats/category/5" looks up category
    // 5, while "/stats/category" alone is a list and gives no lookup.
    if (first == QLatin1String("stats") && segments.size() >= 3) {
        if (second == QLatin1String("category")) {
            if (const std::optional<qint64> n = integerSegment(segments[2]))
                return DanglingLookup{QStringLiteral("record_category"), id, *n, QStringLiteral("/stats/category"),
                                      false};
            return std::nullopt;
        }
        if (second == QLatin1String("tag"))
            return DanglingLookup{QStringLiteral("tag"), QStringLiteral("tag_id"), segments[2],
                                  QStringLiteral("/stats/tags"), false};
        return std::nullopt;
    }
    if (first == QLatin1String("import") && second == QLatin1String("batches") && segments.size() >= 3) {
        if (const std::optional<qint64> n = integerSegment(segments[2]))
            return DanglingLookup{QStringLiteral("import_platform"), id, *n, QStringLiteral("/import/batches"), false};
        return std::nullopt;
    }
    if (first == QLatin1String("wishes") && second != QLatin1String("new"))
        return DanglingLookup{QStringLiteral("wish"), id, second, QStringLiteral("/wishes"), edit};

    static const ById withNew[] = {
        {"notes", "note", "/notes", true},
        {"templates", "record_template", "/templates", true},
        {"bank-cards", "bank_card", "/bank-cards", true},
    };
    for (const ById& row : withNew) {
        if (first != QLatin1String(row.first))
            continue;
        // These second segments are pages of their own and not ids, so there is no row to look
        // for.
        if (second == QLatin1String("new") || (first == QLatin1String("notes") && second == QLatin1String("trash")))
            return std::nullopt;
        const std::optional<qint64> n = integerSegment(second);
        if (!n)
            return std::nullopt;
        return DanglingLookup{QLatin1String(row.table), id, *n, QLatin1String(row.fallback), edit};
    }
    return std::nullopt;
}

QStringList pathSegments(const QString& location)
{
    // The query is dropped and empty parts are skipped: "/assets/12/edit" gives assets, 12, edit,
    // and "/" gives an empty list, which never yields a lookup.
    return fw::RouteLocation::parse(location).path.split(u'/', Qt::SkipEmptyParts);
}

} // namespace

std::optional<QString> checkDanglingFallback(db::Connection& c, const QStringList& segments, bool isFullReplace)
{
    // An empty result covers two cases that callers treat alike: the route shows no entity, or its
    // entity is still there.
    const std::optional<DanglingLookup> lookup = danglingLookupFor(segments);
    if (!lookup)
        return std::nullopt;
    // This comes before the query, so after a full replacement an edit screen is left even when a
    // row with the same id exists in the new data.
    if (isFullReplace && lookup->fullShortcut)
        return lookup->fallback;
    // Table and column names come from the constant table above, never from
    // the route; the id is bound.
    const QString select = lookup->mustBeLoan ? QStringLiteral("type") : QStringLiteral("1");
    // The type column is selected when the loan check below has to read it; otherwise the constant
    // 1 is enough, because only the presence of a row matters.
    const db::ResultRows rows = c.select(QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + lookup->table
                                             + QStringLiteral(" WHERE ") + lookup->keyColumn + QStringLiteral(" = ?1"),
                                         {lookup->key});
    if (rows.empty())
        return lookup->fallback;
    // Both sides are optionals, so an empty type compares unequal as well and the debt route
    // counts as dangling.
    if (lookup->mustBeLoan && rows.front().intValue(u"type") != std::optional<qint64>(kLoanAssetType))
        return lookup->fallback;
    return std::nullopt;
}

QSet<QString> DatabaseReplaceWatcher::reminderWatchedTables()
{
    return {QStringLiteral("asset"), QStringLiteral("record"), QStringLiteral("record_period"),
            QStringLiteral("installment"), QStringLiteral("zm_preference")};
}

DatabaseReplaceWatcher::DatabaseReplaceWatcher(fw::AppScope* scope, std::function<QString()> topRoute,
                                               std::function<bool()> lifecycleSyncRunning, QObject* parent)
    : QObject(parent), m_scope(scope), m_topRoute(std::move(topRoute)),
      m_lifecycleSyncRunning(std::move(lifecycleSyncRunning))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kReminderQuietMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Counted before the callback is checked, so an expiry is recorded even while no
        // resynchronisation is set.
        ++m_resyncCount;
        if (!m_resync)
            return;
        // The callback is passed as a parameter and not captured: a coroutine copies its
        // parameters into its frame, whereas the captures of this temporary lambda would be gone
        // after the first suspension.
        [](std::function<QCoro::Task<>()> resync) -> QCoro::Task<> {
            try {
                co_await resync();
            } catch (const Failure&) {
                // The reminders keep their last schedule; the next start or
                // replacement aligns them again.
                countDropped(DropReason::backgroundChore);
            }
        }(m_resync);
    });
}

void DatabaseReplaceWatcher::attach(const std::shared_ptr<db::AppDatabase>& database)
{
    // Attaching the same database again must not subscribe twice or cancel a pending resync. A
    // null pointer leaves the current subscriptions as they are.
    if (!database || (m_database.lock() == database && m_replaced && m_tables))
        return;
    // The old timer and subscriptions go first, so nothing that the previous database announced
    // can trigger work for the new one.
    m_timer.stop();
    m_replaced.reset();
    m_tables.reset();
    m_database = database;
    ++m_generation;
    m_replaced =
        database->watchDatabaseReplaced(m_action.guard([this](db::DatabaseReplacedEvent e) { onReplaced(e); }));
    // Set before the watch starts, so its initial delivery is recognised however early it comes.
    m_firstTablesDelivery = true;
    // The query returns a constant because the delivery itself is the signal; which tables trigger
    // it is decided by the last argument.
    m_tables =
        database->watch([](db::Connection&) { return 0; }, m_action.guard([this](int) { onReminderTablesChanged(); }),
                        nullptr, reminderWatchedTables());
}

void DatabaseReplaceWatcher::onReminderTablesChanged()
{
    // The first delivery is the watch's initial run, not a change.
    if (m_firstTablesDelivery) {
        m_firstTablesDelivery = false;
        return;
    }
    // A timer that is already pending keeps running here, unlike in the replacement branch below,
    // which stops it.
    if (!m_scope || (m_lifecycleSyncRunning && m_lifecycleSyncRunning()))
        return;
    if (m_replacementActive && m_replacementActive()) {
        m_timer.stop();
        return;
    }
    // Starting an active timer restarts it, so a burst of writes gives one resync: changes at 0,
    // 500 and 1200 ms make it fire at about 2000 ms.
    m_timer.start();
}

void DatabaseReplaceWatcher::onReplaced(db::DatabaseReplacedEvent event)
{
    if (!m_scope)
        return;
    if (m_refresh) {
        try {
            m_refresh(event.generation);
        } catch (const Failure&) {
            // The values that could not be refreshed fail on their own next
            // read; the dangling routes are still evicted.
            countDropped(DropReason::teardown);
        }
    }
    // The eviction is started without being awaited. It receives the shared pointer, which keeps
    // the database alive across its lookups, while the watcher itself holds just a weak one.
    if (std::shared_ptr<db::AppDatabase> database = m_database.lock())
        evictDanglingRoutes(database, event.isFullReplace);
}

QCoro::Task<> DatabaseReplaceWatcher::evictDanglingRoutes(std::shared_ptr<db::AppDatabase> database, bool isFullReplace)
{
    // A failed lookup ends the eviction quietly (launch keeps its message,
    // which nothing shows).
    std::function<QCoro::Task<>()> evict = [this, database, isFullReplace]() -> QCoro::Task<> {
        std::optional<QString> fallback;
        // The bound is inclusive: with a limit of N there are at most N pops and N + 1 lookups,
        // the last of which decides whether the redirect below is needed.
        for (int attempt = 0; attempt <= fw::Router::kMaxDanglingPops; ++attempt) {
            if (!m_scope)
                co_return;
            // Read afresh in each round, because the pop at the end of the previous round has put
            // another screen in front.
            const QStringList segments = pathSegments(m_topRoute());
            // Named before the await: GCC 12 destroys a temporary inside co_await twice.
            auto lookup = database->read([segments, isFullReplace](db::Connection& c) {
                return checkDanglingFallback(c, segments, isFullReplace);
            });
            fallback = co_await m_action.step(std::move(lookup));
            // The scope is a QPointer that can become null during the await, so it is tested again
            // before the router is used.
            if (!fallback || !m_scope)
                co_return;
            if (attempt == fw::Router::kMaxDanglingPops)
                break;
            // The bottom screen cannot be popped, so its location is replaced by the fallback
            // after the loop.
            if (!m_scope->router()->canPop())
                break;
            m_scope->router()->pop();
        }
        fw::Router* router = m_scope->router();
        // The lookup used the effective route, but the router may really be at the workspace,
        // which shows that route through its target parameter. Changing the target keeps the
        // workspace open; the fallback is encoded because it becomes a query value.
        if (fw::RouteLocation::parse(router->location()).path == QLatin1String("/workspace"))
            router->go(QStringLiteral("/workspace?target=") + fw::encodeQueryValue(*fallback));
        else
            router->go(*fallback);
    };
    co_await m_action.launch(std::move(evict));
}

} // namespace zm

#include "data/db/database.h"

#include "data/db/seed.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

namespace zm::db {

struct AppDatabase::Watch {
    WatchSpec spec;
    bool explicitTables = false;
    QSet<QString> tables;
    bool running = false;
    bool dirty = false;
    bool cancelled = false;
    // Written by the worker, read on the UI loop after the unit.
    QSet<QString> reads;
    std::exception_ptr error;
};

namespace {

qint64 systemClock()
{
    return QDateTime::currentMSecsSinceEpoch();
}

bool intersects(const QSet<QString>& a, const QSet<QString>& b)
{
    for (const QString& t : a) {
        if (b.contains(t))
            return true;
    }
    return false;
}

// The error as a caller of a unit sees it (see rethrowUnitError).
std::exception_ptr unitError(const std::exception_ptr& error)
{
    try {
        rethrowUnitError(error);
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

AppDatabase::AppDatabase(const QString& file, DatabaseOptions options)
    : m_file(file)
    , m_clock(options.clock ? std::move(options.clock) : std::function<qint64()>(systemClock))
    , m_tracker(std::make_shared<WriteGenerationTracker>())
{
    SeedFunction seed = options.seed ? std::move(options.seed) : SeedFunction(seedDefaults);
    std::function<qint64()> clock = m_clock;
    m_worker = std::make_unique<DatabaseWorker>(m_file, m_tracker, [clock, seed](Connection& c) {
        checkSchema(c, clock, seed);
    });
}

AppDatabase::~AppDatabase()
{
    *m_alive = false;
    if (m_worker)
        m_worker->stop();
}

void AppDatabase::postUnit(std::function<void(Connection*)> work, std::function<void()> done)
{
    AppDatabase* self = this;
    const bool posted = m_worker->post([self, work, done](Connection& c) {
        work(&c);
        Connection::Changes changes = c.takeChanges();
        QMetaObject::invokeMethod(
            self,
            [self, changes = std::move(changes), done] {
                self->afterUnit(changes);
                done();
            },
            Qt::QueuedConnection);
    });
    if (!posted) {
        QMetaObject::invokeMethod(
            this,
            [work, done] {
                work(nullptr);
                done();
            },
            Qt::QueuedConnection);
    }
}

void AppDatabase::afterUnit(const Connection::Changes& changes)
{
    if (!changes.direct.isEmpty())
        notifyUpdates(changes.direct);
    if (!changes.committed.isEmpty())
        dispatchTableUpdates(changes.committed);
}

void AppDatabase::notifyUpdates(const QSet<QString>& tables)
{
    for (const QString& t : tables) {
        if (!isExcludedTableName(t)) {
            m_tracker->bump();
            break;
        }
    }
    dispatchTableUpdates(tables);
}

void AppDatabase::dispatchTableUpdates(const QSet<QString>& tables)
{
    QSet<QString> lower;
    for (const QString& t : tables)
        lower.insert(t.toLower());
    emit tablesUpdated(lower);
    std::vector<std::shared_ptr<Watch>> due;
    for (const auto& [id, w] : m_watches) {
        if (intersects(w->tables, lower))
            due.push_back(w);
    }
    for (const auto& w : due) {
        if (w->running)
            w->dirty = true;
        else
            startWatch(w);
    }
}

std::unique_ptr<Subscription> AppDatabase::addWatch(WatchSpec spec)
{
    auto w = std::make_shared<Watch>();
    w->explicitTables = !spec.tables.isEmpty();
    for (const QString& t : spec.tables)
        w->tables.insert(t.toLower());
    w->spec = std::move(spec);
    const quint64 id = m_nextId++;
    m_watches.emplace(id, w);
    startWatch(w);
    std::weak_ptr<bool> alive = m_alive;
    return std::make_unique<Subscription>([this, alive, id, w] {
        w->cancelled = true;
        if (auto a = alive.lock(); a && *a)
            m_watches.erase(id);
    });
}

void AppDatabase::startWatch(const std::shared_ptr<Watch>& w)
{
    w->running = true;
    postUnit(
        [w](Connection* c) {
            w->error = nullptr;
            w->reads.clear();
            try {
                if (!c)
                    throw std::logic_error("the database is closed");
                c->ensureOpen();
                c->startReadCapture();
                w->spec.query(*c);
                w->reads = c->takeReadTables();
            } catch (...) {
                w->error = std::current_exception();
                if (c)
                    c->takeReadTables();
            }
        },
        [this, w] {
            w->running = false;
            if (w->cancelled)
                return;
            if (!w->explicitTables && !w->error && !w->reads.isEmpty())
                w->tables = w->reads;
            if (w->error) {
                if (w->spec.onError)
                    w->spec.onError(unitError(w->error));
            } else {
                w->spec.deliver();
            }
            if (w->dirty && !w->cancelled && !m_closed) {
                w->dirty = false;
                startWatch(w);
            }
        });
}

void AppDatabase::notifyDatabaseReplaced(bool isFullReplace)
{
    ++m_replaceGeneration;
    m_tracker->bump();
    if (m_closed)
        return;
    const DatabaseReplacedEvent event{m_replaceGeneration, isFullReplace};
    std::vector<quint64> ids;
    for (const auto& [id, listener] : m_replaceListeners)
        ids.push_back(id);
    QMetaObject::invokeMethod(
        this,
        [this, ids, event] {
            for (quint64 id : ids) {
                auto it = m_replaceListeners.find(id);
                if (it != m_replaceListeners.end() && it->second.onEvent)
                    it->second.onEvent(event);
            }
        },
        Qt::QueuedConnection);
}

std::unique_ptr<Subscription> AppDatabase::watchDatabaseReplaced(std::function<void(DatabaseReplacedEvent)> onEvent,
                                                                 std::function<void()> onDone)
{
    if (m_closed) {
        if (onDone)
            QMetaObject::invokeMethod(this, onDone, Qt::QueuedConnection);
        return std::make_unique<Subscription>(nullptr);
    }
    const quint64 id = m_nextId++;
    m_replaceListeners.emplace(id, ReplaceListener{std::move(onEvent), std::move(onDone)});
    std::weak_ptr<bool> alive = m_alive;
    return std::make_unique<Subscription>([this, alive, id] {
        if (auto a = alive.lock(); a && *a)
            m_replaceListeners.erase(id);
    });
}

QCoro::Task<> AppDatabase::close()
{
    if (m_closed)
        co_return;
    m_closed = true;
    // The replace stream ends first: its listeners get their end after any
    // event already sent, and nothing is sent from now on.
    QMetaObject::invokeMethod(
        this,
        [this] {
            auto listeners = std::move(m_replaceListeners);
            m_replaceListeners.clear();
            for (auto& [id, listener] : listeners) {
                if (listener.onDone)
                    listener.onDone();
            }
        },
        Qt::QueuedConnection);
    // Then the connection: after the units already queued.
    UnitAwaiter<void> closing(this, [](Connection& c) { c.close(); }, false, false);
    std::exception_ptr error;
    try {
        co_await closing;
    } catch (...) {
        error = std::current_exception();
    }
    m_worker->stop();
    m_watches.clear();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<std::shared_ptr<AppDatabase>> openAppDatabase()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        throw std::runtime_error("the application-support directory cannot be found");
    QDir dir(base);
    if (!dir.mkpath(QStringLiteral("data")))
        throw std::runtime_error("cannot create " + dir.filePath(QStringLiteral("data")).toStdString());
    std::shared_ptr<AppDatabase> db = openDatabaseFile(dir.filePath(QStringLiteral("data/zorvelmoor.sqlite")));
    co_return db;
}

std::shared_ptr<AppDatabase> openDatabaseFile(const QString& file, DatabaseOptions options)
{
    return std::make_shared<AppDatabase>(file, std::move(options));
}

} // namespace zm::db

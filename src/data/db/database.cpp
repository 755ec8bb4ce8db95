#include "data/db/database.h"

#include "core/carried_error.h"

#include "data/db/seed.h"
#include "data/db/table_announcement.h"

#include <QDateTime>
#include <QVarLengthArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace zm::db {

struct AppDatabase::Watch : UnitNode {
    AppDatabase* db = nullptr;
    WatchSpec spec;
    bool explicitTables = false;
    QSet<QString> tables;
    // The same names as a list (see setTables): the test of an announcement
    // compares names instead of hashing each one again for every watch.
    QVarLengthArray<QString, 4> tableList;
    void setTables(QSet<QString> names)
    {
        tables = std::move(names);
        tableList.clear();
        for (const QString& t : std::as_const(tables))
            tableList.push_back(t);
    }
    bool running = false;
    bool dirty = false;
    bool cancelled = false;
    // Whether anyone looks at the values now (see Subscription); null: yes.
    std::function<bool()> isWatched;
    // Written on the database thread, read on the UI loop after the run.
    QSet<QString> reads;
    // Tables changed while the first run was in flight, before its tables
    // were known.
    QSet<QString> changedDuringFirstRun;
    std::exception_ptr error;
    // Held while a run is in flight: the watch and its database stay alive
    // until the run is back.
    std::shared_ptr<Watch> self;
    std::shared_ptr<AppDatabase> dbRef;
};

namespace {

const QString kDataFolderFailed = QStringLiteral("无法访问数据库，操作未提交");

qint64 systemClock() { return QDateTime::currentMSecsSinceEpoch(); }

bool intersects(const QSet<QString>& a, const QSet<QString>& b)
{
    for (const QString& t : a) {
        if (b.contains(t))
            return true;
    }
    return false;
}

// The names of one announcement, listed once: walking a small QSet scans
// all its buckets, which every watch would pay again on every write.
using AnnouncedTables = QVarLengthArray<QString, 4>;

// The announcement being dispatched on this thread (tablesBeingAnnounced).
struct Announcement {
    const AppDatabase* database = nullptr;
    const AnnouncedTables* tables = nullptr;
};
thread_local Announcement t_announcement;

// Makes `next` the current announcement while it lives, then restores the
// one it replaced (a slot may dispatch another database's changes).
class AnnouncementScope {
public:
    explicit AnnouncementScope(Announcement next) : m_outer(std::exchange(t_announcement, next)) {}
    ~AnnouncementScope() { t_announcement = m_outer; }
    AnnouncementScope(const AnnouncementScope&) = delete;
    AnnouncementScope& operator=(const AnnouncementScope&) = delete;

private:
    Announcement m_outer;
};

bool intersects(const QSet<QString>& tables, const QVarLengthArray<QString, 4>& tableList,
                const AnnouncedTables& announced)
{
    // A few names on each side (the usual case): compare them; else look
    // the announced names up.
    if (tableList.size() * announced.size() <= 32) {
        for (const QString& t : announced) {
            if (std::find(tableList.begin(), tableList.end(), t) != tableList.end())
                return true;
        }
        return false;
    }
    for (const QString& t : announced) {
        if (tables.contains(t))
            return true;
    }
    return false;
}

// The error as a caller of a unit sees it (see rethrowUnitError).
std::exception_ptr unitError(const std::exception_ptr& error)
{
    return errorThrownBy([&] { rethrowUnitError(error); });
}

} // namespace

AppDatabase::AppDatabase(const QString& file, DatabaseOptions options)
    : m_file(file), m_clock(options.clock ? std::move(options.clock) : std::function<qint64()>(systemClock)),
      m_tracker(std::make_shared<WriteGenerationTracker>())
{
    SeedFunction seed = options.seed ? std::move(options.seed) : SeedFunction(seedDefaults);
    std::function<qint64()> clock = m_clock;
    m_doneNotifier = std::make_unique<QSocketNotifier>(m_done.wakeDescriptor(), QSocketNotifier::Read);
    connect(m_doneNotifier.get(), &QSocketNotifier::activated, this, &AppDatabase::drainCompletions);
    if (options.readOnly) {
        m_reader = std::make_unique<DatabaseWorker>(
            std::make_unique<Connection>(
                m_file, m_tracker, [](Connection& c) { checkSchemaReadOnly(c); }, Connection::Access::readOnly),
            m_done);
        return;
    }
    m_writer = std::make_unique<DatabaseWorker>(
        std::make_unique<Connection>(m_file, m_tracker, [clock, seed](Connection& c) { checkSchema(c, clock, seed); }),
        m_done);
    m_reader = std::make_unique<DatabaseWorker>(
        std::make_unique<Connection>(m_file, m_tracker, Connection::OpenHook(), Connection::Access::readOnly), m_done);
}

AppDatabase::~AppDatabase()
{
    ZM_ASSERT_OWNER_THREAD(this, "AppDatabase::~AppDatabase");
    // Every unit in flight holds the object, so none is left to come back.
    // The reader closes first: the writer, closing last, checkpoints the log.
    m_reader->stop();
    if (m_writer)
        m_writer->stop();
}

void AppDatabase::postUnit(UnitNode& node, bool isRead, DatabaseWorker* target)
{
    DatabaseWorker* worker = target ? target
        : !m_writer                 ? m_reader.get()
        : isRead && m_writerOpen    ? m_reader.get()
                                    : m_writer.get();
    node.onWriter = worker == m_writer.get();
    pendingCountOf(node)->add();
    if (!worker->post(&node)) {
        node.execute(node, nullptr);
        m_done.push(&node);
    }
}

void AppDatabase::drainCompletions()
{
    ZM_ASSERT_OWNER_THREAD(this, "AppDatabase::drainCompletions");
    // A finished unit may resume the coroutine that drops the last reference
    // to this object; nothing here touches it after that.
    const std::weak_ptr<AppDatabase> alive = weak_from_this();
    UnitNode* node = m_done.takeAll();
    while (node) {
        UnitNode* next = node->next;
        // Counted out after the result was handed on, so that work it starts
        // (a watch re-run, the next unit) is counted before this one ends.
        const std::shared_ptr<PendingCount> pending = pendingCountOf(*node);
        const bool watchRun = pending == m_pendingWatches;
        node->finish(*node);
        pending->remove();
        if (alive.expired()) {
            Q_ASSERT(!next); // every unit in flight holds the object
            return;
        }
        if (watchRun && !pending->pending())
            m_delivered.notifyAll();
        node = next;
    }
}

const std::shared_ptr<PendingCount>& AppDatabase::pendingCountOf(const UnitNode& node) const
{
    if (node.finish == &AppDatabase::finishWatch)
        return m_pendingWatches;
    return node.onWriter ? m_pendingWrites : m_pendingReads;
}

void AppDatabase::afterUnit(const UnitNode& node)
{
    if (!node.onWriter)
        return;
    m_writerOpen = node.connectionOpen;
    if (!node.changes.direct.isEmpty())
        notifyUpdates(node.changes.direct);
    if (!node.changes.committed.isEmpty())
        dispatchTableUpdates(node.changes.committed);
}

const QVarLengthArray<QString, 4>* tablesBeingAnnounced(const AppDatabase* database)
{
    return t_announcement.database == database ? t_announcement.tables : nullptr;
}

void AppDatabase::notifyUpdates(const QSet<QString>& tables)
{
    ZM_ASSERT_OWNER_THREAD(this, "AppDatabase::notifyUpdates");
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
    AnnouncedTables announced;
    for (const QString& t : tables) {
        QString name = t.toLower();
        lower.insert(name);
        announced.push_back(std::move(name));
    }
    {
        const AnnouncementScope scope(Announcement{this, &announced});
        emit tablesUpdated(lower);
    }
    std::vector<std::shared_ptr<Watch>> due;
    for (const auto& [id, w] : m_watches) {
        // A first run still in flight has not told which tables it reads,
        // and its snapshot may predate this change: finishWatch compares.
        if (w->running && !w->explicitTables && w->tables.isEmpty())
            w->changedDuringFirstRun.unite(lower);
        else if (intersects(w->tables, w->tableList, announced))
            due.push_back(w);
    }
    // Queries someone looks at re-run first; the order within each group
    // stays the order of subscription.
    std::stable_partition(due.begin(), due.end(),
                          [](const std::shared_ptr<Watch>& w) { return !w->isWatched || w->isWatched(); });
    for (const auto& w : due) {
        if (w->running)
            w->dirty = true;
        else
            startWatch(w);
    }
}

std::unique_ptr<Subscription> AppDatabase::addWatch(WatchSpec spec)
{
    ZM_ASSERT_OWNER_THREAD(this, "AppDatabase::watch");
    if (m_closed)
        return refuseWatchWhenClosed(std::move(spec.onError));
    if (spec.start == WatchStart::afterChange && spec.tables.isEmpty())
        throw ProgrammingError("a watch that starts after a change must name its tables", nullptr);
    auto w = std::make_shared<Watch>();
    w->db = this;
    w->execute = &AppDatabase::executeWatch;
    w->finish = &AppDatabase::finishWatch;
    w->explicitTables = !spec.tables.isEmpty();
    QSet<QString> tables;
    for (const QString& t : spec.tables)
        tables.insert(t.toLower());
    w->setTables(std::move(tables));
    w->spec = std::move(spec);
    const quint64 id = m_nextId++;
    m_watches.emplace(id, w);
    if (w->spec.start == WatchStart::now)
        startWatch(w);
    std::weak_ptr<AppDatabase> weak = weak_from_this();
    std::weak_ptr<Watch> weakWatch = w;
    return std::make_unique<Subscription>(
        [weak, weakWatch, id] {
            if (auto watch = weakWatch.lock())
                watch->cancelled = true;
            if (auto db = weak.lock()) {
                ZM_ASSERT_OWNER_THREAD(db, "Subscription of AppDatabase::watch");
                db->m_watches.erase(id);
            }
        },
        [weakWatch](std::function<bool()> probe) {
            if (auto watch = weakWatch.lock())
                watch->isWatched = std::move(probe);
        });
}

std::unique_ptr<Subscription> AppDatabase::refuseWatchWhenClosed(std::function<void(std::exception_ptr)> onError)
{
    // No unit is posted: a run in flight holds this object until the event
    // loop takes it back, and a loop that is ending would leave the object
    // and every watch it holds behind. The refusal is an ordinary queued call
    // that goes with the object.
    auto live = std::make_shared<bool>(true);
    if (onError) {
        QMetaObject::invokeMethod(
            this,
            [live, onError = std::move(onError)] {
                if (*live)
                    onError(std::make_exception_ptr(DatabaseClosed()));
            },
            Qt::QueuedConnection);
    }
    return std::make_unique<Subscription>([live] { *live = false; });
}

void AppDatabase::startWatch(const std::shared_ptr<Watch>& w)
{
    w->running = true;
    w->self = w;
    w->dbRef = shared_from_this();
    postUnit(*w, true, nullptr);
}

void AppDatabase::executeWatch(UnitNode& node, Connection* c)
{
    auto& w = static_cast<Watch&>(node);
    w.error = nullptr;
    w.reads.clear();
    w.error = errorThrownBy([&] {
        if (!c)
            throw DatabaseClosed();
        c->ensureOpen();
        c->startReadCapture();
        c->readTransaction([&] { w.spec.query(*c); });
        w.reads = c->takeReadTables();
    });
    if (w.error && c)
        c->takeReadTables();
}

void AppDatabase::finishWatch(UnitNode& node)
{
    auto& w = static_cast<Watch&>(node);
    // Released when this run is done (after a re-run has taken its own).
    const std::shared_ptr<Watch> watch = std::move(w.self);
    const std::shared_ptr<AppDatabase> db = std::move(w.dbRef);
    // What this very unit changed (opening a new file seeds it) came before
    // its query on the same connection: it needs no second run.
    QSet<QString> changedByOthers = w.changedDuringFirstRun;
    db->afterUnit(node);
    w.changedDuringFirstRun = std::move(changedByOthers);
    w.running = false;
    if (w.cancelled)
        return;
    if (!w.explicitTables && !w.error && !w.reads.isEmpty())
        w.setTables(w.reads);
    if (!w.changedDuringFirstRun.isEmpty()) {
        if (intersects(w.tables, w.changedDuringFirstRun))
            w.dirty = true;
        w.changedDuringFirstRun.clear();
    }
    if (w.error) {
        if (w.spec.onError)
            w.spec.onError(unitError(w.error));
    } else {
        w.spec.deliver();
    }
    if (w.dirty && !w.cancelled && !db->m_closed) {
        w.dirty = false;
        db->startWatch(watch);
    }
}

void AppDatabase::notifyDatabaseReplaced(bool isFullReplace)
{
    ZM_ASSERT_OWNER_THREAD(this, "AppDatabase::notifyDatabaseReplaced");
    ++m_replaceGeneration;
    m_tracker->bump();
    if (m_closed)
        return;
    const DatabaseReplacedEvent event{m_replaceGeneration, isFullReplace};
    std::vector<quint64> ids;
    for (const auto& [id, listener] : m_replaceListeners)
        ids.push_back(id);
    ++m_replaceAnnouncementsPosted;
    QMetaObject::invokeMethod(
        this,
        [this, ids, event] {
            for (quint64 id : ids) {
                auto it = m_replaceListeners.find(id);
                if (it != m_replaceListeners.end() && it->second.onEvent)
                    it->second.onEvent(event);
            }
            if (--m_replaceAnnouncementsPosted == 0)
                m_delivered.notifyAll();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> AppDatabase::waitUntilDelivered()
{
    const std::shared_ptr<AppDatabase> self = shared_from_this();
    while (m_replaceAnnouncementsPosted > 0 || m_pendingWatches->pending())
        co_await m_delivered.wait();
}

std::unique_ptr<Subscription> AppDatabase::watchDatabaseReplaced(std::function<void(DatabaseReplacedEvent)> onEvent,
                                                                 std::function<void()> onDone)
{
    ZM_ASSERT_OWNER_THREAD(this, "AppDatabase::watchDatabaseReplaced");
    if (m_closed) {
        if (onDone)
            QMetaObject::invokeMethod(this, onDone, Qt::QueuedConnection);
        return std::make_unique<Subscription>(nullptr);
    }
    const quint64 id = m_nextId++;
    m_replaceListeners.emplace(id, ReplaceListener{std::move(onEvent), std::move(onDone)});
    std::weak_ptr<AppDatabase> weak = weak_from_this();
    return std::make_unique<Subscription>([weak, id] {
        if (auto db = weak.lock()) {
            ZM_ASSERT_OWNER_THREAD(db, "Subscription of AppDatabase::watchDatabaseReplaced");
            db->m_replaceListeners.erase(id);
        }
    });
}

QCoro::Task<> AppDatabase::close()
{
    ZM_ASSERT_OWNER_THREAD(this, "AppDatabase::close");
    const std::shared_ptr<AppDatabase> self = shared_from_this(); // alive across the waits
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
    // Then the connections, each after the units already queued on it: the
    // reader first, so that the writer closes last. The last connection to
    // close checkpoints the write-ahead log into the main file and removes
    // it, and only the writer can: a read-only connection never checkpoints.
    auto closeConnection = [](Connection& c) { c.close(); };
    std::exception_ptr error = co_await awaitedErrorOf(runUnit(closeConnection, UnitKind::close, m_reader.get()));
    if (!error && m_writer)
        error = co_await awaitedErrorOf(runUnit(closeConnection, UnitKind::close, m_writer.get()));
    self->m_reader->stop();
    if (self->m_writer)
        self->m_writer->stop();
    self->m_watches.clear();
    if (error)
        std::rethrow_exception(error);
}

void AppDatabase::closeNow()
{
    ZM_ASSERT_OWNER_THREAD(this, "AppDatabase::closeNow");
    m_closed = true;
    m_reader->stop();
    if (m_writer)
        m_writer->stop();
}

QCoro::Task<std::shared_ptr<AppDatabase>> openAppDatabase()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty()) {
        qWarning("cannot open the database: the application-support directory cannot be found");
        throw Failure(FailureCode::storageUnavailable, kDataFolderFailed);
    }
    const QString folder = QDir(base).filePath(QStringLiteral("data"));
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error || !QFileInfo(folder).isDir()) {
        // create_directories reports a path whose last part exists as
        // something other than a folder without an error.
        const int osError = error ? error.value() : ENOTDIR;
        qWarning("cannot create the data folder %s: %s; OS error %d (%s)", qUtf8Printable(folder),
                 error ? error.message().c_str() : "a file of that name is in the way", osError,
                 std::strerror(osError));
        throw Failure(FailureCode::storageUnavailable, kDataFolderFailed);
    }
    std::shared_ptr<AppDatabase> db = openDatabaseFile(QDir(folder).filePath(QStringLiteral("zorvelmoor.sqlite")));
    co_return db;
}

std::shared_ptr<AppDatabase> openDatabaseFile(const QString& file, DatabaseOptions options)
{
    return std::make_shared<AppDatabase>(file, std::move(options));
}

} // namespace zm::db

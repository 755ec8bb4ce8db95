/*
 * Keeps the navigation state of the app: one root stack that lies above a set of branch stacks, of
 * which one is current. A location is matched against the route table, turned into a row by
 * makeRow and pushed with a result slot that its opener can await or attach a callback to. Taking
 * a row off completes its slot, which queues the waiters; flushResumes runs them later from the
 * event loop, so navigation has finished by then. Changes in the stacks also drive
 * locationChanged. The last part finds the route that encloses a QML item.
 */
#include "features/framework/router.h"

#include <QJSEngine>
#include <QMetaObject>
#include <QQuickItem>

namespace zm::fw {

// ---- RouteStackModel --------------------------------------------------------

int RouteStackModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant RouteStackModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const RouteRow& r = m_rows[size_t(index.row())];
    switch (role) {
    case KeyRole: return r.key;
    case LocationRole: return r.location;
    case PageRole: return r.page;
    case ArgsRole: return r.args;
    case ModalRole: return r.modal;
    case MaxWidthRole: return r.maxSize.width();
    case MaxHeightRole: return r.maxSize.height();
    case TitleRole: return r.title;
    case ScreenRole: return r.screen;
    case FromRouterRole: return r.fromRouter;
    case BarrierDismissibleRole: return r.barrierDismissible;
    case OpenedAsDialogRole: return r.openedAsDialog;
    default: return {};
    }
}

QHash<int, QByteArray> RouteStackModel::roleNames() const
{
    // QML delegates bind to these names, so renaming one means changing the QML that uses it too.
    return {
        {KeyRole, "routeKey"},
        {LocationRole, "location"},
        {PageRole, "page"},
        {ArgsRole, "args"},
        {ModalRole, "modal"},
        {MaxWidthRole, "maxWidth"},
        {MaxHeightRole, "maxHeight"},
        {TitleRole, "title"},
        {ScreenRole, "screen"},
        {FromRouterRole, "fromRouter"},
        {BarrierDismissibleRole, "barrierDismissible"},
        {OpenedAsDialogRole, "openedAsDialog"},
    };
}

// The topmost row that is not modal, or -1 if there is none. With a page at 0 and modals at 1 and
// 2 the answer is 0, since a modal leaves what lies beneath it in view.
int RouteStackModel::topOpaqueRow() const
{
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!m_rows[size_t(i)].modal)
            return i;
    }
    return -1;
}

void RouteStackModel::emitTopOpaque()
{
    const int top = topOpaqueRow();
    if (top != m_lastTopOpaque) {
        m_lastTopOpaque = top;
        emit topOpaqueRowChanged();
    }
}

void RouteStackModel::append(RouteRow row)
{
    const int n = int(m_rows.size());
    beginInsertRows(QModelIndex(), n, n);
    m_rows.push_back(std::move(row));
    endInsertRows();
    // Signals go out after endInsertRows, so slots that read the rows already find the new one.
    emit countChanged();
    emitTopOpaque();
}

// Removes the rows from `first` to the top and hands them over top first: of four rows,
// takeFrom(1) returns rows 3, 2, 1. Callers rely on this, as front() is the former top row and
// results complete from the top down. An index outside the stack removes nothing and emits
// nothing.
std::vector<RouteRow> RouteStackModel::takeFrom(int first)
{
    std::vector<RouteRow> taken;
    const int n = int(m_rows.size());
    if (first < 0 || first >= n)
        return taken;
    beginRemoveRows(QModelIndex(), first, n - 1);
    for (int i = n - 1; i >= first; --i)
        taken.push_back(std::move(m_rows[size_t(i)]));
    m_rows.erase(m_rows.begin() + first, m_rows.end());
    endRemoveRows();
    emit countChanged();
    emitTopOpaque();
    return taken;
}

// Changes a row in place, keeping its key, page and result slot, so no row is removed or inserted.
// The router listens to dataChanged, which is how a new location here can lead to locationChanged.
void RouteStackModel::setArgs(int row, const QVariantMap& args, const QString& location)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    m_rows[size_t(row)].args = args;
    m_rows[size_t(row)].location = location;
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {ArgsRole, LocationRole});
}

void RouteStackModel::setModal(int row, bool modal)
{
    if (row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].modal == modal)
        return;
    m_rows[size_t(row)].modal = modal;
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {ModalRole});
    // A row that turns modal or back can move the topmost opaque row although the count stays the
    // same.
    emitTopOpaque();
}

// ---- Router -------------------------------------------------------------------

namespace {

// Suspends a coroutine until its slot is done. A slot that is already done does not suspend at
// all; otherwise the handle waits in the slot until schedule() moves it to the queue. The shared
// pointer keeps the value readable after the row has left its stack.
class SlotAwaiter {
public:
    explicit SlotAwaiter(std::shared_ptr<RouteResultSlot> slot) : m_slot(std::move(slot)) {}
    bool await_ready() const noexcept { return m_slot->done; }
    void await_suspend(std::coroutine_handle<> h) { m_slot->waiters.push_back(h); }
    QVariant await_resume() const { return m_slot->value; }

private:
    std::shared_ptr<RouteResultSlot> m_slot;
};

} // namespace

Router::Router(QList<RouteDef> table, QUrl notFoundPage, QObject* parent)
    : QObject(parent), m_table(std::move(table)), m_notFoundPage(std::move(notFoundPage))
{
    // The stacks are members: QML must never take them over.
    QJSEngine::setObjectOwnership(&m_root, QJSEngine::CppOwnership);
    for (auto& b : m_branches)
        QJSEngine::setObjectOwnership(&b, QJSEngine::CppOwnership);
    for (int i = 0; i < m_table.size(); ++i) {
        const RouteDef& def = m_table[i];
        if (def.kind == PageKind::branch && def.branch >= 0 && def.branch < kBranchCount)
            m_branchRoute[def.branch] = i;
    }
    for (int b = 0; b < kBranchCount; ++b) {
        if (m_branchRoute[b] >= 0)
            m_branches[b].append(makeRow(m_table[m_branchRoute[b]].pattern));
    }
    // Taken after the branches got their first rows and before the connections below, so this
    // setup does not emit locationChanged and later changes are compared with the real start.
    m_lastLocation = location();
    auto emitLocation = [this] {
        const QString now = location();
        if (now != m_lastLocation) {
            m_lastLocation = now;
            emit locationChanged();
        }
    };
    connect(&m_root, &RouteStackModel::countChanged, this, emitLocation);
    connect(&m_root, &QAbstractItemModel::dataChanged, this, emitLocation);
    for (auto& b : m_branches) {
        connect(&b, &RouteStackModel::countChanged, this, emitLocation);
        connect(&b, &QAbstractItemModel::dataChanged, this, emitLocation);
    }
    connect(this, &Router::currentBranchChanged, this, emitLocation);
}

// Ends open routes with an empty result so that coroutines waiting on them can run to their next
// step instead of staying suspended. Slots are marked and scheduled directly, without complete(),
// because a flush posted to this object would not be delivered any more.
Router::~Router()
{
    std::vector<RouteRow> rows = m_root.takeFrom(0);
    for (auto& b : m_branches) {
        std::vector<RouteRow> more = b.takeFrom(0);
        rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    for (RouteRow& r : rows) {
        if (r.result && !r.result->done) {
            r.result->done = true;
            schedule(*r.result);
        }
    }
    // Only the C++ waiters: a QML callback would run in an engine that is
    // gone (the application's engine owns this router) or being torn down.
    std::vector<Scheduled> queued;
    queued.swap(m_scheduled);
    for (Scheduled& q : queued) {
        if (q.waiter)
            q.waiter.resume();
    }
}

RouteResult::RouteResult(Router* router, std::shared_ptr<RouteResultSlot> slot)
    : m_router(router), m_slot(std::move(slot))
{}

// Both paths end in the queue: a slot that is already done schedules the callback rather than
// calling it here, so the callback does not run inside then().
void RouteResult::then(const QJSValue& callback) const
{
    if (!callback.isCallable()) {
        qWarning("Router: then() needs a function");
        return;
    }
    if (!m_router || !m_slot)
        return;
    if (m_slot->done)
        m_router->scheduleCallback(callback, m_slot->value);
    else
        m_slot->callbacks.push_back(callback);
}

// Closes one row per round, the root stack first and then the branches down to their first row.
// Results are flushed at once, so a coroutine waiting on the closed row continues here and may
// open another page, which the next round closes. The bound on rounds ends the loop if pages keep
// coming back; the result then tells whether the stacks are down to their first rows.
bool Router::dismissAll()
{
    auto closeTop = [this](RouteStackModel& stack, int keep) {
        const int count = int(stack.rows().size());
        if (count <= keep)
            return false;
        std::vector<RouteRow> taken = stack.takeFrom(count - 1);
        complete(taken.front().result, QVariant());
        flushResumes();
        return true;
    };
    for (int round = 0; round < kMaxDismissRounds; ++round) {
        bool closed = closeTop(m_root, 0);
        for (auto& b : m_branches) {
            if (!closed)
                closed = closeTop(b, 1);
        }
        if (!closed)
            return true;
    }
    if (!m_root.rows().empty())
        return false;
    for (auto& b : m_branches) {
        if (b.rows().size() > 1)
            return false;
    }
    return true;
}

void Router::setModalEnvironment(const ModalEnvironment* environment)
{
    m_environment = environment;
    refreshModal();
}

// Without an environment a row counts as a full page. The probe carries just the kind, so the
// mapping from kind to rule stays in RouteDef::modalRule().
bool Router::evaluateModal(PageKind kind) const
{
    if (!m_environment)
        return false;
    RouteDef probe;
    probe.kind = kind;
    switch (probe.modalRule()) {
    case ModalRule::centeredModal: return m_environment->useCenteredModalDialog();
    case ModalRule::expandedDesktop: return m_environment->isExpandedDesktop();
    case ModalRule::never: return false;
    }
    return false;
}

// Rows store their modal flag, so it keeps its old value until this runs. The row's own kind is
// used, not the table's, which preserves the form kind that openDialog and pushDesktopModal set.
// Branch rows are left as they were made.
void Router::refreshModal()
{
    const auto& rows = m_root.rows();
    for (int i = 0; i < int(rows.size()); ++i)
        m_root.setModal(i, evaluateModal(rows[size_t(i)].kind));
}

RouteStackModel* Router::branchStack(int index)
{
    if (index < 0 || index >= kBranchCount)
        return nullptr;
    return &m_branches[index];
}

// Pages pushed by URL have fromRouter false and are passed over, so opening such a dialog does not
// change the location. If no root row qualifies, the top row of the current branch answers, with
// "/" for an empty branch.
QString Router::location() const
{
    const auto& root = m_root.rows();
    for (auto it = root.rbegin(); it != root.rend(); ++it) {
        if (it->fromRouter)
            return it->location;
    }
    const auto& rows = m_branches[m_currentBranch].rows();
    return rows.empty() ? QStringLiteral("/") : rows.back().location;
}

QString Router::topPath() const { return RouteLocation::parse(location()).path; }

// Builds a row without touching a stack; the key and the result slot come from pushRow. An unknown
// location still gives a row, the not-found page, with the location in its args so the page can
// show it.
RouteRow Router::makeRow(const QString& location) const
{
    const RouteMatch m = match(location);
    RouteRow row;
    row.location = m.location.text.isEmpty() ? QStringLiteral("/") : m.location.text;
    row.path = m.location.path;
    row.routeIndex = m.index;
    if (!m.found()) {
        row.kind = PageKind::notFound;
        row.page = m_notFoundPage;
        row.title = QStringLiteral("页面不存在");
        row.args = QVariantMap{{QStringLiteral("location"), row.location}};
    } else {
        const RouteDef& def = m_table[m.index];
        row.kind = def.kind;
        row.page = QUrl(def.page);
        row.title = def.title;
        row.screen = def.screen;
        row.args = m.args;
        row.maxSize = def.maxSize;
    }
    row.modal = evaluateModal(row.kind);
    return row;
}

std::shared_ptr<RouteResultSlot> Router::pushRow(RouteStackModel& stack, const QString& location)
{
    return pushRow(stack, makeRow(location));
}

std::shared_ptr<RouteResultSlot> Router::pushRow(RouteStackModel& stack, RouteRow row)
{
    row.key = m_nextKey++;
    row.result = std::make_shared<RouteResultSlot>();
    // The slot is copied before the row is moved into the stack, as the row cannot be read
    // afterwards.
    std::shared_ptr<RouteResultSlot> slot = row.result;
    stack.append(std::move(row));
    return slot;
}

// The first completion wins, and later ones are ignored. A null slot is accepted because the first
// row of a branch is appended without one.
void Router::complete(const std::shared_ptr<RouteResultSlot>& slot, const QVariant& value)
{
    if (!slot || slot->done)
        return;
    slot->done = true;
    slot->value = value;
    schedule(*slot);
    postFlush();
}

// Moves the slot's waiters into the queue and clears them, so a second call cannot run them twice.
// Coroutines carry no value here since they read it from the slot on resuming; callbacks get a
// copy.
void Router::schedule(RouteResultSlot& slot)
{
    for (auto h : slot.waiters)
        m_scheduled.push_back(Scheduled{h, QJSValue(), QVariant()});
    slot.waiters.clear();
    for (const QJSValue& callback : slot.callbacks)
        m_scheduled.push_back(Scheduled{nullptr, callback, slot.value});
    slot.callbacks.clear();
}

void Router::scheduleCallback(const QJSValue& callback, const QVariant& value)
{
    m_scheduled.push_back(Scheduled{nullptr, callback, value});
    postFlush();
}

void Router::postFlush()
{
    // One queued call serves whatever gathers before it runs: closing three rows in a row posts a
    // single flush.
    if (!m_scheduled.empty() && !m_flushPosted) {
        m_flushPosted = true;
        QMetaObject::invokeMethod(
            this, [this] { flushResumes(); }, Qt::QueuedConnection);
    }
}

void Router::flushResumes()
{
    // The flag is reset and the queue swapped out before anything runs. Resumed code may navigate
    // and schedule more results; these land in the fresh queue and post their own flush, without
    // altering the list being walked.
    m_flushPosted = false;
    std::vector<Scheduled> queued;
    queued.swap(m_scheduled);
    // The engine of QML's callbacks: the one this router is exposed to. Null
    // once it is gone; then the callbacks are dropped.
    QJSEngine* engine = qjsEngine(this);
    for (Scheduled& q : queued) {
        if (q.waiter) {
            q.waiter.resume();
            continue;
        }
        if (!engine)
            continue;
        // A route closed without a value reaches QML as null, not as undefined.
        const QJSValue result = q.value.isValid() ? engine->toScriptValue(q.value) : QJSValue(QJSValue::NullValue);
        const QJSValue outcome = q.callback.call({result});
        if (outcome.isError())
            qWarning("Router: a route's result callback failed: %s", qPrintable(outcome.toString()));
    }
}

void Router::completeRows(std::vector<RouteRow> rows)
{
    for (RouteRow& r : rows)
        complete(r.result, QVariant());
}

void Router::setCurrentBranch(int index)
{
    if (index == m_currentBranch)
        return;
    m_currentBranch = index;
    emit currentBranchChanged();
}

// A branch route clears the root stack, cuts that branch back to its first row and gives this row
// the new args and location, so its page stays. Another route replaces the whole root stack with
// one row and leaves the branches alone. Removed rows complete with an empty result, but their
// waiters run after the new place is set.
void Router::go(const QString& location)
{
    const RouteMatch m = match(location);
    if (m.found() && m_table[m.index].kind == PageKind::branch) {
        const int b = m_table[m.index].branch;
        completeRows(m_root.takeFrom(0));
        completeRows(m_branches[b].takeFrom(1));
        m_branches[b].setArgs(0, m.args, m.location.text);
        setCurrentBranch(b);
        return;
    }
    completeRows(m_root.takeFrom(0));
    pushRow(m_root, location);
}

// The slot is taken by value so that the coroutine frame holds a share of it; a reference could
// dangle once the caller returns and the row is popped.
QCoro::Task<QVariant> Router::awaitSlot(std::shared_ptr<RouteResultSlot> slot)
{
    SlotAwaiter waiting(slot);
    QVariant value = co_await waiting;
    co_return value;
}

// Not a coroutine itself, so the push happens during the call, before the caller awaits the task.
// A branch route opens no row that could be closed later; its slot is made as already done, and
// awaiting it continues at once with an empty value.
QCoro::Task<QVariant> Router::pushForResult(QString location)
{
    const RouteMatch m = match(location);
    if (m.found() && m_table[m.index].kind == PageKind::branch) {
        go(location);
        return awaitSlot(std::make_shared<RouteResultSlot>(RouteResultSlot{true, QVariant(), {}, {}}));
    }
    return awaitSlot(pushRow(m_root, location));
}

RouteResult Router::pushForQml(RouteStackModel& stack, RouteRow row)
{
    return RouteResult(this, pushRow(stack, std::move(row)));
}

RouteResult Router::push(const QString& location)
{
    const RouteMatch m = match(location);
    if (m.found() && m_table[m.index].kind == PageKind::branch) {
        go(location);
        return RouteResult(this, std::make_shared<RouteResultSlot>(RouteResultSlot{true, QVariant(), {}, {}}));
    }
    return pushForQml(m_root, makeRow(location));
}

RouteResult Router::pushDesktopModal(const QString& location, int maxWidth, int maxHeight)
{
    const RouteMatch m = match(location);
    if (m.found() && m_table[m.index].kind == PageKind::branch)
        return push(location);
    RouteRow row = makeRow(location);
    if (row.kind != PageKind::notFound) {
        // Setting the form kind makes the row follow the centred-modal rule whatever kind its
        // table entry has. The modal flag must be worked out again, as makeRow used the old kind.
        row.kind = PageKind::form;
        row.maxSize = QSize(maxWidth, maxHeight);
        row.modal = evaluateModal(row.kind);
    }
    return pushForQml(m_root, std::move(row));
}

RouteResult Router::openDialog(const QString& location, const QVariantMap& args)
{
    const RouteMatch m = match(location);
    if (m.found() && m_table[m.index].kind == PageKind::branch)
        return push(location);
    RouteRow row = makeRow(location);
    if (row.kind != PageKind::notFound) {
        const RouteDef& def = m_table[m.index];
        row.kind = PageKind::form;
        // Width and height fall back separately: an unset QSize is -1 x -1 and gives 560 x 700,
        // while 400 x 0 gives 400 x 700.
        row.maxSize = QSize(def.maxSize.width() > 0 ? def.maxSize.width() : 560,
                            def.maxSize.height() > 0 ? def.maxSize.height() : 700);
        row.barrierDismissible = def.barrierDismissible;
        row.openedAsDialog = true;
        // Arguments from the caller replace path and query values of the same name.
        for (auto it = args.begin(); it != args.end(); ++it)
            row.args.insert(it.key(), it.value());
        row.modal = evaluateModal(row.kind);
    }
    return pushForQml(m_root, std::move(row));
}

// The row goes below any root rows, so it may be covered when pushed. A branch route is not
// redirected to go() here; it becomes an ordinary row.
RouteResult Router::pushInBranch(const QString& location)
{
    return pushForQml(m_branches[m_currentBranch], makeRow(location));
}

// Makes a dialog row from a page URL instead of a table entry. It has no location of its own,
// hence fromRouter is false and location() skips it. An empty URL gives the not-found page and
// drops the given args and size.
RouteRow Router::pageRow(QUrl page, QVariantMap args, QSize maxSize, bool barrierDismissible) const
{
    RouteRow row;
    row.fromRouter = false;
    row.openedAsDialog = true;
    row.barrierDismissible = barrierDismissible;
    if (page.isEmpty()) {
        row.kind = PageKind::notFound;
        row.page = m_notFoundPage;
        row.title = QStringLiteral("页面不存在");
        row.args = QVariantMap{{QStringLiteral("location"), QString()}};
    } else {
        row.kind = PageKind::form;
        row.page = std::move(page);
        row.args = std::move(args);
        row.maxSize = QSize(maxSize.width() > 0 ? maxSize.width() : 560, maxSize.height() > 0 ? maxSize.height() : 700);
    }
    row.modal = evaluateModal(row.kind);
    return row;
}

QCoro::Task<QVariant> Router::pushPageForResult(QUrl page, QVariantMap args, QSize maxSize, bool barrierDismissible)
{
    return awaitSlot(pushRow(m_root, pageRow(std::move(page), std::move(args), maxSize, barrierDismissible)));
}

// The root stack goes first, and the branch is touched once that is empty. The first row of a
// branch stays, so with nothing else left this returns false and completes nothing.
bool Router::pop(const QVariant& result)
{
    if (!m_root.rows().empty()) {
        std::vector<RouteRow> taken = m_root.takeFrom(int(m_root.rows().size()) - 1);
        complete(taken.front().result, result);
        return true;
    }
    RouteStackModel& branch = m_branches[m_currentBranch];
    if (branch.rows().size() > 1) {
        std::vector<RouteRow> taken = branch.takeFrom(int(branch.rows().size()) - 1);
        complete(taken.front().result, result);
        return true;
    }
    return false;
}

// Pops only if `key` is the row that pop() would take. A page that asks to close twice, or after
// something opened above it, therefore does not close another page. While the root stack has rows,
// a key in a branch is refused.
bool Router::popKey(int key, const QVariant& result)
{
    if (!m_root.rows().empty()) {
        if (m_root.rows().back().key != key)
            return false;
        return pop(result);
    }
    const auto& rows = m_branches[m_currentBranch].rows();
    if (rows.size() > 1 && rows.back().key == key)
        return pop(result);
    return false;
}

// Closes dialogs and modals from the top down until it meets the row `key` or a full page, and
// returns how many it closed. With a page 7 under dialogs 8 and 9, a call with 7 closes 9, then 8,
// and returns 2. Their results are empty.
int Router::popDialogsAbove(int key)
{
    int popped = 0;
    const auto popFrom = [&](RouteStackModel& stack, qsizetype keep) {
        while (qsizetype(stack.rows().size()) > keep) {
            const RouteRow& top = stack.rows().back();
            // Stopping at a row returns false, which keeps the branch below untouched; true means
            // the stack was brought down to `keep`.
            if (top.key == key || !(top.openedAsDialog || top.modal))
                return false;
            completeRows(stack.takeFrom(int(stack.rows().size()) - 1));
            ++popped;
        }
        return true;
    };
    // The root stack lies above the branches: its dialogs first, then, once
    // it is empty, the current branch's.
    if (popFrom(m_root, 0) && m_root.rows().empty())
        popFrom(m_branches[m_currentBranch], 1);
    return popped;
}

bool Router::canPop() const { return !m_root.rows().empty() || m_branches[m_currentBranch].rows().size() > 1; }

// Choosing the current branch again resets it to its first row with the route's pattern as
// location and no args. Choosing another branch keeps the rows that branch had, so the user
// returns to where they were. Root rows are closed in both cases.
void Router::goBranch(ShellBranch branch)
{
    const int index = int(branch);
    if (index < 0 || index >= kBranchCount)
        return;
    completeRows(m_root.takeFrom(0));
    if (index == m_currentBranch && m_branchRoute[index] >= 0) {
        completeRows(m_branches[index].takeFrom(1));
        const QString initial = m_table[m_branchRoute[index]].pattern;
        m_branches[index].setArgs(0, QVariantMap(), initial);
    }
    setCurrentBranch(index);
}

// Looks through the whole root stack, so a modal beneath a full page counts too; rows in the
// branches do not.
bool Router::hasModalOnTop() const
{
    for (const RouteRow& r : m_root.rows()) {
        if (r.modal)
            return true;
    }
    return false;
}

// The pointer leads into a stack's storage and holds until that stack changes. `canGoBack` is
// written only when a row is found. The first rows of the branches share a key, so for that key
// the first branch answers, with canGoBack false.
const RouteRow* Router::rowOfKey(int key, bool* canGoBack) const
{
    for (const RouteRow& r : m_root.rows()) {
        if (r.key == key) {
            *canGoBack = true; // the shell lies beneath every root route
            return &r;
        }
    }
    for (const RouteStackModel& stack : m_branches) {
        const auto& rows = stack.rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].key == key) {
                *canGoBack = i > 0;
                return &rows[i];
            }
        }
    }
    return nullptr;
}

namespace {

// What encloses an item: the route layer it is shown in, a popup's own
// item, or nothing.
struct RouterEnclosingRoute {
    const QQuickItem* layer = nullptr;
    bool popup = false;
};

// Walks up the visual parents, and the nearest match decides: an item in a popup reports the popup
// even if a route layer lies further out. An item without the isRouteLayer property reads as
// false, and a null item gives an empty result.
RouterEnclosingRoute routerEnclosingRouteOf(const QQuickItem* item)
{
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (i->property("isRouteLayer").toBool())
            return {i, false};
        if (i->inherits("QQuickPopupItem"))
            return {nullptr, true};
    }
    return {};
}

} // namespace

bool Router::isCenteredModalPopupRoute(QQuickItem* item) const
{
    const RouterEnclosingRoute around = routerEnclosingRouteOf(item);
    // A popup has no row to ask, so the environment answers for it; without one the answer is
    // false.
    if (around.popup)
        return m_environment && m_environment->useCenteredModalDialog();
    if (!around.layer)
        return false;
    bool canGoBack = false;
    const RouteRow* row = rowOfKey(around.layer->property("routeKey").toInt(), &canGoBack);
    return row && canGoBack && row->modal;
}

// Tells the key of the layer's row, its branch (-1 for the root stack) and whether it is the top
// row of that stack. Items in a popup, outside a layer or in a view over some other model have no
// place.
std::optional<Router::RoutePlace> Router::placeOf(const QQuickItem* item) const
{
    const RouterEnclosingRoute around = routerEnclosingRouteOf(item);
    if (!around.layer)
        return std::nullopt;
    // The layer's navigator is the stack view around it: a branch's first
    // rows share their keys, so the stack is found by its model, not by key.
    const QQuickItem* navigator = around.layer->parentItem();
    const QObject* model = navigator ? navigator->property("model").value<QObject*>() : nullptr;
    if (!model)
        return std::nullopt;
    const auto placeIn = [&](const RouteStackModel& stack, int branch) -> std::optional<RoutePlace> {
        if (model != &stack)
            return std::nullopt;
        // The layer's own index is compared with the last row: in a stack of three, index 2 is the
        // top.
        const int index = around.layer->property("layerIndex").toInt();
        return RoutePlace{around.layer->property("routeKey").toInt(), branch, index == stack.rowCount() - 1};
    };
    if (const std::optional<RoutePlace> root = placeIn(m_root, -1))
        return root;
    for (int b = 0; b < kBranchCount; ++b)
        if (const std::optional<RoutePlace> inBranch = placeIn(m_branches[b], b))
            return inBranch;
    return std::nullopt;
}

// Unlike isCenteredModalPopupRoute, a popup counts here whatever the environment says. For a layer
// both the rule of the row's kind and its stored modal flag must agree, so a form shown as a full
// page gives false.
bool Router::isActivePopupModalRoute(QQuickItem* item) const
{
    const RouterEnclosingRoute around = routerEnclosingRouteOf(item);
    if (around.popup)
        return true;
    if (!around.layer)
        return false;
    bool canGoBack = false;
    const RouteRow* row = rowOfKey(around.layer->property("routeKey").toInt(), &canGoBack);
    if (!row)
        return false;
    RouteDef probe;
    probe.kind = row->kind;
    return probe.modalRule() != ModalRule::never && row->modal;
}

} // namespace zm::fw

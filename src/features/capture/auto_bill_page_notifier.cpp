/*
 * Drives the drafts page: follows the providers, turns their values into list rows, chooses the
 * tab, opens a requested draft and sends the user's writes to the capture service. A change of a
 * provider lands in inputsChanged(), which settles the tab, refreshes the pick lists, the platform
 * and OCR state and the cards, and then looks at a waiting open request. That check also runs when
 * the lock, the router, the host item or the page's own dialog changes. Writes run under m_action,
 * which the destructor cuts off first; settings saves pass through a queue, one at a time.
 */
#include "features/capture/auto_bill_page_notifier.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "features/framework/app_lock_probe.h"
#include "features/framework/app_providers.h"
#include "features/capture/capture_public.h"
#include "features/framework/keyed_rows.h"
#include "features/capture/pending_automation_inputs.h"
#include "features/framework/settledness.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QPointer>
#include <QQuickItem>

#include <algorithm>

namespace zm::capture {

// ---- the models ----

int AutoBillDraftsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

// Delegates bind to these names, so a change here needs the same change there. The colour goes out
// as "tint", not as "color".
QHash<int, QByteArray> AutoBillDraftsModel::roleNames() const
{
    return {{DraftIdRole, "draftId"},   {TitleRole, "title"}, {SubtitleRole, "subtitle"},
            {AmountRole, "amountText"}, {IconRole, "icon"},   {ParentIconRole, "parentIcon"},
            {ColorRole, "tint"},        {LabelRole, "label"}, {BillTypeRole, "billType"}};
}

// The model is a flat list: an index below a parent, or a row out of range, gets an empty
// QVariant.
QVariant AutoBillDraftsModel::data(const QModelIndex& index, int role) const
{
    if (index.parent().isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const DraftCard& c = m_rows.at(index.row());
    switch (role) {
    case DraftIdRole: return c.draftId;
    case TitleRole: return c.title;
    case SubtitleRole: return c.subtitle;
    case AmountRole: return c.amountText;
    case IconRole: return c.icon;
    case ParentIconRole: return c.parentIcon;
    case ColorRole: return c.color;
    case LabelRole: return c.label;
    case BillTypeRole: return c.billType;
    default: return {};
    }
}

// Brings m_rows to the new list by keyed steps instead of a model reset, so rows that stay keep
// their delegates. countChanged comes at most once, after the steps, and not at all when inserts
// and removals balance out.
void AutoBillDraftsModel::setRows(const QList<DraftCard>& rows)
{
    const int before = count();
    // The steps replaceKeyedRows() calls. QAbstractItemModel requires each change of the row set
    // to lie between its begin and end call. As a local type of a member function, the struct may
    // call these protected methods.
    struct Steps {
        AutoBillDraftsModel* m;
        void beginRemove(int i) { m->beginRemoveRows({}, i, i); }
        void endRemove() { m->endRemoveRows(); }
        // One begin and end pair can span a run of rows, `first` to `last` inclusive, which
        // insert() then fills row by row.
        void beginInsert(int first, int last) { m->beginInsertRows({}, first, last); }
        void insert(int i, const DraftCard& c) { m->m_rows.insert(i, c); }
        void endInsert() { m->endInsertRows(); }
        void assign(int i, const DraftCard& c)
        {
            m->m_rows[i] = c;
            emit m->dataChanged(m->index(i), m->index(i));
        }
        // beginMoveRows() reads its last argument as the row to insert before, counted before the
        // move: moving row 1 behind row 2 takes 3. `to` is handed on as it comes and has to follow
        // that rule.
        void beginMove(int from, int to) { m->beginMoveRows({}, from, from, {}, to); }
        void endMove() { m->endMoveRows(); }
    };
    // The id decides whether two cards are the same row; the full comparison below decides whether
    // that row has changed.
    auto keyOf = [](const DraftCard& c) { return c.draftId; };
    auto same = [](const DraftCard& a, const DraftCard& b) { return a == b; };
    fw::replaceKeyedRows(this, m_rows, rows, keyOf, same, Steps{this});
    if (count() != before)
        emit countChanged();
}

int RecentAutoBillsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QHash<int, QByteArray> RecentAutoBillsModel::roleNames() const
{
    return {{RecordIdRole, "recordId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {AmountRole, "amountText"}};
}

QVariant RecentAutoBillsModel::data(const QModelIndex& index, int role) const
{
    if (index.parent().isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const RecentCard& c = m_rows.at(index.row());
    switch (role) {
    case RecordIdRole: return c.recordId;
    case TitleRole: return c.title;
    case SubtitleRole: return c.subtitle;
    case AmountRole: return c.amountText;
    default: return {};
    }
}

// The same keyed replacement as for the drafts, with the record's text id as the key.
void RecentAutoBillsModel::setRows(const QList<RecentCard>& rows)
{
    const int before = count();
    struct Steps {
        RecentAutoBillsModel* m;
        void beginRemove(int i) { m->beginRemoveRows({}, i, i); }
        void endRemove() { m->endRemoveRows(); }
        void beginInsert(int first, int last) { m->beginInsertRows({}, first, last); }
        void insert(int i, const RecentCard& c) { m->m_rows.insert(i, c); }
        void endInsert() { m->endInsertRows(); }
        void assign(int i, const RecentCard& c)
        {
            m->m_rows[i] = c;
            emit m->dataChanged(m->index(i), m->index(i));
        }
        void beginMove(int from, int to) { m->beginMoveRows({}, from, from, {}, to); }
        void endMove() { m->endMoveRows(); }
    };
    auto keyOf = [](const RecentCard& c) { return c.recordId; };
    auto same = [](const RecentCard& a, const RecentCard& b) { return a == b; };
    fw::replaceKeyedRows(this, m_rows, rows, keyOf, same, Steps{this});
    if (count() != before)
        emit countChanged();
}

// ---- the page ----

AutoBillPageNotifier::AutoBillPageNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_drafts(new AutoBillDraftsModel(this)), m_recent(new RecentAutoBillsModel(this)),
      m_action([this] { emit busyChanged(); })
{}

AutoBillPageNotifier::~AutoBillPageNotifier()
{
    // This comes before anything else is torn down: bodies waiting in m_action.step() hold `this`
    // and must not go on with a page that is being destroyed.
    m_action.ownerGone();
    // lifecycleChanged() makes a capture host when there is none, so a late state change must not
    // get through once the host is deleted.
    QObject::disconnect(m_lifecycleConnection);
    // The host goes first: it reads the page's arguments while it lives and
    // hands what it held back to the shell as it goes.
    delete m_captureHost;
    m_captureHost = nullptr;
}

void AutoBillPageNotifier::setTabArg(const QString& tab)
{
    // An empty text and a missing argument are the same, so setting "" on a page without a tab
    // argument emits nothing.
    const std::optional<QString> next = tab.isEmpty() ? std::nullopt : std::optional(tab);
    if (next == m_args.tab)
        return;
    m_args.tab = next;
    emit argsChanged();
    // A new tab for a page already shown moves it there.
    if (m_decided) {
        const std::optional<int> index = parseExplicitTab(next);
        // An argument parseExplicitTab() finds no tab in, or the tab already shown, leaves the
        // page where it is.
        if (index && *index != m_tab) {
            m_tab = *index;
            emit tabChanged();
            emit animateToTab(*index);
        }
    }
}

// The text is trimmed and read as a whole number: " 42 " gives 42, while "12a" clears the
// argument. Clearing it is announced but requests no draft.
void AutoBillPageNotifier::setDraftIdArg(const QString& id)
{
    bool ok = false;
    const qint64 n = id.trimmed().toLongLong(&ok);
    const std::optional<qint64> next = ok ? std::optional(n) : std::nullopt;
    if (next == m_args.draftId)
        return;
    m_args.draftId = next;
    emit argsChanged();
    if (next)
        routeRequestChanged();
}

// m_args keeps the text as given, but only a change of its trimmed form restarts the request:
// going from "abc" to "abc " updates the argument and opens nothing again.
void AutoBillPageNotifier::setCaptureIdArg(const QString& id)
{
    const std::optional<QString> next = id.isEmpty() ? std::nullopt : std::optional(id);
    if (next == m_args.captureId)
        return;
    const QString before = m_args.captureId.value_or(QString()).trimmed();
    m_args.captureId = next;
    emit argsChanged();
    const QString after = id.trimmed();
    if (!after.isEmpty() && after != before)
        routeRequestChanged();
}

// Starts a route request afresh: the handled mark and the failed look-up are dropped, so even a
// capture id that found nothing before is tried again. Before the first tab choice it stops there,
// since decideInitialTab() reads the arguments itself and inputsChanged() evaluates the request
// right after.
void AutoBillPageNotifier::routeRequestChanged()
{
    m_argDraftHandled = false;
    m_failedSignature.reset();
    if (!m_decided)
        return;
    if (m_tab != 1) {
        m_tab = 1;
        emit tabChanged();
        emit animateToTab(1);
    }
    evaluateOpenRequest();
}

// Opens the requested draft if the page may do so now. It can be called as often as something
// changes: a check that fails just returns and leaves the request waiting, and the marks set in
// openTargetDraft() keep a handled one from opening again.
void AutoBillPageNotifier::evaluateOpenRequest()
{
    if (!container())
        return;
    // Nothing opens while the app lock is engaged; the unlock evaluates the
    // request again.
    if (const fw::AppLockProbe* probe = fw::appLockProbe(container()); probe && probe->isLocked())
        return;
    // Only the page in front opens a requested draft.
    const std::optional<capture::AutoBillDraftOpenRequest> pending =
        inputs().valueOf(capture::pendingAutoBillDraftOpenProvider);
    // Requests are numbered, and a number up to m_handledSeq is done with: with m_handledSeq at 3,
    // request 3 no longer counts as pending here and request 4 does.
    if (!isForegroundHost(pending && pending->isPending() && pending->seq > m_handledSeq))
        return;
    const std::optional<QList<auto_bill::AutoBillDraft>> list = inputs().valueOf(capture::autoBillDraftsProvider);
    const qint64 book = inputs().valueOf(currentBookIdProvider).value_or(1);
    // Categories and accounts must be loaded as well as the drafts. Until then the request stays
    // untouched, and inputsChanged() comes back to it when they arrive.
    if (list && inputs().valueOf(categoriesProvider(book)) && inputs().valueOf(assetsProvider))
        openRequestedDraft(*list);
}

// The providers read with valueOf() further down are followed here, so that their changes reach
// inputsChanged(). A read added there needs its line here too.
void AutoBillPageNotifier::followInputs()
{
    inputs().follow(capture::autoBillDraftsProvider);
    inputs().follow(capture::autoBillDraftCountProvider);
    inputs().follow(capture::recentAutoConfirmedBillsProvider);
    inputs().follow(capture::pendingAutoBillDraftOpenProvider);
    inputs().follow(capture::autoBillRecentCapturesSigProvider);
    inputs().follow(assetsProvider);
    inputs().follow(currentBookIdProvider);
    inputs().follow(capture::autoBillSettingsProvider);
    inputs().follow(capture::accessibilityStatusProvider);
    inputs().follow(capture::notificationListenerStatusProvider);
    inputs().follow(capture::overlayPermissionStatusProvider);
    inputs().follow(capture::ocrProviderInstanceProvider);
    inputs().follow(capture::aiBillParserConfigProvider);
    inputs().follow(capture::ocrConfigProvider);
    inputs().follow(capture::autoBillBridgeProvider);
    // There is one categories provider per book. It is followed under a fixed member name, so that
    // syncPickListsOnChange() can put another book's provider in its place.
    inputs().followMember(QStringLiteral("autoBillBookCategories"),
                          categoriesProvider(inputs().valueOf(currentBookIdProvider).value_or(1)));
}

// Chooses the tab in two stages. The first call decides from the arguments, a pending request and
// the draft count, even while the list is still loading. Unless that choice was final, the first
// loaded list may correct it once.
void AutoBillPageNotifier::decideInitialTab()
{
    const std::optional<QList<auto_bill::AutoBillDraft>> list = inputs().valueOf(capture::autoBillDraftsProvider);
    const bool loaded = list.has_value();
    if (!m_decided) {
        const std::optional<capture::AutoBillDraftOpenRequest> pending =
            inputs().valueOf(capture::pendingAutoBillDraftOpenProvider);
        const int count = inputs().valueOf(capture::autoBillDraftCountProvider).value_or(0);
        const InitialTab initial = initialAutoBillTab(m_args, pending && pending->isPending(), count, loaded);
        m_decided = true;
        m_tab = initial.tab;
        m_tabFinal = initial.final;
        emit tabChanged();
        return;
    }
    if (m_tabFinal || !loaded)
        return;
    // The first loaded list settles the choice.
    m_tabFinal = true;
    // The flag is already set at this point, so a first list that moves nothing also ends the
    // matter, and a later list cannot pull the page to another tab.
    if (movesToDraftsOnFirstList(m_args, m_userInteracted, int(list->size()), m_tab)) {
        m_tab = 1;
        emit tabChanged();
        emit animateToTab(1);
    }
}

// Compares the loaded categories and accounts with those last seen and passes the configuration on
// to the host when either differs. The first load only sets the base to compare with, and a value
// that is absent for a while leaves the old base in place, so neither counts as a change.
void AutoBillPageNotifier::syncPickListsOnChange()
{
    const qint64 book = inputs().valueOf(currentBookIdProvider).value_or(1);
    // Repeated on each pass, so that after a switch of the current book the new book's categories
    // are the ones followed.
    inputs().followMember(QStringLiteral("autoBillBookCategories"), categoriesProvider(book));
    const std::optional<std::vector<db::RecordCategory>> categories = inputs().valueOf(categoriesProvider(book));
    const std::optional<std::vector<db::Asset>> accounts = inputs().valueOf(assetsProvider);
    const bool changed = (m_lastCategories && categories && *m_lastCategories != *categories)
        || (m_lastAccounts && accounts && *m_lastAccounts != *accounts);
    if (categories)
        m_lastCategories = categories;
    if (accounts)
        m_lastAccounts = accounts;
    if (!changed)
        return;
    ++m_pickListSyncs;
    // Best effort: the host's pick lists follow; every error is dropped.
    [](QPointer<fw::ProviderContainer> c) -> QCoro::Task<> {
        // The container comes in as a parameter and not as a capture: parameters are copied into
        // the coroutine's frame, whereas the captures of this temporary lambda would be gone after
        // the first suspension. The QPointer turns null if the container is destroyed.
        try {
            if (!c)
                co_return;
            const capture::AutoBillServicePtr service = co_await c->read(capture::autoBillServiceProvider);
            co_await service->configuration().syncNativeConfig();
        } catch (const Failure&) {
            countDropped(DropReason::backgroundChore);
        } catch (const fw::ContainerDisposed&) {
            countDropped(DropReason::scopeGone);
        }
    }(container());
}

// Worked out anew at each call from the arguments, the pending request and the handled marks.
// resolveCaptureDraft() relies on this to see whether the request it began with still stands after
// its waits.
std::optional<DraftOpenTarget> AutoBillPageNotifier::liveOpenTarget() const
{
    const capture::AutoBillDraftOpenRequest pending =
        inputs().valueOf(capture::pendingAutoBillDraftOpenProvider).value_or(capture::AutoBillDraftOpenRequest());
    return draftOpenTarget(m_args, m_argDraftHandled, pending.captureId, pending.draftId, pending.seq, m_handledSeq);
}

// Looks in the loaded drafts first, which needs no waiting. Only a capture id that none of them
// matches goes on to the asynchronous look-up.
void AutoBillPageNotifier::openRequestedDraft(const QList<auto_bill::AutoBillDraft>& drafts)
{
    const std::optional<DraftOpenTarget> target = liveOpenTarget();
    if (!target)
        return;
    if (const std::optional<qint64> found = findMatchingDraft(drafts, target->captureId, target->draftId)) {
        openTargetDraft(*found, *target);
        return;
    }
    // A capture id the drafts do not carry: the capture log may name the
    // draft it was merged into. A look-up that found nothing waits for a
    // change of what it read.
    if (!target->captureId || drafts.isEmpty())
        return;
    const int recentBills = int(inputs()
                                    .valueOf(capture::recentAutoConfirmedBillsProvider)
                                    .value_or(QList<auto_bill::RecentAutoConfirmedBill>())
                                    .size());
    const qint64 captures = inputs().valueOf(capture::autoBillRecentCapturesSigProvider).value_or(0);
    // A request from the route has no number and goes in as 0. The other parts describe what the
    // look-up depends on, so a new bill, capture or draft makes a new signature and allows another
    // try.
    const QString signature = captureResolutionSignature(target->usesPending ? target->seq : 0, *target->captureId,
                                                         recentBills, captures, drafts);
    // The first test keeps a second look-up from starting beside an equal one. The second stops a
    // fruitless one from being repeated on each pass of inputsChanged().
    if (signature == m_inFlightSignature || signature == m_failedSignature)
        return;
    resolveCaptureDraft(*target, signature);
}

// The handled marks are set before the first signal goes out. Slots and provider changes set off
// below can lead back to evaluateOpenRequest(), which would otherwise find the same request open
// and open the draft twice.
void AutoBillPageNotifier::openTargetDraft(qint64 draftId, const DraftOpenTarget& target)
{
    // The route argument is done with when the target came from it, and also when a pending
    // request covers it; otherwise the same draft would be opened once for each.
    if (!target.usesPending || target.coversRoute)
        m_argDraftHandled = true;
    if (target.usesPending)
        m_handledSeq = target.seq;
    if (m_tab != 1) {
        m_tab = 1;
        emit tabChanged();
        emit animateToTab(1);
    }
    if (target.usesPending)
        capture::pendingAutoBillDraftOpen(container())->consume(target.seq);
    emit openDraftRequested(draftId);
}

// Asks the service which draft a capture went into and opens that draft if it is still listed and
// still wanted. Target and signature are taken by value, because the body goes on after this call
// has returned.
void AutoBillPageNotifier::resolveCaptureDraft(DraftOpenTarget target, QString signature)
{
    m_inFlightSignature = signature;
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c, target, signature]() -> QCoro::Task<> {
        try {
            if (!c)
                throw Failure(FailureCode::storageUnavailable, QStringLiteral("操作未完成，请重试。"));
            // The waits go through m_action.step(), which ends the body with OwnerGone when the
            // page has gone in the meantime, so the lines after a wait can use `this`.
            const capture::AutoBillServicePtr service =
                co_await m_action.step(c->read(capture::autoBillServiceProvider));
            const std::optional<qint64> id =
                co_await m_action.step(service->prompts().resolveDraftIdForCaptureId(*target.captureId));
            // Read after the waits and not before: the list may have changed while the service was
            // answering.
            const QList<auto_bill::AutoBillDraft> drafts =
                inputs().valueOf(capture::autoBillDraftsProvider).value_or(QList<auto_bill::AutoBillDraft>());
            const bool pending = id
                && std::any_of(drafts.begin(), drafts.end(),
                               [&](const auto_bill::AutoBillDraft& d) { return d.id == *id; });
            const qint64 book = inputs().valueOf(currentBookIdProvider).value_or(1);
            // An id that is not listed counts as a failure for this signature. A listed one whose
            // target has changed, or whose categories or accounts are not loaded, is not marked,
            // so the next evaluation may try again.
            if (!pending)
                m_failedSignature = signature;
            else if (inputs().valueOf(categoriesProvider(book)) && inputs().valueOf(assetsProvider)
                     && liveOpenTarget() == target)
                openTargetDraft(*id, target);
        } catch (const fw::OwnerGone&) {
            // This has to leave the body at once: the page no longer exists, and both the handler
            // below and the lines after the try block write to its members.
            throw;
        } catch (const Failure&) {
            // Draft-open requests show no message.
            m_failedSignature = signature;
        }
        // Another look-up may have put its own signature here during the waits; that one must
        // stay.
        if (m_inFlightSignature == signature)
            m_inFlightSignature.reset();
    };
    m_action.launch(std::move(body));
}

// The returned number identifies this opening, and dialogClosed() ignores any other. If dialog 1
// is replaced by dialog 2, the late close of 1 does not clear the draft id that now belongs to 2.
int AutoBillPageNotifier::beginDialog(qint64 draftId)
{
    ++m_generation;
    m_openDraftId = draftId;
    emit dialogChanged();
    return m_generation;
}

void AutoBillPageNotifier::dialogClosed(int generation)
{
    if (generation != m_generation)
        return;
    m_openDraftId = 0;
    emit dialogChanged();
}

// Raising the number makes a close report that still comes from the forgotten dialog out of date,
// so dialogClosed() ignores it.
void AutoBillPageNotifier::forgetDialog()
{
    ++m_generation;
    m_openDraftId = 0;
    emit dialogChanged();
}

namespace {

// Whether two lists are the one a provider still holds (shared data): a
// list emitted again, even an equal one, counts as new.
template <typename T>
bool sameList(const std::optional<QList<T>>& a, const std::optional<QList<T>>& b)
{
    // Two missing lists are the same, but a missing and an empty one are not: not loaded and
    // loaded without entries must stay distinct.
    if (!a || !b)
        return !a && !b;
    // Compares the address of the shared buffer and not the elements, so the cost does not grow
    // with the list.
    return a->size() == b->size() && a->constData() == b->constData();
}

// What of the categories and accounts a draft card shows, as one text.
QString cardLookupsOf(const std::optional<std::vector<db::RecordCategory>>& categories,
                      const std::optional<std::vector<db::Asset>>& accounts)
{
    QStringList parts;
    for (const db::RecordCategory& c : categories.value_or(std::vector<db::RecordCategory>()))
        parts << QString::number(c.id) << c.name << c.icon << c.colorFill.value_or(QString())
              << QString::number(c.parentCatId);
    parts << QStringLiteral("|");
    for (const db::Asset& a : accounts.value_or(std::vector<db::Asset>()))
        parts << QString::number(a.id) << a.name << a.currency.value_or(QString());
    // The control character keeps neighbouring fields apart: without it "1" and "2x" would give
    // the same text as "12" and "x", and a change could go unseen.
    return parts.join(QChar(0x1f));
}

} // namespace

// Sets the rows of the drafts model, reusing cached cards and leaving out drafts booked from this
// page that the list still carries. New cards are built from m_cardCategories and m_cardAccounts,
// so the caller has to set both first.
void AutoBillPageNotifier::showDraftCards(const std::optional<QList<auto_bill::AutoBillDraft>>& drafts,
                                          bool lookupsChanged)
{
    // The lookups by id, made only when a card must be built.
    std::optional<QHash<qint64, db::RecordCategory>> byCategory;
    std::optional<QHash<qint64, db::Asset>> byAccount;
    auto build = [&](const auto_bill::AutoBillDraft& d) {
        if (!byCategory) {
            byCategory.emplace();
            for (const db::RecordCategory& c : m_cardCategories.value_or(std::vector<db::RecordCategory>()))
                byCategory->insert(c.id, c);
            byAccount.emplace();
            for (const db::Asset& a : m_cardAccounts.value_or(std::vector<db::Asset>()))
                byAccount->insert(a.id, a);
        }
        return draftCardOf(d, *byCategory, *byAccount);
    };
    // A draft that did not change keeps its card (and its cache entry, moved
    // over) while the lookups stay.
    if (lookupsChanged)
        m_cardCache.clear();
    // Only entries of listed drafts move into this new cache. Those of drafts that have gone
    // disappear with the old one, so the cache does not outgrow the list.
    QHash<qint64, std::pair<auto_bill::AutoBillDraft, DraftCard>> cache;
    QList<DraftCard> cards;
    const QList<auto_bill::AutoBillDraft> shown = drafts.value_or(QList<auto_bill::AutoBillDraft>());
    cards.reserve(shown.size());
    cache.reserve(shown.size());
    QSet<qint64> stillListed;
    for (const auto_bill::AutoBillDraft& d : shown) {
        const qint64 id = d.id.value_or(0);
        auto known = m_cardCache.find(id);
        QHash<qint64, std::pair<auto_bill::AutoBillDraft, DraftCard>>::iterator entry;
        if (known != m_cardCache.end() && known->first == d) {
            entry = cache.insert(id, std::move(*known));
            // Erased at once, because its content was moved out: a second draft with the same id
            // must not find the emptied entry.
            m_cardCache.erase(known);
        } else {
            entry = cache.insert(id, {d, build(d)});
        }
        // A booked draft that is still listed is hidden and stays marked. With 7 booked, the list
        // 7, 8 shows only 8 and keeps the mark; the next list, holding just 8, drops it.
        if (m_bookedDrafts.contains(id))
            stillListed.insert(id);
        else
            cards.append(entry->second);
    }
    // A list without a booked draft is read after its booking.
    m_bookedDrafts = std::move(stillListed);
    m_cardCache = std::move(cache);
    m_drafts->setRows(cards);
}

// Takes the row away at once instead of waiting for the provider's next list. The mark in
// m_bookedDrafts keeps it away if a list read before the booking arrives first. Until the first
// cards are built there is no row to remove, and the call does nothing.
void AutoBillPageNotifier::noteDraftBooked(qint64 draftId)
{
    if (draftId <= 0 || !m_cardsBuilt)
        return;
    m_bookedDrafts.insert(draftId);
    QList<DraftCard> rows = m_drafts->rows();
    rows.removeIf([draftId](const DraftCard& c) { return c.draftId == draftId; });
    m_drafts->setRows(rows);
    emit draftsChanged();
}

// The order matters. The tab is decided before the open request is evaluated, since a request may
// move it, and the rows are set before draftsChanged() is emitted, since the title and the tab
// label count them.
void AutoBillPageNotifier::inputsChanged()
{
    // The lock probe is found through the container, so it is connected on the first pass that has
    // one. The flag keeps later passes from adding a second connection.
    if (!m_lockFollowed && container()) {
        m_lockFollowed = true;
        if (fw::AppLockProbe* probe = fw::appLockProbe(container()))
            connect(probe, &fw::AppLockProbe::lockedChanged, this, [this] { evaluateOpenRequest(); });
    }
    decideInitialTab();
    syncPickListsOnChange();
    updatePlatform();
    updateOcrCard();
    // The cards are built again only when what they show changed: the other
    // inputs (the count, the pending request, the capture log's signature)
    // change with the same writes, and 1,000 cards are not free.
    // The names and icons of the current book's categories (the book the
    // drafts are booked into).
    std::optional<std::vector<db::RecordCategory>> categories =
        inputs().valueOf(categoriesProvider(inputs().valueOf(currentBookIdProvider).value_or(1)));
    std::optional<std::vector<db::Asset>> accounts = inputs().valueOf(assetsProvider);
    std::optional<QList<auto_bill::AutoBillDraft>> drafts = inputs().valueOf(capture::autoBillDraftsProvider);
    std::optional<QList<auto_bill::RecentAutoConfirmedBill>> recent =
        inputs().valueOf(capture::recentAutoConfirmedBillsProvider);
    // A booking moves a balance: the cards show names, icons and currencies.
    const QString lookups = cardLookupsOf(categories, accounts);
    // Before the first build the stored text and lists stand for nothing yet, so that pass counts
    // as changed even if all inputs are empty.
    const bool lookupsChanged = !m_cardsBuilt || lookups != m_cardLookups;
    if (lookupsChanged || !sameList(drafts, m_cardDrafts)) {
        m_cardCategories = categories;
        m_cardAccounts = accounts;
        m_cardLookups = lookups;
        showDraftCards(drafts, lookupsChanged);
    }
    if (!m_cardsBuilt || !sameList(recent, m_cardRecent)) {
        // The recent cards have no cache: all are made again, and setRows() then touches only the
        // rows that differ.
        QList<RecentCard> cards;
        for (const auto_bill::RecentAutoConfirmedBill& b : recent.value_or(QList<auto_bill::RecentAutoConfirmedBill>()))
            cards.append(recentCardOf(b, ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(b.recordTime))));
        m_recent->setRows(cards);
    }
    m_cardsBuilt = true;
    m_cardCategories = std::move(categories);
    m_cardAccounts = std::move(accounts);
    // Kept even when nothing was rebuilt. Holding the list keeps its buffer alive, so a new list
    // cannot turn up at the same address and pass for the old one in sameList().
    m_cardDrafts = std::move(drafts);
    m_cardRecent = std::move(recent);
    // Emitted on each pass, because the loading state, the error text and the count shown before
    // the first list can change while the rows stay the same.
    emit draftsChanged();
    evaluateOpenRequest();
}

// Until the list is loaded, the number comes from the separate count provider, or is 0 when that
// has no value either.
QString AutoBillPageNotifier::draftsTabLabelText() const
{
    const std::optional<QList<auto_bill::AutoBillDraft>> list = inputs().valueOf(capture::autoBillDraftsProvider);
    // The loaded list as shown (a draft just booked already left it).
    return draftsTabLabel(list ? m_drafts->count() : inputs().valueOf(capture::autoBillDraftCountProvider).value_or(0));
}

// A provider whose first load failed has no value either, so an error text ends the loading state.
bool AutoBillPageNotifier::draftsLoading() const
{
    return !inputs().valueOf(capture::autoBillDraftsProvider).has_value() && draftsError().isEmpty();
}

QString AutoBillPageNotifier::draftsError() const
{
    fw::ProviderContainer* c = container();
    if (!c)
        return {};
    const fw::ProviderSnapshot s = c->snapshot(capture::autoBillDraftsProvider, false);
    return s.status == fw::ProviderStatus::error ? s.errorMessage : QString();
}

// Counts the rows shown and not the provider's list, so a draft just booked is off the number at
// once.
QString AutoBillPageNotifier::draftsTitle() const { return QStringLiteral("待确认账单（%1）").arg(m_drafts->count()); }

// Even a tap on the current tab counts as interaction, which decideInitialTab() passes on when the
// first list arrives. The tabs run from 0 to 2, and any other index is ignored.
void AutoBillPageNotifier::selectTab(int tab)
{
    m_userInteracted = true;
    if (tab == m_tab || tab < 0 || tab > 2)
        return;
    m_tab = tab;
    emit tabChanged();
}

// The common path of the page's writes. A text returned by `write` is shown as a message, an empty
// one ends the write silently, and a failure shows its own text. The command id comes from the
// payload, so the payload has to name the operation and all it acts on.
QCoro::Task<> AutoBillPageNotifier::runWrite(nlohmann::ordered_json payload,
                                             std::function<QCoro::Task<QString>(QString)> write)
{
    const QString commandId = m_commandIds.forPayload(payload);
    std::function<QCoro::Task<>()> body = [this, commandId, write]() -> QCoro::Task<> {
        const QString done = co_await m_action.step(write(commandId));
        if (!done.isEmpty())
            emit message(done, 4000);
    };
    std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr e) {
        emit message(failureMessageOf(e), 4000);
    };
    co_await m_action.run(std::move(body), std::move(failed));
}

namespace {

// Throws a Failure with a text for the user when the container has gone, so that a missing
// container takes the same error path as a failed write.
QCoro::Task<capture::AutoBillServicePtr> captureServiceOf(QPointer<fw::ProviderContainer> c)
{
    if (!c)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("操作未完成，请重试。"));
    capture::AutoBillServicePtr service = co_await c->read(capture::autoBillServiceProvider);
    co_return service;
}

} // namespace

void AutoBillPageNotifier::quickConfirmDraft(qint64 draftId)
{
    // draftCardOf() puts 0 where a draft has no id, so such a row names nothing that could be
    // confirmed.
    if (draftId <= 0)
        return;
    // The write gets the container through a guarded pointer and does not capture the page, so its
    // own steps do not depend on the page still being there.
    QPointer<fw::ProviderContainer> c = container();
    // For draft 7 the payload is ["quick-confirm", 7, n], with n from takeCounter(). The number
    // lets a later confirmation of the same draft have a payload, and so a command id, of its own.
    runWrite(nlohmann::ordered_json::array({"quick-confirm", draftId, takeCounter()}),
             [c, draftId](QString id) -> QCoro::Task<QString> {
                 capture::AutoBillServicePtr service = co_await captureServiceOf(c);
                 co_await service->drafts().confirmDraft(id, draftId);
                 co_return QStringLiteral("账单已确认入账");
             });
}

void AutoBillPageNotifier::deleteDraft(qint64 draftId)
{
    if (draftId <= 0)
        return;
    QPointer<fw::ProviderContainer> c = container();
    runWrite(nlohmann::ordered_json::array({"del-draft", draftId, takeCounter()}),
             [c, draftId](QString id) -> QCoro::Task<QString> {
                 capture::AutoBillServicePtr service = co_await captureServiceOf(c);
                 co_await service->drafts().deleteDraft(id, draftId);
                 // With an empty text runWrite() shows no message; the row leaving the list is the
                 // sign of success.
                 co_return QString();
             });
}

// The batch is fixed from the rows shown at the call. Drafts just booked are already hidden and
// stay out, and drafts that arrive later are not swept in. The ids are gathered twice, as a list
// for the service and as JSON for the payload.
void AutoBillPageNotifier::confirmAllDrafts()
{
    QList<qint64> ids;
    nlohmann::ordered_json idList = nlohmann::ordered_json::array();
    for (const DraftCard& card : m_drafts->rows()) {
        if (card.draftId > 0) {
            ids.append(card.draftId);
            idList.push_back(card.draftId);
        }
    }
    if (ids.isEmpty())
        return;
    QPointer<fw::ProviderContainer> c = container();
    runWrite(nlohmann::ordered_json::array({"confirm-all-drafts", idList, takeCounter()}),
             [c, ids](QString id) -> QCoro::Task<QString> {
                 capture::AutoBillServicePtr service = co_await captureServiceOf(c);
                 const QStringList records = co_await service->drafts().confirmDraftsBatch(id, ids);
                 // Counts the records the service returned and not the ids sent, so the message
                 // gives what was booked.
                 co_return QStringLiteral("已批量确认入账 %1 笔账单").arg(records.size());
             });
}

// Names no ids and does not look at the rows, so unlike confirmAllDrafts() it goes to the service
// even when the list shows nothing.
void AutoBillPageNotifier::clearAllDrafts()
{
    QPointer<fw::ProviderContainer> c = container();
    runWrite(nlohmann::ordered_json::array({"clear-drafts", takeCounter()}), [c](QString id) -> QCoro::Task<QString> {
        capture::AutoBillServicePtr service = co_await captureServiceOf(c);
        co_await service->drafts().clearDrafts(id);
        co_return QString();
    });
}

void AutoBillPageNotifier::deleteRule(qint64 ruleId)
{
    if (ruleId <= 0)
        return;
    QPointer<fw::ProviderContainer> c = container();
    runWrite(nlohmann::ordered_json::array({"del-rule", ruleId, takeCounter()}),
             [c, ruleId](QString id) -> QCoro::Task<QString> {
                 capture::AutoBillServicePtr service = co_await captureServiceOf(c);
                 // The deletion is awaited before the sync starts, so the sync no longer finds the
                 // rule. The sync itself is not awaited: its failure does not turn a finished
                 // deletion into an error.
                 co_await service->configuration().deleteRule(id, ruleId);
                 // The host's capture gets the shorter rule list; nobody
                 // waits for it.
                 [](capture::AutoBillServicePtr s) -> QCoro::Task<> {
                     // The service is passed as a parameter, so this coroutine holds its own
                     // pointer and can go on after the enclosing body has returned.
                     try {
                         co_await s->configuration().syncNativeConfig();
                     } catch (const Failure&) {
                         // The host learns the rules at its next configuration sync.
                         countDropped(DropReason::backgroundChore);
                     }
                 }(service);
                 co_return QString();
             });
}

// Takes the record's text id, the key of the recent cards, because the bill is a ledger record by
// now and no longer a draft.
void AutoBillPageNotifier::undoAutoConfirmedBill(const QString& recordId)
{
    if (recordId.isEmpty())
        return;
    QPointer<fw::ProviderContainer> c = container();
    runWrite(nlohmann::ordered_json::array({"undo-auto-bill", recordId.toStdString(), takeCounter()}),
             [c, recordId](QString id) -> QCoro::Task<QString> {
                 capture::AutoBillServicePtr service = co_await captureServiceOf(c);
                 co_await service->drafts().undoAutoConfirmedRecord(id, recordId);
                 co_return QStringLiteral("已撤销入账并移回待确认账单");
             });
}

// ---- capture hosting ----

void AutoBillPageNotifier::setHostItem(QQuickItem* item)
{
    if (item == m_hostItem)
        return;
    // The former item is cut off first; otherwise its changes of visibility would go on triggering
    // the request check for a page it no longer holds.
    QObject::disconnect(m_hostItemConnection);
    m_hostItem = item;
    // Shown again (its layer uncovered, its branch back): a request waiting
    // for the page in front may open now.
    if (item)
        m_hostItemConnection = connect(item, &QQuickItem::visibleChanged, this, [this] { evaluateOpenRequest(); });
    emit hostChanged();
}

// Null detaches the page from the lifecycle, and the capture host then gets m_testLifecycle as the
// state. The signal brings later changes only; the present state is read through the facts given
// in captureHost().
void AutoBillPageNotifier::setLifecycle(fw::AppLifecycle* lifecycle)
{
    if (lifecycle == m_lifecycle)
        return;
    QObject::disconnect(m_lifecycleConnection);
    m_lifecycle = lifecycle;
    if (lifecycle)
        m_lifecycleConnection = connect(lifecycle, &fw::AppLifecycle::stateChanged, this,
                                        [this](fw::LifecycleState state) { lifecycleChanged(state); });
    emit hostChanged();
}

void AutoBillPageNotifier::setRouter(fw::Router* router)
{
    if (router == m_router)
        return;
    // All connections to the former router go before new ones are made, or a replaced router would
    // keep asking for evaluations.
    for (const QMetaObject::Connection& c : std::as_const(m_routerConnections))
        QObject::disconnect(c);
    m_routerConnections.clear();
    m_router = router;
    if (router) {
        // Every change of what lies in front asks again: the location, the
        // branch, and a route pushed onto or popped off any stack.
        const auto again = [this] { evaluateOpenRequest(); };
        m_routerConnections.append(connect(router, &fw::Router::locationChanged, this, again));
        m_routerConnections.append(connect(router, &fw::Router::currentBranchChanged, this, again));
        m_routerConnections.append(connect(router->rootStack(), &fw::RouteStackModel::countChanged, this, again));
        // Each branch has a stack of its own beside the root stack, so each needs its own
        // connection.
        for (int b = 0; b < fw::Router::kBranchCount; ++b)
            m_routerConnections.append(
                connect(router->branchStack(b), &fw::RouteStackModel::countChanged, this, again));
    }
    emit hostChanged();
}

void AutoBillPageNotifier::setConfirmDialogOpen(bool open)
{
    if (open == m_confirmDialogOpen)
        return;
    m_confirmDialogOpen = open;
    emit hostChanged();
    // hostFacts() reports the open dialog, so closing it can free a request that was held back
    // meanwhile.
    evaluateOpenRequest();
}

// Gathers where the page stands for isForegroundHost(). A fact that cannot be found out keeps its
// default: without a router only the visibility and the dialog are filled in, and without a host
// item the page does not count as hidden.
AutoBillHostFacts AutoBillPageNotifier::hostFacts() const
{
    AutoBillHostFacts facts;
    facts.hiddenInTree = m_hostItem && !m_hostItem->isVisible();
    facts.ownConfirmDialogOpen = m_confirmDialogOpen;
    if (!m_router)
        return facts;
    facts.topLocation = m_router->location();
    // The route layer the page lies in: its own route's, or the pane's host
    // route when the page is embedded in a branch.
    if (const std::optional<fw::Router::RoutePlace> place = m_router->placeOf(m_hostItem)) {
        // A negative branch means the page's route does not lie in a branch, and the two facts
        // about branches then stay false.
        const bool inBranch = place->branch >= 0;
        facts.branchInactive = inBranch && place->branch != int(m_router->currentBranch());
        facts.routeIsCurrent = place->top;
        // Routes on the root stack lie over the branches, so a single one there is enough to cover
        // a page within a branch.
        facts.embeddedUnderPushedRoute = inBranch && m_router->rootStack()->rowCount() > 0;
    }
    return facts;
}

bool AutoBillPageNotifier::isForegroundHost(bool allow) const
{
    return isForegroundActiveAutoBillHost(hostFacts(), allow);
}

// Makes the host on first use, as soon as there is a container, and returns null before that, so
// callers have to test the result.
AutoBillCaptureHost* AutoBillPageNotifier::captureHost()
{
    if (!m_captureHost && container()) {
        // The facts are functions, so the host sees the state at the time it asks. They hold
        // `this`, which is why the destructor deletes the host itself: left to QObject's clean-up
        // of children, it would go only after the page's members.
        AutoBillCaptureHost::PageFacts facts;
        facts.lifecycleState = [this]() -> std::optional<fw::LifecycleState> {
            if (m_lifecycle)
                return m_lifecycle->state();
            return m_testLifecycle;
        };
        facts.captureId = [this] { return m_args.captureId.value_or(QString()); };
        m_captureHost = new AutoBillCaptureHost(container(), std::move(facts), this);
    }
    return m_captureHost;
}

// Whether the page is managed is read from the host item at this moment, so setHostItem() has to
// come first.
void AutoBillPageNotifier::startHosting() { startHosting(ZorvelRootAutoBillLifecycleScope::isManaged(m_hostItem)); }

void AutoBillPageNotifier::startHosting(bool managed)
{
    if (AutoBillCaptureHost* host = captureHost())
        host->start(managed);
}

void AutoBillPageNotifier::refreshStatus()
{
    if (AutoBillCaptureHost* host = captureHost())
        host->pullCapturedEvents();
}

void AutoBillPageNotifier::lifecycleChanged(fw::LifecycleState state)
{
    // captureHost() makes the host if need be, so a lifecycle change can bring it into being
    // before startHosting() is called.
    if (AutoBillCaptureHost* host = captureHost())
        host->lifecycleChanged(state);
}

// Hands out copies of what is loaded at the moment, with an empty list for whatever is not.
RuleEditorStandIns AutoBillPageNotifier::ruleEditorStandIns() const
{
    RuleEditorStandIns out;
    const qint64 book = inputs().valueOf(currentBookIdProvider).value_or(1);
    out.categories = inputs().valueOf(categoriesProvider(book)).value_or(std::vector<db::RecordCategory>());
    out.accounts = inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>());
    return out;
}

void AutoBillPageNotifier::retry()
{
    if (fw::ProviderContainer* c = container())
        c->invalidate(capture::autoBillDraftsProvider);
}

// ---- the platform cards and the strategy sheet's operations ----

void AutoBillPageNotifier::setDesktop(bool on)
{
    // setDesktop(), setOhos() and setPlatformName() store what the page is told about its
    // platform. updatePlatform() leaves these three alone and fills in the other facts from the
    // providers.
    if (m_platformFacts.desktop == on)
        return;
    m_platformFacts.desktop = on;
    updatePlatform();
}

void AutoBillPageNotifier::setOhos(bool on)
{
    if (m_platformFacts.ohos == on)
        return;
    m_platformFacts.ohos = on;
    updatePlatform();
}

void AutoBillPageNotifier::setPlatformName(const QString& name)
{
    if (m_platformFacts.platform == name)
        return;
    m_platformFacts.platform = name;
    updatePlatform();
}

// Joins the facts set by the page with the providers' values, derives the flags from them and
// emits platformChanged() only when something differs. The first pass emits in any case, through
// m_platformKnown.
void AutoBillPageNotifier::updatePlatform()
{
    const std::optional<auto_bill::AutoBillSettings> settings = inputs().valueOf(capture::autoBillSettingsProvider);
    // A value the stream delivers after the queue's last save is what is
    // stored now: later saves start from it.
    if (settings != m_streamSettings) {
        m_streamSettings = settings;
        // While a save runs or waits, the last stored settings must remain the base. A value the
        // stream delivers then may be older than they are, and the next save would lose the change
        // before it.
        if (!m_settingsSaving && m_settingsQueue.empty())
            m_lastStoredSettings.reset();
    }
    // Worked on as a copy, so that m_platformFacts still holds the old values for the comparison
    // below.
    AutoBillPlatformFacts facts = m_platformFacts;
    const auto unsupported = auto_bill::AutoBillPermissionStatus::unsupported();
    // A status that has not been delivered yet counts as unsupported.
    facts.accessibility = inputs().valueOf(capture::accessibilityStatusProvider).value_or(unsupported);
    facts.notification = inputs().valueOf(capture::notificationListenerStatusProvider).value_or(unsupported);
    facts.overlay = inputs().valueOf(capture::overlayPermissionStatusProvider).value_or(unsupported);
    facts.promptMode = settings.value_or(auto_bill::AutoBillSettings()).promptMode();
    const std::optional<capture::AutoBillBridgePtr> bridge = inputs().valueOf(capture::autoBillBridgeProvider);
    // The provider can have a value that is itself a null pointer, so both are tested.
    facts.capabilityText = bridge && *bridge ? (*bridge)->capability().message() : QString();
    const AutoBillPlatformFlags flags = autoBillPlatformFlagsOf(facts);
    const bool changed = flags != m_platformFlags || facts.accessibility != m_platformFacts.accessibility
        || facts.notification != m_platformFacts.notification || facts.overlay != m_platformFacts.overlay
        || facts.promptMode != m_platformFacts.promptMode || facts.capabilityText != m_platformFacts.capabilityText
        || !m_platformKnown;
    m_platformFacts = facts;
    m_platformFlags = flags;
    m_platformKnown = true;
    if (changed)
        emit platformChanged();
}

void AutoBillPageNotifier::updateOcrCard()
{
    const std::optional<recognition::OcrProviderPtr> provider = inputs().valueOf(capture::ocrProviderInstanceProvider);
    // With no provider delivered, or a null one, the unconfigured one takes its place, so the
    // calls on `engine` below need no test.
    const recognition::OcrProviderPtr engine =
        provider && *provider ? *provider : recognition::unconfiguredOcrProvider();
    const bool aiReady =
        inputs().valueOf(capture::aiBillParserConfigProvider).value_or(auto_bill::AiBillParserConfig()).isConfigured();
    const OcrStatusCardView card =
        ocrStatusCardOf(engine->id(), engine->statusLabel(), engine->isConfigured(), aiReady);
    // The second test lets the first card through even if it equals the default one.
    if (card == m_ocrCard && m_ocrCardKnown)
        return;
    m_ocrCard = card;
    m_ocrCardKnown = true;
    emit ocrCardChanged();
}

// Both arguments are put in whatever has been loaded so far; a configuration without a value goes
// in as a default one.
void AutoBillPageNotifier::openOcrSettings(fw::Router* router)
{
    if (!router)
        return;
    // Opaque values: they pass through QML unchanged and are never turned
    // into text (the configurations hold keys).
    QVariantMap args;
    args.insert(
        QStringLiteral("ocrStartConfig"),
        QVariant::fromValue(inputs().valueOf(capture::ocrConfigProvider).value_or(recognition::OcrEndpointConfig())));
    args.insert(QStringLiteral("aiStartConfig"),
                QVariant::fromValue(
                    inputs().valueOf(capture::aiBillParserConfigProvider).value_or(auto_bill::AiBillParserConfig())));
    router->openDialog(QStringLiteral("/automation/ocr-settings"), args);
}

// The common path of the system settings openers. `open` returning false means nothing was opened
// and shows `refusal`, while an exception shows its own text instead.
void AutoBillPageNotifier::runOpener(std::function<QCoro::Task<bool>(capture::AutoBillServicePtr)> open,
                                     QString refusal, bool rereadOverlay)
{
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c, open, refusal, rereadOverlay]() -> QCoro::Task<> {
        capture::AutoBillServicePtr service = co_await m_action.step(captureServiceOf(c));
        const bool opened = co_await m_action.step(open(service));
        // The status is read again whether or not the settings opened. The container is tested
        // once more because it may have gone during the waits.
        if (rereadOverlay && c)
            c->invalidate(capture::overlayPermissionStatusProvider);
        if (!opened)
            emit message(refusal, 4000);
    };
    std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr e) {
        emit message(failureMessageOf(e), 4000);
    };
    m_action.launch(std::move(body), std::move(failed));
}

void AutoBillPageNotifier::openSystemOverlaySettings()
{
    // The last argument is true for this opener alone, so that the overlay permission is read
    // again after the attempt.
    runOpener([](capture::AutoBillServicePtr s) { return s->configuration().openOverlaySettings(); },
              QStringLiteral("当前平台不支持打开系统悬浮窗设置"), true);
}

void AutoBillPageNotifier::openSystemAccessibilitySettings()
{
    runOpener([](capture::AutoBillServicePtr s) { return s->configuration().openAccessibilitySettings(); },
              QStringLiteral("当前平台不支持打开系统无障碍设置"), false);
}

void AutoBillPageNotifier::openSystemNotificationSettings()
{
    runOpener([](capture::AutoBillServicePtr s) { return s->configuration().openNotificationListenerSettings(); },
              QStringLiteral("当前平台不支持打开系统通知使用权设置"), false);
}

auto_bill::AutoBillSettings AutoBillPageNotifier::shownSettings() const
{
    return inputs().valueOf(capture::autoBillSettingsProvider).value_or(auto_bill::AutoBillSettings());
}

// Takes a change and not finished settings, because it is applied only when its turn comes, to
// what the save before it stored. Two switches flipped quickly both survive this way, even while
// the stream still delivers the old settings.
void AutoBillPageNotifier::saveSettings(SettingsChange change, std::function<void(bool)> done)
{
    m_settingsQueue.push_back({std::move(change), std::move(done)});
    emit settingsSavesChanged();
    // A drain that is already running finds the new entry in its loop; a second one would run
    // saves side by side.
    if (!m_settingsSaving)
        drainSettingsSaves();
}

// Works the queue off one save at a time. A save that fails shows its message and passes false to
// its callback, and the next change then starts from the last settings that were stored.
QCoro::Task<> AutoBillPageNotifier::drainSettingsSaves()
{
    // Set before the first suspension: the coroutine runs up to there within the call from
    // saveSettings(), so a further call already sees the flag.
    m_settingsSaving = true;
    // The queue is pending work of the application until it is empty.
    PendingHold hold;
    if (fw::Settledness* probe = fw::Settledness::current())
        hold = PendingHold(probe->count(fw::SettleSource::action));
    QPointer<fw::ProviderContainer> c = container();
    while (!m_settingsQueue.empty()) {
        QueuedSettingsSave next = std::move(m_settingsQueue.front());
        m_settingsQueue.pop_front();
        // The result of the last save goes before the stream's value. If change 1 turned a switch
        // on, change 2 starts with it on, although the stream may not have delivered it yet.
        // updatePlatform() clears this base once the queue is idle and a new value arrives.
        const auto_bill::AutoBillSettings base = m_lastStoredSettings.value_or(shownSettings());
        const auto_bill::AutoBillSettings settings = next.change(base);
        const QString commandId = m_commandIds.forPayload(
            nlohmann::ordered_json::array({"save-auto-settings", takeCounter(), jsontext::toStd(settings.encode())}));
        // Lives in this coroutine's frame and is captured by reference, which holds because the
        // launched body is awaited within the same turn of the loop.
        bool ok = false;
        std::function<QCoro::Task<>()> body = [this, c, commandId, settings, &ok]() -> QCoro::Task<> {
            capture::AutoBillServicePtr service = co_await m_action.step(captureServiceOf(c));
            const auto_bill::AutoBillSettings stored =
                co_await m_action.step(service->configuration().saveSettings(commandId, settings));
            // What the service reports as stored, and not what was sent, becomes the base of the
            // next change.
            m_lastStoredSettings = stored;
            ok = true;
            if (settings.promptMode() == auto_bill::AutoBillPromptMode::overlay && c)
                c->invalidate(capture::overlayPermissionStatusProvider);
        };
        std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr e) {
            emit message(failureMessageOf(e), 4000);
        };
        // Taken before the wait, while the page is surely there, and tested after it in place of a
        // member, since the page may be destroyed meanwhile. In that case the coroutine ends
        // without touching the flag, the queue or the callback.
        const fw::Liveness alive = m_action.liveness();
        co_await m_action.launch(std::move(body), std::move(failed));
        if (!alive)
            co_return;
        // The callback may queue another save: the flag is still set, so the entry is only
        // appended, and the loop takes it up on its next turn.
        if (next.done)
            next.done(ok);
        emit settingsSavesChanged();
    }
    m_settingsSaving = false;
    // Emitted once more after the flag is cleared, because the signal in the loop went out while
    // the drain still counted as running.
    emit settingsSavesChanged();
}

} // namespace zm::capture

/*
 * Turns the followed providers into rows of a card model and sends the page's writes to the
 * template service. inputsChanged copies the inputs that have a value into members, then rebuild
 * filters the templates in their displayed order and touches the model only when a card differs.
 * Cards come from a cache by template id, which is emptied when a book, account, tag or category
 * map changes, so the maps must be current before rebuild runs. No write edits m_templates: a
 * stored change arrives through the followed list, and only a drop shows at once, through m_order.
 */
#include "features/templates/templates_page_notifier.h"

#include "core/carried_error.h"
#include "core/failure.h"
#include "core/json_text.h"
#include "features/framework/app_providers.h"
#include "features/framework/keyed_rows.h"
#include "features/framework/provider_container.h"

namespace zm::templates {

namespace {

// The one scope under which m_order is set, read, reconciled and dropped. The order covers the
// whole unfiltered list, so it does not depend on the filters.
const QString kTemplatesScope = QStringLiteral("templates");

// The default key asks for the list without restriction; the filters are applied in rebuild, so
// changing one needs no other query. followInputs and inputsChanged must name the same provider,
// hence this helper.
fw::Provider<std::vector<db::RecordTemplate>> allTemplates() { return templatesQueryProvider(TemplatesQueryKey{}); }

} // namespace

// ---- the card model ---------------------------------------------------------------------------

int TemplateCardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QHash<int, QByteArray> TemplateCardModel::roleNames() const { return {{CardRole, "cardData"}, {CardIdRole, "cardId"}}; }

QVariant TemplateCardModel::data(const QModelIndex& index, int role) const
{
    // The list is flat: an index with a parent or a row outside the cards gives an empty QVariant.
    if (index.parent().isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const TemplateCard& card = m_cards.at(index.row());
    switch (role) {
    case CardRole: return QVariant::fromValue(card);
    case CardIdRole: return card.id;
    default: return {};
    }
}

// Hands the held and the new cards to replaceKeyedRows, which works through the Steps below, so
// that rows are removed, inserted, moved or assigned one by one instead of by a model reset.
void TemplateCardModel::setCards(const QList<TemplateCard>& cards)
{
    const int before = count();
    // The begin and end functions of QAbstractItemModel are protected; a struct local to a member
    // function may call them on behalf of the outside algorithm.
    struct Steps {
        TemplateCardModel* m;
        void beginRemove(int i) { m->beginRemoveRows({}, i, i); }
        void endRemove() { m->endRemoveRows(); }
        void beginInsert(int first, int last) { m->beginInsertRows({}, first, last); }
        void insert(int i, const TemplateCard& c) { m->m_cards.insert(i, c); }
        void endInsert() { m->endInsertRows(); }
        void assign(int i, const TemplateCard& c) { m->m_cards[i] = c; }
        // `to` goes to beginMoveRows unchanged, so it must already be a destination in Qt's sense,
        // counted with the moved row still in place. moveCard below takes the other kind of index
        // and converts it.
        void beginMove(int from, int to) { m->beginMoveRows({}, from, from, {}, to); }
        void endMove() { m->endMoveRows(); }
    };
    auto keyOf = [](const TemplateCard& c) { return c.id; };
    auto same = [](const TemplateCard& a, const TemplateCard& b) { return a == b; };
    fw::replaceKeyedRows(this, m_cards, cards, keyOf, same, Steps{this});
    // Moves and changed texts leave the count alone, so bindings on it are woken only by a real
    // difference.
    if (count() != before)
        emit countChanged();
}

void TemplateCardModel::moveCard(int from, int to)
{
    // beginMoveRows refuses a move onto the row's own place, and its result is not looked at here,
    // so such moves must end before it.
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return;
    // The destination of beginMoveRows counts the moved row in.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // QList::move takes the final index, without the adjustment above. Moving row 0 to 2 among
    // three rows announces destination 3 but moves to index 2; moving row 2 to 0 uses 0 for both.
    m_cards.move(from, to);
    endMoveRows();
}

// ---- the page ----------------------------------------------------------------------------------

TemplatesPageNotifier::TemplatesPageNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_cardModel(new TemplateCardModel(this)), m_action([this] { emit busyChanged(); })
{}

// The write bodies and failure handlers hold a bare `this`, so the action is told that its owner
// is going before the members are destroyed.
TemplatesPageNotifier::~TemplatesPageNotifier() { m_action.ownerGone(); }

void TemplatesPageNotifier::followInputs()
{
    inputs().follow(allTemplates());
    // inputsChanged reads the filter through the container and not through inputs(); following it
    // here is what makes a changed filter reach that method.
    inputs().follow(templateTypeFilterProvider);
    inputs().follow(booksProvider);
    inputs().follow(assetsProvider);
    inputs().follow(tagsProvider);
    inputs().follow(allBookCategoriesMapProvider);
    inputs().follow(currentBookIdProvider);
}

// Runs for a change of any input and takes them all over again. An input without a value leaves
// its member as it was, so the page keeps what it last knew.
void TemplatesPageNotifier::inputsChanged()
{
    std::optional<std::vector<db::RecordTemplate>> templates = inputs().valueOf(allTemplates());
    fw::ProviderContainer* c = container();
    const bool failed = c && c->snapshot(allTemplates(), false).status == fw::ProviderStatus::error;
    // A failure of the template list itself comes first, even when an earlier value is still at
    // hand. With a list and no such failure the error is empty, whatever the other inputs report;
    // without a list their error is shown.
    m_error =
        failed ? c->snapshot(allTemplates(), false).errorMessage : (templates ? QString() : inputs().errorMessage());
    // Loading means neither a list nor an error, so the page is never loading and failed at once.
    m_loading = !templates && m_error.isEmpty();
    if (templates) {
        // This replaces the storage that templateOf points into, so pointers and references taken
        // from it before are no longer valid. The index holds positions in the vector and is
        // rebuilt with it.
        m_templates = std::move(*templates);
        m_templateIndex.clear();
        for (size_t i = 0; i < m_templates.size(); ++i)
            m_templateIndex.insert(m_templates[i].id, i);
        // Needs the new index: it drops the cards of templates that are gone, so the cache does
        // not grow with deleted ids.
        m_cardCache.removeIf([this](const auto& entry) { return !m_templateIndex.contains(entry.key()); });
        // Must follow the assignment of m_templates, from which providerIds takes the ids.
        m_order.reconcile(kTemplatesScope, providerIds());
    }
    // A card's texts are kept until a row it names changes.
    auto replaceMap = [this](auto& held, auto next) {
        // An input often comes again with equal rows when another one changed; returning here
        // keeps the cached cards. A real difference clears them all, because the cache does not
        // record which rows a card names.
        if (held == next)
            return;
        held = std::move(next);
        m_cardCache.clear();
    };
    if (auto books = inputs().valueOf(booksProvider)) {
        // The books are kept twice: the vector keeps the provider's order for the filter's
        // options, the map serves lookups by id.
        m_books = std::move(*books);
        QHash<qint64, db::AccountBook> next;
        for (const db::AccountBook& b : m_books)
            next.insert(b.id, b);
        replaceMap(m_maps.books, std::move(next));
    }
    if (auto accounts = inputs().valueOf(assetsProvider)) {
        QHash<qint64, db::Asset> next;
        for (const db::Asset& a : *accounts)
            next.insert(a.id, a);
        replaceMap(m_maps.accounts, std::move(next));
    }
    if (auto tags = inputs().valueOf(tagsProvider)) {
        QHash<QString, db::Tag> next;
        for (const db::Tag& t : *tags)
            next.insert(t.tagId, t);
        replaceMap(m_maps.tags, std::move(next));
    }
    if (auto categories = inputs().valueOf(allBookCategoriesMapProvider))
        replaceMap(m_maps.categories, std::move(*categories));
    if (auto current = inputs().valueOf(currentBookIdProvider))
        m_currentBookId = *current;
    if (c)
        m_typeFilter = TemplateTypeFilterNotifier::value(*c);
    // Comes last because the filtering and the card texts use the templates, maps and type filter
    // set above.
    rebuild();
}

QList<qint64> TemplatesPageNotifier::providerIds() const
{
    QList<qint64> ids;
    ids.reserve(qsizetype(m_templates.size()));
    for (const db::RecordTemplate& t : m_templates)
        ids.append(t.id);
    return ids;
}

QList<qint64> TemplatesPageNotifier::displayedOrder() const { return m_order.shown(kTemplatesScope, providerIds()); }

// Null for an unknown id. The pointer leads into m_templates and holds only until inputsChanged
// takes over a new list.
const db::RecordTemplate* TemplatesPageNotifier::templateOf(qint64 id) const
{
    const auto at = m_templateIndex.constFind(id);
    return at == m_templateIndex.constEnd() ? nullptr : &m_templates[*at];
}

const TemplateCard& TemplatesPageNotifier::cardOf(const db::RecordTemplate& t)
{
    // The order of the list is not on the card: a drop's new `sort` keeps it.
    auto cached = m_cardCache.find(t.id);
    if (cached != m_cardCache.end()) {
        // The new sort is copied into the cached row before the comparison, so a row that differs
        // only in its place still compares equal. Any other changed field falls through to a new
        // card.
        cached->row.sort = t.sort;
        if (cached->row == t)
            return cached->card;
    }
    const TemplateCardText text = templateCardText(t, m_maps);
    const TemplateCard card{.id = t.id,
                            .type = int(t.type),
                            .autoSave = t.autoSave,
                            .title = text.title,
                            .summary = text.summary,
                            .detail = text.detail,
                            .amount = text.amount,
                            .categoryName = text.categoryName,
                            .categoryIcon = text.categoryIcon,
                            .parentIcon = text.parentIcon,
                            .color = text.color};
    // insert replaces an outdated entry under the same id. The row is stored next to the card
    // because the next call compares against it.
    return m_cardCache.insert(t.id, CachedCard{t, card})->card;
}

// The chosen book stays in m_bookFilter even while it is missing from the map, so the filter takes
// effect again if that book comes back.
int TemplatesPageNotifier::effectiveBookFilter() const
{
    return m_bookFilter != -1 && m_maps.books.contains(m_bookFilter) ? int(m_bookFilter) : -1;
}

int TemplatesPageNotifier::typeFilter() const { return m_typeFilter.value_or(-1); }

// With book 3 and no type filter the key is "templates-reorder-list-3-all". It uses the effective
// filter, so a filter on a missing book gives the key for all books.
QString TemplatesPageNotifier::listKey() const
{
    const int book = effectiveBookFilter();
    return QStringLiteral("templates-reorder-list-") + (book == -1 ? QStringLiteral("all") : QString::number(book))
        + QLatin1Char('-') + (m_typeFilter ? QString::number(*m_typeFilter) : QStringLiteral("all"));
}

QString TemplatesPageNotifier::bookPillLabel() const
{
    const int book = effectiveBookFilter();
    return book == -1 ? QStringLiteral("全部账本") : m_maps.books.value(book).name;
}

QList<ui::OptionValue> TemplatesPageNotifier::bookFilterOptions() const
{
    QList<ui::OptionValue> out{ui::OptionValue{.value = -1,
                                               .label = QStringLiteral("全部账本"),
                                               .subtitle = {},
                                               .tileKey = QStringLiteral("templates_book_option_all")}};
    for (const db::AccountBook& b : m_books)
        out << ui::OptionValue{.value = b.id,
                               .label = b.name,
                               .subtitle = {},
                               .tileKey = QStringLiteral("templates_book_option_") + QString::number(b.id)};
    return out;
}

void TemplatesPageNotifier::rebuild()
{
    // The templates shown, in their order.
    std::vector<const db::RecordTemplate*> shown;
    shown.reserve(m_templates.size());
    const int book = effectiveBookFilter();
    for (qint64 id : displayedOrder()) {
        const db::RecordTemplate* t = templateOf(id);
        // An id of the displayed order without a template is skipped; the two filters apply
        // together, each only when it is set.
        if (!t || (book != -1 && t->bookId != book) || (m_typeFilter && t->type != *m_typeFilter))
            continue;
        shown.push_back(t);
    }
    // Most changes (a stored drop, a row the list does not show) leave every
    // card as the model holds it: then nothing is copied.
    const QList<TemplateCard>& held = m_cardModel->cards();
    // Different lengths settle it at once; otherwise the loop stops at the first card that
    // differs. Order counts too, as cards are compared position by position.
    bool same = qsizetype(shown.size()) == held.size();
    for (size_t i = 0; same && i < shown.size(); ++i)
        same = cardOf(*shown[i]) == held[qsizetype(i)];
    if (!same) {
        QList<TemplateCard> cards;
        cards.reserve(qsizetype(shown.size()));
        // The card is copied out right away, since cardOf returns a reference into the cache and
        // the next call may insert there.
        for (const db::RecordTemplate* t : shown)
            cards << cardOf(*t);
        m_cardModel->setCards(cards);
    }
    // Emitted even when the cards are unchanged, because loading, the error text, the filters and
    // the book options notify through the same signal.
    emit cardsChanged();
}

// ---- filters and opening ------------------------------------------------------------------

void TemplatesPageNotifier::chooseType(int type)
{
    // Only the shared state is written; m_typeFilter follows when the provider's change comes back
    // through inputsChanged.
    if (fw::ProviderContainer* c = container())
        TemplateTypeFilterNotifier::set(*c, type < 0 ? std::nullopt : std::optional<int>(type));
}

void TemplatesPageNotifier::chooseBook(int bookId)
{
    // The book filter belongs to this page and no provider reports it, so the list is rebuilt
    // directly.
    m_bookFilter = bookId;
    rebuild();
}

// With book 3 and type 1 in effect the result is "/templates/new?bookId=3&type=1". Without a book
// filter the current book is used, and with neither book nor type there is no question mark.
QString TemplatesPageNotifier::createLocation() const
{
    const int filtered = effectiveBookFilter();
    const std::optional<qint64> book = filtered != -1 ? std::optional<qint64>(filtered) : m_currentBookId;
    QStringList query;
    if (book)
        query << QStringLiteral("bookId=") + QString::number(*book);
    if (m_typeFilter)
        query << QStringLiteral("type=") + QString::number(*m_typeFilter);
    return QStringLiteral("/templates/new")
        + (query.isEmpty() ? QString() : QLatin1Char('?') + query.join(QLatin1Char('&')));
}

QString TemplatesPageNotifier::editLocation(qint64 templateId) const
{
    return QStringLiteral("/templates/%1/edit").arg(templateId);
}

void TemplatesPageNotifier::editorClosed()
{
    if (fw::ProviderContainer* c = container())
        c->invalidate(allBookCategoriesMapProvider);
}

// ---- writes ---------------------------------------------------------------------------------

fw::AsyncAction::FailureHandler TemplatesPageNotifier::showFailure()
{
    return [this](std::exception_ptr e) {
        const QString text = failureMessageOf(e);
        // A cancelled command ends silently; any other failure is shown as text.
        if (const std::optional<Failure> f = errorAs<Failure>(e); f && f->code() == FailureCode::cancelled)
            return;
        emit message(text);
    };
}

void TemplatesPageNotifier::applyInstant(qint64 templateId)
{
    if (m_action.busy() || !container())
        return;
    applyAsync(templateId);
}

QCoro::Task<> TemplatesPageNotifier::applyAsync(qint64 templateId)
{
    fw::ProviderContainer* c = container();
    // Made once per call and outside the body, so two taps on the same template are two commands
    // and post two records.
    const QString commandId = fw::freshUuid();
    // Each wait goes through m_action.step, and the message is emitted only after the service call
    // has succeeded; an exception goes to showFailure's handler instead.
    std::function<QCoro::Task<>()> body = [this, c, templateId, commandId]() -> QCoro::Task<> {
        std::shared_ptr<TemplateRemarkService> s = co_await m_action.step(c->read(templateRemarkServiceProvider));
        co_await m_action.step(s->applyTemplateInstant(commandId, templateId));
        emit message(QStringLiteral("已通过模板生成账单"));
    };
    co_await m_action.run(std::move(body), showFailure());
}

void TemplatesPageNotifier::toggleAutoSave(qint64 templateId, bool on)
{
    // The last check is a precondition of toggleAsync, which dereferences templateOf(templateId)
    // without testing it.
    if (m_action.busy() || !container() || !templateOf(templateId))
        return;
    toggleAsync(templateId, on);
}

QCoro::Task<> TemplatesPageNotifier::toggleAsync(qint64 templateId, bool on)
{
    fw::ProviderContainer* c = container();
    // This reference into m_templates is used only to build the payload, before the first
    // co_await. The body must not capture it, since the list may be replaced while it waits.
    const db::RecordTemplate& t = *templateOf(templateId);
    const qint64 counter = m_toggleCounter++;
    // A template without a category puts null in its place, so the payload keeps its length. The
    // counter makes the payload differ even when the switch goes on, off and on again with all
    // other values equal.
    const Json payload = Json::array({"autosave", templateId, on, t.moneyMinor.str(),
                                      t.recordCatId ? Json(*t.recordCatId) : Json(), t.assetId, t.assetId2, counter});
    const QString commandId = m_autoSaveIds.forPayload(payload);
    std::function<QCoro::Task<>()> body = [this, c, templateId, on, commandId]() -> QCoro::Task<> {
        std::shared_ptr<TemplateRemarkService> s = co_await m_action.step(c->read(templateRemarkServiceProvider));
        co_await m_action.step(s->setTemplateAutoSave(commandId, templateId, on));
    };
    co_await m_action.run(std::move(body), showFailure());
}

void TemplatesPageNotifier::deleteTemplate(qint64 templateId)
{
    if (m_action.busy() || !container())
        return;
    deleteAsync(templateId);
}

QCoro::Task<> TemplatesPageNotifier::deleteAsync(qint64 templateId)
{
    fw::ProviderContainer* c = container();
    // The payload has no counter, unlike those of the switch and of reordering: deleting the same
    // template again presents the same payload to m_deleteIds.
    const QString commandId = m_deleteIds.forPayload(Json::array({"del-tpl", templateId}));
    std::function<QCoro::Task<>()> body = [this, c, templateId, commandId]() -> QCoro::Task<> {
        std::shared_ptr<TemplateRemarkService> s = co_await m_action.step(c->read(templateRemarkServiceProvider));
        co_await m_action.step(s->deleteTemplate(commandId, templateId));
        emit message(QStringLiteral("已删除账单模板"));
    };
    co_await m_action.run(std::move(body), showFailure());
}

// Works out the new full order, records it as the optimistic order, starts the write and then
// moves the one row in the model, without waiting for the service.
void TemplatesPageNotifier::moveCard(int from, int to)
{
    if (m_action.busy() || !container())
        return;
    QList<qint64> shown;
    for (const TemplateCard& card : m_cardModel->cards())
        shown.append(card.id);
    // No result means there is no move to make, so neither the order nor the service is touched.
    const std::optional<QList<qint64>> moved = fw::reorderedIds(shown, from, to);
    if (!moved)
        return;
    // The drop is made among the shown ids and then carried into the full order. With the order 1,
    // 2, 3, 4 and a filter showing 2 and 4, dropping 4 before 2 gives 1, 4, 3, 2: the hidden 1 and
    // 3 stay where they were.
    const QList<qint64> ids = fw::permuteSubsetSlots(displayedOrder(), *moved);
    // Set before the write starts, because its failure handler asks m_order to drop exactly these
    // ids.
    m_order.set(kTemplatesScope, ids);
    reorderAsync(ids);
    // The shown cards in their new order are the same cards with the dropped
    // one moved (a filtered subset keeps its relative order): one row move.
    m_cardModel->moveCard(from, to);
    emit cardsChanged();
}

// The ids come by value, as the write and its failure handler need them after moveCard has
// returned.
QCoro::Task<> TemplatesPageNotifier::reorderAsync(QList<qint64> ids)
{
    fw::ProviderContainer* c = container();
    Json idList = Json::array();
    for (qint64 id : ids)
        idList.push_back(id);
    // Dragging a card away and back yields an id list used before; the counter still makes each
    // drop a payload of its own.
    const qint64 counter = m_reorderCounter++;
    const QString commandId = m_reorderIds.forPayload(Json::array({"reorder-tpl", counter, idList}));
    std::function<QCoro::Task<>()> body = [this, c, ids, commandId]() -> QCoro::Task<> {
        std::shared_ptr<TemplateRemarkService> s = co_await m_action.step(c->read(templateRemarkServiceProvider));
        co_await m_action.step(s->reorderTemplates(commandId, ids));
    };
    fw::AsyncAction::FailureHandler failed = [this, ids](std::exception_ptr e) {
        // The list is rebuilt only when dropFailed reports that this order was taken back;
        // otherwise the cards stay as they are. The message is sent in both cases.
        if (m_order.dropFailed(kTemplatesScope, ids))
            rebuild();
        emit message(failureMessageOf(e));
    };
    co_await m_action.launch(std::move(body), std::move(failed));
}

// Starts again from the database, on which the template service is built, and not just from the
// template list.
void TemplatesPageNotifier::retry()
{
    if (fw::ProviderContainer* c = container())
        c->invalidate(databaseProvider);
}

} // namespace zm::templates

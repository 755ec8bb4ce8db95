/*
 * Turns the followed lists into rule cards and feeds them to a keyed list model. followInputs
 * names the fixed inputs; inputsChanged then follows the categories of the listed books, gathers
 * id-to-name maps, builds one card per rule and hands the cards to setRows before it emits
 * changed. The loading, error and count getters read the inputs directly, while keywordOf searches
 * the cards that were set last.
 */
#include "features/capture/rules_tab_notifier.h"

#include "features/framework/app_providers.h"
#include "features/capture/capture_public.h"
#include "features/framework/keyed_rows.h"

namespace zm::capture {

namespace {
// The book id is part of the family name, so book 3 is followed under "rulesTabCategories-3"
// beside the other books.
QString bookCategoriesFamily(qint64 bookId) { return QStringLiteral("rulesTabCategories-%1").arg(bookId); }
} // namespace

// The list is flat: a valid parent is itself a row, and rows have no children.
int AutoMapRulesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QHash<int, QByteArray> AutoMapRulesModel::roleNames() const
{
    return {{RuleIdRole, "ruleId"},
            {KeywordRole, "keyword"},
            {BadgeRole, "badge"},
            {HighlightedRole, "highlighted"},
            {DetailRole, "detail"}};
}

QVariant AutoMapRulesModel::data(const QModelIndex& index, int role) const
{
    if (index.parent().isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const RuleCard& c = m_rows.at(index.row());
    switch (role) {
    case RuleIdRole: return c.ruleId;
    case KeywordRole: return c.keyword;
    case BadgeRole: return c.badge.text;
    case HighlightedRole: return c.badge.highlighted;
    case DetailRole: return c.detail;
    default: return {};
    }
}

void AutoMapRulesModel::setRows(const QList<RuleCard>& rows)
{
    const int before = count();
    // Remove and move only announce the change here, while insert and assign also write m_rows.
    // The list itself goes to replaceKeyedRows as well.
    struct Steps {
        AutoMapRulesModel* m;
        void beginRemove(int i) { m->beginRemoveRows({}, i, i); }
        void endRemove() { m->endRemoveRows(); }
        void beginInsert(int first, int last) { m->beginInsertRows({}, first, last); }
        void insert(int i, const RuleCard& c) { m->m_rows.insert(i, c); }
        void endInsert() { m->endInsertRows(); }
        void assign(int i, const RuleCard& c)
        {
            m->m_rows[i] = c;
            emit m->dataChanged(m->index(i), m->index(i));
        }
        // Qt takes the destination as the row to insert before, counted before the move: from 1
        // with to 4 leaves the row at index 3.
        void beginMove(int from, int to) { m->beginMoveRows({}, from, from, {}, to); }
        void endMove() { m->endMoveRows(); }
    };
    auto keyOf = [](const RuleCard& c) { return c.ruleId; };
    auto same = [](const RuleCard& a, const RuleCard& b) { return a == b; };
    fw::replaceKeyedRows(this, m_rows, rows, keyOf, same, Steps{this});
    // An edit in place or a reorder keeps the size, so only a real change of length notifies
    // count.
    if (count() != before)
        emit countChanged();
}

RulesTabNotifier::RulesTabNotifier(QObject* parent) : fw::ScreenViewModel(parent), m_rules(new AutoMapRulesModel(this))
{}

// Categories are absent here because which ones to follow depends on the books list;
// followBookCategories adds them once it has arrived.
void RulesTabNotifier::followInputs()
{
    inputs().follow(capture::autoMapRulesProvider);
    inputs().follow(capture::customRegexRulesProvider);
    inputs().follow(booksProvider);
    inputs().follow(assetsProvider);
    inputs().follow(currentBookIdProvider);
}

// Only the rules list decides this; cards can appear while names are still loading.
bool RulesTabNotifier::loading() const { return !inputs().valueOf(capture::autoMapRulesProvider) && error().isEmpty(); }

QString RulesTabNotifier::error() const
{
    // A rules list at hand hides any error message, so the tab keeps its cards.
    return inputs().valueOf(capture::autoMapRulesProvider) ? QString() : inputs().errorMessage();
}

int RulesTabNotifier::customRuleCount() const
{
    return int(inputs()
                   .valueOf(capture::customRegexRulesProvider)
                   .value_or(QList<auto_bill::CustomRegexExtractRule>())
                   .size());
}

QString RulesTabNotifier::customRegexButtonText() const
{
    const int n = customRuleCount();
    return n > 0 ? QStringLiteral("自定义正则提取规则 (%1)").arg(n) : QStringLiteral("自定义正则提取规则");
}

QString RulesTabNotifier::keywordOf(qint64 ruleId) const
{
    for (const RuleCard& c : m_rules->rows()) {
        if (c.ruleId == ruleId)
            return c.keyword;
    }
    return {};
}

void RulesTabNotifier::retry()
{
    if (fw::ProviderContainer* c = container())
        c->invalidate(capture::autoMapRulesProvider);
}

void RulesTabNotifier::followBookCategories()
{
    QList<qint64> books;
    for (const db::AccountBook& b : inputs().valueOf(booksProvider).value_or(std::vector<db::AccountBook>()))
        books.append(b.id);
    // inputsChanged comes here on every change, so an unchanged list of ids must stop here. The
    // order counts: 1, 2 against 2, 1 follows again.
    if (books == m_followedBooks)
        return;
    m_followedBooks = books;
    for (const qint64 id : books)
        inputs().followMember(bookCategoriesFamily(id), categoriesProvider(id));
}

RuleNames RulesTabNotifier::names() const
{
    RuleNames n;
    // Book 1 stands in until the current book is known.
    n.currentBookId = inputs().valueOf(currentBookIdProvider).value_or(1);
    for (const db::AccountBook& b : inputs().valueOf(booksProvider).value_or(std::vector<db::AccountBook>())) {
        n.books.insert(b.id, b.name);
        for (const db::RecordCategory& c :
             inputs().valueOf(categoriesProvider(b.id)).value_or(std::vector<db::RecordCategory>()))
            n.categories.insert(c.id, c.name);
    }
    for (const db::Asset& a : inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>()))
        n.accounts.insert(a.id, a.name);
    return n;
}

void RulesTabNotifier::inputsChanged()
{
    // Has to precede names(), which reads the category lists of the same books.
    followBookCategories();
    const RuleNames n = names();
    QList<RuleCard> cards;
    for (const auto_bill::AutoMapRule& r :
         inputs().valueOf(capture::autoMapRulesProvider).value_or(QList<auto_bill::AutoMapRule>()))
        cards.append(RuleCard{r.id, r.keyword, ruleBadge(r.info), ruleDetailLine(r.info, n)});
    m_rules->setRows(cards);
    emit changed();
}

} // namespace zm::capture

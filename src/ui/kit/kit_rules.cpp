/*
 * Holds the rules behind the kit's controls as functions without state: option search and
 * summaries, layout sizes, account lines, list moves and category options. The category functions
 * form a chain: filterVisibleCategories picks the rows through the automation module's visibility
 * rule, and buildCategoryOptions arranges those rows under their parents and derives labels,
 * search text and colours.
 */
#include "ui/kit/kit_rules.h"

#include "domain/automation/entity_refs.h"
#include "domain/ledger/rate_table.h"
#include "ui/kit/amount_text.h"
#include "ui/kit/display_format.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace zm::ui {

bool optionMatchesQuery(const QString& label, const QString& subtitle, const QString& searchText, const QString& query)
{
    // Both sides are lowered, so case does not matter. The query is one substring, not a set of
    // words: "a b" does not find "b a".
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return true;
    return label.toLower().contains(q) || (!subtitle.isEmpty() && subtitle.toLower().contains(q))
        || (!searchText.isEmpty() && searchText.toLower().contains(q));
}

QString multiSelectSummary(const QStringList& matchedLabels, int selectedCount, const QString& placeholder)
{
    if (selectedCount <= 0)
        return placeholder;
    // Fewer labels than selections may have been matched. Without labels the count comes from
    // selectedCount, above three from the labels: 5 selected with 4 labels reads "已选 4 项".
    const qsizetype n = matchedLabels.size();
    if (n == 0)
        return QStringLiteral("已选 %1 项").arg(selectedCount);
    if (n <= 3)
        return matchedLabels.join(QStringLiteral("、"));
    return QStringLiteral("已选 %1 项").arg(n);
}

// A width of 386 gives (386 - 36) / 7 = 50; below 36 the result is 0 instead of negative.
double monthDayCellWidth(double gridWidth) { return std::max(0.0, (gridWidth - 36.0) / 7.0); }

double monthDayEndCellWidth(double gridWidth) { return 4.0 * monthDayCellWidth(gridWidth) + 18.0; }

double yearGridScrollOffset(int browsingYear)
{
    // Integer division gives three neighbouring years one offset: 2024 to 2026 all have q = 8 and
    // yield 6.5 * 54 = 351. Years up to 2005 yield 0.
    const int q = std::max(0, browsingYear - 2000) / 3;
    return std::max(0.0, (q - 1.5) * 54.0);
}

double valueTextWidthLimit(double rowWidth, bool hasSwatch)
{
    // A row of 300 gives 138 - 22 = 116, or 98 with a swatch; the clamp then keeps the result
    // between 36 and 156.
    const double limit = 0.46 * rowWidth - (22.0 + (hasSwatch ? 18.0 : 0.0));
    return std::clamp(limit, 36.0, 156.0);
}

double fieldShellMinHeight(bool labelShown, bool dense, bool desktop, double dy)
{
    // dy affects only the forms that are not dense, and the lower bounds stop a negative one from
    // shrinking them too far: desktop with a label and dy -16 gives 40, raised to 44.
    if (labelShown)
        return dense ? (desktop ? 42 : 40) : std::max(44.0, (desktop ? 56 : 54) + dy);
    return dense ? (desktop ? 38 : 36) : std::max(36.0, (desktop ? 40 : 38) + dy);
}

double fieldShellVerticalPadding(bool labelShown, bool dense, bool desktop, double dy)
{
    // Half of dy is added here, where fieldShellMinHeight adds all of it. Desktop with dy -8 gives
    // 4, which stays 4 with a label and becomes 5 without.
    const double base = (desktop ? 8 : 7) + dy / 2.0;
    if (labelShown)
        return dense ? 4 : std::max(4.0, base);
    return dense ? 6 : std::max(5.0, base);
}

QString accountSubtitle(qint64 type, const QString& currency, const BigInt& balanceMinor, bool masked)
{
    // A currency for which normalizeCurrency has no value is shown as CNY.
    const QString code = ledger::normalizeCurrency(currency).value_or(QStringLiteral("CNY"));
    const QString amount = amountText(balanceMinor, masked);
    const QString line = code + QStringLiteral(" · ") + amount;
    return type == ledger::kCreditAccountType ? QStringLiteral("信用账户 · ") + line : line;
}

bool showsDefaultBadge(qint64 defaultAccountId, qint64 accountId, qint64 status, qint64 type)
{
    // A default id of -1 stands for no default and is excluded first, so it cannot match an
    // account id of -1.
    return defaultAccountId != -1 && defaultAccountId == accountId && status == ledger::kAccountActive
        && type != ledger::kLoanAccountType;
}

QString accountFieldPlaceholder(const QString& noneLabel)
{
    return noneLabel == QStringLiteral("不指定账户") ? QStringLiteral("请选择账户") : noneLabel;
}

std::vector<qint64> movedIds(std::vector<qint64> ids, int from, int to)
{
    const int n = int(ids.size());
    if (from < 0 || to < 0 || from >= n || to >= n || from == to)
        return ids;
    const qint64 moved = ids[size_t(from)];
    ids.erase(ids.begin() + from);
    // `to` is the position in the finished list, so it needs no shift after the erase: moving 0 to
    // 2 in {a, b, c} gives {b, c, a}. The last position equals end() by then, a valid place to
    // insert.
    ids.insert(ids.begin() + to, moved);
    return ids;
}

std::optional<std::vector<AppBarSlot>> buildModalAppBarActions(int actionCount, bool isModal)
{
    // A negative count is raised to 0 first, as the cast to size_t would turn it into a huge
    // number.
    const size_t actions = size_t(std::max(actionCount, 0));
    if (!isModal && actions == 0)
        return std::nullopt;
    std::vector<AppBarSlot> places(actions, AppBarSlot::action);
    // Two actions in a modal give action, action, gap, close; with no actions the gap is left out.
    if (isModal) {
        if (actions > 0)
            places.push_back(AppBarSlot::gap);
        places.push_back(AppBarSlot::close);
    }
    return places;
}

std::vector<CategoryRow> filterVisibleCategories(const std::vector<CategoryRow>& categories, std::optional<qint64> type)
{
    QList<catalog::CategoryRef> refs;
    refs.reserve(qsizetype(categories.size()));
    // The refs keep the order of `categories`, because the positions returned below index back
    // into it.
    for (const auto& c : categories)
        refs.push_back(catalog::CategoryRef{c.id, c.name, c.type, c.parentId, c.isHide});
    std::vector<CategoryRow> out;
    for (qsizetype i : automation::visibleCategoryPositions(refs, type))
        out.push_back(categories[size_t(i)]);
    return out;
}

std::vector<CategoryOption> buildCategoryOptions(const std::vector<CategoryRow>& categories)
{
    // byId, children and tops hold pointers into this vector, so it must stay alive and unchanged
    // until the options are built.
    const std::vector<CategoryRow> visible = filterVisibleCategories(categories);
    QHash<qint64, const CategoryRow*> byId;
    for (const auto& c : visible)
        byId.insert(c.id, &c);
    QHash<qint64, std::vector<const CategoryRow*>> children;
    std::vector<const CategoryRow*> tops;
    for (const auto& c : visible) {
        if (c.parentId <= 0)
            tops.push_back(&c);
        else
            children[c.parentId].push_back(&c);
    }

    std::vector<CategoryOption> options;
    QSet<qint64> placed;
    auto place = [&](const CategoryRow& c) {
        // An id gets one option at most, even when rows repeat it or two tops with the same id
        // bring up the same children.
        if (placed.contains(c.id))
            return;
        placed.insert(c.id);
        const CategoryRow* parent = c.parentId > 0 && c.parentId != c.id ? byId.value(c.parentId, nullptr) : nullptr;
        CategoryOption o;
        o.value = c.id;
        o.name = c.name;
        o.label = parent ? parent->name + QStringLiteral(" · ") + c.name : c.name;
        // The parent's name is included so that a search for it also finds the children.
        o.searchText = (parent ? parent->name : QString()) + QLatin1Char(' ') + c.name;
        o.iconKey = c.iconKey;
        o.parentIconKey = parent ? parent->iconKey : QString();
        // A child with a blank colour takes its parent's; a top category keeps its own text, blank
        // or not.
        o.color = c.colorFill.trimmed().isEmpty() && parent ? parent->colorFill : c.colorFill;
        o.type = c.type;
        options.push_back(o);
    };
    // The options cover two levels, tops and their direct children, each in the order of the
    // visible rows.
    for (const CategoryRow* top : tops) {
        place(*top);
        for (const CategoryRow* child : children.value(top->id))
            place(*child);
    }
    return options;
}

} // namespace zm::ui

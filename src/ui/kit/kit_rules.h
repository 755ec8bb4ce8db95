// Pure rules of the kit's controls: option search, multi-select summaries,
// picker geometry, settings-row limits, field-shell heights, account lines of
// the account picker and the category option lists.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/account_codes.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zm::ui {

// Whether an option stays under a search query: the query trimmed and
// lower-cased is empty, or a substring of the lower-cased label, subtitle or
// search text.
bool optionMatchesQuery(const QString& label, const QString& subtitle, const QString& searchText, const QString& query);

// Value line of a multi-select field: the placeholder when nothing is
// selected; "已选 N 项" when the selected values match no option (N = number
// of values) or four or more (N = matches); else the matched labels joined
// with "、".
QString multiSelectSummary(const QStringList& matchedLabels, int selectedCount, const QString& placeholder);

// Month-day grid: day cell width max(0, (W − 36) ÷ 7) for a bounded width W.
double monthDayCellWidth(double gridWidth);
// The month-end cell spans four cells and three gaps: 4w + 18.
double monthDayEndCellWidth(double gridWidth);

// First scroll position of a year grid of 3 columns (rows of 46 + 8): the
// browsing year's row starts near the middle of the box.
double yearGridScrollOffset(int browsingYear);

// Width limit of a value row's text: 0.46 × width − (22 + 18 with a swatch),
// clamped to 36…156.
double valueTextWidthLimit(double rowWidth, bool hasSwatch);

// Minimum height of a field shell for the label/dense/desktop combination and
// the density adjustment dy (4 px per density step).
double fieldShellMinHeight(bool labelShown, bool dense, bool desktop, double dy = 0);
// Vertical padding of a field shell.
double fieldShellVerticalPadding(bool labelShown, bool dense, bool desktop, double dy = 0);

// Subtitle of an account row: "信用账户 · CNY · -12.34" for a credit account,
// "CNY · 12.34" otherwise; the currency is normalised (CNY when none) and the
// amount is "***" when masked.
QString accountSubtitle(qint64 type, const QString& currency, const BigInt& balanceMinor, bool masked);
// Whether the "默认" pill shows: a default id other than −1 equal to the
// account's id, an active account (status 0) that is not a debt account.
bool showsDefaultBadge(qint64 defaultAccountId, qint64 accountId, qint64 status, qint64 type);
// Placeholder of an account field without selection: "请选择账户" for the
// none label "不指定账户", else the none label itself.
QString accountFieldPlaceholder(const QString& noneLabel);
// The ids with the one at `from` moved to `to` (its final position); the
// list unchanged when an index is out of range or they are equal.
std::vector<qint64> movedIds(std::vector<qint64> ids, int from, int to);

// One place at the trailing end of a page's app bar.
enum class AppBarSlot { action, gap, close };
// The trailing end of a page's app bar with `actionCount` actions: on a full
// page (`isModal` false) the actions, or none when there are none, so the bar
// shows no action area; on a page shown as a centred modal the actions, a
// 12 px gap when there were any, then the close button (8 px from the edge).
std::optional<std::vector<AppBarSlot>> buildModalAppBarActions(int actionCount, bool isModal);

// A category row as the option lists read it.
struct CategoryRow {
    qint64 id = 0;
    QString name;
    QString iconKey;
    qint64 type = 0;
    qint64 parentId = -1;
    QString colorFill;
    bool isHide = false;
};

// automation::filterVisibleCategories over the kit's rows: categories in
// input order that are not hidden and (when `type` is given)
// have that type; a child (parent id > 0) also needs its parent in the input,
// not hidden and of that type.
std::vector<CategoryRow> filterVisibleCategories(const std::vector<CategoryRow>& categories,
                                                 std::optional<qint64> type = std::nullopt);

// One option of a category select list.
struct CategoryOption {
    qint64 value = 0;
    QString label; // name, or "parent · name"
    QString searchText; // parent name (or empty), " ", name
    QString name;
    QString iconKey;
    QString parentIconKey;
    QString color; // own fill colour, else the parent's
    qint64 type = 0;
};

// The visible categories in tree order: each top category (parent id ≤ 0)
// in input order followed by its visible children in input order; children
// of children and orphans do not appear; each id appears once.
std::vector<CategoryOption> buildCategoryOptions(const std::vector<CategoryRow>& categories);

} // namespace zm::ui

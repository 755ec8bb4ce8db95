// Rules over a book's two-level category tree that the categories page and
// the category transfer page share: the label of a category in a selector,
// the targets a deletion may move data to, and the source and target the
// migration tab resolves from the user's wishes. Pure; the input is the
// book's category list by sort then id, hidden ones included.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zm::catalog {

// What these rules read of a category row.
struct CategoryRef {
    qint64 id = 0;
    QString name;
    qint64 type = 0; // 0 expense, 1 income
    qint64 parentId = -1; // -1: top level
    bool hidden = false;

    bool isTopLevel() const { return parentId == -1; }
};

// "父 · 子" for a sub-category whose parent is in `all`, else the name;
// "（已隐藏）" follows for a hidden category.
QString formatCategoryOption(const CategoryRef& category, const QList<CategoryRef>& all);

// The ids a deletion or migration of `category` takes along: its own and,
// for a top-level category when `withChildren`, its sub-categories'.
QList<qint64> categoryWithChildren(const CategoryRef& category, const QList<CategoryRef>& all, bool withChildren);

// The list as the categories page shows it: each top-level category in list
// order followed by its sub-categories in list order; a sub-category whose
// parent is not in the list comes last, in list order.
QList<CategoryRef> inTreeOrder(const QList<CategoryRef>& all);

// The categories of the same type outside the category and its
// sub-categories, hidden ones included, in tree order (inTreeOrder): where a
// deletion may move the category's data.
QList<CategoryRef> deletionTargets(const CategoryRef& category, const QList<CategoryRef>& all);

// The migration tab's choice for one type: the source (the wished id when it
// is of the type, else the first of the type), the candidates (the type's
// categories outside what migrates) and the target (the wished id among the
// candidates, else the first).
struct MigrationChoice {
    QList<CategoryRef> ofType;
    std::optional<CategoryRef> source;
    QList<CategoryRef> candidates;
    std::optional<CategoryRef> target;
    // The source is top level and has sub-categories of the type.
    bool sourceHasChildren = false;
};
MigrationChoice resolveMigrationChoice(const QList<CategoryRef>& all, qint64 type, std::optional<qint64> sourceWish,
                                       std::optional<qint64> targetWish, bool includeChildren);

} // namespace zm::catalog

/*
 * Labels and orders a two-level category list and works out which categories data may move
 * between. The functions keep no state and scan the given list for each lookup, so their results
 * follow its order. categoryWithChildren gives the ids that move together; deletionTargets and
 * resolveMigrationChoice subtract them from the categories of the same type, so a target is never
 * among what is being emptied.
 */
#include "domain/catalog/category_tree_rules.h"

#include <QSet>

namespace zm::catalog {

QString formatCategoryOption(const CategoryRef& category, const QList<CategoryRef>& all)
{
    QString label = category.name;
    if (!category.isTopLevel()) {
        for (const CategoryRef& c : all) {
            if (c.id == category.parentId) {
                label = c.name + QStringLiteral(" · ") + category.name;
                break;
            }
        }
    }
    if (category.hidden)
        label += QStringLiteral("（已隐藏）");
    return label;
}

QList<qint64> categoryWithChildren(const CategoryRef& category, const QList<CategoryRef>& all, bool withChildren)
{
    QList<qint64> ids{category.id};
    if (category.isTopLevel() && withChildren) {
        for (const CategoryRef& c : all) {
            if (c.parentId == category.id)
                ids.append(c.id);
        }
    }
    return ids;
}

QList<CategoryRef> inTreeOrder(const QList<CategoryRef>& all)
{
    QList<CategoryRef> out;
    QSet<qint64> placed;
    for (const CategoryRef& top : all) {
        if (!top.isTopLevel())
            continue;
        out.append(top);
        placed.insert(top.id);
        for (const CategoryRef& child : all) {
            if (child.parentId == top.id && !child.isTopLevel() && !placed.contains(child.id)) {
                out.append(child);
                placed.insert(child.id);
            }
        }
    }
    // What is left has a parent that is absent or is itself a sub-category; appending it here
    // keeps such rows from vanishing from the list.
    for (const CategoryRef& c : all) {
        if (!placed.contains(c.id))
            out.append(c);
    }
    return out;
}

QList<CategoryRef> deletionTargets(const CategoryRef& category, const QList<CategoryRef>& all)
{
    // Sub-categories are excluded unconditionally, since none of them may receive the data of
    // their own parent's deletion.
    const QList<qint64> excluded = categoryWithChildren(category, all, true);
    QList<CategoryRef> out;
    for (const CategoryRef& c : inTreeOrder(all)) {
        if (c.type == category.type && !excluded.contains(c.id))
            out.append(c);
    }
    return out;
}

MigrationChoice resolveMigrationChoice(const QList<CategoryRef>& all, qint64 type, std::optional<qint64> sourceWish,
                                       std::optional<qint64> targetWish, bool includeChildren)
{
    MigrationChoice out;
    for (const CategoryRef& c : all) {
        if (c.type == type)
            out.ofType.append(c);
    }
    for (const CategoryRef& c : out.ofType) {
        if (sourceWish && c.id == *sourceWish)
            out.source = c;
    }
    // A wish of another type or for an unknown id falls back to the first category; an empty type
    // leaves source and target unset.
    if (!out.source && !out.ofType.isEmpty())
        out.source = out.ofType.front();
    if (!out.source)
        return out;
    for (const CategoryRef& c : out.ofType) {
        if (out.source->isTopLevel() && c.parentId == out.source->id)
            out.sourceHasChildren = true;
    }
    // Without includeChildren a top's own sub-categories stay candidates. For top 1 with subs 2
    // and 3 beside top 4, the candidates are 2, 3, 4; with it, only 4.
    const QList<qint64> excluded = categoryWithChildren(*out.source, out.ofType, includeChildren);
    for (const CategoryRef& c : out.ofType) {
        if (!excluded.contains(c.id))
            out.candidates.append(c);
    }
    for (const CategoryRef& c : out.candidates) {
        if (targetWish && c.id == *targetWish)
            out.target = c;
    }
    if (!out.target && !out.candidates.isEmpty())
        out.target = out.candidates.front();
    return out;
}

} // namespace zm::catalog

/*
 * Resolves text that a person wrote into one category or account row by trying ordered stages and
 * returning at the first hit. Category lookups narrow the list to visible rows first and fall back
 * to the whole list when the caller allows it. Both public account lookups run through one matcher
 * and differ in two flags that switch the id stage and the loose stage. Nothing is kept between
 * calls, and ties fall to input order, so the order of the rows passed in is part of the result.
 */
#include "domain/automation/entity_refs.h"

#include "core/ecma_regex.h"
#include "domain/bank_card/card_tail_text.h"
#include "domain/backup/snapshot_values.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace zm::automation {

namespace {

// The first group is lazy, so the split falls at the earliest separator with text on both sides:
// "a-b-c" gives parent "a" and child "b-c".
ZM_ECMA_REGEX(categoryPathPattern, uR"(^(.+?)\s*[>/／\-]\s*(.+)$)")
ZM_ECMA_REGEX(positiveIdPattern, uR"(^[1-9]\d*$)")

QString comparable(const QString& text) { return text.trimmed().toLower(); }

// Only `name` is normalized here. `wanted` must already be trimmed and lower-cased, or a capital
// letter in it would never match.
bool nameMatches(const QString& name, const QString& wanted) { return comparable(name) == wanted; }

bool isTopLevelCategory(const catalog::CategoryRef& c) { return c.parentId <= 0; }

// The first category of `pool` under a top-level parent of `pool` named
// `parent`, itself named `child`.
std::optional<catalog::CategoryRef> findByPath(const QList<catalog::CategoryRef>& pool, const QString& parent,
                                               const QString& child)
{
    // Several top-level categories may share a name, so all their ids are collected. Stopping at
    // the first parent would miss a child that sits under the second.
    QSet<qint64> parentIds;
    for (const auto& c : pool) {
        if (isTopLevelCategory(c) && nameMatches(c.name, parent))
            parentIds.insert(c.id);
    }
    if (parentIds.isEmpty())
        return std::nullopt;
    for (const auto& c : pool) {
        if (parentIds.contains(c.parentId) && nameMatches(c.name, child))
            return c;
    }
    return std::nullopt;
}

std::optional<catalog::CategoryRef> findByName(const QList<catalog::CategoryRef>& pool, const QString& name)
{
    for (const auto& c : pool) {
        if (nameMatches(c.name, name))
            return c;
    }
    return std::nullopt;
}

} // namespace

QList<qsizetype> visibleCategoryPositions(const QList<catalog::CategoryRef>& categories, std::optional<qint64> type)
{
    // Indexing before filtering lets a child find its parent wherever the parent stands in the
    // list.
    QHash<qint64, qsizetype> byId;
    for (qsizetype i = 0; i < categories.size(); ++i)
        byId.insert(categories[i].id, i);
    auto passes = [&](const catalog::CategoryRef& c) { return !c.hidden && (!type || c.type == *type); };
    QList<qsizetype> out;
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const auto& c = categories[i];
        if (!passes(c))
            continue;
        // A child whose parent is absent from the list is dropped, just like one whose parent is
        // hidden or of another type. Only the direct parent is looked at.
        if (!isTopLevelCategory(c)) {
            const auto parent = byId.constFind(c.parentId);
            if (parent == byId.cend() || !passes(categories[*parent]))
                continue;
        }
        out.push_back(i);
    }
    return out;
}

QList<catalog::CategoryRef> filterVisibleCategories(const QList<catalog::CategoryRef>& categories,
                                                    std::optional<qint64> type)
{
    QList<catalog::CategoryRef> out;
    for (qsizetype i : visibleCategoryPositions(categories, type))
        out.push_back(categories[i]);
    return out;
}

std::optional<catalog::CategoryRef> matchCategoryByRef(const QList<catalog::CategoryRef>& categories,
                                                       const QString& reference, bool includeHidden)
{
    const QString ref = reference.trimmed();
    if (ref.isEmpty())
        return std::nullopt;
    const QList<catalog::CategoryRef> visible = filterVisibleCategories(categories);

    // An integer that matches no id is not a failure. It falls through, so a category whose name
    // is a number can still be found by that name.
    if (const auto id = backup::parseLenientInteger(ref)) {
        for (const auto& c : includeHidden ? categories : visible) {
            if (c.id == *id)
                return c;
        }
    }

    // A path that finds nothing falls through as well, because a category's own name may contain a
    // separator: "A-B" is tried as parent and child, then as one whole name.
    const auto path = categoryPathPattern().match(ref);
    if (path.hasMatch()) {
        const QString parent = comparable(path.captured(1));
        const QString child = comparable(path.captured(2));
        if (auto found = findByPath(visible, parent, child))
            return found;
        if (includeHidden) {
            if (auto found = findByPath(categories, parent, child))
                return found;
        }
    }

    const QString whole = ref.toLower();
    if (auto found = findByName(visible, whole))
        return found;
    if (includeHidden)
        return findByName(categories, whole);
    return std::nullopt;
}

std::optional<FundingAssetRef> matchAssetInternal(bool byId, bool byHint, const QList<FundingAssetRef>& accounts,
                                                  qint64 bookId, const QList<AssetBookLink>& links, const QString& text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;

    // Only accounts with at least one binding get an entry, so a missing key means "visible in
    // every book" and must not be read as an empty set.
    QHash<qint64, QSet<qint64>> booksOf;
    for (const auto& link : links)
        booksOf[link.assetId].insert(link.bookId);
    QList<FundingAssetRef> candidates;
    for (const auto& a : accounts) {
        if (a.type == 4 || a.status != 0)
            continue;
        const auto books = booksOf.constFind(a.id);
        if (books != booksOf.cend() && !books->contains(bookId))
            continue;
        candidates.push_back(a);
    }

    // This gate is narrower than the integer reader: "0", "-5" and "007" skip the id stage and are
    // tried as names only.
    if (byId && positiveIdPattern().matchesIn(wanted)) {
        if (const auto id = backup::parseLenientInteger(wanted)) {
            for (const auto& a : candidates) {
                if (a.id == *id)
                    return a;
            }
        }
    }

    const QString lowered = wanted.toLower();
    for (const auto& a : candidates) {
        if (nameMatches(a.name, lowered))
            return a;
    }
    if (!byHint)
        return std::nullopt;

    QList<FundingAssetRef> loose;
    for (const auto& a : candidates) {
        const QString name = comparable(a.name);
        // Every text contains the empty string, so without the emptiness test an account with a
        // blank name would match every hint.
        if (!name.isEmpty() && (name.contains(lowered) || lowered.contains(name)))
            loose.push_back(a);
    }
    if (loose.isEmpty())
        return std::nullopt;
    // A card tail points at one particular card, so picking among several loose matches by name
    // length could choose the wrong account. Exact names have already returned above.
    if (loose.size() > 1 && bank_card::extractFourDigitCardTail(wanted))
        return std::nullopt;
    // The hint "my bank card" matches both "bank" and "bank card", and the longer, more specific
    // name wins. The stable sort leaves names of equal length in input order.
    std::stable_sort(loose.begin(), loose.end(),
                     [](const FundingAssetRef& a, const FundingAssetRef& b) { return a.name.size() > b.name.size(); });
    return loose.front();
}

std::optional<FundingAssetRef> matchFundingAssetByRef(const QList<FundingAssetRef>& accounts, qint64 bookId,
                                                      const QList<AssetBookLink>& links, const QString& reference)
{
    return matchAssetInternal(true, false, accounts, bookId, links, reference);
}

std::optional<FundingAssetRef> matchFundingAssetByHint(const QList<FundingAssetRef>& accounts, qint64 bookId,
                                                       const QList<AssetBookLink>& links,
                                                       const std::optional<QString>& hint)
{
    if (!hint || hint->trimmed().isEmpty())
        return std::nullopt;
    return matchAssetInternal(false, true, accounts, bookId, links, *hint);
}

} // namespace zm::automation

// The optimistic order of reorderable lists: right after a drop a list shows
// the order the user made before the database has it. One store per screen
// holds an order per scope (a list of the screen: "top-1-0", "sub-7", …).
// A stored order is kept while the provider delivers the same ids in another
// order (the write has not landed yet), and dropped when the provider
// delivers exactly that order, a list of another length, or when the write
// fails. `reorderedIds` is the move a drop makes; `permuteSubsetSlots` the
// whole order after a drop on a filtered subset.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace zm::fw {

// `ids` with the item at `from` moved to `to`, `to` counted in the list
// without the moved item. None when the indexes are equal or out of range.
template <typename Id>
std::optional<QList<Id>> reorderedIds(QList<Id> ids, int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= ids.size() || to >= ids.size())
        return std::nullopt;
    const Id moved = ids.takeAt(from);
    ids.insert(to, moved);
    return ids;
}

// The order of every item after a drag among a filtered subset: each slot
// of `allIds` that holds an item of `newVisibleOrder` takes the next item of
// that order; the other items keep their slots. On an unfiltered list this
// is `newVisibleOrder` itself.
template <typename Id>
QList<Id> permuteSubsetSlots(const QList<Id>& allIds, const QList<Id>& newVisibleOrder)
{
    const QSet<Id> visible(newVisibleOrder.cbegin(), newVisibleOrder.cend());
    QList<Id> out;
    out.reserve(allIds.size());
    qsizetype next = 0;
    for (const Id& id : allIds) {
        if (next < newVisibleOrder.size() && visible.contains(id))
            out.append(newVisibleOrder.at(next++));
        else
            out.append(id);
    }
    return out;
}

template <typename Id>
class OptimisticOrder {
public:
    // The order to show for `scope`: the stored ids when they hold exactly
    // the provider's ids, else the provider's order.
    QList<Id> shown(const QString& scope, const QList<Id>& providerIds) const
    {
        const auto it = m_orders.constFind(scope);
        if (it == m_orders.constEnd() || it->size() != providerIds.size())
            return providerIds;
        const QSet<Id> given(providerIds.cbegin(), providerIds.cend());
        for (const Id& id : *it) {
            if (!given.contains(id))
                return providerIds;
        }
        return *it;
    }

    // A drop: `ids` is shown for `scope` from now on.
    void set(const QString& scope, QList<Id> ids) { m_orders.insert(scope, std::move(ids)); }

    // The provider delivered `providerIds` for `scope`: the stored order is
    // dropped when it equals them or has another length. Returns whether
    // something was dropped.
    bool reconcile(const QString& scope, const QList<Id>& providerIds)
    {
        const auto it = m_orders.find(scope);
        if (it == m_orders.end())
            return false;
        if (it->size() == providerIds.size() && *it != providerIds)
            return false;
        m_orders.erase(it);
        return true;
    }

    // The write of `ids` failed: the stored order goes unless a later drop
    // replaced it. Returns whether something was dropped.
    bool dropFailed(const QString& scope, const QList<Id>& ids)
    {
        const auto it = m_orders.find(scope);
        if (it == m_orders.end() || *it != ids)
            return false;
        m_orders.erase(it);
        return true;
    }

    bool has(const QString& scope) const { return m_orders.contains(scope); }
    QList<QString> scopes() const { return m_orders.keys(); }
    bool isEmpty() const { return m_orders.isEmpty(); }

private:
    QHash<QString, QList<Id>> m_orders;
};

} // namespace zm::fw

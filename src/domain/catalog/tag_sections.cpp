/*
 * Turns the flat tag list into the sections the tags page shows, and turns a drop on that page
 * back into a flat order of ids. tagSectionsOf builds the sections; reorderedTagIds moves one item
 * in a copy of them and flattens the result through canonicalTagOrder. Until the database delivers
 * that order, applyPendingOrder lays it over the old list, and pendingOrderSettled tells when it
 * can be dropped. Nothing is kept between calls.
 */
#include "domain/catalog/tag_sections.h"

#include <QHash>
#include <QSet>

namespace zm::catalog {

std::vector<TagItem> applyPendingOrder(const std::vector<TagItem>& tags, const std::optional<QStringList>& pending)
{
    if (!pending || pending->size() != qsizetype(tags.size()))
        return tags;
    // Holds pointers into `tags`, which stays untouched during the call; tags are copied only into
    // the result.
    QHash<QString, const TagItem*> byId;
    for (const TagItem& t : tags)
        byId.insert(t.tagId, &t);
    std::vector<TagItem> out;
    out.reserve(tags.size());
    for (const QString& id : *pending) {
        const auto it = byId.constFind(id);
        // One unknown id discards the whole pending order, so no tag drops out of a half-applied
        // list. With distinct ids, the length check above then makes the result a permutation of
        // `tags`.
        if (it == byId.constEnd())
            return tags;
        out.push_back(**it);
    }
    return out;
}

bool pendingOrderSettled(const std::vector<TagItem>& delivered, const QStringList& pending)
{
    // applyPendingOrder ignores an order of another length too, so keeping it would have no
    // effect.
    if (qsizetype(delivered.size()) != pending.size())
        return true;
    for (size_t i = 0; i < delivered.size(); ++i) {
        if (delivered[i].tagId != pending[qsizetype(i)])
            return false;
    }
    return true;
}

TagSections tagSectionsOf(const std::vector<TagItem>& tags)
{
    TagSections out;
    // Maps a group's id to its index in out.groups; an index stays valid when push_back
    // reallocates the vector, a pointer would not.
    QHash<QString, size_t> groupAt;
    for (const TagItem& t : tags) {
        if (!t.group)
            continue;
        groupAt.insert(t.tagId, out.groups.size());
        out.groups.push_back(TagGroupSection{t, {}});
    }
    // A second pass, because a sub-tag may stand before its group in the list.
    for (const TagItem& t : tags) {
        if (t.group)
            continue;
        // A parent id that names an ordinary tag is not in groupAt either, so that tag becomes
        // standalone.
        const auto it = t.parentTagId.isEmpty() ? groupAt.constEnd() : groupAt.constFind(t.parentTagId);
        if (it != groupAt.constEnd())
            out.groups[*it].children.push_back(t);
        else
            out.standalone.push_back(t);
    }
    return out;
}

std::optional<QStringList> movedWithin(QStringList ids, int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= ids.size() || to >= ids.size())
        return std::nullopt;
    const QString moved = ids.takeAt(from);
    // [a,b,c,d] moved from 0 to 2 becomes [b,c,d], then [b,c,a,d]. The highest `to` allowed equals
    // the shortened list's size, which appends.
    ids.insert(to, moved);
    return ids;
}

QStringList canonicalTagOrder(const TagSections& sections)
{
    QStringList ids;
    for (const TagGroupSection& g : sections.groups) {
        ids.append(g.group.tagId);
        for (const TagItem& c : g.children)
            ids.append(c.tagId);
    }
    for (const TagItem& s : sections.standalone)
        ids.append(s.tagId);
    return ids;
}

namespace {

template <typename T, typename Id>
std::optional<std::vector<T>> movedItems(const std::vector<T>& items, Id idOf, int from, int to)
{
    QStringList ids;
    for (const T& item : items)
        ids.append(idOf(item));
    // Only the range verdict of movedWithin is used; the same remove-then-insert is then repeated
    // on the items, so a group takes its children along.
    const std::optional<QStringList> moved = movedWithin(ids, from, to);
    if (!moved)
        return std::nullopt;
    std::vector<T> out = items;
    const T item = out[size_t(from)];
    out.erase(out.begin() + from);
    out.insert(out.begin() + to, item);
    return out;
}

} // namespace

std::optional<QStringList> reorderedTagIds(const TagSections& sections, TagList list, const QString& groupId, int from,
                                           int to)
{
    TagSections next = sections;
    const auto idOfItem = [](const TagItem& t) { return t.tagId; };
    switch (list) {
    case TagList::groups: {
        auto moved = movedItems(
            sections.groups, [](const TagGroupSection& g) { return g.group.tagId; }, from, to);
        if (!moved)
            return std::nullopt;
        next.groups = std::move(*moved);
        break;
    }
    case TagList::standalone: {
        auto moved = movedItems(sections.standalone, idOfItem, from, to);
        if (!moved)
            return std::nullopt;
        next.standalone = std::move(*moved);
        break;
    }
    case TagList::children: {
        bool found = false;
        for (TagGroupSection& g : next.groups) {
            if (g.group.tagId != groupId)
                continue;
            auto moved = movedItems(g.children, idOfItem, from, to);
            if (!moved)
                return std::nullopt;
            g.children = std::move(*moved);
            found = true;
        }
        // `groupId` matters for this list alone; an id that names no group moves nothing.
        if (!found)
            return std::nullopt;
        break;
    }
    }
    return canonicalTagOrder(next);
}

} // namespace zm::catalog

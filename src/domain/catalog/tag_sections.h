// The sections of the tags page, decided afresh from the tag list each time:
// groups (`parent` 1) with their sub-tags, and standalone tags (a tag whose
// parent id names no group of the list, a missing group included). Also the
// pending order a drop shows before the database has it, the move a drop
// makes within one section, and the canonical order a reorder writes (each
// group followed by its sub-tags, then the standalone tags; hidden tags
// included). Pure.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zm::catalog {

// What the sections need of a tag.
struct TagItem {
    QString tagId;
    QString name;
    bool group = false; // `parent` is 1
    QString parentTagId; // "" for none
    bool hidden = false;

    bool operator==(const TagItem&) const = default;
};

struct TagGroupSection {
    TagItem group;
    std::vector<TagItem> children;

    bool operator==(const TagGroupSection&) const = default;
};

struct TagSections {
    std::vector<TagGroupSection> groups;
    std::vector<TagItem> standalone;

    bool operator==(const TagSections&) const = default;
};

// The list in the pending order: unchanged without one, when the lengths
// differ, or when a pending id is not in the list.
std::vector<TagItem> applyPendingOrder(const std::vector<TagItem>& tags, const std::optional<QStringList>& pending);

// Whether a delivered list ends the pending order: it equals it, or has
// another length (a tag was added or removed meanwhile).
bool pendingOrderSettled(const std::vector<TagItem>& delivered, const QStringList& pending);

// The sections of `tags`, each in list order.
TagSections tagSectionsOf(const std::vector<TagItem>& tags);

// `ids` with the item at `from` moved to `to` (counted in the list without
// it); none when the positions are equal or out of range.
std::optional<QStringList> movedWithin(QStringList ids, int from, int to);

// The canonical order of all tags of `sections`.
QStringList canonicalTagOrder(const TagSections& sections);

// The canonical order after a drop within one section: the groups, the
// standalone tags, or the sub-tags of `groupId`. None when nothing moves.
enum class TagList { groups, standalone, children };
std::optional<QStringList> reorderedTagIds(const TagSections& sections, TagList list, const QString& groupId, int from,
                                           int to);

} // namespace zm::catalog

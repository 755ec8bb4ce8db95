/*
 * Stateless functions that turn raw form input into filter criteria and tell whether the form
 * holds any input that counts as a filter.
 */
#include "features/search/search_rules.h"

#include "core/failure.h"
#include "core/money.h"

namespace zm::search {

std::optional<qint64> parseSearchAmountBound(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    try {
        return Money::parse(t).storageMinor64();
    } catch (const Failure&) {
        return std::nullopt;
    }
}

std::optional<QSet<QString>> effectiveSearchTagIds(const QSet<QString>& chosen, const std::vector<db::Tag>& tags)
{
    if (chosen.isEmpty())
        return std::nullopt;
    QSet<QString> out = chosen;
    // Walks the chosen ids, not the growing result, so a group inside a chosen group is added but
    // not opened. Choosing group g with members a and b gives g, a and b; an id missing from the
    // tags stays as it is.
    for (const QString& id : chosen) {
        const auto it = std::find_if(tags.begin(), tags.end(), [&id](const db::Tag& t) { return t.tagId == id; });
        if (it == tags.end() || it->parent != 1)
            continue;
        for (const db::Tag& member : tags) {
            if (member.parentTagId && *member.parentTagId == it->tagId)
                out.insert(member.tagId);
        }
    }
    return out;
}

bool hasActiveSearchFilters(const SearchFormState& s)
{
    return !s.keyword.trimmed().isEmpty() || s.recordType || !s.categoryIds.isEmpty() || !s.tagIds.isEmpty()
        || s.accountId || s.startMs || s.endMs || !s.minimumText.trimmed().isEmpty()
        || !s.maximumText.trimmed().isEmpty();
}

} // namespace zm::search

/*
 * Groups remarks by trimmed text, ranks the groups, and picks the selected category's list or the
 * whole one for the panel. chooseRemarkChips runs deduplicateAndSortRemarks over all rows, then
 * over the rows within the set built by scopeOf, and compares the two sizes to decide whether
 * switching is offered. Lists are cut to the chip limit only after that comparison, so the sizes
 * count complete lists.
 */
#include "features/record_editor/screen/remark_chips.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace zm::editor {

std::vector<AggregatedRemark> deduplicateAndSortRemarks(const std::vector<db::Remark>& remarks,
                                                        std::optional<qint64> preferredCategory)
{
    std::vector<AggregatedRemark> groups;
    // Holds indexes into groups and not pointers, because push_back may reallocate the vector.
    std::unordered_map<QString, size_t> groupOfKey;
    for (const db::Remark& remark : remarks) {
        const QString key = remark.content.trimmed();
        if (key.isEmpty())
            continue;
        const bool exact = preferredCategory && remark.recordCatId == *preferredCategory;
        const auto found = groupOfKey.find(key);
        if (found == groupOfKey.end()) {
            groupOfKey.emplace(key, groups.size());
            groups.push_back(AggregatedRemark{remark, remark.usedTimes, remark.id, exact});
            continue;
        }
        AggregatedRemark& group = groups[found->second];
        group.totalUsed += remark.usedTimes;
        group.newestId = std::max(group.newestId, remark.id);
        const db::Remark& current = group.representative;
        const bool currentExact = preferredCategory && current.recordCatId == *preferredCategory;
        // An exact remark beats a non-exact one whatever their counts; otherwise more uses win,
        // then the higher id. With preferred category 5, a remark of category 5 used 2 times
        // replaces one of category 8 used 9 times, and the group's totalUsed is 11.
        const bool replaces = exact != currentExact
            ? exact
            : remark.usedTimes > current.usedTimes || (remark.usedTimes == current.usedTimes && remark.id > current.id);
        if (replaces)
            group.representative = remark;
        group.exact = group.exact || exact;
    }
    std::stable_sort(groups.begin(), groups.end(), [](const AggregatedRemark& a, const AggregatedRemark& b) {
        if (a.exact != b.exact)
            return a.exact;
        if (a.totalUsed != b.totalUsed)
            return a.totalUsed > b.totalUsed;
        return a.newestId > b.newestId;
    });
    return groups;
}

namespace {

std::vector<AggregatedRemark> firstChips(std::vector<AggregatedRemark> list)
{
    if (list.size() > size_t(kMaxRemarkChips))
        list.resize(kMaxRemarkChips);
    return list;
}

// The category ids whose remarks belong to the selected category: itself,
// the remarks of no category, its parent, its children and every category
// of the same trimmed name in any book.
std::set<qint64> scopeOf(const RemarkCategory& selected, const std::map<qint64, RemarkCategory>& categories)
{
    std::set<qint64> scope{selected.id, -1};
    if (selected.parentId != -1)
        scope.insert(selected.parentId);
    const QString name = selected.name.trimmed();
    for (const auto& [id, category] : categories) {
        // Only direct children match by parentId; a grandchild is in scope only if its trimmed
        // name matches.
        if (category.parentId == selected.id || category.name.trimmed() == name)
            scope.insert(id);
    }
    return scope;
}

} // namespace

RemarkChips chooseRemarkChips(const std::optional<std::vector<db::Remark>>& remarks,
                              const std::map<qint64, RemarkCategory>& categories, std::optional<qint64> categoryId,
                              bool showAllRemarks)
{
    const RemarkCategory* selected = nullptr;
    if (categoryId) {
        const auto found = categories.find(*categoryId);
        if (found != categories.end())
            selected = &found->second;
    }
    RemarkChips out;
    // Set before the check for missing remarks, so a list that is still loading already carries
    // the category's name.
    out.scopeLabel = selected ? selected->name : kAllRemarksLabel;
    if (!remarks)
        return out;

    std::vector<AggregatedRemark> whole = deduplicateAndSortRemarks(*remarks, std::nullopt);
    if (!selected) {
        out.chips = firstChips(std::move(whole));
        out.scopeLabel = kAllRemarksLabel;
        return out;
    }

    const std::set<qint64> scope = scopeOf(*selected, categories);
    std::vector<db::Remark> inScope;
    for (const db::Remark& remark : *remarks) {
        if (scope.count(remark.recordCatId))
            inScope.push_back(remark);
    }
    // Passing categoryId ranks texts used in the selected category itself above those that come
    // only from its parent, children or namesakes.
    std::vector<AggregatedRemark> categoryList = deduplicateAndSortRemarks(inScope, categoryId);
    // The scoped groups are a subset of the whole, so equal sizes mean the same texts and nothing
    // to switch to. With 3 of 10 groups in scope switching is offered, with 10 of 10 it is not.
    out.canSwitchScope = !categoryList.empty() && categoryList.size() < whole.size();
    // An empty scope falls back to the whole list by itself. showAllRemarks counts only when
    // switching is possible, so otherwise the category's label stays.
    if ((categoryList.empty() && !whole.empty()) || (showAllRemarks && out.canSwitchScope)) {
        out.chips = firstChips(std::move(whole));
        out.scopeLabel = kAllRemarksLabel;
    } else {
        out.chips = firstChips(std::move(categoryList));
    }
    return out;
}

} // namespace zm::editor

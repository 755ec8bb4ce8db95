// The frequent-remarks panel's data: remarks merged by their trimmed text and
// ordered by use, and the choice between the selected category's remarks and
// all of them. Pure functions over stored rows; `FrequentRemarksNotifier`
// (frequent_remarks_notifier.h) feeds them live data.
#pragma once

#include "data/template/template_remark_service.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace zm::editor {

// At most this many chips are shown.
inline constexpr int kMaxRemarkChips = 36;
// The scope label of the whole list.
inline const QString kAllRemarksLabel = QStringLiteral("全部");

// One group of remarks with the same trimmed text.
struct AggregatedRemark {
    db::Remark representative;
    qint64 totalUsed = 0;
    qint64 newestId = 0;
    bool exact = false; // a member belongs to the preferred category
};

// Returns one group per distinct non-blank trimmed text, ordered: exact
// groups first, then by total uses, then by newest id, both descending. The
// representative is the exact member if any, else the most used, else the
// newest. Never fails.
std::vector<AggregatedRemark> deduplicateAndSortRemarks(const std::vector<db::Remark>& remarks,
                                                        std::optional<qint64> preferredCategory);

// A category as the scope rules see it.
struct RemarkCategory {
    qint64 id = -1;
    qint64 parentId = -1;
    QString name;
};

// What the panel shows.
struct RemarkChips {
    std::vector<AggregatedRemark> chips; // at most kMaxRemarkChips
    QString scopeLabel;
    bool canSwitchScope = false;
};

// Returns the chips for the selected category `categoryId` (none: all
// remarks) over `categories` (every known category by id, of any book).
// `remarks` is none while the list loads or failed: no chips then. A
// category id missing from the map counts as no selection. Never fails.
RemarkChips chooseRemarkChips(const std::optional<std::vector<db::Remark>>& remarks,
                              const std::map<qint64, RemarkCategory>& categories, std::optional<qint64> categoryId,
                              bool showAllRemarks);

} // namespace zm::editor

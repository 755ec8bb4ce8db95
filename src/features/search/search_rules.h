// The search screen's rules: amount bounds typed by the user, the tag ids a
// choice of tags and tag groups stands for, and whether any filter is set.
#pragma once

#include "data/catalog/catalog_queries.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace zm::search {

// The minor units of an amount bound ("12.5" → 1250, "-3" → -300); none
// for blank or unparsable text and for digits beyond the second decimal
// that are not zeros ("12.345"). Never fails.
std::optional<qint64> parseSearchAmountBound(const QString& text);

// The chosen tag ids plus the members of every chosen tag group; none when
// nothing is chosen.
std::optional<QSet<QString>> effectiveSearchTagIds(const QSet<QString>& chosen, const std::vector<db::Tag>& tags);

// The inputs of the filter dot.
struct SearchFormState {
    QString keyword;
    std::optional<int> recordType;
    QSet<qint64> categoryIds;
    QSet<QString> tagIds;
    std::optional<qint64> accountId;
    std::optional<qint64> startMs;
    std::optional<qint64> endMs;
    QString minimumText;
    QString maximumText;

    bool operator==(const SearchFormState&) const = default;
};
// True when any filter is set; an amount text that does not parse counts.
bool hasActiveSearchFilters(const SearchFormState& s);

} // namespace zm::search

#pragma once

// Matching the learned keyword rules against the texts of one capture: the
// longest keyword decides each target it has (the older rule between equal
// lengths), shorter ones only fill what is left; and whether the capture may
// be booked without review. Pure.

#include "domain/auto_bill/auto_map_rules.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace zm::auto_bill {

// The merged targets of every rule whose keyword occurs in a text.
struct AutoMapMatchResult {
    QList<AutoMapRule> matchedRules; // in matching order
    std::optional<qint64> assetId;
    std::optional<qint64> toAssetId;
    std::optional<qint64> categoryId;
    std::optional<qint64> bookId;
    std::optional<int> recordType;
    std::optional<QString> remark;
    std::optional<AutoMapRule> categoryRule; // the rule that gave categoryId
    std::optional<AutoMapRule> assetRule; // … assetId
    std::optional<AutoMapRule> toAssetRule; // … toAssetId

    // The result of no match.
    static const AutoMapMatchResult& empty();

    // Whether a capture with these values may be booked at once: the switch
    // on, a match, no account supplied by a rule that forbids it; an expense
    // or income needs the allowing category rule's own category and an
    // account; a transfer needs an account rule and two different accounts.
    bool canAutoConfirm(bool autoConfirmEnabled, std::optional<qint64> assetId, int billType,
                        std::optional<qint64> categoryId, std::optional<qint64> toAssetId) const;
};

// The rules with a usable keyword, longest trimmed keyword first, then by
// ascending id.
QList<AutoMapRule> sortAutoMapRulesForMatching(const QList<AutoMapRule>& rules);

// Every rule whose trimmed, lower-cased keyword occurs in one of the trimmed,
// lower-cased texts, with each target taken from the first rule that has
// it; the empty result when every text is blank.
AutoMapMatchResult matchAutoMapRules(const QList<AutoMapRule>& rules, const QStringList& texts);

} // namespace zm::auto_bill

// The refund and reimbursement links of rel_info texts, for reads over many
// records (the reimbursement overview): the compact form this application
// writes is read without building a JSON value.
#pragma once

#include "domain/ledger/record_relations.h"

#include <optional>

namespace zm::ledger {

// The links of the kind `keys` names in a rel_info text: what
// RecordRelations::parse(text) and then refunds() or reimbursements() give,
// except that a text that is not a JSON object reads as no links (none). A
// link block that is not an object, or a bad link, fails with corruptData
// "账单关联信息格式损坏" as those fail. Text in the written form (only refund
// and reimbursement blocks, no blanks, every value a string of printable
// ASCII without escapes) is read without a JSON parse; any other text is
// parsed.
std::optional<BillLinks> billLinksOfRelInfo(const std::optional<QString>& relInfo, const BillLinkKeys& keys);

// Both kinds of links of a rel_info text, read in one pass: what
// billLinksOfRelInfo gives for each kind, failing when either fails.
struct RefundAndReimbursementLinks {
    std::optional<BillLinks> refunds;
    std::optional<BillLinks> reimbursements;
};
RefundAndReimbursementLinks billLinksOfRelInfo(const std::optional<QString>& relInfo);

} // namespace zm::ledger

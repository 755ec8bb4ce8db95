// The reserved keys of the auto-bill map table and the test that tells a
// learned keyword rule from them. Shared by the table helpers and the rules.
#pragma once

#include <QString>

namespace zm::auto_bill {

// The two reserved keys of `auto_map`: pending drafts and a reserved row.
inline constexpr const char* kAutoMapDraftKey = "KEY_DRAFT";
inline constexpr const char* kAutoMapConfigKey = "KEY_CONFIG";

// True when `key`, trimmed and upper-cased, is not empty and is neither
// reserved key: such a row is a learned keyword rule.
bool isAutoMapRuleKey(const QString& key);

// True when `keyword` may be stored as a rule's key: trimmed, 1 to 100
// characters (UTF-16 code units) and a rule key.
bool isValidAutoMapKeyword(const QString& keyword);

} // namespace zm::auto_bill

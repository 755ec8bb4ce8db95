/*
 * Checks trimmed map keys in upper case, so " key_draft " is refused as well, and bases the
 * keyword check on the rule-key check, whose empty case it shares.
 */
#include "domain/auto_bill/auto_map_keys.h"

namespace zm::auto_bill {

bool isAutoMapRuleKey(const QString& key)
{
    const QString normalized = key.trimmed().toUpper();
    return !normalized.isEmpty() && normalized != QLatin1String(kAutoMapDraftKey)
        && normalized != QLatin1String(kAutoMapConfigKey);
}

bool isValidAutoMapKeyword(const QString& keyword)
{
    const QString trimmed = keyword.trimmed();
    return !trimmed.isEmpty() && trimmed.size() <= 100 && isAutoMapRuleKey(trimmed);
}

} // namespace zm::auto_bill

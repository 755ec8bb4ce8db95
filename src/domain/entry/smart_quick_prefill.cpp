/*
 * Normalises the fields once on construction, so readers get a trimmed remark and never a blank
 * currency string.
 */
#include "domain/entry/smart_quick_prefill.h"

namespace zm::entry {

SmartQuickPrefillResult::SmartQuickPrefillResult(Fields fields) : m_f(std::move(fields))
{
    m_f.remark = m_f.remark.trimmed();
    if (m_f.currency && m_f.currency->trimmed().isEmpty())
        m_f.currency.reset();
    else if (m_f.currency)
        m_f.currency = m_f.currency->trimmed();
}

} // namespace zm::entry

// The largest absolute amount anything of the ledger accepts (a record, a
// fee, a plan, a form, an imported row, an agent's argument): in minor units
// and as the text its messages show.
#pragma once

#include <QtGlobal>

namespace zm::ledger {

// 88888888888.00 in minor units.
inline constexpr qint64 kMaxStrictBillAmountMinor = 8888888888800;

} // namespace zm::ledger

// The limit as messages show it, a string literal so that it joins the
// literals around it: QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT).
#define ZM_MAX_AMOUNT_TEXT "88888888888.00"

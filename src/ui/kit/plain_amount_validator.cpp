/*
 * Filters the text in place, so the field never holds a rejected state.
 */
#include "ui/kit/plain_amount_validator.h"

#include "domain/entry/plain_amount.h"

#include <algorithm>

namespace zm::ui {

QValidator::State PlainAmountValidator::validate(QString& input, int& pos) const
{
    const QString kept = entry::filterPlainAmountInput(input);
    // For "12.345" with the cursor at 6, the text becomes "12.34" and the cursor 5.
    if (kept.size() != input.size()) {
        input = kept;
        pos = std::clamp(pos, 0, int(kept.size()));
    }
    return Acceptable;
}

void PlainAmountValidator::fixup(QString& input) const { input = entry::filterPlainAmountInput(input); }

} // namespace zm::ui

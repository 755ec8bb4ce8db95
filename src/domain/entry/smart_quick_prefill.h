// The bill a quick-entry screen hands back instead of booking it, when it was
// opened to fill another screen's form (the record editor's smart fill): the
// single review, a candidate's fill action and the voice sheet in prefill
// mode make it, the record editor applies it to its form
// (features/record_editor/record_editor_notifier.h). A screen given a
// receiver of this value books nothing itself.
#pragma once

#include "core/money.h"

#include <QString>

#include <optional>

namespace zm::entry {

// An immutable value: every field is given when it is made.
class SmartQuickPrefillResult {
public:
    struct Fields {
        int type = 0; // record type code: 0 expense, 1 income, 2 transfer
        // The gross amount before the discount; its units are taken in the
        // bill's entry currency whatever code the Money carries.
        Money amount = Money::zero();
        std::optional<Money> discount; // in the units of `amount`; 0 counts as none
        std::optional<QString> currency; // the entry currency; none: the account's
        std::optional<qint64> categoryId; // none for a transfer
        std::optional<qint64> assetId; // for a transfer the paying account
        std::optional<qint64> toAssetId; // a transfer's receiving account
        QString remark; // trimmed
        qint64 recordTime = 0; // epoch ms
    };

    // The value of `fields`, the remark trimmed and a blank currency taken
    // as none. Never fails.
    explicit SmartQuickPrefillResult(Fields fields);

    int type() const { return m_f.type; }
    const Money& amount() const { return m_f.amount; }
    const std::optional<Money>& discount() const { return m_f.discount; }
    const std::optional<QString>& currency() const { return m_f.currency; }
    std::optional<qint64> categoryId() const { return m_f.categoryId; }
    std::optional<qint64> assetId() const { return m_f.assetId; }
    std::optional<qint64> toAssetId() const { return m_f.toAssetId; }
    const QString& remark() const { return m_f.remark; }
    qint64 recordTime() const { return m_f.recordTime; }

    // Whether a discount other than 0 is given.
    bool hasDiscount() const { return m_f.discount && !m_f.discount->isZero(); }

    friend bool operator==(const SmartQuickPrefillResult& a, const SmartQuickPrefillResult& b)
    {
        const Fields& x = a.m_f;
        const Fields& y = b.m_f;
        return x.type == y.type && x.amount == y.amount && x.discount == y.discount && x.currency == y.currency
            && x.categoryId == y.categoryId && x.assetId == y.assetId && x.toAssetId == y.toAssetId
            && x.remark == y.remark && x.recordTime == y.recordTime;
    }

private:
    Fields m_f;
};

} // namespace zm::entry

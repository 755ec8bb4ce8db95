// What the drafts inbox shows of a pending draft and of a recently
// auto-confirmed bill, as pure functions of the row and the category and
// account lists: titles, subtitles, amounts with their currency prefix and
// the avatar's category. Type names come from ledger::recordTypeLabels().
#pragma once

#include "data/auto_bill/auto_bill_queries.h"
#include "data/catalog/catalog_queries.h"

#include <QHash>
#include <QString>

#include <optional>

namespace zm::capture {

// The display prefix of an amount in `code`: "$", "€", "£", "HK$", "JP¥",
// "¥" for CNY or an empty code, else the code and a blank.
QString currencySymbolForDraftCode(const QString& code);

// The currency a draft's amount is shown in: the extra "sourceCurrency" when
// it is a text, the currency the raw text names, the account's, else "CNY";
// normalised.
QString draftCurrencyCode(const auto_bill::AutoBillDraft& draft, const std::optional<QString>& accountCurrency);

// The name of a record type code; none outside the known codes.
std::optional<QString> recordTypeName(int code);

struct DraftCard {
    qint64 draftId = 0;
    int billType = 0;
    QString title;
    QString subtitle;
    QString amountText;
    // The avatar: the category's own icon, its parent's icon, its colour
    // (the parent's when it has none) and the label.
    QString icon;
    QString parentIcon;
    QString color;
    QString label;
    bool operator==(const DraftCard&) const = default;
};

// The card of `draft` over the categories and accounts by id.
DraftCard draftCardOf(const auto_bill::AutoBillDraft& draft, const QHash<qint64, db::RecordCategory>& categories,
                      const QHash<qint64, db::Asset>& accounts);

struct RecentCard {
    QString recordId;
    QString title;
    QString subtitle;
    QString amountText;
    bool operator==(const RecentCard&) const = default;
};

// The card of a bill capture booked of late; `timeText` is its formatted
// record time.
RecentCard recentCardOf(const auto_bill::RecentAutoConfirmedBill& bill, const QString& timeText);

} // namespace zm::capture

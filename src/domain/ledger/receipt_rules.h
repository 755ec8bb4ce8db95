// The content of a record's receipt ticket and the file name of its PNG:
// title, serial, time, the large amount, the labelled lines, remark, flags
// and brand stamp. Pure: reads nothing but its inputs.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_relations.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zm::ledger {

// One labelled line of the ticket.
struct ReceiptLineItem {
    QString label;
    QString value;
    bool operator==(const ReceiptLineItem&) const = default;
};

// Everything the ticket shows.
struct ReceiptViewModel {
    QString title;
    QString amountText; // sign character and amount, no currency code
    QString currencyCode; // the receipt currency
    QString serialText; // "NO." and eight characters
    QString timeText; // yyyy-MM-dd HH:mm, local
    std::vector<ReceiptLineItem> lines;
    QString remarkText;
    QStringList flags; // "不计入预算", "不计入收支"
    QString brandText;
    QString fileName;

    bool operator==(const ReceiptViewModel&) const = default;

    // The value of the first line with this label; none without one.
    std::optional<QString> line(const QString& label) const;
};

// The inputs of one receipt, gathered by the receipt dialog.
struct ReceiptInputs {
    QString accountLabel;
    int imageCount = 0;
    QString bookName;
    QString categoryName;
    QString currency; // may be blank: CNY
    std::optional<BigInt> discount;
    RecordType type = RecordType::expense;
    qint64 subType = -1;
    BigInt money;
    QString recordId;
    qint64 recordTime = 0;
    QString remark;
    std::optional<QString> installment;
    RecordExtra extra;
    RecordRelations relations;
    QStringList tagNames;
    bool excludeBudget = false;
    bool excludeExIn = false;
    std::optional<QString> toCurrency;
    std::optional<BigInt> fee;
    std::optional<QString> feeCurrency;
    bool feeFromTarget = false;
};

// The ticket of one record. Never fails: a currency snapshot, links or a
// location that cannot be read leave their lines out, and a currency code
// that is not 3 to 8 capital letters is printed as it is, before the plain
// decimal amount.
ReceiptViewModel buildReceiptViewModel(const ReceiptInputs& in);

// "receipt_" + yyyyMMdd of `time` + "_" + up to eight ASCII letters or
// digits of the record id (case kept), or "bill" when it has none, + ".png".
QString formatReceiptFileName(const QString& recordId, const QDateTime& time);

} // namespace zm::ledger

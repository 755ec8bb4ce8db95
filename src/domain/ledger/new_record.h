// A record about to be posted: what an area's pure rule builds and the
// ledger's door (data/ledger/record_posting.h) validates and writes. Every
// column it leaves at its default is stored as the table's default.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/ledger_entry.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zm::ledger {

struct NewRecord {
    QString recordId; // empty: the door makes a random UUID v4
    RecordType type = RecordType::expense;
    qint64 subType = RecordSubType::unset;
    BigInt moneyMinor;
    std::optional<BigInt> discountMinor;
    qint64 assetId = kNoAccount;
    qint64 fromAssetId = kNoAccount;
    qint64 toAssetId = kNoAccount;
    qint64 recordTime = 0;
    qint64 bookId = -1;
    qint64 categoryId = kNoCategory;
    // The stored remark is remarkLabel + remark; the limit counts `remark`,
    // the text the user gave, and both must be whole characters.
    QString remark;
    QString remarkLabel;
    bool excludeBudget = false;
    bool excludeExIn = false;
    QStringList tagIds; // trimmed, blank and repeated ids dropped
    // Side data, stored as given: extra_info (with the currency snapshot),
    // rel_info, images.
    std::optional<QString> extraInfo;
    std::optional<QString> relInfo;
    std::optional<QString> images;
    // The owner link: the periodic rule, the instalment key.
    qint64 periodId = -1;
    std::optional<QString> installment;
    // The import batch that wrote the record (import_platform), -1 for none.
    qint64 platformId = -1;
    qint64 createDate = 0;
    // How the record acts on its accounts: its balance effects are applied
    // (loan accounts are passed over), and each account it names counts one
    // use per posting.
    bool movesBalance = true;
    bool countsUse = true;
    // The accounts are asked only whether they exist, not for their book
    // binding: a balance adjustment corrects the account itself, from any
    // book.
    bool accountsOfAnyBook = false;

    // The stored remark.
    QString storedRemark() const { return remarkLabel + remark; }
};

} // namespace zm::ledger

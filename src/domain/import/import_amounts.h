// The accounts and amounts of imported rows: which account a file's name
// stands for, how a missing one is made (type, icon, colour, currency), and
// what an expense, income or transfer row stores in its account's currency
// with its currency snapshot, converted with the ledger's rates. Pure: the
// commit (data/import/csv_excel_service.h) reads and writes around it.
// Every refusal is a validation Failure that fails the whole commit.
#pragma once

#include "core/decimal.h"
#include "domain/import/import_analysis.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_extra.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace zm::imports {

// An account as the amount rules see it.
struct ImportAccount {
    qint64 id = -1;
    qint64 type = 0;
    std::optional<QString> currency; // as stored; none or blank: CNY
};

// The columns of an account the commit creates for a file's name.
struct NewImportAccount {
    QString name; // trimmed, cut to 50 code points
    qint64 type = 0; // 6 credit or 0
    QString icon;
    std::optional<QString> color;
    std::optional<QString> currency; // none: CNY
};

// 6 for names of credit products ("信用卡", "花呗", "credit card", …), else 0.
qint64 inferAutoCreatedFundingType(const QString& name);

// The currency of each new account's name (trimmed, cut to 50 code points):
// the single code of the rows that pay from it, else of the rows whose
// transfers it receives, else of its zero-amount rows; a name seen with two
// or more codes at the deciding level gets none.
QHash<QString, QString> inferNewAccountCurrencies(const QList<ValidImportRow>& rows);

// The account the commit makes for `name`, its currency from `inferred`
// (CNY stored as none).
NewImportAccount newImportAccountFor(const QString& name, const QHash<QString, QString>& inferred);

// None without account; else its normalised currency, "CNY" when blank.
std::optional<QString> assetCurrencyOrNull(const std::optional<ImportAccount>& account);

// What an expense or income row stores.
struct ImportBillAmounts {
    BigInt moneyMinor; // in the account's currency
    std::optional<BigInt> discountMinor; // as written, in the row's currency
    std::optional<ledger::CurrencySnapshot> snapshot;
};

// The amounts of an expense or income row booked on `account` (none: no
// account). Fails with "缺少外币账单折算汇率（<codes>），请先维护汇率后再导入",
// the rate table's "跨币种折算后入账金额过小（0.00），请调整金额或汇率" and
// "金额不能超过 88888888888.00".
ImportBillAmounts importBillAmounts(const ValidImportRow& row, const std::optional<ImportAccount>& account,
                                    const ledger::RateTable& rates);

// The currencies other than the anchor that a commit of `rows` converts
// with: each row's currency and the currencies of the existing accounts its
// names match (trimmed; loan accounts never match; the first account of a
// name wins), each once, in order of first use. A new account takes the
// currency of its rows, so it adds none.
QStringList importRowCurrencies(const QList<ValidImportRow>& rows, const QList<ImportAccountRef>& accounts);

// Those of `codes` that `rates` holds no usable rate for, in their order.
QStringList currenciesWithoutRate(const QStringList& codes, const ledger::RateTable& rates);

// What a transfer row stores, with its fee record's amount when it has one.
struct ImportTransferAmounts {
    BigInt moneyMinor; // in the sending account's currency
    std::optional<BigInt> discountMinor; // present above 0
    std::optional<ledger::CurrencySnapshot> snapshot;
    std::optional<BigInt> feeMinor; // the fee record's amount, in the sending account's currency
    std::optional<ledger::CurrencySnapshot> feeSnapshot;
};

// The amounts of a transfer row between two resolved accounts. Fails with
// "缺少外币转账所需汇率（<code>），请先维护汇率后再导入" (one foreign code
// involved), "缺少跨币种转账所需汇率（<codes>），请先维护汇率后再导入" (several),
// "缺少转账手续费所需汇率（<code>），请先维护汇率后再导入", "金额不能超过
// 88888888888.00" and the rate table's strict conversion refusals.
ImportTransferAmounts importTransferAmounts(const ValidImportRow& row, const ImportAccount& from,
                                            const ImportAccount& to, const ledger::RateTable& rates);

} // namespace zm::imports

// A ledger on a real SQLite file for the record engine tests: accounts,
// categories, tags and currencies made directly through the table layer, and
// drafts of the common record kinds.
#pragma once

#include "data/db/connection.h"
#include "data/ledger/ledger_service.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::ledger;

inline constexpr qint64 kNow = 1767225600000; // 2026-01-01 08:00 in Shanghai

class LedgerFixture : public ::testing::Test {
public:
    LedgerFixture();

    // ---- setup rows ----
    qint64 addAccount(const QString& name, qint64 balance, std::optional<QString> currency = std::nullopt,
                      qint64 type = 0, qint64 status = 0, qint64 subType = -1);
    qint64 addCategory(qint64 type, qint64 bookId = 1);
    qint64 addBook();
    void addTag(const QString& id, bool group = false);
    void addCurrency(const QString& code, const QString& rateToAnchor);
    void bindAccountToBook(qint64 assetId, qint64 bookId);
    // A record row as other services write it, with its balance effects.
    void insertRecord(const QString& id, qint64 type, qint64 money, qint64 asset,
                      std::optional<QString> rel = std::nullopt, std::optional<QString> extra = std::nullopt,
                      std::optional<QString> installment = std::nullopt, qint64 time = kNow, qint64 from = -1,
                      qint64 to = -1);

    // ---- drafts ----
    RecordDraft expense(qint64 minor, qint64 assetId) const;
    RecordDraft income(qint64 minor, qint64 assetId) const;
    RecordDraft transfer(qint64 minor, qint64 from, qint64 to, std::optional<qint64> feeMinor = std::nullopt,
                         bool feeFromTarget = false) const;

    // ---- commands (through the journal, on the connection) ----
    QString save(const RecordDraft& draft, std::optional<QString> recordId = std::nullopt);
    void remove(const QString& recordId);

    // ---- reading ----
    qint64 balance(qint64 assetId);
    qint64 usedTimes(qint64 assetId);
    std::optional<db::LedgerRecord> record(const QString& id);
    std::vector<db::LedgerRecord> recordsOfType(int type);
    QStringList tagsOf(const QString& recordId);
    int count(const QString& table);
    // Every account's balance recomputed from its initial amount and the
    // balance effects of every stored record.
    std::map<qint64, qint64> recomputedBalances();
    std::map<qint64, qint64> storedBalances();

    TempDir dir;
    db::Connection conn;
    qint64 expenseCat = 0;
    qint64 incomeCat = 0;
    int commandSeq = 0;
};

} // namespace zm::test

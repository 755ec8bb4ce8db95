// A schema-checked database file on a connection for the record list tests,
// with helpers that write rows the way the owning services store them.
#pragma once

#include "core/decimal.h"
#include "data/db/connection.h"
#include "data/db/schema_check.h"
#include "data/db/seed.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_table.h"
#include "support/test_support.h"

namespace zm::test {
using namespace zm::ledger;

inline constexpr qint64 kListNow = 1767225600000; // 2026-01-01 08:00 in Shanghai

// Tests work on conn directly, without the database object, so each helper has written its row
// when it returns. dir comes before conn because the file path is taken from it.
struct ListTestDb {
    TempDir dir;
    // The callback passes the connection to the schema check with a fixed clock and the default
    // seed, so the tables and default rows do not depend on the day of the run.
    db::Connection conn{dir.file(QStringLiteral("lists.sqlite")), nullptr, [](db::Connection& c) {
                            db::checkSchema(
                                c, [] { return kListNow; }, db::seedDefaults);
                        }};

    // Opening here makes a schema failure show up at construction and not in the first helper a
    // test calls.
    ListTestDb() { conn.ensureOpen(); }

    // Builds the row in memory; nothing is stored until it is passed to insert. Fields not set
    // here keep the defaults of LedgerRecord.
    db::LedgerRecord record(const QString& id, qint64 type, qint64 money, std::optional<QString> installment = {},
                            std::optional<QString> rel = {}, std::optional<QString> extra = {}, qint64 time = kListNow)
    {
        db::LedgerRecord r;
        r.recordId = id;
        r.type = type;
        r.moneyMinor = BigInt(money);
        r.recordTime = time;
        r.accountBookId = 1;
        r.installment = installment;
        r.relInfo = rel;
        r.extraInfo = extra;
        r.createDate = kListNow;
        return r;
    }

    // Writes the fourteen columns named in the statement; a value set in another field of `r` is
    // not stored, and create_date is kListNow whatever `r` holds. Absent optional texts are bound
    // as an empty SqlValue, not as an empty string. The amount has to fit 64 bits.
    void insert(const db::LedgerRecord& r)
    {
        conn.execute(QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, account_book_id, "
                                    "installment, rel_info, extra_info, create_date, asset_id, from_asset_id, "
                                    "to_asset_id, record_cat_id, remark) "
                                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)"),
                     {db::SqlValue(r.recordId), db::SqlValue(r.type), db::SqlValue(r.moneyMinor.convert_to<qint64>()),
                      db::SqlValue(r.recordTime), db::SqlValue(r.accountBookId),
                      r.installment ? db::SqlValue(*r.installment) : db::SqlValue(),
                      r.relInfo ? db::SqlValue(*r.relInfo) : db::SqlValue(),
                      r.extraInfo ? db::SqlValue(*r.extraInfo) : db::SqlValue(), db::SqlValue(kListNow),
                      db::SqlValue(r.assetId), db::SqlValue(r.fromAssetId), db::SqlValue(r.toAssetId),
                      db::SqlValue(r.recordCatId), db::SqlValue(r.remark)});
    }

    // The deposit belongs to plan 1, which is not created here. Without a record id the deposit is
    // stored unlinked.
    void savingsDeposit(qint64 id, std::optional<QString> recordId)
    {
        conn.execute(QStringLiteral("INSERT INTO money_save_plan_record (id, plan_id, record_date, record_money_minor, "
                                    "record_id) VALUES (?1, 1, 0, 100, ?2)"),
                     {db::SqlValue(id), recordId ? db::SqlValue(*recordId) : db::SqlValue()});
    }

    // Everything but the id and exi is fixed, so tests vary just the text under test.
    void installmentPlan(qint64 id, std::optional<QString> exi)
    {
        conn.execute(QStringLiteral("INSERT INTO installment (id, name, principal_minor, periods, charge_minor, "
                                    "charge_way, remainder_in, cal_way, start_date, asset_id, next_period, "
                                    "next_period_date, book_id, create_date, exi) "
                                    "VALUES (?1, 'p', 1000, 12, 0, 0, 0, 0, 0, -1, 1, 0, 1, 0, ?2)"),
                     {db::SqlValue(id), exi ? db::SqlValue(*exi) : db::SqlValue()});
    }

    // Returns the new row's id, which records can then name in their account columns.
    qint64 account(const QString& name, std::optional<QString> fixedDepositInfo = {})
    {
        return conn.insert(db::AssetsTable(),
                           db::AssetsCompanion{.name = name,
                                               .balanceMinor = BigInt(0),
                                               .type = 0,
                                               .createDate = kListNow,
                                               .initMoneyMinor = BigInt(0),
                                               .fixedDepositInfo = fixedDepositInfo});
    }
};

} // namespace zm::test

/*
 * Checks how stored rows become the locks that refuse a change to a record. readRecordLockSet
 * collects owner ids and instalment keys into sets for a list of records, while readRecordFacts
 * gives each record its own owners; locksOf and refusalOf then turn the owners into one message.
 * The database tests write rows, some damaged, into their own ListTestDb, read the records back
 * and compare whole sets, so an extra member fails as surely as a lost one. The two readers must
 * agree on the owners, save in one case that the last test spells out.
 */
#include "data/ledger/record_facts.h"

#include "core/decimal.h"
#include "data/ledger/list_test_db.h"

#include <gtest/gtest.h>

namespace zm::ledger {
namespace {

using test::ListTestDb;

// Each source gets good rows beside blank, null or unreadable ones. A damaged item must drop out
// by itself, without an error and without taking the good rows along.
TEST(RecordLocks, ReadsEveryMemberAndSkipsDamagedItems)
{
    ListTestDb t;
    t.savingsDeposit(1, QStringLiteral("  sav-1 "));
    t.savingsDeposit(2, QStringLiteral("   "));
    t.savingsDeposit(3, std::nullopt);
    // A settlement naming its origin, and an advance with settlement data.
    t.insert(t.record(QStringLiteral("settle"), 1, 100, {}, {}, QStringLiteral(R"({"adbi_origin_id":" adv-1 "})")));
    // This record carries its own settlement data and so counts as settled itself, whereas the row
    // above names another record, adv-1, as its origin. That id is trimmed and kept even though no
    // record adv-1 is stored here.
    t.insert(t.record(QStringLiteral("adv-2"), 16, 100, {}, {},
                      QStringLiteral(R"({"adbi":{"advanceIncomeDate":1700000000000,"advanceMoney":"100"}})")));
    t.insert(t.record(QStringLiteral("adv-bad"), 9, 100, {}, {}, QStringLiteral("{broken")));
    // Two halves of an instalment period, and a period alone.
    t.insert(t.record(QStringLiteral("i-a"), 14, 100, QStringLiteral("7-3")));
    // i-a and i-b share the key 7-3, which makes it a sibling key; i-c is alone with 7-4, so that
    // key must not appear.
    t.insert(t.record(QStringLiteral("i-b"), 12, 10, QStringLiteral("7-3")));
    t.insert(t.record(QStringLiteral("i-c"), 14, 100, QStringLiteral("7-4")));
    // Plan 7 is settled from period 5 on. Plan 8 names no period and is kept with a null one,
    // while plan 9, not settled early, and plan 10, not JSON, must leave no entry.
    t.installmentPlan(7, QStringLiteral(R"({"settled_early":true,"settled_period":5})"));
    t.installmentPlan(8, QStringLiteral(R"({"settled_early":true})"));
    t.installmentPlan(9, QStringLiteral(R"({"settled_early":false})"));
    t.installmentPlan(10, QStringLiteral("not json"));
    // Two deposits in one account: the padded income id is trimmed to inc-1, tr-1 is taken as it
    // is, and the empty adjust id is skipped.
    t.account(QStringLiteral("定期"),
              QStringLiteral(R"([{"money_minor":100,"income_record_id":" inc-1 "},)"
                             R"({"money_minor":100,"transfer_record_id":"tr-1","adjust_record_id":""}])"));
    // Valid JSON, but an object where a list of deposits is expected, so it adds no ids.
    t.account(QStringLiteral("坏定期"), QStringLiteral("{\"not\":\"an array\"}"));

    const RecordLockSet locks = readRecordLockSet(t.conn, t.conn.selectRows(db::RecordsTable()));
    EXPECT_EQ(locks.savingsRecordIds, QSet<QString>{QStringLiteral("sav-1")});
    EXPECT_EQ(locks.advanceOriginsWithChildren, QSet<QString>{QStringLiteral("adv-1")});
    EXPECT_EQ(locks.settledAdvanceIds, QSet<QString>{QStringLiteral("adv-2")});
    EXPECT_EQ(locks.siblingInstallmentKeys, QSet<QString>{QStringLiteral("7-3")});
    const QHash<qint64, std::optional<qint64>> early{{7, 5}, {8, std::nullopt}};
    EXPECT_EQ(locks.earlySettledInstallments, early);
    EXPECT_EQ(locks.fixedDepositRecordIds, (QSet<QString>{QStringLiteral("inc-1"), QStringLiteral("tr-1")}));
}

TEST(RecordLocks, SettledAdvancesAndSiblingsAreLookedUpForTheListedRecordsOnly)
{
    ListTestDb t;
    t.insert(t.record(QStringLiteral("adv-2"), 16, 100, {}, {},
                      QStringLiteral(R"({"adbi":{"advanceIncomeDate":1700000000000,"advanceMoney":"100"}})")));
    t.insert(t.record(QStringLiteral("i-a"), 14, 100, QStringLiteral("7-3")));
    t.insert(t.record(QStringLiteral("i-b"), 12, 10, QStringLiteral("7-3")));
    t.insert(t.record(QStringLiteral("j-a"), 14, 100, QStringLiteral("8-1")));
    t.insert(t.record(QStringLiteral("j-b"), 12, 10, QStringLiteral("8-1")));
    t.insert(t.record(QStringLiteral("plain"), 0, 100));
    // Picks stored records by id. The result follows the table's order and not that of the ids
    // given, and an id with no record is passed over.
    auto listedOf = [&t](std::initializer_list<const char*> ids) {
        std::vector<db::LedgerRecord> listed;
        for (const db::LedgerRecord& r : t.conn.selectRows(db::RecordsTable())) {
            for (const char* id : ids) {
                if (r.recordId == QLatin1String(id))
                    listed.push_back(r);
            }
        }
        return listed;
    };

    // The sibling of a listed half is counted even though it is not listed.
    const RecordLockSet one = readRecordLockSet(t.conn, listedOf({"i-a", "plain"}));
    // i-b is stored but not listed, and 7-3 still counts as shared. 8-1 also has two halves, but
    // neither is listed, so it stays out.
    EXPECT_EQ(one.siblingInstallmentKeys, QSet<QString>{QStringLiteral("7-3")});
    EXPECT_TRUE(one.settledAdvanceIds.isEmpty());

    const RecordLockSet other = readRecordLockSet(t.conn, listedOf({"adv-2", "j-b"}));
    EXPECT_EQ(other.siblingInstallmentKeys, QSet<QString>{QStringLiteral("8-1")});
    EXPECT_EQ(other.settledAdvanceIds, QSet<QString>{QStringLiteral("adv-2")});

    // An empty list must give empty sets and not fall back to all the records, though the table
    // holds two sibling pairs and a settled advance.
    const RecordLockSet none = readRecordLockSet(t.conn, {});
    EXPECT_TRUE(none.siblingInstallmentKeys.isEmpty());
    EXPECT_TRUE(none.settledAdvanceIds.isEmpty());
}

TEST(RecordLocks, EarlySettlementCoversItsPeriodAndLater)
{
    // A key is the plan id, a dash and the period. With plan 7 settled from 5, 7-4 stays free
    // while 7-5 and 7-6 are locked. The null period of plan 8 locks even its first one, plan 9 has
    // no entry, and a key without a dash locks nothing.
    const QHash<qint64, std::optional<qint64>> early{{7, 5}, {8, std::nullopt}};
    struct Case {
        const char* key;
        bool locked;
    } cases[] = {{"7-4", false}, {"7-5", true}, {"7-6", true}, {"8-1", true}, {"9-5", false}, {"x", false}};
    for (const Case& c : cases)
        EXPECT_EQ(isEarlySettledInstallmentKey(QString::fromUtf8(c.key), early), c.locked) << c.key;
}

// The delete lock of a record in the batch edit screen.
std::optional<QString> planDeleteLockReason(const QString& recordId, const std::optional<QString>& installment,
                                            const RecordLockSet& locks)
{
    // Only the id and the instalment key are filled in, as the locks tested here are looked up by
    // those two. The result is empty when no lock refuses the removal.
    db::LedgerRecord record;
    record.recordId = recordId;
    record.installment = installment;
    return refusalOf(locksOf(RecordFacts::of(record, locks.ownersOf(record))), RecordAction::batchRemove);
}

TEST(RecordLocks, DeleteLockMessagesInRuleOrder)
{
    RecordLockSet locks;
    locks.earlySettledInstallments.insert(3, std::nullopt);
    locks.savingsRecordIds.insert(QStringLiteral("s"));
    locks.fixedDepositRecordIds.insert(QStringLiteral("f"));
    // The record s is put under two owners on purpose, and the first call adds an early settled
    // instalment as a third. The instalment message must win, then the savings plan's; the deposit
    // message shows only for f, which has no other owner.
    locks.fixedDepositRecordIds.insert(QStringLiteral("s"));
    EXPECT_EQ(planDeleteLockReason(QStringLiteral("s"), QStringLiteral("3-1"), locks),
              QStringLiteral("提前结清生成的分期账单不支持直接删除，请前往分期详情管理"));
    EXPECT_EQ(planDeleteLockReason(QStringLiteral("s"), std::nullopt, locks),
              QStringLiteral("存钱计划打卡转账单不支持直接删除，请前往存钱计划管理"));
    EXPECT_EQ(planDeleteLockReason(QStringLiteral("f"), std::nullopt, locks),
              QStringLiteral("定期存款关联账单不支持直接删除，请前往定期存款详情管理"));
    EXPECT_FALSE(planDeleteLockReason(QStringLiteral("x"), QStringLiteral("4-1"), locks));
}

// The facts of given records come from the same statements limited to
// them: they agree with the lock set on every owner.
TEST(RecordFacts, OwnersOfTheGivenRecords)
{
    ListTestDb t;
    t.savingsDeposit(1, QStringLiteral("sav-1"));
    t.insert(t.record(QStringLiteral("sav-1"), 2, 100));
    t.insert(t.record(QStringLiteral("adv-1"), 9, 100));
    t.insert(t.record(QStringLiteral("exp-1"), 0, 100));
    t.insert(t.record(QStringLiteral("settle"), 1, 100, {}, {}, QStringLiteral(R"({"adbi_origin_id":"adv-1"})")));
    // A settlement naming an expense does not make the expense a settled advance.
    t.insert(t.record(QStringLiteral("odd"), 1, 100, {}, {}, QStringLiteral(R"({"adbi_origin_id":"exp-1"})")));
    t.insert(t.record(QStringLiteral("i-a"), 14, 100, QStringLiteral("7-3")));
    t.insert(t.record(QStringLiteral("i-b"), 12, 10, QStringLiteral("7-3")));
    // Period 6 lies past the settled period 5 and has no second half, so i-c is early settled
    // without being a sibling. i-a is the reverse: 7-3 lies before period 5 but has two halves.
    t.insert(t.record(QStringLiteral("i-c"), 14, 100, QStringLiteral("7-6")));
    t.insert(t.record(QStringLiteral("i-d"), 14, 100, QStringLiteral("8-1")));
    t.installmentPlan(7, QStringLiteral(R"({"settled_early":true,"settled_period":5})"));
    t.installmentPlan(8, QStringLiteral("not json"));
    t.insert(t.record(QStringLiteral("tr-1"), 2, 100));
    t.account(QStringLiteral("定期"), QStringLiteral(R"([{"money_minor":100,"transfer_record_id":"tr-1"}])"));

    const std::vector<db::LedgerRecord> all = t.conn.selectRows(db::RecordsTable());
    const std::vector<RecordFacts> facts = readRecordFacts(t.conn, all);
    // Facts come back one for each record and in the same order; the loop below pairs them by
    // index, so a shorter list must stop the test here.
    ASSERT_EQ(facts.size(), all.size());
    QHash<QString, RecordOwners> byId;
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(facts[i].type, recordTypeOf(all[i].type));
        EXPECT_EQ(facts[i].extraInfo, all[i].extraInfo);
        byId.insert(all[i].recordId, facts[i].owners);
    }
    // The flags are given by position: savings plan, fixed deposit, settlement records, early
    // settled, instalment sibling.
    auto owners = [](bool savings, bool deposit, bool settlements, bool early, bool sibling) {
        RecordOwners o;
        o.savingsPlan = savings;
        o.fixedDeposit = deposit;
        o.settlementRecords = settlements;
        o.earlySettled = early;
        o.installmentSibling = sibling;
        return o;
    };
    EXPECT_EQ(byId.value(QStringLiteral("sav-1")), owners(true, false, false, false, false));
    EXPECT_EQ(byId.value(QStringLiteral("adv-1")), owners(false, false, true, false, false));
    EXPECT_EQ(byId.value(QStringLiteral("exp-1")), owners(false, false, false, false, false));
    EXPECT_EQ(byId.value(QStringLiteral("i-a")), owners(false, false, false, false, true));
    EXPECT_EQ(byId.value(QStringLiteral("i-c")), owners(false, false, false, true, false));
    // Plan 8's data cannot be read, so it counts as not settled early and i-d has no owner.
    EXPECT_EQ(byId.value(QStringLiteral("i-d")), owners(false, false, false, false, false));
    EXPECT_EQ(byId.value(QStringLiteral("tr-1")), owners(false, true, false, false, false));

    // The lock set of the same list gives the same owners, but for the
    // settlement records it counts for any type.
    const RecordLockSet set = readRecordLockSet(t.conn, all);
    for (const db::LedgerRecord& r : all) {
        SCOPED_TRACE(r.recordId.toStdString());
        RecordOwners expected = byId.value(r.recordId);
        // The lock set stores the origin id that a settlement names without looking at the type of
        // the record behind it, so exp-1 is marked there, while its facts leave the flag off.
        if (r.recordId == QStringLiteral("exp-1"))
            expected.settlementRecords = true;
        EXPECT_EQ(set.ownersOf(r), expected);
    }

    // One record alone.
    const auto one = t.conn.selectRows(db::RecordsTable(), QStringLiteral("WHERE record_id = 'i-c'"));
    // The overload for a single record must still look up the instalment plan, or i-c would lose
    // its early settlement.
    EXPECT_EQ(readRecordFacts(t.conn, one.front()).owners, owners(false, false, false, true, false));
    EXPECT_TRUE(readRecordFacts(t.conn, std::vector<db::LedgerRecord>{}).empty());
}

} // namespace
} // namespace zm::ledger

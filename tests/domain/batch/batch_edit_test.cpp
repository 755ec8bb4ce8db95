#include "domain/batch/batch_edit.h"
#include "domain/ledger/record_lock.h"

#include "core/failure.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace zm;
using namespace zm::batch;

namespace {

ledger::RecordRelations batchRelations(const char* json = nullptr)
{
    return ledger::RecordRelations::parse(json ? std::optional<QString>(QString::fromUtf8(json)) : std::nullopt);
}
ledger::RecordExtra batchExtra(const char* json = nullptr)
{
    return ledger::RecordExtra::parse(json ? std::optional<QString>(QString::fromUtf8(json)) : std::nullopt);
}

QString refusal(const ledger::RecordExtra& extra, const std::optional<QString>& installment, bool deposit,
                bool settlements, bool savings, const ledger::RecordRelations& relations, int type)
{
    ledger::RecordOwners owners;
    owners.fixedDeposit = deposit;
    owners.settlementRecords = settlements;
    owners.savingsPlan = savings;
    const ledger::RecordFacts facts{ledger::recordTypeOf(type), BigInt(100),    installment,
                                    relations.encode(),         extra.encode(), owners};
    try {
        checkAllowed(ledger::locksOf(facts), ledger::RecordAction::batchEdit);
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::validation);
        return f.message();
    }
    return QString();
}

qint64 dateTimeMs(const QDate& d, int h, int m, int s, int ms)
{
    return QDateTime(d, QTime(h, m, s, ms), Qt::LocalTime).toMSecsSinceEpoch();
}

} // namespace

TEST(BatchEditRulesTest, ProtectionsInOrder)
{
    const QString m1 = "选中的账单包含退款或报销收款子记录，无法直接批量编辑";
    const QString m2 = "选中的账单包含转账手续费子单，请编辑对应的转账主账单";
    const QString m3 = "选中的账单包含分期生成记录，请前往分期详情管理";
    const QString m4 = "选中的账单包含预收/预支结算记录，无法直接批量编辑";
    const QString m5 = "选中的账单包含已结算或部分结算的预收/预支记录，不能再编辑";
    const QString m6 = "选中的账单包含存钱计划打卡记录，请前往存钱计划管理";
    const QString m7 = "选中的账单包含定期存款关联记录，请前往定期存款管理";
    const auto none = std::optional<QString>();
    const auto refundChild = batchRelations(R"({"lrefundi":{"rfobid":"r1"}})");

    EXPECT_EQ(refusal(batchExtra(), none, false, false, false, batchRelations(), 15), m1); // even with empty links
    EXPECT_EQ(refusal(batchExtra(), none, false, false, false, refundChild, 0), m1);
    EXPECT_EQ(
        refusal(batchExtra(), none, false, false, false, batchRelations(R"({"lreimbursei":{"riobid":" r2 "}})"), 3),
        m1);
    EXPECT_EQ(refusal(batchExtra(), QStringLiteral("3-1"), false, false, false, refundChild, 0), m1); // order decides
    EXPECT_EQ(
        refusal(batchExtra(), none, false, false, false, batchRelations(R"({"ltfeei":{"tff":0,"tfobid":"t1"}})"), 12),
        m2);
    EXPECT_EQ(refusal(batchExtra(), QStringLiteral("3-1"), false, false, false, batchRelations(), 0), m3);
    EXPECT_EQ(refusal(batchExtra(), QStringLiteral("  "), false, false, false, batchRelations(), 14), m3);
    EXPECT_EQ(refusal(batchExtra(), none, false, false, false, batchRelations(), 13), m3);
    EXPECT_EQ(refusal(batchExtra(R"({"adbi_origin_id":"a1"})"), none, false, false, false, batchRelations(), 1), m4);
    EXPECT_EQ(refusal(batchExtra(R"({"advanceIncomeDate":1700000000000,"advanceMoney":"500"})"), none, false, false,
                      false, batchRelations(), 9),
              m5);
    EXPECT_EQ(refusal(batchExtra(), none, false, true, false, batchRelations(), 16), m5);
    EXPECT_EQ(refusal(batchExtra(), none, false, false, true, batchRelations(), 2), m6);
    EXPECT_EQ(refusal(batchExtra(), none, true, false, false, batchRelations(), 2), m7);
    EXPECT_EQ(refusal(batchExtra(), none, false, false, false, batchRelations(), 17), m7);

    // What passes: a whitespace instalment key, a fee without a parent transfer,
    // parents that only list children, transfers and loans.
    EXPECT_EQ(refusal(batchExtra(), QStringLiteral("  "), false, false, false, batchRelations(), 0), QString());
    EXPECT_EQ(
        refusal(batchExtra(), none, false, false, false, batchRelations(R"({"ltfeei":{"tff":0,"tfobid":" "}})"), 12),
        QString());
    EXPECT_EQ(refusal(batchExtra(), none, false, false, false,
                      batchRelations(R"({"lrefundi":{"rfbinfo":[{"lbid":"c","lbm":"5"}]}})"), 0),
              QString());
    for (int type : {2, 4, 5, 7, 10})
        EXPECT_EQ(refusal(batchExtra(), none, false, false, false, batchRelations(), type), QString()) << type;
}

TEST(BatchEditRulesTest, AssetSlots)
{
    EXPECT_EQ(batchEditableAssetSlot(batchRelations(), ledger::recordTypeOf(12)), BatchAssetSlot::assetColumn);
    EXPECT_EQ(batchEditableAssetSlot(batchRelations(R"({"ltfeei":{"tfobid":"t1"}})"), ledger::recordTypeOf(12)),
              BatchAssetSlot::unsupported);
    EXPECT_EQ(batchEditableAssetSlot(batchRelations(), ledger::recordTypeOf(3)), BatchAssetSlot::fromAssetColumn);
    for (int type : {0, 1, 9, 11, 16})
        EXPECT_EQ(batchEditableAssetSlot(batchRelations(), ledger::recordTypeOf(type)), BatchAssetSlot::assetColumn)
            << type;
    for (int type : {2, 4, 5, 6, 7, 8, 10, 13, 14, 15, 17})
        EXPECT_EQ(batchEditableAssetSlot(batchRelations(), ledger::recordTypeOf(type)), BatchAssetSlot::unsupported)
            << type;
    EXPECT_EQ(batchEditableAssetSlot(batchRelations(), ledger::recordTypeOf(0), QStringLiteral("1-1")),
              BatchAssetSlot::unsupported);
    EXPECT_EQ(batchEditableAssetSlot(batchRelations(), ledger::recordTypeOf(0), std::nullopt,
                                     batchExtra(R"({"adbi_origin_id":"x"})")),
              BatchAssetSlot::unsupported);
    EXPECT_EQ(batchEditableAssetSlot(batchRelations(R"({"lrefundi":{"rfobid":"r"}})"), ledger::recordTypeOf(1)),
              BatchAssetSlot::unsupported);
}

TEST(BatchEditRulesTest, CurrencyCompatibility)
{
    auto check = [](std::optional<QString> oldCur, qint64 oldId, std::optional<ledger::CurrencySnapshot> snap,
                    std::optional<QString> newCur, qint64 newId) -> QString {
        try {
            validateBatchAssetCurrencyCompatibility(oldCur, oldId, snap, newCur, newId);
            return QString();
        } catch (const Failure& f) {
            return f.message();
        }
    };
    EXPECT_EQ(check(QString("USD"), 1, std::nullopt, QString("CNY"), 2),
              QStringLiteral("目标账户币种（CNY）与账单原入账币种（USD）不一致，无法批量修改账户"));
    EXPECT_EQ(check(QString("USD"), 1, std::nullopt, std::nullopt, -1),
              QStringLiteral("目标账户币种（CNY）与账单原入账币种（USD）不一致，无法批量修改账户"));
    EXPECT_EQ(check(QString(" usd "), 1, std::nullopt, QString("USD"), 2), QString());
    EXPECT_EQ(check(std::nullopt, 1, std::nullopt, std::nullopt, -1), QString()); // missing account counts as CNY
    EXPECT_EQ(check(QString("CNY"), -1, std::nullopt, QString("  "), 3), QString());

    ledger::CurrencySnapshot hkd;
    hkd.sourceCurrency = QStringLiteral("USD");
    hkd.sourceMinor = 100;
    hkd.accountCurrency = QStringLiteral("hkd");
    hkd.accountMinor = 780;
    EXPECT_EQ(check(QString("USD"), 1, hkd, QString("USD"), 2),
              QStringLiteral("目标账户币种（USD）与账单原入账币种（HKD）不一致，无法批量修改账户"));
    EXPECT_EQ(check(QString("USD"), 1, hkd, QString("HKD"), 2), QString());
    hkd.accountCurrency = QStringLiteral(" ");
    EXPECT_EQ(check(QString("CNY"), 1, hkd, QString("CNY"), 2), QString());
}

TEST(BatchEditRulesTest, ShiftKeepsTheClock)
{
    for (const char* zone : {"Asia/Shanghai", "America/New_York"}) {
        test::ScopedTimeZone pin(zone);
        const QDate target(2024, 3, 10); // New York switches to summer time that day
        const auto late = shiftRecordDatePreservingClock(true, dateTimeMs(QDate(2024, 1, 5), 23, 59, 59, 999), target);
        EXPECT_EQ(late.recordTimeMs, dateTimeMs(target, 23, 59, 59, 998)) << zone;
        EXPECT_EQ(late.feeTimeMs, dateTimeMs(target, 23, 59, 59, 999));
        const auto morning = shiftRecordDatePreservingClock(true, dateTimeMs(QDate(2024, 1, 5), 10, 0, 0, 0), target);
        EXPECT_EQ(morning.recordTimeMs, dateTimeMs(target, 10, 0, 0, 0));
        EXPECT_EQ(morning.feeTimeMs, dateTimeMs(target, 10, 0, 0, 1));
        const auto alone = shiftRecordDatePreservingClock(false, dateTimeMs(QDate(2024, 6, 1), 7, 8, 9, 10), target);
        EXPECT_EQ(alone.recordTimeMs, dateTimeMs(target, 7, 8, 9, 10));
        EXPECT_FALSE(alone.feeTimeMs.has_value());
    }
}

TEST(BatchEditRulesTest, TagMerge)
{
    EXPECT_EQ(mergeBatchTags({"c", "a"}, {"b", "a"}, {"b"}), (QStringList{"a", "c"}));
    EXPECT_EQ(mergeBatchTags({"a"}, {"b", "a"}, {"a"}), (QStringList{"b", "a"}));
    EXPECT_EQ(mergeBatchTags({"z", "m"}, {" ", " x ", "x", ""}, {}), (QStringList{"x", "m", "z"}));
}

// The reimbursement forms as values: the amount rule, receipt times in a
// plain and a daylight-saving zone, the accounts offered, and the drafts with
// their payloads.
#include "features/reimburse/reimburse_form.h"

#include "domain/entry/plain_amount.h"
#include "support/failure_expect.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::reimburse;

// Accepted text becomes minor units: "12." gives 12 × 100 = 1200 and ".5" gives 50. The upper
// limit is inclusive, so 88888888888.00 passes and one minor unit more is refused. Blank text has
// its own message, different from that of a lone ".", and a thousands separator is refused, not
// skipped.
TEST(ReimburseFormTest, AmountParsing)
{
    const struct {
        const char* text;
        qint64 minor; // -1: refused
        const char* message;
    } cases[] = {
        {".", -1, "请输入有效报销金额"},
        {"", -1, "请输入报销金额"},
        {"   ", -1, "请输入报销金额"},
        {"12.", 1200, nullptr},
        {".5", 50, nullptr},
        {" 0.01 ", 1, nullptr},
        {"0", -1, "报销金额须大于 0"},
        {"0.00", -1, "报销金额须大于 0"},
        {"88888888888.00", 8888888888800, nullptr},
        {"88888888888.01", -1, "金额不能超过 88888888888.00"},
        {"1,000", -1, "请输入十进制金额"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        if (c.minor >= 0) {
            EXPECT_EQ(parsePositiveAmount(text).units(), c.minor);
            EXPECT_EQ(parsePositiveAmount(text).currency(), QStringLiteral("CNY"));
        } else {
            expectFailure([&] { parsePositiveAmount(text); }, FailureCode::validation, QString::fromUtf8(c.message));
            // The try variant refuses the same texts, but with an empty optional in place of the
            // failure.
            EXPECT_FALSE(tryParsePositiveAmount(text).has_value());
        }
    }
    // What the field lets through: no letters, no third decimal.
    EXPECT_EQ(entry::filterPlainAmountInput(QStringLiteral("12a")), QStringLiteral("12"));
    EXPECT_EQ(entry::filterPlainAmountInput(QStringLiteral("1.234")), QStringLiteral("1.23"));
}

TEST(ReimburseFormTest, ReceiptTimeIsNowTodayAndNowsTimeOfDayOtherwise)
{
    for (const char* zone : {"Asia/Shanghai", "Europe/Berlin"}) {
        SCOPED_TRACE(zone);
        // The zone must be set before localDt and localMs run, because they turn local clock times
        // into instants.
        const ScopedTimeZone tz(zone);
        // Berlin moves to summer time on this very day. The day before therefore lies at another
        // UTC offset: taking 24 hours off 14:25 would land on 13:25 local time, whereas the
        // expected value keeps 14:25:07.345.
        const QDateTime now = localDt(2024, 3, 31, 14, 25, 7, 345);
        EXPECT_EQ(composeRecordTimeMs(QDate(2024, 3, 31), now), now.toMSecsSinceEpoch());
        EXPECT_EQ(composeRecordTimeMs(QDate(2024, 3, 30), now), localMs(2024, 3, 30, 14, 25, 7, 345));
    }
    // 02:30 does not exist on 31 March 2024 in Berlin: a valid time of that day.
    const ScopedTimeZone berlin("Europe/Berlin");
    // Here "now" is 2 April at 02:30 and the chosen day is 31 March, when Berlin clocks jump from
    // 02:00 to 03:00.
    const QDateTime night = localDt(2024, 4, 2, 2, 30);
    const qint64 ms = composeRecordTimeMs(QDate(2024, 3, 31), night);
    const QDateTime back = QDateTime::fromMSecsSinceEpoch(ms);
    EXPECT_TRUE(back.isValid());
    EXPECT_EQ(back.date(), QDate(2024, 3, 31));
    // Only the day and the minute are fixed, so 01:30 and 03:30 would both do; the direction in
    // which the gap is left stays open.
    EXPECT_EQ(back.time().minute(), 30);
}

TEST(ReimburseFormTest, OfferedAccountsHoldTheBillsCurrencyInEveryBook)
{
    const auto account = [](qint64 id, std::optional<QString> currency) {
        db::Asset a{};
        a.id = id;
        a.name = QString::number(id);
        a.currency = std::move(currency);
        return a;
    };
    // Account 1 has no currency and counts as CNY; account 2 matches after trimming and ignoring
    // case. Accounts 1, 2 and 3 have no binding, which makes them available in every book.
    const std::vector<db::Asset> accounts = {account(1, std::nullopt), account(2, QStringLiteral(" cny ")),
                                             account(3, QStringLiteral("USD")), account(4, QStringLiteral("CNY")),
                                             account(5, QStringLiteral("CNY"))};
    // Pairs of account and book: account 4 belongs to book 2 only, account 5 to books 1 and 2.
    const std::vector<db::AssetBook> bindings = {{4, 2}, {5, 1}, {5, 2}};
    const auto ids = [](const std::vector<db::Asset>& rows) {
        std::vector<qint64> out;
        for (const db::Asset& a : rows)
            out.push_back(a.id);
        return out;
    };
    EXPECT_EQ(ids(assetsForCurrencyAndBooks(accounts, bindings, QStringLiteral("CNY"), {1})),
              (std::vector<qint64>{1, 2, 5}));
    // A blank currency is taken as CNY. With two books an account must be bound to both, so 4
    // drops out because it lacks book 1, while 5 stays.
    EXPECT_EQ(ids(assetsForCurrencyAndBooks(accounts, bindings, QStringLiteral(" "), {1, 2})),
              (std::vector<qint64>{1, 2, 5}));
    // Asking for book 2 alone brings account 4 back.
    EXPECT_EQ(ids(assetsForCurrencyAndBooks(accounts, bindings, QStringLiteral("cny"), {2})),
              (std::vector<qint64>{1, 2, 4, 5}));
    EXPECT_EQ(ids(assetsForCurrencyAndBooks(accounts, bindings, QStringLiteral("usd"), {1})), (std::vector<qint64>{3}));
    EXPECT_TRUE(assetsForCurrencyAndBooks(accounts, bindings, QStringLiteral("JPY"), {1}).empty());
}

TEST(ReimburseFormTest, DraftsCarryTheirPayloads)
{
    const ScopedTimeZone tz("Asia/Shanghai");
    const QDateTime now = localDt(2025, 6, 10, 9, 0);
    // The chosen day is the day of "now", so the record time is exactly "now". The text "40"
    // becomes 4000 minor units and the remark loses its outer spaces.
    const auto single = draftOf(SingleReimburseForm{QStringLiteral("bill"), QStringLiteral("40"), 7, QDate(2025, 6, 10),
                                                    QStringLiteral(" 回款 ")},
                                now);
    EXPECT_EQ(single.draft.amount, Money::minor(4000));
    EXPECT_EQ(single.draft.assetId, 7);
    EXPECT_EQ(single.draft.recordTime, now.toMSecsSinceEpoch());
    EXPECT_EQ(single.draft.remark, QStringLiteral("回款"));
    // Compared as exact text, so the order of the fields, the units written as a string and the
    // trimmed remark are all part of what is fixed here.
    EXPECT_EQ(single.payload.dump(),
              R"(["single-reimburse","bill",{"units":"4000","scale":2,"currency":"CNY"},7,)"
                  + std::to_string(now.toMSecsSinceEpoch()) + R"(,"回款"])");
    // Account -1 is not the cause of this refusal: the batch below gets a draft with the same
    // value. The zero amount is.
    EXPECT_FAILURE(
        draftOf(SingleReimburseForm{QStringLiteral("bill"), QStringLiteral("0"), -1, QDate(2025, 6, 10), {}}, now),
        validation, "报销金额须大于 0");

    // Row b has nothing pending and is left out of both draft and payload, which moves c to index
    // 1. The rows carry bare minor units and take the currency of the batch.
    BatchReimburseForm batch{{{QStringLiteral("a"), 1000}, {QStringLiteral("b"), 0}, {QStringLiteral("c"), 3050}},
                             QStringLiteral("USD"),
                             -1,
                             QDate(2025, 6, 9),
                             QStringLiteral("合并")};
    const auto merged = draftOf(batch, now);
    ASSERT_EQ(merged.draft.items.size(), 2u);
    EXPECT_EQ(merged.draft.items[1].originId, QStringLiteral("c"));
    EXPECT_EQ(merged.draft.items[1].amount, Money::minor(3050, QStringLiteral("USD")));
    // The day before "now", at the time of day of "now", 09:00.
    EXPECT_EQ(merged.draft.recordTime, localMs(2025, 6, 9, 9, 0));
    EXPECT_EQ(merged.payload.dump(),
              R"(["batch-session",[["a",{"units":"1000","scale":2,"currency":"USD"}],)"
              R"(["c",{"units":"3050","scale":2,"currency":"USD"}]],-1,)"
                  + std::to_string(merged.draft.recordTime) + R"(,"合并"])");
    // When dropping the zero rows leaves none, the draft is refused instead of being made empty.
    batch.rows = {{QStringLiteral("a"), 0}};
    EXPECT_FAILURE(draftOf(batch, now), validation, "所选报销单已无剩余待报金额");
}

} // namespace zm::test

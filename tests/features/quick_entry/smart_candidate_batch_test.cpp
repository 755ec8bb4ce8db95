// The smart quick entry's batch booking over a real ledger file and the
// real OcrService: the ticked candidates booked in one command and the
// unticked ones kept, an emptied list clearing the input, the default
// account (an unusable one ignored), one booking per press, a refusal that
// keeps the list, and a list that a parse replaced during the booking kept
// whole.
#include "features/quick_entry/smart_candidate_batch.h"

#include "data/db/tables/record_table.h"
#include "platform/credential_store.h"
#include "features/framework/shell_messages.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QObject>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::quick_entry;
using recognition::OcrBillCandidate;

namespace {

QString sqb(const char* text) { return QString::fromUtf8(text); }

// gtest builds a new fixture for each test, so each starts with its own ledger file, an empty
// state and sequence 0. Within one test the state, the command ids and the counter carry over from
// one booking to the next.
class SmartBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ids are all qint64, so the tuple returned below must keep the order of this tie; a
        // swap would compile and hand the tests the wrong ids.
        std::tie(food, wechat, closed) = buildLedger(database, [](LedgerBuilder& b) {
            const qint64 meals = b.category(ledger::kDefaultBookId, QStringLiteral("餐饮"));
            const qint64 shut = b.account(QStringLiteral("旧卡"));
            b.accountStatus(shut, 2);
            return std::tuple{meals, b.account(QStringLiteral("微信")), shut};
        });
        // Only 微信 is listed. The account in closed exists in the ledger, but usableBatchDefault
        // gets nothing besides an id and this list, so being absent here is what makes it drop out
        // as a default.
        accounts = {{wechat, sqb("微信"), sqb("CNY")}};
    }
    void TearDown() override { await(database->close()); }

    OcrBillCandidate bill(int index, qint64 units, const char* remark, bool selected = true)
    {
        OcrBillCandidate c;
        c.index = index;
        // Amounts are in minor units: 2550 stands for 25.50. The bill gets no account of its own,
        // so the batch default can apply to it.
        c.money = Money::minor(units);
        c.remark = sqb(remark);
        c.title = sqb(remark);
        c.categoryId = food;
        c.recordTime = 1767000000000;
        c.selected = selected;
        return c;
    }
    SmartBatchContext context()
    {
        SmartBatchContext c;
        c.ocr = ocr;
        c.commandIds = ids;
        // The lambdas read the fixture's members when they are called, so the fixture must outlive
        // each running booking. The counter goes on over repeated contexts instead of restarting
        // at 0.
        c.nextSequence = [this] { return sequence++; };
        c.messenger = &messages;
        c.isShown = [this] { return shown; };
        return c;
    }
    bool book(std::optional<qint64> defaultAssetId = std::nullopt, bool hasOnCompleted = false)
    {
        // The returned bool is no sign of success: a booking that went through also gives false
        // unless hasOnCompleted is set. Tests read the outcome from the state and the ledger.
        return await(
            confirmSmartBatch(&state, 1, usableBatchDefault(defaultAssetId, accounts), hasOnCompleted, context()));
    }
    std::vector<db::LedgerRecord> records()
    {
        return await(database->read([](db::Connection& c) { return c.selectRows(db::RecordsTable()); }));
    }

    TempDir dir;
    // dir must stay declared before this member: the initialiser asks it for the path, and members
    // are destroyed in reverse, so the folder goes only after the fixture has let go of the
    // database.
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::shared_ptr<recognition::OcrService> ocr = std::make_shared<recognition::OcrService>(
        database, std::make_shared<ledger::LedgerService>(database), net::HttpClientFactory{}, nullptr, nullptr,
        std::make_shared<platform::InMemoryCredentialStore>());
    QObject parent;
    ShellMessages messages{&parent};
    std::shared_ptr<fw::CommandIds> ids = std::make_shared<fw::CommandIds>();
    QList<CandidateAccount> accounts;
    SmartBatchState state;
    qint64 food = 0;
    qint64 wechat = 0;
    qint64 closed = 0;
    qint64 sequence = 0;
    bool shown = true;
};

} // namespace

TEST_F(SmartBatchTest, TheTickedAreBookedAndTheUntickedStayWithTheInput)
{
    state.list.replace({bill(0, 2550, "午饭"), bill(1, 1200, "咖啡", false)});
    EXPECT_EQ(batchButtonText(state.submitting, state.list.tickedCount()), sqb("批量入账 (1)"));
    EXPECT_FALSE(book());
    const auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].moneyMinor, 2550);
    EXPECT_EQ(rows[0].assetId, -1);
    EXPECT_EQ(messages.text(), sqb("已成功批量入账 1 笔账单"));
    EXPECT_EQ(state.info, sqb("已成功批量入账 1 笔账单"));
    ASSERT_EQ(state.list.items.size(), 1);
    EXPECT_EQ(state.list.items[0].remark, sqb("咖啡"));
    EXPECT_FALSE(state.inputCleared);
    EXPECT_FALSE(state.submitting);

    // Nothing ticked now: refused before any work.
    EXPECT_FALSE(book());
    EXPECT_EQ(state.error, sqb("请至少勾选一笔需要入账的记录"));
    EXPECT_EQ(records().size(), 1u);

    // The last one ticked and booked: the section goes, the input with it.
    state.list.update(1, state.list.items[0].copyWith({.selected = true}));
    // The update above finds the bill by its own index 1 and not by its position, which is 0 now
    // that the lunch has left the list.
    EXPECT_FALSE(book());
    EXPECT_TRUE(state.list.items.isEmpty());
    EXPECT_TRUE(state.inputCleared);
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(SmartBatchTest, TheDefaultAccountAppliesWhileItIsACandidate)
{
    state.list.replace({bill(0, 2550, "午饭")});
    book(wechat);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].assetId, wechat);

    state.list.replace({bill(0, 1000, "晚饭")});
    book(closed); // no longer a candidate account: ignored
    ASSERT_EQ(records().size(), 2u);
    // The rows are read without asking for an order, so the second booking is picked out by its
    // amount, which the first one does not share.
    for (const db::LedgerRecord& r : records())
        if (r.moneyMinor == 1000)
            EXPECT_EQ(r.assetId, -1);
}

TEST_F(SmartBatchTest, OnePressBooksOnceAndARefusalKeepsTheList)
{
    state.list.replace({bill(0, 2550, "午饭")});
    // A QCoro task starts at the call and runs to its first suspension, so submitting is already
    // set when the call returns. The task is kept and awaited below, before the rows are counted
    // and the database is closed.
    QCoro::Task<bool> running = confirmSmartBatch(&state, 1, std::nullopt, false, context());
    EXPECT_TRUE(state.submitting);
    EXPECT_EQ(batchButtonText(state.submitting, 1), sqb("入账中…"));
    EXPECT_FALSE(await(confirmSmartBatch(&state, 1, std::nullopt, false, context()))); // the second press
    await(std::move(running));
    EXPECT_EQ(records().size(), 1u);

    OcrBillCandidate refused = bill(0, 100, "旧卡消费");
    refused.assetId = 9999; // no such account
    state.list.replace({refused});
    book();
    ASSERT_TRUE(state.error);
    EXPECT_FALSE(state.error->isEmpty());
    EXPECT_EQ(state.list.items.size(), 1); // unchanged
    EXPECT_FALSE(state.submitting);
    EXPECT_EQ(records().size(), 1u);

    // With onCompleted the host is told and the list stays.
    state.list.replace({bill(0, 300, "茶")});
    EXPECT_TRUE(book(std::nullopt, true));
    EXPECT_EQ(state.list.items.size(), 1);
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(SmartBatchTest, AListAParseReplacedDuringTheBookingStays)
{
    state.list.replace({bill(0, 2550, "午饭")});
    QCoro::Task<bool> running = confirmSmartBatch(&state, 1, std::nullopt, false, context());
    // The new first bill has index 0 like the one being booked, so an index alone cannot tell the
    // two lists apart; a clean-up by index would remove a bill that was not booked.
    state.list.replace({bill(0, 900, "新的一笔"), bill(1, 800, "另一笔")}); // the parse's list
    await(std::move(running));
    EXPECT_EQ(records().size(), 1u);
    ASSERT_EQ(state.list.items.size(), 2);
    EXPECT_TRUE(state.list.items[0].selected);
    EXPECT_EQ(state.list.items[0].remark, sqb("新的一笔"));
    EXPECT_FALSE(state.inputCleared);
    EXPECT_EQ(state.info, sqb("已成功批量入账 1 笔账单"));
}

TEST(SmartBatchPayload, OnlyTheTickedInListOrder)
{
    OcrBillCandidate a;
    a.index = 0;
    a.money = Money::minor(2550);
    a.remark = sqb("午饭");
    a.categoryId = 3;
    OcrBillCandidate b = a;
    b.index = 1;
    b.selected = false;
    const nlohmann::ordered_json p = batchPayload(7, 1, std::nullopt, {a, b});
    // 7, 1 and null are the leading arguments in order, and the one inner list is a. Since b is a
    // copy that differs only in index and tick, a second inner list would mean the tick was
    // ignored. The units are sent as a string.
    EXPECT_EQ(p.dump(),
              std::string(
                  R"(["smart-quick-batch",7,1,null,[0,0,{"units":"2550","scale":2,"currency":"CNY"},3,null,"午饭"]])"));
}

} // namespace zm::test

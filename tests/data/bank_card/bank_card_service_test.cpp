// Bank-card memos: ordering of new and reordered cards, field refusals,
// linked accounts, the payload of typed numbers and the journal.
#include "data/db/database.h"
#include "data/ledger/ledger_fixture.h"
#include "data/bank_card/bank_card_service.h"
#include "data/command/tool_commands.h"

namespace zm::test {
using namespace zm::bank_card;
namespace {

// Runs the service's static command builders through the fixture's synchronous runner on conn.
// commandSeq feeds both the generated command id and the clock passed to a save, so cards saved
// without an explicit id get distinct, rising times.
class BankCardServiceTest : public LedgerFixture {
protected:
    // The blanks and the hyphen are deliberate: the number, the owner and the blank remark all
    // need clean-up before storage. Colour and linked account stay unset.
    BankCardDraft draft(const QString& name = QStringLiteral("招行")) const
    {
        BankCardDraft d;
        d.cardType = 1;
        d.cardName = name;
        d.cardNo = QStringLiteral("6222 0212-3456 7890");
        d.cardOwner = QStringLiteral(" 张三 ");
        d.remark = QStringLiteral(" ");
        return d;
    }
    // An id of nullopt creates a card, a value edits that card. Passing a commandId leaves
    // commandSeq alone, so two calls with the same explicit id also run at the same time value, as
    // a replay test needs.
    qint64 saveCard(const BankCardDraft& d, std::optional<qint64> id = std::nullopt, QString commandId = QString())
    {
        if (commandId.isEmpty())
            commandId = QStringLiteral("card-%1").arg(++commandSeq);
        return resultAsId(
            runCommandIn(conn, kNow + commandSeq, commandId, BankCardService::saveBankCardCommand(id, d)));
    }
    QList<qint64> listedIds()
    {
        QList<qint64> ids;
        for (const db::BankCard& c : BankCardService::listBankCards(conn, std::nullopt))
            ids << c.id;
        return ids;
    }
};

TEST_F(BankCardServiceTest, NewCardsGoToTheTopAndReorderingSetsPositions)
{
    const qint64 a = saveCard(draft());
    const auto stored = BankCardService::listBankCards(conn, std::nullopt);
    ASSERT_EQ(stored.size(), 1u);
    // Even in an empty table the first card gets -1 rather than 0.
    EXPECT_EQ(stored[0].sort, -1);
    EXPECT_EQ(stored[0].cardNo, QStringLiteral("6222021234567890"));
    EXPECT_EQ(stored[0].cardOwner, QStringLiteral("张三"));
    EXPECT_EQ(stored[0].remark, QString());
    EXPECT_FALSE(stored[0].cardColor.has_value());
    const qint64 b = saveCard(draft(QStringLiteral("工行")));
    const qint64 c = saveCard(draft(QStringLiteral("建行")));
    EXPECT_EQ(listedIds(), (QList<qint64>{c, b, a}));
    // 999 names no card. The reorder passes over it instead of failing, and the three real cards
    // still take the order given.
    runCommandIn(conn, kNow, QStringLiteral("r"), BankCardService::reorderBankCardsCommand({a, b, c, 999}));
    EXPECT_EQ(listedIds(), (QList<qint64>{a, b, c}));
    const qint64 d = saveCard(draft(QStringLiteral("新")));
    EXPECT_EQ(listedIds().first(), d);
    // Equal sorts: newer first, then the higher id.
    conn.execute(QStringLiteral("UPDATE bank_card SET sort = 0, create_date = 5"));
    // The update made the dates equal as well as the sorts, so the id alone decides this order.
    EXPECT_EQ(listedIds(), (QList<qint64>{d, c, b, a}));
    // Type 0 is a real filter value, unlike nullopt. The saved cards have type 1, so none match.
    EXPECT_EQ(BankCardService::listBankCards(conn, 0).size(), 0u);
}

TEST_F(BankCardServiceTest, RefusalsWriteNothing)
{
    const qint64 loan = addAccount(QStringLiteral("借款"), 0, std::nullopt, 4);
    const qint64 settled = addAccount(QStringLiteral("旧卡"), 0, std::nullopt, 0, 2);
    BankCardDraft bad = draft();
    bad.cardType = 2;
    EXPECT_FAILURE(saveCard(bad), validation, "无效的银行卡类型 2");
    // The draft is rebuilt before the next wrong field goes in; otherwise the invalid type 2 would
    // still be there and could be refused first.
    bad = draft();
    bad.cardColor = QStringLiteral("red");
    EXPECT_FAILURE(saveCard(bad), validation, "卡片颜色格式无效");
    bad = draft();
    bad.cardAssetId = loan;
    EXPECT_FAILURE(saveCard(bad), validation, "不能关联借贷账户");
    bad.cardAssetId = 999;
    EXPECT_FAILURE(saveCard(bad), validation, "关联的资产账户不存在");
    // Editing an absent id is a conflict, not a validation failure, because the draft itself is
    // valid.
    EXPECT_FAILURE(saveCard(draft(), 42), conflict, "银行卡记录不存在或已删除");
    EXPECT_EQ(count(QStringLiteral("bank_card")), 0);

    BankCardDraft linked = draft();
    // A settled account may still be linked, whereas the lending account above may not.
    linked.cardAssetId = settled;
    linked.cardColor = QStringLiteral(" abcdef|icon:bank_x ");
    const qint64 id = saveCard(linked);
    // The colour is trimmed, upper-cased and given its leading #, while the icon part after the
    // bar keeps its lower case.
    EXPECT_EQ(BankCardService::listBankCards(conn, 1).front().cardColor, QStringLiteral("#ABCDEF|icon:bank_x"));
    runCommandIn(conn, kNow, QStringLiteral("del"), BankCardService::deleteBankCardCommand(id));
    // The repeated id del is answered from the journal, so it succeeds although the card is gone.
    // The new id del2 really runs and finds nothing to delete.
    runCommandIn(conn, kNow, QStringLiteral("del"), BankCardService::deleteBankCardCommand(id));
    EXPECT_FAILURE(runCommandIn(conn, kNow, QStringLiteral("del2"), BankCardService::deleteBankCardCommand(id)),
                   conflict, "银行卡记录不存在或已删除");
}

TEST_F(BankCardServiceTest, TypedSeparatorsDoNotChangeThePayloadAndReplaysCreateOneCard)
{
    BankCardDraft spaced = draft();
    BankCardDraft bare = draft();
    bare.cardNo = QStringLiteral("6222021234567890");
    bare.cardOwner = QStringLiteral("张三");
    // payload() works on cleaned values, so "6222 0212-3456 7890" and "6222021234567890" count as
    // the same submission. Without that, a retry typed differently would be refused as changed
    // content.
    EXPECT_EQ(commandPayloadHash(spaced.payload()), commandPayloadHash(bare.payload()));
    const qint64 first = saveCard(spaced, std::nullopt, QStringLiteral("same"));
    EXPECT_EQ(saveCard(bare, std::nullopt, QStringLiteral("same")), first);
    EXPECT_EQ(count(QStringLiteral("bank_card")), 1);
    EXPECT_FAILURE(saveCard(draft(QStringLiteral("别")), std::nullopt, QStringLiteral("same")), conflict,
                   "同一提交标识的内容发生变化");
    // An edit keeps sort and creation date.
    const db::BankCard before = BankCardService::listBankCards(conn, std::nullopt).front();
    saveCard(draft(QStringLiteral("改名")), first);
    const db::BankCard after = BankCardService::listBankCards(conn, std::nullopt).front();
    EXPECT_EQ(after.cardName, QStringLiteral("改名"));
    EXPECT_EQ(after.sort, before.sort);
    EXPECT_EQ(after.createDate, before.createDate);
}

// Covers the asynchronous API on a file database with a fixed clock, including the watch stream
// that the fixture-based tests leave out.
TEST(BankCardServiceAwaited, SaveReadAndWatch)
{
    TempDir dir;
    auto database =
        db::openDatabaseFile(dir.file(QStringLiteral("b.sqlite")), db::DatabaseOptions{[] { return kNow; }, {}});
    BankCardService service(database);
    std::vector<db::BankCard> seen;
    int emissions = 0;
    auto subscription = service.watchBankCards(std::nullopt, [&](std::vector<db::BankCard> cards) {
        seen = std::move(cards);
        ++emissions;
    });
    BankCardDraft d;
    d.cardName = QStringLiteral("卡");
    d.cardNo = QStringLiteral("12345678");
    const qint64 id = await(service.saveBankCard(QStringLiteral("s"), std::nullopt, d));
    EXPECT_EQ(await(service.saveBankCard(QStringLiteral("s"), std::nullopt, d)), id);
    EXPECT_EQ(await(service.getBankCard(id))->cardName, QStringLiteral("卡"));
    EXPECT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    await(service.deleteBankCard(QStringLiteral("d"), id));
    EXPECT_FALSE(await(service.getBankCard(id)).has_value());
    // The count is a lower bound because the stream may also deliver the list as it stood before
    // the save.
    EXPECT_TRUE(waitUntil([&] { return seen.empty() && emissions >= 2; }));
    // The callback writes to seen and emissions by reference, so the subscription ends before the
    // database closes and before those locals go out of scope.
    subscription.reset();
    await(database->close());
}

} // namespace
} // namespace zm::test

/*
 * Runs the MCP record tools against a seeded ledger and then reads the tables back, so a test sees
 * both the JSON answer and what was stored. The base fixture seeds accounts and tags and sends its
 * calls through one full-access helper; the two derived fixtures add helpers for drafts and for
 * edits. Refusals are mostly compared as whole message texts, so a reworded message fails here.
 * Some states, such as a settled advance or a loan record, are set by SQL between calls. Tests
 * advance the clock by hand where timing matters, because an identical call without a command id
 * is answered from memory for a short while.
 */
#include "data/mcp/mcp_tool_fixture.h"

#include "data/ledger/ledger_service.h"
#include "domain/ledger/account_codes.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"

namespace zm::test {
using namespace zm::mcp;
namespace {

// 现金 and 银行卡 (CNY, 1000.00 each), 美元卡 (USD at 0.14 per CNY), tags
// 日常, the group 出行 and the hidden 旧标签.
class McpRecordWritesTest : public McpToolFixture {
public:
    // Amounts go in as minor units, so 100000 is 1000.00. The builder returns the ids that the
    // tests later compare with answers and columns, which is why they are kept in members.
    McpRecordWritesTest()
    {
        buildLedger(database, [this](LedgerBuilder& b) {
            b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
            cash = b.account(QStringLiteral("现金"), 100000);
            bank = b.account(QStringLiteral("银行卡"), 100000);
            usd = b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")});
            daily = b.tag(QStringLiteral("日常"));
            b.tagGroup(QStringLiteral("出行"));
            old = b.tag(QStringLiteral("旧标签"));
        });
        // Has to follow the build, since `old` gets its id inside the lambda. The tag stays in the
        // table and is merely flagged as hidden.
        exec(QStringLiteral("UPDATE tag SET hidden = 1 WHERE tag_id = ?1"), {old});
    }

    // Grants full access on each call, so a test that expects a refusal is looking at the tool's
    // own rules and not at a missing permission.
    Json write(const QString& tool, const Json& arguments)
    {
        return call(tool, arguments, McpPermissionTier::fullAccess);
    }
    Json create(const Json& arguments) { return write(QStringLiteral("create_record"), arguments); }
    // Gives the refusal text, or a marker holding the whole answer when the call went through. An
    // unexpected success then shows up in the failed comparison with its contents instead of
    // throwing on a missing key.
    QString error(const QString& tool, const Json& arguments)
    {
        const Json answer = write(tool, arguments);
        return answer.contains("error") ? QString::fromStdString(answer["error"].get<std::string>())
                                        : QStringLiteral("<no error: %1>").arg(QString::fromStdString(answer.dump()));
    }
    QString column(const QString& recordId, const char* name)
    {
        return await(database->read([recordId, name](db::Connection& c) {
            QString out = QStringLiteral("<none>");
            c.forEachRow(
                QStringLiteral("SELECT %1 FROM record WHERE record_id = ?1").arg(QLatin1String(name)), {recordId},
                [&out](const db::RowCursor& row) { out = row.isNull(0) ? QStringLiteral("<null>") : row.text(0); });
            return out;
        }));
    }
    // The stored balance in minor units: 96420 means 964.20. It is read from the table, so it
    // doesn't depend on the masking that answers go through.
    qint64 balance(qint64 account)
    {
        return count(QStringLiteral("SELECT balance_minor FROM asset WHERE id = ?1"), {account});
    }
    // Yields an empty string when the key is absent, as in a refusal, so a chained call doesn't
    // throw here. Refund and reimbursement answers use other keys for the new record, hence the
    // parameter.
    static QString idOf(const Json& answer, const char* key = "record_id")
    {
        return answer.contains(key) ? QString::fromStdString(answer[key].get<std::string>()) : QString();
    }

    // Account ids are integers, while tag ids below are text; the tests pass either kind to the
    // tools as they are.
    qint64 cash = 0, bank = 0, usd = 0;
    QString daily, old;
};

TEST_F(McpRecordWritesTest, CreateWithOnlyAnAmountBooksAnExpenseWithoutAccount)
{
    // With nothing but an amount, type, book, currency and category must all come from defaults:
    // expense, book 1, CNY and the first visible category.
    const Json answer = create(Json::object({{"amount", "12.5"}}));
    ASSERT_TRUE(answer.contains("record_id")) << answer.dump();
    EXPECT_EQ(answer["type"], 0);
    EXPECT_EQ(answer["type_name"], "支出");
    EXPECT_EQ(answer["book_id"], 1);
    EXPECT_EQ(answer["money_decimal"], "12.50");
    EXPECT_EQ(answer["currency"], "CNY");
    // Fields that don't apply are left out of the answer altogether, not sent as null, so a client
    // can test for their presence.
    for (const char* key : {"asset_id", "asset_name", "asset_balance_minor", "discount_minor", "target_currency"})
        EXPECT_FALSE(answer.contains(key)) << key;
    const QString id = idOf(answer);
    // A bill without an account stores -1, not NULL. The empty remark is likewise an empty string,
    // while extra_info stays NULL because there is no snapshot to keep.
    EXPECT_EQ(column(id, "asset_id"), QStringLiteral("-1"));
    EXPECT_EQ(column(id, "remark"), QString());
    EXPECT_EQ(column(id, "extra_info"), QStringLiteral("<null>"));
    // Works out the expected default category from the table instead of fixing an id: visible
    // expense categories of book 1, by sort and then by id to break ties.
    const qint64 first = count(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND type = 0 "
                                              "AND is_hide = 0 ORDER BY sort, id LIMIT 1"));
    EXPECT_EQ(column(id, "record_cat_id"), QString::number(first));
}

TEST_F(McpRecordWritesTest, CreateSetsAccountsByTypeAndReportsTheBalance)
{
    // 1000.00 less 35.80 leaves 964.20. The answer and the asset table have to agree on it, so
    // both are checked.
    const Json expense =
        create(Json::object({{"amount", "35.80"}, {"asset", "现金"}, {"tags", Json::array({"日常"})}}));
    EXPECT_EQ(expense["asset_id"], cash);
    EXPECT_EQ(expense["asset_balance_decimal"], "964.20");
    EXPECT_EQ(balance(cash), 96420);
    // A reimbursable bill keeps the paying account in from_asset_id and leaves asset_id at -1.
    // Code that looks up a bill's account must therefore take its type into account.
    const QString claim = idOf(create(Json::object({{"amount", "5"}, {"asset", "银行卡"}, {"type", "reimbursable"}})));
    EXPECT_EQ(column(claim, "from_asset_id"), QString::number(bank));
    EXPECT_EQ(column(claim, "asset_id"), QStringLiteral("-1"));
    // The type may also be given by its Chinese name. Unlike a reimbursable bill, an advance
    // stores its account in asset_id.
    const QString advance = idOf(create(Json::object({{"amount", "5"}, {"asset", "银行卡"}, {"type", "预收"}})));
    EXPECT_EQ(column(advance, "asset_id"), QString::number(bank));
    // The discount counts towards the zero check: 0 net with 5.00 off is a bill of 5.00 gross, so
    // this refusal must not appear. A bare 0 does get it, as the refusal table of the transfer
    // test shows.
    const Json zeroWithDiscount = create(Json::object({{"amount", "0"}, {"discount", "5"}, {"asset", "现金"}}));
    EXPECT_NE(zeroWithDiscount.value("error", ""), "金额须大于 0") << zeroWithDiscount.dump();

    // From here on balances are hidden by the application's setting.
    preference(db::prefs::appSettings, QStringLiteral(R"({"hideAssetMoney":true})"));
    const Json masked = create(Json::object({{"amount", "1"}, {"asset", "现金"}}));
    // A masked balance is null in minor units and "***" in decimal, and money_hidden tells the
    // client why. The amount of the bill itself, which the caller has just sent, stays readable.
    EXPECT_EQ(masked["asset_balance_minor"], nullptr);
    EXPECT_EQ(masked["asset_balance_decimal"], "***");
    EXPECT_EQ(masked["money_hidden"], true);
    EXPECT_EQ(masked["money_minor"], "100");
}

TEST_F(McpRecordWritesTest, TransfersCarryTheirReceivingSideWhenItDiffers)
{
    // For a transfer, `asset` names the paying side just as `from_asset` does in the next call.
    // Both sides are CNY and receive the same sum, so no target fields are reported.
    const Json plain =
        create(Json::object({{"type", "transfer"}, {"asset", "现金"}, {"to_asset", "银行卡"}, {"amount", "10"}}));
    ASSERT_EQ(plain["asset_id"], cash) << plain.dump();
    EXPECT_FALSE(plain.contains("target_currency"));
    // The amount is what leaves the paying account and the discount comes on top for the receiver:
    // 10.00 + 1.00 = 1100 minor units. The two sides now differ, so the target amount is reported
    // although the currency is the same.
    const Json discounted = create(Json::object(
        {{"type", "transfer"}, {"from_asset", "现金"}, {"to_asset", "银行卡"}, {"amount", "10"}, {"discount", "1"}}));
    EXPECT_EQ(discounted["target_money_minor"], "1100") << discounted.dump();
    // Type 2 is the numeric form of "transfer". At 0.14 USD per CNY, 100.00 CNY arrives as 14.00
    // USD, or 1400 minor units.
    const Json dollars =
        create(Json::object({{"type", 2}, {"from_asset", "现金"}, {"to_asset", "美元卡"}, {"amount", "100"}}));
    EXPECT_EQ(dollars["target_currency"], "USD") << dollars.dump();
    EXPECT_EQ(dollars["target_money_minor"], "1400");

    // One call that must be refused, with the exact text of the refusal.
    struct Case {
        Json arguments;
        QString message;
    };
    // Each row breaks a single rule so that no other refusal can come first. The last one goes
    // over the limit by the smallest step, 0.01, and the remark row carries a right-to-left
    // override character, which is refused like a control character.
    const std::vector<Case> cases{
        {Json::object({{"type", "transfer"}, {"asset", "现金"}, {"amount", "1"}}),
         QStringLiteral("转账必须提供有效的转出账户与转入账户")},
        {Json::object({{"type", "transfer"}, {"asset", "现金"}, {"to_asset", "现金"}, {"amount", "1"}}),
         QStringLiteral("转出和转入账户不能相同")},
        {Json::object({{"amount", "1"}, {"fee", "3"}}), QStringLiteral("仅转账账单支持设置手续费")},
        {Json::object({{"amount", "1"}, {"asset", "不存在"}}), QStringLiteral("找不到可用账户：不存在")},
        {Json::object({{"amount", "1"}, {"type", "reimbursable"}, {"discount", "1"}}),
         QStringLiteral("仅支出、收入或转账账单支持设置优惠金额")},
        {Json::object({{"amount", "0"}}), QStringLiteral("金额须大于 0")},
        {Json::object({{"amount", "1"}, {"type", "balance_adjust"}}),
         QStringLiteral("不支持创建或编辑该账单类型：balance_adjust")},
        {Json::object({{"amount", "1"}, {"remark", "a\u202Eb"}}),
         QStringLiteral("参数 remark 包含不允许的控制字符或双向排版字符")},
        {Json::object({{"amount", "88888888888.01"}}), QStringLiteral("金额参数 amount 不能超过 88888888888.00")},
    };
    for (const Case& c : cases) {
        // Names the failing row by its arguments, as the rows have no titles.
        SCOPED_TRACE(c.arguments.dump());
        EXPECT_EQ(error(QStringLiteral("create_record"), c.arguments), c.message);
    }
    // A fee of zero counts as no fee, so an expense may carry it, whereas the fee of 3 in the
    // table is refused.
    EXPECT_TRUE(create(Json::object({{"amount", "1"}, {"fee", "0"}})).contains("record_id"));
}

TEST_F(McpRecordWritesTest, AForeignAccountGetsTheGrossAndNetInItsSnapshot)
{
    // The amount is net of the discount, so 10.00 with 2.00 off is 12.00 gross. Below, "sm" must
    // hold the gross 1200 and "am" the net 1000, both in USD.
    const Json answer = create(Json::object({{"amount", "10.00"}, {"discount", "2.00"}, {"asset", "美元卡"}}));
    ASSERT_EQ(answer["currency"], "USD") << answer.dump();
    const Json extra = Json::parse(column(idOf(answer), "extra_info").toStdString());
    EXPECT_EQ(extra["curr"]["sc"], "USD");
    EXPECT_EQ(extra["curr"]["sm"], "1200");
    EXPECT_EQ(extra["curr"]["ac"], "USD");
    EXPECT_EQ(extra["curr"]["am"], "1000");
    EXPECT_TRUE(extra["curr"].contains("bm"));
}

TEST_F(McpRecordWritesTest, TagReferencesResolveOnceEachAndRefuseGroups)
{
    // Books a bill with the given tags and returns the tag ids linked to it. If the call is
    // refused, the answer itself becomes the single entry, so the comparison fails with the reason
    // in view.
    const auto tagsOf = [this](const Json& tags) {
        const Json answer = create(Json::object({{"amount", "1"}, {"tags", tags}}));
        if (!answer.contains("record_id"))
            return QStringList{QString::fromStdString(answer.dump())};
        QStringList out;
        const QString id = idOf(answer);
        await(database->read([&out, id](db::Connection& c) {
            c.forEachRow(QStringLiteral("SELECT tag_id FROM tag_record WHERE record_id = ?1"), {id},
                         [&out](const db::RowCursor& row) { out << row.text(0); });
            return 0;
        }));
        return out;
    };
    // Name, padded name and id all lead to the same tag, and the bill is linked to it once.
    EXPECT_EQ(tagsOf(Json::array({"日常", " 日常 ", daily.toStdString()})), QStringList{daily});
    // Tags may come as one comma-separated string, where the empty part between two commas is
    // skipped. A hidden tag can still be used when it is named.
    EXPECT_EQ(tagsOf("日常,,旧标签"), (QStringList{daily, old}));
    QStringList sixty;
    for (int i = 0; i < 60; ++i)
        sixty << QStringLiteral("日常");
    // Sixty names in one string pass, because they come down to a single tag, which is under the
    // limit of 50.
    EXPECT_EQ(tagsOf(sixty.join(u',').toStdString()), QStringList{daily});
    // In an array the entries are counted before duplicates are dropped: 51 copies of one tag are
    // refused, unlike the sixty in a string above.
    Json many = Json::array();
    for (int i = 0; i < 51; ++i)
        many.push_back("日常");
    EXPECT_EQ(error(QStringLiteral("create_record"), Json::object({{"amount", "1"}, {"tags", many}})),
              QStringLiteral("单笔账单关联标签数量不能超过 50 个"));
    // A group only holds tags and can't be linked itself; the message points to its children. A
    // name that matches nothing gets a different refusal, below.
    EXPECT_EQ(error(QStringLiteral("create_record"), Json::object({{"amount", "1"}, {"tags", "出行"}})),
              QStringLiteral("不能直接绑定标签组“出行”，请选择具体子标签"));
    EXPECT_EQ(error(QStringLiteral("create_record"), Json::object({{"amount", "1"}, {"tags", "没有"}})),
              QStringLiteral("找不到标签：没有"));
    EXPECT_EQ(error(QStringLiteral("create_record"), Json::object({{"amount", "1"}, {"tags", 5}})),
              QStringLiteral("参数 tags 必须为字符串数组"));
}

TEST_F(McpRecordWritesTest, DeleteRemovesThroughTheLedgerAndRefusesOwnedRecords)
{
    const QString lunch = idOf(create(Json::object({{"amount", "20"}, {"asset", "现金"}})));
    // The command id lets the same deletion be sent again further down.
    const Json args = Json::object({{"record_id", lunch.toStdString()}, {"command_id", "del-1"}});
    EXPECT_EQ(write(QStringLiteral("delete_record"), args),
              Json::object({{"record_id", lunch.toStdString()}, {"deleted", true}}));
    // Deleting gives the 20.00 back, so the account returns to its opening 1000.00, and the row is
    // really gone, not just flagged.
    EXPECT_EQ(balance(cash), 100000);
    EXPECT_EQ(column(lunch, "type"), QStringLiteral("<none>"));
    // The record no longer exists, yet the repeat reports success because its command id is
    // already known. Without a command id, the next call reaches the lookup and is refused.
    EXPECT_EQ(write(QStringLiteral("delete_record"), args),
              Json::object({{"record_id", lunch.toStdString()}, {"deleted", true}}));
    EXPECT_EQ(error(QStringLiteral("delete_record"), Json::object({{"record_id", lunch.toStdString()}})),
              QStringLiteral("找不到待删除的账单：") + lunch);

    // The fee of a transfer becomes a record of its own with type 12, which is fetched next by
    // that type.
    ASSERT_TRUE(
        create(Json::object(
                   {{"type", "transfer"}, {"asset", "现金"}, {"to_asset", "银行卡"}, {"amount", "10"}, {"fee", "1"}}))
            .contains("record_id"));
    const QString fee = await(database->read([](db::Connection& c) {
        QString out;
        c.forEachRow(QStringLiteral("SELECT record_id FROM record WHERE type = 12"), {},
                     [&out](const db::RowCursor& row) { out = row.text(0); });
        return out;
    }));
    // The child can't be deleted on its own, as it belongs to the transfer that charged it.
    EXPECT_EQ(error(QStringLiteral("delete_record"), Json::object({{"record_id", fee.toStdString()}})),
              QStringLiteral("转账关联手续费子单不支持单独删除，请编辑或删除原转账单"));
    const QString other = idOf(create(Json::object({{"amount", "3"}, {"asset", "现金"}})));
    // The refusal depends on the stored type, so changing that column is enough to make an
    // ordinary expense count as a loan record, and below as a term deposit record.
    exec(QStringLiteral("UPDATE record SET type = 7 WHERE record_id = ?1"), {other});
    EXPECT_EQ(error(QStringLiteral("delete_record"), Json::object({{"record_id", other.toStdString()}})),
              QStringLiteral("借贷关联账单不支持通过 MCP 直接删除，请前往借贷详情管理"));
    exec(QStringLiteral("UPDATE record SET type = 17 WHERE record_id = ?1"), {other});
    EXPECT_EQ(error(QStringLiteral("delete_record"), Json::object({{"record_id", other.toStdString()}})),
              QStringLiteral("定期存款关联账单不支持通过 MCP 直接删除，请前往定期存款管理"));
}

TEST_F(McpRecordWritesTest, RefundsStopAtThePaidAmount)
{
    const QString paid = idOf(create(Json::object({{"amount", "100.00"}, {"asset", "现金"}})));
    // Refunds the 100.00 bill. Keys in `extra` are merged last and so add to, or replace, the two
    // basic arguments.
    const auto refund = [&](const char* amount, const Json& extra = Json::object()) {
        Json args = Json::object({{"origin_id", paid.toStdString()}, {"amount", amount}});
        args.update(extra);
        return write(QStringLiteral("record_refund"), args);
    };
    const Json first = refund("30.00");
    ASSERT_TRUE(first.contains("refund_record_id")) << first.dump();
    // No account was named, so the money goes back to the one that paid.
    EXPECT_EQ(first["asset_id"], cash);
    EXPECT_EQ(first["currency"], "CNY");
    // 1000.00 - 100.00 + 30.00 leaves 930.00.
    EXPECT_EQ(balance(cash), 100000 - 10000 + 3000);
    // After 30.00 of 100.00, exactly 70.00 can still be refunded, so one cent more is refused. The
    // message names the remainder.
    EXPECT_EQ(refund("70.01"),
              Json::object({{"error", "累计退款与报销金额不能超过原账单实付金额（当前剩余可退额度：70.00）"}}));
    // The remainder in the refusal is an amount too: with money hidden, the rule holds as before
    // but the figure becomes "***".
    preference(db::prefs::appSettings, QStringLiteral(R"({"hideAssetMoney":true})"));
    EXPECT_EQ(refund("70.01"),
              Json::object({{"error", "累计退款与报销金额不能超过原账单实付金额（当前剩余可退额度：***）"}}));
    // Turns the masking off again, since a later refusal is compared with its figure readable.
    preference(db::prefs::appSettings, QStringLiteral("{}"));
    // A refund record that is gone no longer counts.
    exec(QStringLiteral("DELETE FROM record WHERE record_id = ?1"), {idOf(first, "refund_record_id")});
    // With the first refund gone the full 100.00 is open again. It may also go to another account,
    // as long as the currency is the same.
    EXPECT_TRUE(refund("100.00", Json::object({{"asset", "银行卡"}})).contains("refund_record_id"));
    // Now nothing is left, so even the smallest amount is refused.
    EXPECT_EQ(refund("0.01"),
              Json::object({{"error", "累计退款与报销金额不能超过原账单实付金额（当前剩余可退额度：0.00）"}}));

    const QString other = idOf(create(Json::object({{"amount", "10"}, {"asset", "现金"}})));
    // A refund isn't converted: an account in another currency is refused, and both currencies are
    // named in the message.
    EXPECT_EQ(error(QStringLiteral("record_refund"),
                    Json::object({{"origin_id", other.toStdString()}, {"amount", "1"}, {"asset", "美元卡"}})),
              QStringLiteral("退款账户币种（USD）须与原账单账户币种（CNY）一致"));
    EXPECT_EQ(error(QStringLiteral("record_refund"), Json::object({{"origin_id", "x"}, {"amount", "1"}})),
              QStringLiteral("找不到原账单：x"));
    // The bill is a plain expense, which can be refunded but not reimbursed.
    EXPECT_EQ(error(QStringLiteral("record_reimbursement"),
                    Json::object({{"origin_id", other.toStdString()}, {"amount", "1"}})),
              QStringLiteral("只有报销账单可以登记报销收款"));
}

TEST_F(McpRecordWritesTest, AReimbursableRefundsToItsAdvancingAccountAndTakesReceipts)
{
    const QString claim = idOf(create(Json::object({{"amount", "50"}, {"asset", "银行卡"}, {"type", "reimbursable"}})));
    // No account is given here either. The bill has -1 in asset_id, so the refund has to find the
    // advancing account through from_asset_id.
    const Json refund =
        write(QStringLiteral("record_refund"), Json::object({{"origin_id", claim.toStdString()}, {"amount", "10"}}));
    EXPECT_EQ(refund["asset_id"], bank) << refund.dump();
    // Refund and receipt draw on the same total: 10.00 + 40.00 uses up the claim of 50.00, so the
    // extra 0.01 below is refused with 0.00 left. The receipt may go to an account other than the
    // one that advanced the money.
    const Json receipt = write(QStringLiteral("record_reimbursement"),
                               Json::object({{"origin_id", claim.toStdString()}, {"amount", "40"}, {"asset", "现金"}}));
    ASSERT_TRUE(receipt.contains("receipt_record_id")) << receipt.dump();
    EXPECT_EQ(column(idOf(receipt, "receipt_record_id"), "type"), QStringLiteral("15"));
    EXPECT_EQ(error(QStringLiteral("record_reimbursement"),
                    Json::object({{"origin_id", claim.toStdString()}, {"amount", "0.01"}})),
              QStringLiteral("累计报销与退款金额不能超过原报销单金额（当前剩余待报额度：0.00）"));
}

TEST_F(McpRecordWritesTest, ASettledAdvanceDeletesButTakesNoRefund)
{
    const QString advance =
        idOf(create(Json::object({{"amount", "5"}, {"asset", "现金"}, {"type", "advance_income"}})));
    // Puts settlement data into the advance directly; its advanceMoney of "500" is the whole 5.00
    // in minor units. Its presence is what turns a refund into a refusal.
    exec(QStringLiteral("UPDATE record SET extra_info = ?2 WHERE record_id = ?1"),
         {advance,
          QStringLiteral(R"({"adbi":{"advanceIncomeDate":1,"advanceMoney":"500","advanceDiffMoney":"0",)"
                         R"("partialInclude":false}})")});
    EXPECT_EQ(
        error(QStringLiteral("record_refund"), Json::object({{"origin_id", advance.toStdString()}, {"amount", "1"}})),
        QStringLiteral("已结算或部分结算的预收/预支账单不支持通过 MCP 直接添加退款"));
    // The same settled state doesn't stand in the way of a deletion.
    EXPECT_EQ(write(QStringLiteral("delete_record"), Json::object({{"record_id", advance.toStdString()}}))["deleted"],
              true);
}

TEST_F(McpRecordWritesTest, HiddenAccountsAreRefusedBeforeAnyWrite)
{
    // The bill has to be booked while its account is still visible, because a hidden account can't
    // be named in create_record, as shown below.
    const QString lunch = idOf(create(Json::object({{"amount", "20"}, {"asset", "银行卡"}})));
    // Runs the builder a second time on the same database, here just to change the status of an
    // account.
    buildLedger(database, [this](LedgerBuilder& b) { b.accountStatus(bank, ledger::kAccountHidden); });
    EXPECT_EQ(error(QStringLiteral("delete_record"), Json::object({{"record_id", lunch.toStdString()}})),
              QStringLiteral("该账单关联已隐藏账户，禁止通过 MCP 删除"));
    EXPECT_EQ(
        error(QStringLiteral("record_refund"), Json::object({{"origin_id", lunch.toStdString()}, {"amount", "1"}})),
        QStringLiteral("该账单关联已隐藏账户，禁止通过 MCP 添加退款"));
    // To create_record a hidden account looks just like one that doesn't exist; the message
    // doesn't reveal that it is there.
    EXPECT_EQ(error(QStringLiteral("create_record"), Json::object({{"amount", "1"}, {"asset", "银行卡"}})),
              QStringLiteral("找不到可用账户：银行卡"));
    // After the refusals the bill still has its 20.00.
    EXPECT_EQ(column(lunch, "money_minor"), QStringLiteral("2000"));
}

// ---- anonymous repeats ---------------------------------------------------------------------------

TEST_F(McpRecordWritesTest, AnonymousRepeatsWithinThreeSecondsAreAnsweredFromMemory)
{
    // There is no command id, so the repeat can be recognised only by the call itself and the time
    // that has passed.
    const Json note = Json::object({{"content", "买牛奶"}});
    const Json first = write(QStringLiteral("create_note"), note);
    // The clock counts milliseconds: 2000 is inside the window of three seconds, so the first
    // answer comes back and no second note is written.
    now += 2000;
    EXPECT_EQ(write(QStringLiteral("create_note"), note), first);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM note")), 1);
    // Now 6000 ms after the first call and 4000 ms after the repeat, so past the window counted
    // from either.
    now += 4000;
    EXPECT_NE(write(QStringLiteral("create_note"), note)["id"], first["id"]);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM note")), 2);

    // An anonymous edit in between empties the memory.
    const Json again = write(QStringLiteral("create_note"), Json::object({{"content", "买面包"}}));
    // The clock stands still from here to the next create, so the edit alone is the reason why a
    // second note is written.
    write(QStringLiteral("update_note"), Json::object({{"id", again["id"]}, {"title", "早餐"}}));
    write(QStringLiteral("create_note"), Json::object({{"content", "买面包"}}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM note WHERE content = '买面包'")), 2);
    // A trashed note is not answered from memory.
    const Json trashed = write(QStringLiteral("create_note"), Json::object({{"content", "买鸡蛋"}}));
    // Sets the trash time by SQL, which doesn't go through the tools and so can't empty the
    // memory. The answer from memory has to check that the note is still there.
    exec(QStringLiteral("UPDATE note SET trash_time = 1 WHERE id = ?1"), {trashed["id"].get<qint64>()});
    write(QStringLiteral("create_note"), Json::object({{"content", "买鸡蛋"}}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM note WHERE content = '买鸡蛋'")), 2);
    // After a book switch the same call is another call.
    const Json fruit = Json::object({{"content", "买水果"}});
    write(QStringLiteral("create_note"), fruit);
    // The arguments name no book, so the current book must be part of what makes two calls the
    // same. Otherwise the note would be missing from the new book.
    buildLedger(database, [](LedgerBuilder& b) { b.makeCurrent(b.book(QStringLiteral("旅行"))); });
    write(QStringLiteral("create_note"), fruit);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM note WHERE content = '买水果'")), 2);

    const Json record = Json::object({{"amount", "8"}, {"asset", "现金"}});
    // Back to book 1 before the record is booked.
    buildLedger(database, [](LedgerBuilder& b) { b.makeCurrent(1); });
    const Json booked = create(record);
    ASSERT_EQ(booked["asset_balance_decimal"], "992.00") << booked.dump();
    // Hides the amount of this one account between the first call and its repeat.
    preference(db::prefs::assetListDisplay, QStringLiteral(R"({"hiddenAmountAssetIds":[%1]})").arg(cash));
    now += 1000;
    // Within the window the same record is returned, but its balance is masked under the setting
    // that holds now. Handing back the earlier answer as it was would reveal the 992.00.
    const Json replayed = create(record);
    EXPECT_EQ(replayed["record_id"], booked["record_id"]);
    EXPECT_EQ(replayed["asset_balance_decimal"], "***");
    EXPECT_EQ(replayed["money_hidden"], true);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM record WHERE money_minor = 800")), 1);
}

// ---- create_record_draft -------------------------------------------------------------------------

class McpRecordDraftTest : public McpRecordWritesTest {
public:
    // Drafts are stored in auto_map, not in record, so the helpers of this fixture read them from
    // there.
    Json draft(const Json& arguments) { return write(QStringLiteral("create_record_draft"), arguments); }
    // The stored drafts, oldest first.
    std::vector<Json> drafts()
    {
        // The key filter leaves out other rows of the table, and sorting by id gives the order in
        // which drafts were written.
        const QStringList texts = await(database->read([](db::Connection& c) {
            QStringList out;
            c.forEachRow(QStringLiteral("SELECT draft FROM auto_map WHERE key = 'KEY_DRAFT' ORDER BY id"), {},
                         [&out](const db::RowCursor& r) { out << r.text(0); });
            return out;
        }));
        std::vector<Json> out;
        for (const QString& text : texts)
            out.push_back(Json::parse(text.toStdString()));
        return out;
    }
    QString draftError(const Json& arguments) { return error(QStringLiteral("create_record_draft"), arguments); }
};

TEST_F(McpRecordDraftTest, ADraftWaitsInTheInboxWithoutMovingMoney)
{
    // Looks the id up by name, so the stored draft can be compared with it further down.
    const qint64 dining =
        count(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND name = '餐饮'"));
    const Json arguments = Json::object({{"amount", "10"},
                                         {"discount", "2"},
                                         {"asset", "现金"},
                                         {"category", "餐饮"},
                                         {"remark", "午饭"},
                                         {"command_id", "d1"}});
    const Json answer = draft(arguments);
    ASSERT_TRUE(answer.contains("draft_id")) << answer.dump();
    // The order of the keys is checked as well as their names; an added, missing or moved key
    // fails.
    const std::vector<std::string> keys{"draft_id",          "status",      "book_id",       "type",
                                        "currency",          "money_minor", "money_decimal", "net_money_minor",
                                        "net_money_decimal", "remark"};
    std::vector<std::string> order;
    for (auto it = answer.begin(); it != answer.end(); ++it)
        order.push_back(it.key());
    EXPECT_EQ(order, keys);
    EXPECT_TRUE(answer["draft_id"].is_string());
    EXPECT_EQ(answer["status"], "pending_confirmation");
    EXPECT_EQ(answer["book_id"], 1);
    EXPECT_EQ(answer["type"], 0);
    EXPECT_EQ(answer["currency"], "CNY");
    // For a draft, money_minor is the gross sum: 10.00 net + 2.00 discount = 1200, with the net
    // 1000 in its own field. Answers about booked records put the net sum in money_minor instead.
    EXPECT_EQ(answer["money_minor"], "1200");
    EXPECT_EQ(answer["money_decimal"], "12.00");
    EXPECT_EQ(answer["net_money_minor"], "1000");
    EXPECT_EQ(answer["net_money_decimal"], "10.00");
    EXPECT_EQ(answer["remark"], "午饭");

    // The same command id replays the draft; nothing is booked.
    EXPECT_EQ(draft(arguments), answer);
    const std::vector<Json> stored = drafts();
    ASSERT_EQ(stored.size(), 1u);
    const Json& row = stored.front();
    // The draft id is the row id of auto_map, given as a string.
    EXPECT_EQ(std::to_string(count(QStringLiteral("SELECT id FROM auto_map WHERE key = 'KEY_DRAFT'"))),
              answer["draft_id"].get<std::string>());
    EXPECT_EQ(row["bt"], 0);
    EXPECT_EQ(row["moneyMinor"], "1200");
    EXPECT_EQ(row["discountMinor"], "200");
    EXPECT_EQ(row["app"], "MCP AI");
    // The stored remark is an array, even for a single text, while the answer gives it as a plain
    // string.
    EXPECT_EQ(row["remark"], Json::array({"午饭"}));
    EXPECT_EQ(row["assetId"], cash);
    EXPECT_EQ(row["a1"], "现金");
    EXPECT_EQ(row["categoryId"], dining);
    EXPECT_EQ(row["cate"], "餐饮");
    EXPECT_EQ(row["bookId"], 1);
    EXPECT_EQ(row["sourceCurrency"], "CNY");
    EXPECT_EQ(row["date"], now.load());
    // A draft leaves the books alone: no record is written and the balance doesn't move.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM record")), 0);
    EXPECT_EQ(balance(cash), 100000);
    // The caller's command id is stored with the prefix "mcp-ext:", and the replay above added no
    // second row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zm_write_command WHERE command_id = 'mcp-ext:d1'")), 1);

    // Deleted in the application, the draft is written again.
    exec(QStringLiteral("DELETE FROM auto_map"));
    // The stored command alone isn't enough for a replay: the draft it points to must still exist.
    // Otherwise the caller would get the id of a draft that is gone.
    EXPECT_NE(draft(arguments)["draft_id"], answer["draft_id"]);
    EXPECT_EQ(drafts().size(), 1u);
}

TEST_F(McpRecordDraftTest, HintsThatMatchNothingStayOnTheDraft)
{
    // Kept in a named string because the table stores a bare pointer to its text, which must stay
    // valid through the loop.
    const std::string cashId = std::to_string(cash);
    // What a draft should hold for a given hint. An empty optional means that the id key must be
    // absent, which differs from an id of zero.
    struct Case {
        const char* name;
        Json arguments;
        std::optional<qint64> assetId;
        std::optional<qint64> toAssetId;
        const char* a1; // "" for none
        const char* a2;
        bool categoryId;
    };
    // An account hint is kept as text whether or not it finds an account, and the id is added when
    // it does: "银行" is part of just one account name, "银行卡", and so resolves. A category that
    // isn't found is dropped without a refusal, and a transfer takes no category even when the
    // name exists. An expense doesn't resolve a receiving account but keeps its text.
    const Case cases[] = {
        {"a hint inside one name", Json::object({{"amount", "1"}, {"asset", "银行"}}), bank, {}, "银行", "", false},
        {"no match",
         Json::object({{"amount", "1"}, {"asset", "花呗"}, {"category", "不存在"}}),
         {},
         {},
         "花呗",
         "",
         false},
        {"by id, from_asset",
         Json::object({{"amount", "1"}, {"from_asset", cash}}),
         cash,
         {},
         cashId.c_str(),
         "",
         false},
        {"an expense keeps to_asset as text",
         Json::object({{"amount", "1"}, {"to_asset", "银行卡"}}),
         {},
         {},
         "",
         "银行卡",
         false},
        {"a transfer",
         Json::object(
             {{"type", "transfer"}, {"amount", "1"}, {"asset", "现金"}, {"to_asset", "银行卡"}, {"category", "餐饮"}}),
         cash, bank, "现金", "银行卡", false},
        {"an income category",
         Json::object({{"type", "income"}, {"amount", "1"}, {"category", "工资"}}),
         {},
         {},
         "",
         "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves each row with a single draft, so that the first one read below belongs to it.
        exec(QStringLiteral("DELETE FROM auto_map"));
        const Json answer = draft(c.arguments);
        ASSERT_TRUE(answer.contains("draft_id")) << answer.dump();
        const Json row = drafts().at(0);
        // Turns a missing key into an empty optional, so one comparison covers both presence and
        // value.
        EXPECT_EQ(row.contains("assetId") ? std::optional<qint64>(row["assetId"].get<qint64>()) : std::nullopt,
                  c.assetId);
        EXPECT_EQ(row.contains("toAssetId") ? std::optional<qint64>(row["toAssetId"].get<qint64>()) : std::nullopt,
                  c.toAssetId);
        EXPECT_EQ(row.value("a1", std::string()), c.a1);
        EXPECT_EQ(row.value("a2", std::string()), c.a2);
        EXPECT_EQ(row.contains("categoryId"), c.categoryId);
        // No row has a remark: the draft stores an empty array and the answer an empty string.
        EXPECT_EQ(row["remark"], Json::array());
        EXPECT_EQ(answer["remark"], "");
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM record")), 0);
}

TEST_F(McpRecordDraftTest, RefusalsComeBeforeAnyWrite)
{
    // Another visible account at first; the next statement hides it by its status.
    const qint64 hidden = buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("旧卡")); });
    exec(QStringLiteral("UPDATE asset SET status = 1 WHERE id = ?1"), {hidden});
    struct Case {
        const char* name;
        Json arguments;
        QString message;
    };
    // The first row also names an unknown book, which shows that the type is checked before the
    // book. The limit applies to the gross sum: the maximum with 0.01 off is refused, although the
    // net amount is within it. A hidden account named exactly is refused, while a hint that
    // matches nothing is kept as text. That holds for to_asset on an expense too.
    const Case cases[] = {
        {"a reimbursable expense, before the book",
         Json::object({{"type", "reimbursable"}, {"book", "不存在"}, {"amount", "1"}}),
         QStringLiteral("待确认账单仅支持支出(expense)、收入(income)或转账(transfer)")},
        {"an unsupported type", Json::object({{"type", "balance_adjust"}, {"amount", "1"}}),
         QStringLiteral("不支持创建或编辑该账单类型：balance_adjust")},
        {"an unknown book", Json::object({{"book", "不存在"}, {"amount", "1"}}), QStringLiteral("找不到账本：不存在")},
        {"no amount", Json::object(), QStringLiteral("缺少金额参数：amount")},
        {"zero", Json::object({{"amount", "0"}}), QStringLiteral("待确认账单金额须大于 0")},
        {"zero with a zero discount", Json::object({{"amount", "0"}, {"discount", "0"}}),
         QStringLiteral("待确认账单金额须大于 0")},
        {"over the maximum", Json::object({{"amount", "88888888888.00"}, {"discount", "0.01"}}),
         QStringLiteral("待确认账单金额不能超过 88888888888.00")},
        {"a hidden account named exactly", Json::object({{"amount", "1"}, {"asset", "旧卡"}}),
         QStringLiteral("所选账户已隐藏或不可用：旧卡")},
        {"a hidden receiving account", Json::object({{"amount", "1"}, {"to_asset", "旧卡"}}),
         QStringLiteral("所选转入账户已隐藏或不可用：旧卡")},
        {"one account twice",
         Json::object({{"type", "transfer"}, {"amount", "1"}, {"asset", "现金"}, {"to_asset", "现金"}}),
         QStringLiteral("转出和转入账户不能相同")},
        {"a long remark", Json::object({{"amount", "1"}, {"remark", std::string(501, 'a')}}),
         QStringLiteral("参数 remark 长度不能超过 500 字符")},
        {"a two-line source app", Json::object({{"amount", "1"}, {"source_app", "a\nb"}}),
         QStringLiteral("参数 source_app 包含不允许的控制字符或双向排版字符")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draftError(c.arguments), c.message);
    }
    // No refused call left a draft behind.
    EXPECT_EQ(drafts().size(), 0u);
    // The zero check looks at the gross sum as well: 0 net with 5.00 off makes a draft of 500
    // minor units.
    EXPECT_EQ(draft(Json::object({{"amount", "0"}, {"discount", "5"}}))["money_minor"], "500");
}

TEST_F(McpRecordDraftTest, AForeignAccountNeedsItsRate)
{
    // The draft takes its currency from the account, as the call names none.
    const Json answer = draft(Json::object({{"amount", "10"}, {"asset", "美元卡"}}));
    EXPECT_EQ(answer["currency"], "USD") << answer.dump();
    EXPECT_EQ(drafts().at(0)["sourceCurrency"], "USD");
    // For a transfer the paying side decides the currency, so this one is in CNY although it
    // arrives in USD.
    EXPECT_EQ(draft(Json::object(
                  {{"type", "transfer"}, {"amount", "10"}, {"asset", "现金"}, {"to_asset", "美元卡"}}))["currency"],
              "CNY");
    // A rate of zero can't convert anything and is treated as not set.
    exec(QStringLiteral("UPDATE currency SET rate_to_anchor = '0' WHERE code = 'USD'"));
    now += 5000; // past the memory of anonymous repeats
    // The arguments are the same as at the start of the test, which is why the clock had to move:
    // an answer from memory would hide the refusal. Either side of a transfer needs a rate, as the
    // second call shows.
    EXPECT_EQ(draftError(Json::object({{"amount", "10"}, {"asset", "美元卡"}})),
              QStringLiteral("请先设置 USD 的有效汇率"));
    EXPECT_EQ(
        draftError(Json::object({{"type", "transfer"}, {"amount", "10"}, {"asset", "现金"}, {"to_asset", "美元卡"}})),
        QStringLiteral("请先设置 USD 的有效汇率"));
    // Just the two drafts from before the rate was removed.
    EXPECT_EQ(drafts().size(), 2u);
    EXPECT_EQ(balance(usd), 0);
}

// ---- update_record -------------------------------------------------------------------------------

class McpRecordUpdateTest : public McpRecordWritesTest {
public:
    // Takes the arguments by value, so adding the record id doesn't change the caller's object.
    Json update(const QString& id, Json arguments)
    {
        arguments["record_id"] = id.toStdString();
        return write(QStringLiteral("update_record"), arguments);
    }
    // The marker for an unexpected success works as in `error`; going through `update` adds the
    // record id.
    QString updateError(const QString& id, const Json& arguments)
    {
        const Json answer = update(id, arguments);
        return answer.contains("error") ? QString::fromStdString(answer["error"].get<std::string>())
                                        : QStringLiteral("<no error: %1>").arg(QString::fromStdString(answer.dump()));
    }
    // Flattens a record into one string so that a test can compare all of it at once. The remark
    // is the last column and the tag ids follow it, sorted so that their order can't differ
    // between two reads. NULL is spelled out to keep it apart from empty text.
    QString row(const QString& id)
    {
        return await(database->read([id](db::Connection& c) {
            QStringList out;
            c.forEachRow(
                QStringLiteral("SELECT type, money_minor, discount_minor, asset_id, from_asset_id, to_asset_id, "
                               "record_cat_id, account_book_id, record_time, extra_info, remark FROM record "
                               "WHERE record_id = ?1"),
                {id}, [&out](const db::RowCursor& r) {
                    for (int i = 0; i < r.columnCount(); ++i)
                        out << (r.isNull(i) ? QStringLiteral("NULL") : r.text(i));
                });
            c.forEachRow(QStringLiteral("SELECT tag_id FROM tag_record WHERE record_id = ?1 ORDER BY tag_id"), {id},
                         [&out](const db::RowCursor& r) { out << r.text(0); });
            return out.join(u'|');
        }));
    }
};

TEST_F(McpRecordUpdateTest, ARemarkOnlyChangeKeepsEverythingElse)
{
    const QString id = idOf(create(
        Json::object({{"amount", "10"}, {"discount", "1"}, {"asset", "美元卡"}, {"tags", "日常"}, {"remark", "旧"}})));
    const QString before = row(id);
    const Json answer = update(id, Json::object({{"remark", "新"}}));
    // Compares the whole text, so the order of the keys counts and nothing may be added. Here
    // money_minor is the net 10.00, without the discount of 1.00.
    EXPECT_EQ(answer.dump(),
              QStringLiteral(R"({"record_id":"%1","updated":true,"currency":"USD","money_minor":"1000",)"
                             R"("money_decimal":"10.00","remark":"新"})")
                  .arg(id)
                  .toStdString());
    // The remark has a bar on both sides only because a tag id follows it. Replacing that one
    // field must give the new row exactly, so snapshot, time, accounts and tags are all proved
    // unchanged.
    EXPECT_EQ(row(id), QString(before).replace(QStringLiteral("|旧|"), QStringLiteral("|新|")));
    // The reverse case: a change of amount leaves the remark alone.
    update(id, Json::object({{"amount", "12"}}));
    EXPECT_TRUE(row(id).contains(QStringLiteral("|新|")));
    // Null clears a field, while leaving it out keeps it. An empty remark with no tag after it
    // makes the row end in a bar; a tag id or "NULL" would follow otherwise.
    update(id, Json::object({{"remark", nullptr}, {"tags", nullptr}}));
    EXPECT_TRUE(row(id).endsWith(u'|')) << row(id).toStdString();
}

TEST_F(McpRecordUpdateTest, ACurrencyChangeNeedsExplicitAmounts)
{
    const QString lunch = idOf(create(Json::object({{"amount", "10"}, {"asset", "现金"}})));
    // The 10 was meant in CNY and isn't taken over as 10 USD; the caller has to state the new
    // amount.
    EXPECT_EQ(
        updateError(lunch, Json::object({{"asset", "美元卡"}})),
        QStringLiteral(
            R"(INVALID_ARGUMENT: 账户币种已由 CNY 变更为 USD，请显式传入新币种下的 amount（及 currency: "USD"）)"));
    EXPECT_EQ(updateError(lunch, Json::object({{"target_amount", "1"}})),
              QStringLiteral("INVALID_ARGUMENT: 参数 target_amount 仅适用于转账账单"));
    // The currency code is accepted in lower case. The bill moves and its snapshot follows: "am"
    // becomes 200 for 2.00 USD.
    const Json moved = update(lunch, Json::object({{"asset", "美元卡"}, {"amount", "2"}, {"currency", "usd"}}));
    ASSERT_EQ(moved["currency"], "USD") << moved.dump();
    const Json extra = Json::parse(column(lunch, "extra_info").toStdString());
    EXPECT_EQ(extra["curr"]["ac"], "USD");
    EXPECT_EQ(extra["curr"]["am"], "200");
    // The currency argument confirms the account's currency and can't change it. The bill is on
    // the USD account by now, so EUR is refused.
    EXPECT_EQ(updateError(lunch, Json::object({{"currency", "EUR"}})),
              QStringLiteral("INVALID_ARGUMENT: 参数 currency (EUR) 与目标账户币种 (USD) 不一致"));

    const QString transfer =
        idOf(create(Json::object({{"type", "transfer"}, {"asset", "现金"}, {"to_asset", "银行卡"}, {"amount", "10"}})));
    // For a transfer the receiving side is guarded too, and either amount or target_amount will do
    // as confirmation.
    EXPECT_EQ(
        updateError(transfer, Json::object({{"to_asset", "美元卡"}})),
        QStringLiteral(
            "INVALID_ARGUMENT: 转入账户币种已由 CNY 变更为 USD，请显式传入 amount 或 target_amount 以确认跨币种转账金额"));
    const QString withFee = idOf(create(Json::object(
        {{"type", "transfer"}, {"asset", "现金"}, {"to_asset", "银行卡"}, {"amount", "10"}, {"fee", "2"}})));
    // The amount is given, so the check on the receiving side is met. With fee_from_target the fee
    // moves to the receiving account, now in USD, and its 2 needs to be stated again.
    EXPECT_EQ(
        updateError(withFee, Json::object({{"to_asset", "美元卡"}, {"amount", "10"}, {"fee_from_target", true}})),
        QStringLiteral(
            R"(INVALID_ARGUMENT: 手续费承担账户币种已由 CNY 变更为 USD，请显式传入新币种下的 fee（或传 "0" 清空）)"));
}

TEST_F(McpRecordUpdateTest, ACrossCurrencyBillIsReExpressedFromItsSourceAmount)
{
    // Adds a third currency, so that source, old account and new account all differ.
    const qint64 eur = buildLedger(database, [](LedgerBuilder& b) {
        b.currency(QStringLiteral("EUR"), QStringLiteral("0.125"));
        return b.account(QStringLiteral("欧元卡"), 0, {.currency = QStringLiteral("EUR")});
    });
    const QString bill = idOf(create(Json::object({{"amount", "71.43"}, {"asset", "现金"}})));
    // Makes the bill look like one of 10.00 USD paid from a CNY account: 10.00 / 0.14 = 71.43 CNY,
    // the amount it was booked with.
    exec(QStringLiteral("UPDATE record SET extra_info = ?2 WHERE record_id = ?1"),
         {bill, QStringLiteral(R"({"curr":{"sc":"USD","sm":"1000","ac":"CNY","am":"7143","bc":"CNY","bm":"7143"}})")});
    // Moves the account without giving an amount. That is refused for an ordinary bill, but this
    // one has a source amount in its snapshot from which the new sum can be worked out.
    const Json moved = update(bill, Json::object({{"asset", "欧元卡"}}));
    ASSERT_EQ(moved["currency"], "EUR") << moved.dump();
    // 10.00 USD at 0.14 per CNY into EUR at 0.125 per CNY: 8.93 EUR.
    EXPECT_EQ(moved["money_minor"], "893");
    // The source stays at 10.00 USD; the account side of the snapshot is what changes.
    const Json extra = Json::parse(column(bill, "extra_info").toStdString());
    EXPECT_EQ(extra["curr"]["sc"], "USD");
    EXPECT_EQ(extra["curr"]["sm"], "1000");
    EXPECT_EQ(extra["curr"]["ac"], "EUR");
    EXPECT_EQ(column(bill, "asset_id"), QString::number(eur));
}

TEST_F(McpRecordUpdateTest, SettledAccountsRefundsAndOtherBooksLimitTheEdit)
{
    // Creates a category below the first expense category of book 1, and a second book that has no
    // such category. The move between books at the end relies on that.
    const qint64 lunchCategory = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 dining = b.firstCategory();
        b.book(QStringLiteral("旅行"));
        return b.category(1, QStringLiteral("午餐"), catalog::CategoryType::expense, dining);
    });
    const QString settled = idOf(create(Json::object({{"amount", "10"}, {"asset", "银行卡"}})));
    const QString refunded =
        idOf(create(Json::object({{"amount", "100"}, {"asset", "现金"}, {"category", lunchCategory}})));
    ASSERT_TRUE(
        write(QStringLiteral("record_refund"), Json::object({{"origin_id", refunded.toStdString()}, {"amount", "30"}}))
            .contains("refund_record_id"));
    // Settles the account once its bill exists. The refusal below names this status.
    exec(QStringLiteral("UPDATE asset SET status = 2 WHERE id = ?1"), {bank});
    // On a settled account an edit that doesn't touch money or accounts, such as a new category,
    // still goes through.
    EXPECT_EQ(update(settled, Json::object({{"category", "购物"}}))["updated"], true);
    EXPECT_EQ(updateError(settled, Json::object({{"amount", "11"}})),
              QStringLiteral("已结清账户“银行卡”的历史账单禁止修改金额、优惠、手续费、类型或换绑账户"));

    EXPECT_EQ(updateError(refunded, Json::object({{"type", "income"}})),
              QStringLiteral("已关联退款或报销的账单不能修改类型"));
    // 30.00 has been refunded, so the bill may not drop below it; exactly 30.00 is allowed, as the
    // next edit shows.
    EXPECT_EQ(updateError(refunded, Json::object({{"amount", "29.99"}})),
              QStringLiteral("账单金额不能小于累计已退款与已报销金额（30.00）"));
    EXPECT_EQ(update(refunded, Json::object({{"amount", "30"}}))["money_minor"], "3000");
    const QString other = idOf(create(Json::object({{"amount", "5"}, {"category", lunchCategory}})));
    // The category belongs to its book, so a move looks for one of the same name, parent included.
    // None is found in the new book, and the caller is asked to choose.
    EXPECT_EQ(updateError(other, Json::object({{"book", "旅行"}})),
              QStringLiteral("目标账本“旅行”中不存在同名分类“餐饮>午餐”，请显式指定 category 参数"));
    EXPECT_EQ(updateError(QStringLiteral("nope"), Json::object()), QStringLiteral("找不到待编辑的账单：nope"));
}

// The agent's edit and the record editor's save meet one door: for every
// record the ledger keeps from an edit, and every change of a parent with a
// refund, both refuse (each in its own words) or both save.
TEST_F(McpRecordUpdateTest, EditRefusalsDecideAlikeForTheAgentAndTheEditor)
{
    // One category for each direction, because a draft turned into income needs an income
    // category.
    const auto [expenseCategory, incomeCategory] = buildLedger(database, [](LedgerBuilder& b) {
        return std::pair(b.firstCategory(), b.firstCategory(ledger::kDefaultBookId, catalog::CategoryType::income));
    });
    // Each call differs in its amount: an anonymous repeat is answered from memory.
    const auto expenseOn = [this](const char* account, const char* amount) {
        return idOf(create(Json::object({{"amount", amount}, {"asset", account}})));
    };
    // Sets one column by SQL and returns the id, so a record can be booked, altered and listed in
    // a single expression.
    const auto withColumn = [this](const QString& id, const char* column, const db::SqlValue& value) {
        exec(QStringLiteral("UPDATE record SET %1 = ?2 WHERE record_id = ?1").arg(QLatin1String(column)), {id, value});
        return id;
    };
    const QString refunded = expenseOn("现金", "100");
    const QString refund = idOf(
        write(QStringLiteral("record_refund"), Json::object({{"origin_id", refunded.toStdString()}, {"amount", "30"}})),
        "refund_record_id");
    const QString advance =
        idOf(create(Json::object({{"type", "advance_income"}, {"amount", "50"}, {"asset", "现金"}})));
    // An expense that names the advance as its origin. This link is also what makes the advance
    // count as settled in its own row below, as nothing is written to the advance itself.
    const QString settlement =
        withColumn(expenseOn("现金", "5"), "extra_info", QStringLiteral(R"({"adbi_origin_id":"%1"})").arg(advance));

    // The editor's draft of an edit: `minor` on `account` as `type`.
    const auto draftOf = [&](ledger::RecordType type, qint64 minor, qint64 account) {
        // The editor saves a complete bill, whereas the agent sends just the fields that change,
        // so each draft has to spell out type, money, book, time, category and account.
        ledger::RecordDraft d;
        d.type = type;
        d.money = Money::minor(minor);
        d.bookId = ledger::kDefaultBookId;
        d.recordTime = kMcpFixtureStartMs;
        d.categoryId = ledger::takesIncomeCategory(type) ? incomeCategory : expenseCategory;
        d.assetId = account;
        // The money has to carry the account's currency; without this the draft would pair a USD
        // account with the default currency.
        if (account == usd)
            d.money = Money::minor(minor, QStringLiteral("USD"));
        return d;
    };
    // Serves the rows in which the record itself rules out the edit, so that what the draft holds
    // makes no difference.
    const ledger::RecordDraft plain = draftOf(ledger::RecordType::expense, 1000, cash);
    // One record, the same change put both ways, and the two refusals expected. The refusals are
    // either both set or both null. The refunded bill is used in several rows, and the row that
    // saves it comes after those that must refuse.
    const struct {
        const char* name;
        QString id;
        Json agentChange;
        ledger::RecordDraft editorDraft;
        const char* agentRefusal; // null: saved
        const char* editorRefusal;
    } cases[] = {
        {"a balance adjustment", withColumn(expenseOn("现金", "1"), "type", qint64(4)), Json::object({{"remark", "x"}}),
         plain, "余额变更记录不支持通过普通改单修改", "该类型账单不支持直接编辑"},
        {"a refund", refund, Json::object({{"remark", "x"}}), plain,
         "退款或报销关联子单不支持通过普通改单修改，请删除后在原账单重新登记",
         "这是退款/报销记录，请删除后在原账单上重新添加"},
        {"an imported negative offset", withColumn(expenseOn("现金", "2"), "money_minor", qint64(-100)),
         Json::object({{"remark", "x"}}), plain, "导入的负额冲减账单不支持编辑，请删除后重记",
         "导入的负额冲减账单不支持编辑，请删除后重记"},
        {"an instalment period", withColumn(expenseOn("现金", "3"), "installment", QStringLiteral("plan-1")),
         Json::object({{"remark", "x"}}), plain, "分期生成的账单不支持通过 MCP 直接修改，请前往分期详情管理",
         "分期生成的账单不支持直接编辑，请前往分期详情管理"},
        {"a settlement record", settlement, Json::object({{"remark", "x"}}), plain,
         "预收/预支结算生成的子单不支持通过 MCP 直接修改", "预收/预支结算生成的账单不支持直接编辑，请删除后重新结算"},
        {"a settled advance", advance, Json::object({{"remark", "x"}}),
         draftOf(ledger::RecordType::advanceIncome, 5000, cash),
         "已结算或部分结算的预收/预支账单不支持通过 MCP 直接修改", "已结算或部分结算的预收/预支不能再编辑"},
        {"a refunded bill turned into income", refunded, Json::object({{"type", "income"}}),
         draftOf(ledger::RecordType::income, 10000, cash), "已关联退款或报销的账单不能修改类型",
         "已关联退款或报销的账单不能修改类型"},
        {"a refunded bill moved to another currency", refunded, Json::object({{"asset", "美元卡"}, {"amount", "100"}}),
         draftOf(ledger::RecordType::expense, 10000, usd), "已关联退款或报销的账单不能切换币种（当前为 CNY）",
         "已关联退款或报销的账单不能切换币种（当前为 CNY）"},
        {"a refunded bill below its refund", refunded, Json::object({{"amount", "29.99"}}),
         draftOf(ledger::RecordType::expense, 2999, cash), "账单金额不能小于累计已退款与已报销金额（30.00）",
         "账单金额不能小于已退款总额"},
        {"a refunded bill at its refund", refunded, Json::object({{"amount", "30"}}),
         draftOf(ledger::RecordType::expense, 3000, cash), nullptr, nullptr},
        {"a plain bill", expenseOn("银行卡", "8"), Json::object({{"amount", "9"}}),
         draftOf(ledger::RecordType::expense, 900, bank), nullptr, nullptr},
    };
    int seq = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ids come from calls made while the table was built; an empty one means that such a
        // call was refused, and the row would prove nothing.
        ASSERT_FALSE(c.id.isEmpty());
        // The agent goes first, and the editor then works on the same record, as the agent left
        // it.
        const Json agent = update(c.id, c.agentChange);
        if (c.agentRefusal)
            EXPECT_EQ(agent.value("error", std::string("<saved>")), c.agentRefusal);
        else
            EXPECT_EQ(agent.value("updated", false), true) << agent.dump();
        // A new command id for each row, so that no save shares one with an earlier row.
        const QString commandId = QStringLiteral("editor-%1").arg(++seq);
        const QString id = c.id;
        const ledger::RecordDraft draft = c.editorDraft;
        try {
            await(database->write([id, draft, commandId](db::Connection& conn) {
                return runCommandIn(conn, kMcpFixtureStartMs, commandId,
                                    ledger::LedgerService::updateRecordCommand(id, draft));
            }));
            // Reached only if the save didn't throw, so no refusal may have been expected.
            EXPECT_EQ(c.editorRefusal, nullptr) << "the editor saved";
        } catch (const Failure& failure) {
            // The editor must refuse on validation; a failure of another kind, such as one from
            // the database, doesn't count as agreement.
            EXPECT_EQ(failure.code(), FailureCode::validation);
            // When a save was expected, "<saved>" takes the place of the message, so the
            // comparison fails and shows the refusal that came instead.
            EXPECT_EQ(failure.message().toStdString(), c.editorRefusal ? c.editorRefusal : "<saved>");
        }
    }
}

} // namespace
} // namespace zm::test

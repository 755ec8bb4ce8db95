// Record save: validation order and messages, transfer fee records, currency
// snapshots, edit refusals, linked parents and their children.
#include "data/ledger/ledger_fixture.h"

#include <QDateTime>

namespace zm::test {
using namespace zm::ledger;
namespace {

using RecordSaveTest = LedgerFixture;

RecordExtra extraWith(const char* json) { return RecordExtra::parse(QString::fromUtf8(json)); }

// Runs each case on a fresh expense of 0 on cash, changed by that case. Some cases stand in pairs
// on both sides of a bound, such as 8888888888800 taken and 8888888888801 refused, so move both
// when a limit moves.
TEST_F(RecordSaveTest, ValidationRefusesInOrderWithItsMessages)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 0);
    const qint64 card = addAccount(QStringLiteral("卡"), 0);
    // The fifth argument sets the state the account is refused for: 1 for hidden here, 2 for
    // settled in the next line. The loan is told by its fourth argument, 4.
    const qint64 hidden = addAccount(QStringLiteral("旧卡"), 0, std::nullopt, 0, 1);
    const qint64 settled = addAccount(QStringLiteral("结清"), 0, std::nullopt, 0, 2);
    const qint64 loan = addAccount(QStringLiteral("借款"), 0, std::nullopt, 4, 0, 100);
    const qint64 otherBook = addBook();
    const qint64 bound = addAccount(QStringLiteral("绑定"), 0);
    bindAccountToBook(bound, otherBook);
    addTag(QStringLiteral("t1"));
    addTag(QStringLiteral("g1"), true);

    struct Case {
        const char* name;
        std::function<void(RecordDraft&)> change;
        std::optional<FailureCode> code; // none: accepted
        QString message;
    };
    const auto v = FailureCode::validation;
    // The messages are compared in full, so a case that trips another check than the one it is
    // named for fails. The emoji after 1998 letters takes two UTF-16 units, which makes exactly
    // 2000.
    const std::vector<Case> cases = {
        {"zero expense", [](RecordDraft&) {}, std::nullopt, {}},
        {"negative expense", [](RecordDraft& d) { d.money = Money::minor(-1); }, v, "金额不能为负数"},
        {"limit", [](RecordDraft& d) { d.money = Money::minor(8888888888800); }, std::nullopt, {}},
        {"over limit", [](RecordDraft& d) { d.money = Money::minor(8888888888801); }, v, "金额不能超过 88888888888.00"},
        {"with discount over limit",
         [](RecordDraft& d) {
             // Each amount is under the limit; it is the sum, 8888888889000, that passes
             // 8888888888800.
             d.money = Money::minor(8888888888000);
             d.discount = Money::minor(1000);
         },
         v, "金额不能超过 88888888888.00"},
        {"time", [](RecordDraft& d) { d.recordTime = 8640000000000001; }, v, "记账时间超出有效范围"},
        {"remark 2000", [](RecordDraft& d) { d.remark = QString(2000, QLatin1Char('x')); }, std::nullopt, {}},
        {"remark 2001", [](RecordDraft& d) { d.remark = QString(2001, QLatin1Char('x')); }, v, "备注过长"},
        {"remark ending in a whole emoji",
         [](RecordDraft& d) { d.remark = QString(1998, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x8D\x9C"); },
         std::nullopt,
         {}},
        {"remark with half an emoji", [](RecordDraft& d) { d.remark = QString(199, QLatin1Char('x')) + QChar(0xD83C); },
         v, "备注包含无效字符"},
        {"remark with a stray low half", [](RecordDraft& d) { d.remark = QChar(0xDF5C) + QStringLiteral("面"); }, v,
         "备注包含无效字符"},
        {"book", [](RecordDraft& d) { d.bookId = 99; }, v, "账本不存在"},
        {"tags trimmed once",
         [](RecordDraft& d) {
             // The padded id has to be trimmed before the lookup, or it would be refused like the
             // missing t9. The repeat and the blank entry must not cause a refusal either.
             d.tagIds = {QStringLiteral(" t1 "), QStringLiteral("t1"), QStringLiteral(" ")};
         },
         std::nullopt,
         {}},
        {"tag missing", [](RecordDraft& d) { d.tagIds = {QStringLiteral("t9")}; }, v, "所选标签不存在或已删除"},
        {"tag group", [](RecordDraft& d) { d.tagIds = {QStringLiteral("g1")}; }, v,
         "不能直接绑定标签组，请选择具体标签"},
        {"fee zero", [](RecordDraft& d) { d.fee = Money::minor(0); }, std::nullopt, {}},
        {"fee on expense", [](RecordDraft& d) { d.fee = Money::minor(1); }, v, "仅转账账单支持设置手续费"},
        {"income category", [this](RecordDraft& d) { d.categoryId = incomeCat; }, v, "请选择当前账本的分类"},
        {"no account", [](RecordDraft& d) { d.assetId = kNoAccount; }, std::nullopt, {}},
        {"hidden", [=](RecordDraft& d) { d.assetId = hidden; }, v, "该账户已隐藏，请更换账户"},
        {"settled", [=](RecordDraft& d) { d.assetId = settled; }, v, "该账户已结清，请更换账户"},
        {"loan", [=](RecordDraft& d) { d.assetId = loan; }, v, "不能选择借贷账户作为普通资金账户"},
        {"unbound", [=](RecordDraft& d) { d.assetId = bound; }, v, "所选账户未绑定到当前账本"},
        {"missing account", [](RecordDraft& d) { d.assetId = 999; }, v, "账户不存在"},
        {"discount negative", [](RecordDraft& d) { d.discount = Money::minor(-1); }, v, "优惠金额无效"},
        {"discount above source",
         [](RecordDraft& d) {
             d.money = Money::minor(100);
             d.extra = extraWith(R"({"curr":{"sc":"CNY","sm":"100","ac":"CNY","am":"100","bc":"CNY","bm":"100"}})");
             d.discount = Money::minor(101);
         },
         v, "优惠金额不能大于原金额"},
        {"transfer zero with discount",
         [=](RecordDraft& d) {
             d.type = RecordType::transfer;
             d.fromAssetId = cash;
             d.toAssetId = card;
             d.money = Money::minor(0);
             // The discount reaches the target on top of the amount, so 0 + 100 still moves
             // something; the next case leaves the discount out and is refused.
             d.discount = Money::minor(100);
         },
         std::nullopt,
         {}},
        {"transfer zero",
         [=](RecordDraft& d) {
             d.type = RecordType::transfer;
             d.fromAssetId = cash;
             d.toAssetId = card;
             d.money = Money::minor(0);
         },
         v, "转账金额须大于 0"},
        {"transfer without source",
         [=](RecordDraft& d) {
             d.type = RecordType::transfer;
             d.money = Money::minor(100);
             d.toAssetId = card;
         },
         v, "请选择转出账户"},
        {"transfer to itself",
         [=](RecordDraft& d) {
             d.type = RecordType::transfer;
             d.money = Money::minor(100);
             d.fromAssetId = cash;
             d.toAssetId = cash;
         },
         v, "转出和转入账户不能相同"},
        {"transfer negative fee",
         [=](RecordDraft& d) {
             d.type = RecordType::transfer;
             d.money = Money::minor(100);
             d.fromAssetId = cash;
             d.toAssetId = card;
             d.fee = Money::minor(-1);
         },
         v, "手续费不能为负数"},
        {"reimbursable zero",
         [](RecordDraft& d) {
             d.type = RecordType::reimbursableExpense;
             // Zero is accepted for a plain expense, as in the first case, but not for this type.
             d.money = Money::minor(0);
         },
         v, "报销金额须大于 0"},
        {"reimbursable discount",
         [](RecordDraft& d) {
             d.type = RecordType::reimbursableExpense;
             d.money = Money::minor(100);
             d.discount = Money::minor(1);
         },
         v, "报销账单不支持设置优惠"},
        {"advance category",
         [](RecordDraft& d) {
             // Just the type and the money change, so the draft keeps the category expense() gave
             // it, which does not fit the new type.
             d.type = RecordType::advanceIncome;
             d.money = Money::minor(100);
         },
         v, "请选择当前账本的对应分类"},
        {"balance adjustment", [](RecordDraft& d) { d.type = RecordType::balanceAdjustment; },
         FailureCode::unsupportedCapability, "余额变更 尚未开放"},
        {"unknown type", [](RecordDraft& d) { d.type = recordTypeOf(99); }, FailureCode::unsupportedCapability,
         "99 尚未开放"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordDraft draft = expense(0, cash);
        c.change(draft);
        // Counted per case, since the accepted ones leave their records in the ledger.
        const int before = count(QStringLiteral("record"));
        if (!c.code) {
            EXPECT_NO_THROW(save(draft));
            continue;
        }
        expectFailure([&] { save(draft); }, *c.code, c.message);
        EXPECT_EQ(count(QStringLiteral("record")), before);
    }
}

// An account hidden after its record was saved must not lock that record against edits, but the
// exception ends once the record moves to another book.
TEST_F(RecordSaveTest, EditKeepsAHiddenAccountOnlyInTheSameBook)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 1000);
    const QString id = save(expense(100, cash));
    conn.execute(QStringLiteral("UPDATE asset SET status = 1 WHERE id = ?1"), {cash});
    RecordDraft edit = expense(200, cash);
    edit.remark = QStringLiteral("晚饭");
    EXPECT_EQ(save(edit, id), id);
    // The edit takes back the old 100: 1000 - 200 = 800, where charging the new amount on top of
    // the old would give 700.
    EXPECT_EQ(balance(cash), 800);

    const qint64 book = addBook();
    edit.bookId = book;
    // The new book gets a category of its own, so that the hidden account is the one thing left to
    // refuse.
    edit.categoryId = addCategory(recordTypeCode(RecordType::expense), book);
    EXPECT_FAILURE(save(edit, id), validation, "该账户已隐藏，请更换账户");
    // The draft still has the hidden account in the other book, yet the missing record is what
    // gets reported: its check comes ahead of the account's, and it is a conflict, not a
    // validation failure.
    EXPECT_FAILURE(save(edit, QStringLiteral("nope")), conflict, "账单不存在或已删除");
}

// Follows one transfer through its life: created with a fee, edited so that the target pays it,
// edited without a fee, given a fee again and deleted. Each step builds on the state left by the
// one before, and draft keeps fields set earlier, such as feeFromTarget, so the order matters.
TEST_F(RecordSaveTest, TransferFeeRecordFollowsItsTransfer)
{
    const qint64 bank = addAccount(QStringLiteral("银行卡"), 100000);
    const qint64 wallet = addAccount(QStringLiteral("钱包"), 0);
    addTag(QStringLiteral("t1"));
    RecordDraft draft = transfer(10000, bank, wallet, 500);
    draft.tagIds = {QStringLiteral("t1")};
    const QString id = save(draft);
    auto fees = recordsOfType(recordTypeCode(RecordType::fee));
    ASSERT_EQ(fees.size(), 1u);
    const QString feeId = fees[0].recordId;
    EXPECT_EQ(fees[0].assetId, bank);
    EXPECT_EQ(fees[0].moneyMinor, 500);
    // The fee sits one millisecond after its transfer, while its creation date stays at kNow.
    EXPECT_EQ(fees[0].recordTime, kNow + 1);
    EXPECT_EQ(fees[0].createDate, kNow);
    EXPECT_EQ(fees[0].recordCatId, -1);
    // The link runs from the fee to the transfer: tfobid holds the transfer's id here and is empty
    // in the transfer's own relInfo.
    EXPECT_EQ(fees[0].relInfo, QStringLiteral(R"({"ltfeei":{"tff":0,"tfrepay":false,"tfobid":")") + id + "\"}}");
    EXPECT_EQ(record(id)->relInfo, QStringLiteral(R"({"ltfeei":{"tff":0,"tfrepay":false,"tfobid":""}})"));
    EXPECT_EQ(tagsOf(feeId), QStringList{QStringLiteral("t1")});
    // The source pays amount and fee, 10000 + 500, and the target gets the full 10000. The fee
    // does not count as a second use of the bank account below.
    EXPECT_EQ(balance(bank), 100000 - 10500);
    EXPECT_EQ(balance(wallet), 10000);
    EXPECT_EQ(usedTimes(bank), 1);
    EXPECT_EQ(usedTimes(wallet), 1);

    // An edit to the last millisecond of a local day keeps the fee's id and
    // puts both on that day; paying from the target moves the fee there.
    const qint64 lastMs = QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59, 999), Qt::LocalTime).toMSecsSinceEpoch();
    // One millisecond later is already the next day, so the fee cannot follow the transfer as
    // usual. It takes lastMs itself and the transfer steps back to lastMs - 1, which keeps their
    // order and distance.
    draft.recordTime = lastMs;
    draft.feeFromTarget = true;
    EXPECT_EQ(save(draft, id), id);
    fees = recordsOfType(recordTypeCode(RecordType::fee));
    ASSERT_EQ(fees.size(), 1u);
    EXPECT_EQ(fees[0].recordId, feeId);
    EXPECT_EQ(fees[0].recordTime, lastMs);
    EXPECT_EQ(record(id)->recordTime, lastMs - 1);
    EXPECT_EQ(fees[0].assetId, wallet);
    // The fee of 500 goes back to the bank, 89500 to 90000, and comes off the wallet, 10000 to
    // 9500.
    EXPECT_EQ(balance(bank), 100000 - 10000);
    EXPECT_EQ(balance(wallet), 10000 - 500);

    // No fee: the fee record and its tags go and the fee is given back.
    draft.fee.reset();
    save(draft, id);
    EXPECT_TRUE(recordsOfType(recordTypeCode(RecordType::fee)).empty());
    EXPECT_TRUE(tagsOf(feeId).isEmpty());
    EXPECT_EQ(balance(wallet), 10000);
    // With no fee to make room for, the transfer takes the time the draft asks for, and its
    // relInfo goes too.
    EXPECT_EQ(record(id)->recordTime, lastMs);
    EXPECT_FALSE(record(id)->relInfo.has_value());

    // A fee again is a new record; deleting the transfer takes it along.
    draft.fee = Money::minor(300);
    save(draft, id);
    fees = recordsOfType(recordTypeCode(RecordType::fee));
    ASSERT_EQ(fees.size(), 1u);
    EXPECT_NE(fees[0].recordId, feeId);
    remove(id);
    EXPECT_EQ(count(QStringLiteral("record")), 0);
    EXPECT_EQ(count(QStringLiteral("tag_record")), 0);
    // Deleting undoes both records: the wallet stood at 9700, since the target still paid the fee
    // of 300, and returns to 0.
    EXPECT_EQ(balance(bank), 100000);
    EXPECT_EQ(balance(wallet), 0);
}

// The base amount of a snapshot is fixed when it is saved. An edit of the remark keeps it even if
// the rate has changed since, and an edit of the money computes it again.
TEST_F(RecordSaveTest, ForeignAccountSnapshotIsComputedKeptAndRecomputed)
{
    // The rate is USD for one CNY, so a base amount is the foreign amount divided by it.
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.14"));
    const qint64 usd = addAccount(QStringLiteral("美元卡"), 10000, QStringLiteral("USD"));
    const qint64 cny = addAccount(QStringLiteral("现金"), 10000);
    const QString plain = save(expense(500, cny));
    EXPECT_FALSE(record(plain)->extraInfo.has_value());

    const QString id = save(expense(1000, usd));
    // 1000 / 0.14 = 7142.86, stored as 7143.
    EXPECT_EQ(record(id)->extraInfo,
              QStringLiteral(R"({"curr":{"sc":"USD","sm":"1000","ac":"USD","am":"1000","bc":"CNY","bm":"7143"}})"));
    EXPECT_EQ(balance(usd), 9000);

    addCurrency(QStringLiteral("USD"), QStringLiteral("0.2"));
    RecordDraft edit = expense(1000, usd);
    edit.remark = QStringLiteral("改备注");
    save(edit, id);
    // Computing it again at the new rate would have given 5000.
    EXPECT_TRUE(record(id)->extraInfo->contains(QStringLiteral(R"("bm":"7143")")));
    edit.money = Money::minor(2000);
    save(edit, id);
    // 2000 / 0.2 = 10000; at the old rate it would be 14286.
    EXPECT_TRUE(record(id)->extraInfo->contains(QStringLiteral(R"("bm":"10000")")));
    EXPECT_EQ(balance(usd), 8000);

    RecordDraft mismatch = expense(100, usd);
    // The snapshot speaks of JPY while the account chosen holds USD. It is not corrected to fit
    // the account; the save is refused.
    mismatch.extra = extraWith(R"({"curr":{"sc":"JPY","sm":"100","ac":"JPY"}})");
    EXPECT_FAILURE(save(mismatch), validation, "账单多币种快照账户币种（JPY）与所选账户币种（USD）不一致");

    // A proposal without a base amount is completed from the rates.
    RecordDraft proposed = expense(100, usd);
    // bc and bm are absent and get filled in: 100 / 0.2 = 500. The loc part has nothing to do with
    // currencies and must come through unchanged.
    proposed.extra = extraWith(R"({"curr":{"sc":"USD","sm":"100","ac":"USD","am":"100"},"loc":{"n":"x"}})");
    const QString completed = save(proposed);
    EXPECT_EQ(record(completed)->extraInfo,
              QStringLiteral(
                  R"({"curr":{"sc":"USD","sm":"100","ac":"USD","am":"100","bc":"CNY","bm":"500"},"loc":{"n":"x"}})"));
}

// Between two CNY accounts a snapshot is stored when a discount makes the two sides differ.
// Between currencies the amounts proposed in the draft are kept and not computed again.
TEST_F(RecordSaveTest, TransferSnapshots)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.14"));
    addCurrency(QStringLiteral("EUR"), QStringLiteral("0.13"));
    const qint64 a = addAccount(QStringLiteral("A"), 100000);
    const qint64 b = addAccount(QStringLiteral("B"), 0);
    const qint64 eur = addAccount(QStringLiteral("欧元"), 100000, QStringLiteral("EUR"));
    const qint64 usd = addAccount(QStringLiteral("美元"), 0, QStringLiteral("USD"));

    RecordDraft cnyDiscount = transfer(10000, a, b);
    // The discount is added on the receiving side: A pays 10000 and B gets 10000 + 200 = 10200,
    // the am of the snapshot.
    cnyDiscount.discount = Money::minor(200);
    const QString id = save(cnyDiscount);
    EXPECT_EQ(
        record(id)->extraInfo,
        QStringLiteral(
            R"({"curr":{"sc":"CNY","sm":"10000","ac":"CNY","am":"10200","bc":"CNY","bm":"10000","dam":"200","dbm":"200"}})"));
    EXPECT_EQ(record(id)->discountMinor, BigInt(200));
    EXPECT_EQ(balance(a), 90000);
    EXPECT_EQ(balance(b), 10200);
    // Without the discount the same transfer stores no snapshot.
    save(transfer(10000, a, b), id);
    EXPECT_FALSE(record(id)->extraInfo.has_value());
    EXPECT_EQ(balance(b), 10000);

    RecordDraft proposal = transfer(1000, eur, usd);
    proposal.extra = extraWith(R"({"curr":{"sc":"EUR","sm":"1000","ac":"USD","am":"1080","bc":"CNY","bm":"7700"}})");
    const QString fx = save(proposal);
    EXPECT_EQ(record(fx)->extraInfo, proposal.extra.encode());
    // The target gets the am of the proposal. The stored rates would give 1000 / 0.13 * 0.14,
    // about 1077, so 1080 shows that the draft's own figure is used.
    EXPECT_EQ(balance(usd), 1080);
    EXPECT_EQ(balance(eur), 99000);
    proposal.extra = extraWith(R"({"curr":{"sc":"EUR","sm":"1000","ac":"USD","am":"0","bc":"CNY","bm":"7700"}})");
    EXPECT_FAILURE(save(proposal), validation, "跨币种折算后入账金额过小（0.00），请调整金额或汇率");
}

// Each record is planted with what ties it to another feature, then an ordinary draft is saved
// over it. That draft is good in itself, so the refusal rests on the stored record.
TEST_F(RecordSaveTest, RecordsOwnedElsewhereAreNotEditedHere)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 0);
    // Sets at most one extra column after the insert; a null pointer skips the update. The column
    // name goes into the SQL text because it cannot be bound.
    auto insert = [&](const QString& id, RecordType type, qint64 money, const char* column, const QString& value) {
        insertRecord(id, recordTypeCode(type), money, cash);
        if (column)
            conn.execute(QStringLiteral("UPDATE record SET %1 = ?1 WHERE record_id = ?2").arg(QLatin1String(column)),
                         {value, id});
    };
    insert(QStringLiteral("fee"), RecordType::fee, 100, nullptr, {});
    insert(QStringLiteral("refund"), RecordType::expense, -100, "rel_info",
           QStringLiteral(R"({"lrefundi":{"rfobid":"p"}})"));
    // Same type and amount as the refund but without the link. The two messages differ, so the
    // link has to be asked before the sign of the amount.
    insert(QStringLiteral("neg"), RecordType::expense, -100, nullptr, {});
    insert(QStringLiteral("inst"), RecordType::expense, 100, "installment", QStringLiteral("3-1"));
    insert(QStringLiteral("settle"), RecordType::expense, 100, "extra_info",
           QStringLiteral(R"({"adbi_origin_id":"adv"})"));
    insert(QStringLiteral("saving"), RecordType::expense, 100, nullptr, {});
    // The record itself carries no mark; what ties it to a savings plan is this row, so the save
    // has to find it by record_id.
    conn.execute(QStringLiteral(
        "INSERT INTO money_save_plan_record (id, plan_id, record_date, record_money_minor, record_id, from_asset_id, "
        "to_asset_id) VALUES (1, 7, 0, 100, 'saving', -1, -1)"));
    const qint64 before = balance(cash);
    const std::pair<const char*, const char*> cases[] = {
        {"fee", "该类型账单不支持直接编辑"},
        {"refund", "这是退款/报销记录，请删除后在原账单上重新添加"},
        {"neg", "导入的负额冲减账单不支持编辑，请删除后重记"},
        {"inst", "分期生成的账单不支持直接编辑，请前往分期详情管理"},
        {"settle", "预收/预支结算生成的账单不支持直接编辑，请删除后重新结算"},
        {"saving", "存钱计划生成的转账账单不支持直接编辑，请前往存钱计划管理"},
    };
    for (const auto& [id, message] : cases) {
        SCOPED_TRACE(id);
        expectFailure([&] { save(expense(100, cash), QString::fromLatin1(id)); }, FailureCode::validation,
                      QString::fromUtf8(message));
    }
    EXPECT_EQ(balance(cash), before);
}

// An expense with refunds linked the way refunds are recorded.
struct RefundedExpense {
    QString parent;
    QStringList refunds;
};

// Saves the parent through the command, then plants the refunds and links both ways: a refund
// names the parent in rfobid, and the parent lists its refunds in rfbinfo. The command key and the
// refund ids are fixed, so call it once per ledger.
RefundedExpense refundedExpense(LedgerFixture& f, qint64 account, qint64 amount, const std::vector<qint64>& refunds,
                                const RecordDraft& draft, const QString& parentSnapshot = {},
                                const QString& currency = QStringLiteral("CNY"))
{
    RefundedExpense out;
    RecordDraft d = draft;
    d.money = Money::minor(amount);
    if (!parentSnapshot.isEmpty())
        d.extra = RecordExtra::parse(parentSnapshot);
    db::Connection& conn = f.conn;
    out.parent = runCommandIn(conn, kNow, QStringLiteral("parent"), LedgerService::createRecordCommand(d));
    Json list = Json::array();
    for (size_t i = 0; i < refunds.size(); ++i) {
        const QString id = QStringLiteral("refund-%1").arg(i);
        out.refunds << id;
        QString extra;
        // Refunds in a foreign currency start with a bm of 0, which differs from what the rates
        // give, so a test can see whether it was touched.
        if (currency != QStringLiteral("CNY"))
            extra = QStringLiteral(R"({"curr":{"sc":"%1","sm":"-%2","ac":"%1","am":"-%2","bc":"CNY","bm":"0"}})")
                        .arg(currency)
                        .arg(refunds[i]);
        f.insertRecord(id, recordTypeCode(RecordType::expense), -refunds[i], account,
                       QStringLiteral(R"({"lrefundi":{"rfobid":"%1"}})").arg(out.parent),
                       extra.isEmpty() ? std::nullopt : std::optional<QString>(extra), std::nullopt,
                       kNow + qint64(i) + 1);
        Json entry = Json::object();
        entry["lbid"] = id.toStdString();
        entry["lbm"] = std::to_string(refunds[i]);
        list.push_back(entry);
    }
    Json rel = Json::object();
    rel["lrefundi"]["rfbinfo"] = list;
    // Replaces the whole of rel_info, so nothing the command stored there stays.
    conn.execute(QStringLiteral("UPDATE record SET rel_info = ?1 WHERE record_id = ?2"),
                 {QString::fromStdString(rel.dump()), out.parent});
    return out;
}

TEST_F(RecordSaveTest, LinkedParentKeepsTypeCurrencyAndItsRefundedAmount)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.14"));
    const qint64 cash = addAccount(QStringLiteral("现金"), 100000);
    const qint64 usd = addAccount(QStringLiteral("美元"), 0, QStringLiteral("USD"));
    const auto linked = refundedExpense(*this, cash, 10000, {3000}, expense(0, cash));
    EXPECT_EQ(balance(cash), 100000 - 10000 + 3000);

    // One below the 3000 already refunded; exactly 3000 is accepted further down.
    EXPECT_FAILURE(save(expense(2999, cash), linked.parent), validation, "账单金额不能小于已退款总额");
    RecordDraft asIncome = income(10000, cash);
    EXPECT_FAILURE(save(asIncome, linked.parent), validation, "已关联退款或报销的账单不能修改类型");
    EXPECT_FAILURE(save(expense(10000, usd), linked.parent), validation,
                   "已关联退款或报销的账单不能切换币种（当前为 CNY）");

    // Down to the refunded amount, and into another book and category:
    // the refund follows; the parent keeps its refund list.
    const qint64 book = addBook();
    RecordDraft moved = expense(3000, cash);
    moved.bookId = book;
    moved.categoryId = addCategory(recordTypeCode(RecordType::expense), book);
    moved.excludeBudget = true;
    // The draft claims an empty refund list. The stored one must win, or the parent would lose its
    // refund; one link is expected below.
    moved.relations = RecordRelations::parse(QStringLiteral(R"({"lrefundi":{"rfbinfo":[]}})"));
    save(moved, linked.parent);
    const auto refund = record(linked.refunds[0]);
    EXPECT_EQ(refund->accountBookId, book);
    EXPECT_EQ(refund->recordCatId, moved.categoryId);
    EXPECT_TRUE(refund->excludeBudget);
    EXPECT_EQ(refund->moneyMinor, -3000);
    EXPECT_EQ(RecordRelations::parse(record(linked.parent)->relInfo).refunds()->links.size(), 1u);
    // The parent's 3000 and the refund's 3000 cancel out, which leaves the opening balance.
    EXPECT_EQ(balance(cash), 100000);
    EXPECT_EQ(recomputedBalances(), storedBalances());
}

TEST_F(RecordSaveTest, RaisingAForeignParentReanchorsItsRefunds)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.14"));
    const qint64 usd = addAccount(QStringLiteral("美元"), 100000, QStringLiteral("USD"));
    const auto linked = refundedExpense(*this, usd, 300, {100, 100, 100}, expense(0, usd), {}, QStringLiteral("USD"));
    // Only the remark: nothing is re-anchored.
    RecordDraft edit = expense(300, usd);
    edit.remark = QStringLiteral("改");
    save(edit, linked.parent);
    // The planted 0 is still there, so the edit of the remark left the refund alone.
    EXPECT_TRUE(record(linked.refunds[0])->extraInfo->contains(QStringLiteral(R"("bm":"0")")));

    edit.money = Money::minor(600);
    save(edit, linked.parent);
    // 600 / 0.14 = 4285.71, stored as 4286. A refund of 100 is a sixth of the parent, 714.33, kept
    // as -714 on its record.
    EXPECT_TRUE(record(linked.parent)->extraInfo->contains(QStringLiteral(R"("bm":"4286")")));
    for (const QString& refund : linked.refunds)
        EXPECT_EQ(RecordExtra::parse(record(refund)->extraInfo).currency()->baseMinor, BigInt(-714))
            << refund.toStdString();
    const auto links = RecordRelations::parse(record(linked.parent)->relInfo).refunds()->links;
    ASSERT_EQ(links.size(), 3u);
    // The parent's list is brought up to date too, with positive amounts. The two copies must
    // agree apart from the sign.
    EXPECT_EQ(links[0].baseMinor, BigInt(714));
    EXPECT_EQ(links[0].accountCurrency, QStringLiteral("USD"));
    EXPECT_EQ(links[0].accountMinor, BigInt(100));
}

// The optional has three meanings: absent keeps the stored images, an empty list clears them and a
// filled one replaces them.
TEST_F(RecordSaveTest, ImagesAreKeptReplacedOrCleared)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 0);
    RecordDraft d = expense(100, cash);
    // The repeated name is dropped and the first order kept.
    d.images = QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("a.jpg")};
    const QString id = save(d);
    EXPECT_EQ(record(id)->images, QStringLiteral("a.jpg,b.jpg"));
    d.images.reset();
    save(d, id);
    EXPECT_EQ(record(id)->images, QStringLiteral("a.jpg,b.jpg"));
    d.images = QStringList{};
    save(d, id);
    EXPECT_FALSE(record(id)->images.has_value());
    // Ten different names, since repeats would be dropped and could bring the count within the
    // limit of 9.
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("%1.jpg").arg(i);
    d.images = ten;
    EXPECT_FAILURE(save(d, id), validation, "单笔账单最多添加 9 张图片");
}

} // namespace
} // namespace zm::test

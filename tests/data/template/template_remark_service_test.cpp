// Templates (ids and sorts, side column, tags, reorder, auto-save checks,
// instant posting with currencies, the prefill) and frequent remarks.
#include "data/db/database.h"
#include "data/ledger/ledger_fixture.h"
#include "data/command/tool_commands.h"
#include "data/template/template_remark_service.h"

namespace zm::test {
using namespace zm::templates;
namespace {

// Runs template commands synchronously through runCommandIn on the fixture's own connection and
// clock, so a result can be checked in the database as soon as the call returns.
class TemplateServiceTest : public LedgerFixture {
protected:
    // The name and remark carry outer spaces on purpose: later checks expect them stored trimmed,
    // so removing the spaces here would weaken those checks.
    TemplateDraft expenseDraft(qint64 minor, qint64 assetId) const
    {
        TemplateDraft d;
        d.type = ledger::recordTypeCode(ledger::RecordType::expense);
        d.money = Money::minor(minor);
        d.bookId = 1;
        d.name = QStringLiteral(" 早餐 ");
        d.categoryId = expenseCat;
        d.assetId = assetId;
        d.remark = QStringLiteral(" 包子 ");
        return d;
    }
    // Without a commandId the helper makes a new one (t1, t2 and so on), because a repeated id
    // returns the earlier result or fails when the content differs. The literal ids in these tests
    // avoid that pattern so that they don't collide with generated ones.
    qint64 saveTemplate(const TemplateDraft& d, std::optional<qint64> id = std::nullopt, QString commandId = QString())
    {
        if (commandId.isEmpty())
            commandId = QStringLiteral("t%1").arg(++commandSeq);
        return resultAsId(runCommandIn(conn, kNow, commandId, TemplateRemarkService::saveTemplateCommand(id, d)));
    }
    // Reads the row afresh on each call, so it shows the state after the last command. The id has
    // to exist, since front() takes the first row without checking for an empty result.
    db::RecordTemplate stored(qint64 id)
    {
        return conn.selectRows(db::RecordTemplatesTable(), QStringLiteral("WHERE id = ?1"), {id}).front();
    }
};

TEST_F(TemplateServiceTest, IdsSortsSideColumnAndTags)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 0);
    addTag(QStringLiteral("hid"));
    conn.execute(QStringLiteral("UPDATE tag SET hidden = 1 WHERE tag_id = 'hid'"));
    addTag(QStringLiteral("grp"), true);
    TemplateDraft d = expenseDraft(1500, cash);
    // Three tag cases in one list: a hidden tag stays bound, an unknown id is dropped without an
    // error, and the padded copy is trimmed and merged with the first. Only "hid" is left in the
    // stored column.
    d.tagIds = {QStringLiteral("hid"), QStringLiteral("nope"), QStringLiteral(" hid ")};
    const qint64 first = saveTemplate(d);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(stored(first).sort, 1);
    EXPECT_EQ(stored(first).tags, QStringLiteral("hid"));
    EXPECT_EQ(stored(first).remark, QStringLiteral("包子"));
    EXPECT_EQ(entry::TemplateExtra::parse(stored(first).exi).name(), QStringLiteral("早餐"));
    const qint64 second = saveTemplate(expenseDraft(100, cash));
    // Sort values follow the position in the list, starting at 1. The unknown id 99 is ignored
    // rather than failing the whole reorder.
    runCommandIn(conn, kNow, QStringLiteral("r"), TemplateRemarkService::reorderTemplatesCommand({second, first, 99}));
    EXPECT_EQ(stored(second).sort, 1);
    EXPECT_EQ(stored(first).sort, 2);
    // Moving the row to id 7 and sort 5 separates "highest plus one" from "row count plus one".
    // The next template gets id 8 and sort 6, where counting the two rows would have given 3 for
    // both.
    conn.execute(QStringLiteral("UPDATE record_template SET id = 7, sort = 5 WHERE id = ?1"), {first});
    const qint64 third = saveTemplate(expenseDraft(100, cash));
    EXPECT_EQ(third, 8);
    EXPECT_EQ(stored(third).sort, 6);

    // An edit keeps unknown side keys, drops the unbound flag and the fee side.
    conn.execute(QStringLiteral("UPDATE record_template SET exi = '{\"keep\":1,\"unbound_asset\":1,\"fee_from\":1}' "
                                "WHERE id = ?1"),
                 {third});
    // Passing the id makes this an edit of the same row, which is why its sort is still 6 further
    // down.
    saveTemplate(expenseDraft(200, cash), third);
    const entry::TemplateExtra extra = entry::TemplateExtra::parse(stored(third).exi);
    EXPECT_TRUE(extra.json().contains("keep"));
    EXPECT_FALSE(extra.unboundAsset());
    EXPECT_FALSE(extra.json().contains("fee_from"));
    EXPECT_EQ(stored(third).sort, 6);
    // An edit carries over keys from the stored side column, so it has to parse that column first.
    // Text that isn't JSON therefore fails the save as corrupt data.
    conn.execute(QStringLiteral("UPDATE record_template SET exi = 'oops' WHERE id = ?1"), {third});
    EXPECT_FAILURE(saveTemplate(expenseDraft(200, cash), third), corruptData, "模板附加信息格式损坏");

    // A tag group is refused with an error, unlike the unknown tag id above, which was silently
    // dropped.
    TemplateDraft group = expenseDraft(1, cash);
    group.tagIds = {QStringLiteral("grp")};
    EXPECT_FAILURE(saveTemplate(group), validation, "不能直接绑定标签组，请选择具体标签");
    EXPECT_FAILURE(saveTemplate(expenseDraft(-1, cash)), validation, "模板金额不能为负数");
    TemplateDraft noCategory = expenseDraft(100, cash);
    // An income category exists but doesn't fit an expense template, so it is refused with the
    // same message as an invalid one.
    noCategory.categoryId = incomeCat;
    EXPECT_FAILURE(saveTemplate(noCategory), validation, "请选择所属账本下的有效分类");
    // With auto-save on, a missing category has its own message, because the template could
    // otherwise post a record without one.
    noCategory.categoryId = std::nullopt;
    noCategory.autoSave = true;
    EXPECT_FAILURE(saveTemplate(noCategory), validation, "开启直接入账的模板须绑定有效分类");
    // Saving with an id that isn't there is a conflict; it doesn't fall back to inserting a new
    // template.
    EXPECT_FAILURE(saveTemplate(expenseDraft(1, cash), 999), conflict, "账单模板不存在或已删除");
}

TEST_F(TemplateServiceTest, TransfersAndAutoSave)
{
    const qint64 a = addAccount(QStringLiteral("A"), 10000);
    const qint64 b = addAccount(QStringLiteral("B"), 0);
    const qint64 hidden = addAccount(QStringLiteral("H"), 0, std::nullopt, 0, 1);
    TemplateDraft t;
    t.type = ledger::recordTypeCode(ledger::RecordType::transfer);
    // A zero amount can be saved while auto-save is off. The same zero is what makes the later
    // auto-save checks fail.
    t.money = Money::minor(0);
    t.bookId = 1;
    t.assetId = a;
    t.toAssetId = b;
    t.feeFromTarget = true;
    t.sourceCurrency = QStringLiteral("usd");
    const qint64 id = saveTemplate(t);
    const entry::TemplateExtra extra = entry::TemplateExtra::parse(stored(id).exi);
    // The default of 0 makes a missing key fail this check too. The source currency given above is
    // not kept for a transfer, so the side column has no "sc" key.
    EXPECT_EQ(extra.json().value("fee_from", 0), 1);
    EXPECT_FALSE(extra.json().contains("sc"));
    EXPECT_FALSE(stored(id).recordCatId.has_value());
    // Switching auto-save on checks the stored template, whose amount is 0. Switching it off skips
    // that check, so the next command succeeds on the same row.
    EXPECT_FAILURE(
        runCommandIn(conn, kNow, QStringLiteral("on"), TemplateRemarkService::setTemplateAutoSaveCommand(id, true)),
        validation, "模板金额须大于 0 才能直接入账");
    runCommandIn(conn, kNow, QStringLiteral("off"), TemplateRemarkService::setTemplateAutoSaveCommand(id, false));
    t.toAssetId = a;
    EXPECT_FAILURE(saveTemplate(t), validation, "转出和转入账户不能相同");
    t.toAssetId = hidden;
    EXPECT_FAILURE(saveTemplate(t), validation, "模板关联的转入账户已隐藏，请更换账户");
    t.toAssetId = b;
    // The full save repeats the amount rule for transfers with its own message, so the rule can't
    // be bypassed by saving the flag together with the draft.
    t.autoSave = true;
    EXPECT_FAILURE(saveTemplate(t), validation, "开启直接入账的转账模板金额须大于 0");
}

TEST_F(TemplateServiceTest, InstantPostingIsOneRecordPerCommandIdAndConvertsCurrencies)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.125")); // 1 CNY buys 0.125 USD
    const qint64 cash = addAccount(QStringLiteral("现金"), 100000);
    // 1000 minor units are 10.00 USD. At 0.125 USD per CNY that is 10.00 / 0.125 = 80.00 CNY,
    // hence the 8000 expected below.
    TemplateDraft d = expenseDraft(1000, cash);
    d.sourceCurrency = QStringLiteral("USD");
    const qint64 id = saveTemplate(d);
    const QString recordId =
        runCommandIn(conn, kNow, QStringLiteral("go"),
                     TemplateRemarkService::applyTemplateInstantCommand(QStringLiteral("go"), id, kNow + 5));
    // Same id and same content: the first record's id comes back and no second record is posted,
    // as the count of one confirms.
    EXPECT_EQ(runCommandIn(conn, kNow, QStringLiteral("go"),
                           TemplateRemarkService::applyTemplateInstantCommand(QStringLiteral("go"), id, kNow + 5)),
              recordId);
    EXPECT_EQ(recordsOfType(ledger::recordTypeCode(ledger::RecordType::expense)).size(), 1u);
    // Only the record time differs, by 1, and that is enough to make the reused id a conflict
    // instead of a replay.
    EXPECT_FAILURE(runCommandIn(conn, kNow, QStringLiteral("go"),
                                TemplateRemarkService::applyTemplateInstantCommand(QStringLiteral("go"), id, kNow + 6)),
                   conflict, "同一提交标识的内容发生变化");
    const db::LedgerRecord r = *record(recordId);
    EXPECT_EQ(r.moneyMinor, 8000); // 10.00 USD in CNY
    EXPECT_EQ(r.recordTime, kNow + 5);
    // The posted record holds the converted amount, so the original currency is kept in a snapshot
    // in its extra info.
    const auto snapshot = ledger::RecordExtra::parse(r.extraInfo).currency();
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->sourceCurrency, QStringLiteral("USD"));
    // The account is charged the converted 8000, not the 1000 written in the template.
    EXPECT_EQ(balance(cash), 100000 - 8000);

    // Without a source currency no snapshot is written, and without an explicit time the record
    // takes the time the command runs at.
    const qint64 plain = saveTemplate(expenseDraft(300, cash));
    const QString second =
        runCommandIn(conn, kNow, QStringLiteral("go2"),
                     TemplateRemarkService::applyTemplateInstantCommand(QStringLiteral("go2"), plain, std::nullopt));
    EXPECT_FALSE(ledger::RecordExtra::parse(record(second)->extraInfo).currency().has_value());
    EXPECT_EQ(record(second)->recordTime, kNow);

    // A reimbursable expense posts its account as the paying account.
    TemplateDraft reimb = expenseDraft(100, cash);
    reimb.type = ledger::recordTypeCode(ledger::RecordType::reimbursableExpense);
    const QString third = runCommandIn(
        conn, kNow, QStringLiteral("go3"),
        TemplateRemarkService::applyTemplateInstantCommand(QStringLiteral("go3"), saveTemplate(reimb), std::nullopt));
    EXPECT_EQ(record(third)->fromAssetId, cash);
    // The ordinary account field holds -1 here, so code that reads only assetId would not find the
    // account that paid.
    EXPECT_EQ(record(third)->assetId, -1);
}

TEST_F(TemplateServiceTest, PrefillReadsTheTemplate)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 0);
    const qint64 id = saveTemplate(expenseDraft(1234, cash));
    // The prefill turns minor units into input text, 1234 becoming "12.34", and returns the
    // trimmed name.
    const entry::TemplatePrefill prefill = TemplateRemarkService::buildTemplatePrefillIn(conn, id);
    EXPECT_EQ(prefill.amountText(), QStringLiteral("12.34"));
    EXPECT_EQ(prefill.assetId, cash);
    EXPECT_EQ(prefill.name, QStringLiteral("早餐"));
    EXPECT_FAILURE(TemplateRemarkService::buildTemplatePrefillIn(conn, 99), conflict, "账单模板不存在或已删除");
    runCommandIn(conn, kNow, QStringLiteral("d"), TemplateRemarkService::deleteTemplateCommand(id));
    // The second delete needs a new command id. Reusing "d" would replay the first result and not
    // reach the check for a missing template.
    EXPECT_FAILURE(runCommandIn(conn, kNow, QStringLiteral("d2"), TemplateRemarkService::deleteTemplateCommand(id)),
                   conflict, "账单模板不存在或已删除");
}

TEST_F(TemplateServiceTest, RemarksAreCountedPerCategory)
{
    // A blank remark is not an error: the command returns -1 and writes no row.
    EXPECT_EQ(
        resultAsId(runCommandIn(conn, kNow, QStringLiteral("u0"),
                                TemplateRemarkService::recordRemarkUsageCommand(QStringLiteral("  "), expenseCat))),
        -1);
    EXPECT_EQ(count(QStringLiteral("remark")), 0);
    const qint64 id =
        resultAsId(runCommandIn(conn, kNow, QStringLiteral("u1"),
                                TemplateRemarkService::recordRemarkUsageCommand(QStringLiteral("午饭"), expenseCat)));
    // The text is trimmed before the lookup, so the padded form counts towards the existing row
    // and returns its id.
    EXPECT_EQ(
        resultAsId(runCommandIn(conn, kNow, QStringLiteral("u2"),
                                TemplateRemarkService::recordRemarkUsageCommand(QStringLiteral(" 午饭 "), expenseCat))),
        id);
    // Repeating "u2" is a replay and must not count again. That is why used_times ends at 2, once
    // for "u1" and once for "u2".
    EXPECT_EQ(
        resultAsId(runCommandIn(conn, kNow, QStringLiteral("u2"),
                                TemplateRemarkService::recordRemarkUsageCommand(QStringLiteral(" 午饭 "), expenseCat))),
        id);
    // Remarks are kept apart by category, so the same text under -1 gets a row of its own.
    EXPECT_NE(resultAsId(runCommandIn(conn, kNow, QStringLiteral("u3"),
                                      TemplateRemarkService::recordRemarkUsageCommand(QStringLiteral("午饭"), -1))),
              id);
    EXPECT_EQ(conn.select(QStringLiteral("SELECT used_times FROM remark WHERE id = ?1"), {id})
                  .front()
                  .intValue(u"used_times"),
              2);

    // Creating a remark by hand refuses a duplicate, also after trimming, where recording a usage
    // would just raise its count.
    EXPECT_FAILURE(
        resultAsId(runCommandIn(conn, kNow, QStringLiteral("c1"),
                                TemplateRemarkService::createRemarkCommand(QStringLiteral(" 午饭"), expenseCat, 0))),
        validation, "该分类下已存在相同常用备注");
    EXPECT_FAILURE(
        resultAsId(runCommandIn(conn, kNow, QStringLiteral("c2"),
                                TemplateRemarkService::createRemarkCommand(QStringLiteral("晚饭"), expenseCat, -1))),
        validation, "使用次数不能为负数");
    EXPECT_FAILURE(resultAsId(runCommandIn(conn, kNow, QStringLiteral("c3"),
                                           TemplateRemarkService::createRemarkCommand(QStringLiteral("晚饭"), 999, 0))),
                   validation, "所选分类不存在");
    const qint64 dinner =
        resultAsId(runCommandIn(conn, kNow, QStringLiteral("c4"),
                                TemplateRemarkService::createRemarkCommand(QStringLiteral("晚饭"), expenseCat, 3)));
    // Keeping the text while changing the count must pass, so the duplicate check has to leave out
    // the row being edited.
    runCommandIn(conn, kNow, QStringLiteral("e1"),
                 TemplateRemarkService::updateRemarkCommand(dinner, QStringLiteral("晚饭"), expenseCat, 4));
    EXPECT_FAILURE(
        runCommandIn(conn, kNow, QStringLiteral("e2"),
                     TemplateRemarkService::updateRemarkCommand(dinner, QStringLiteral("午饭"), expenseCat, 4)),
        validation, "该分类下已存在相同常用备注");
    runCommandIn(conn, kNow, QStringLiteral("x"), TemplateRemarkService::deleteRemarkCommand(dinner));
    EXPECT_FAILURE(runCommandIn(conn, kNow, QStringLiteral("x2"), TemplateRemarkService::deleteRemarkCommand(dinner)),
                   conflict, "常用备注不存在或已删除");
}

// Covers the awaited service calls on a real database file, where the tests above run the commands
// directly on a connection.
TEST(TemplateServiceAwaited, SaveApplyAndWatchRemarks)
{
    TempDir dir;
    auto database =
        db::openDatabaseFile(dir.file(QStringLiteral("t.sqlite")), db::DatabaseOptions{[] { return kNow; }, {}});
    TemplateRemarkService service(database);
    TemplateDraft d;
    d.type = ledger::recordTypeCode(ledger::RecordType::expense);
    d.money = Money::minor(500);
    d.bookId = 1;
    // Nothing is inserted beforehand, so this relies on a newly opened database already having
    // book 1 and a category 1 that suits an expense.
    d.categoryId = 1;
    const qint64 id = await(service.saveTemplate(QStringLiteral("s"), std::nullopt, d));
    EXPECT_EQ(await(service.saveTemplate(QStringLiteral("s"), std::nullopt, d)), id);
    const QString recordId = await(service.applyTemplateInstant(QStringLiteral("a"), id));
    EXPECT_EQ(await(service.applyTemplateInstant(QStringLiteral("a"), id)), recordId);
    EXPECT_EQ(await(service.buildTemplatePrefill(id)).amountText(), QStringLiteral("5.00"));
    std::vector<db::Remark> remarks;
    // The callback writes to a local by reference, so remarks must be declared before the
    // subscription and outlive it.
    auto subscription =
        service.watchRemarksForCategory(1, [&](std::vector<db::Remark> list) { remarks = std::move(list); });
    // The usage is recorded under -1 while the watch is for category 1, so that watch also has to
    // deliver remarks stored under -1.
    await(service.recordRemarkUsage(QStringLiteral("r"), QStringLiteral("早餐"), -1));
    EXPECT_TRUE(waitUntil([&] { return remarks.size() == 1; }, 15000)) << "the remark watch delivers the used remark";
    // Ending the watch before closing the database stops further callbacks. The close in turn
    // comes before the temporary directory goes out of scope.
    subscription.reset();
    await(database->close());
}

} // namespace
} // namespace zm::test

/*
 * Drives the plan and note tools through the fixture's call, so the assertions look at the JSON a
 * caller would get, refusals included. Listing uses the fixture's default permission tier, while
 * write passes the full-access one. A test first seeds data, with the create tools or straight
 * into the ledger, then lists it, and where privacy matters it changes a preference or an
 * account's status and lists again. What an answer does not show, such as a title that became
 * NULL, is read back from the database with note.
 */
#include "data/mcp/mcp_tool_fixture.h"

#include "data/mcp/mcp_plan_tools.h"
#include "domain/ledger/account_codes.h"
#include "domain/periodic/periodic_draft.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"

namespace zm::test {
using namespace zm::mcp;
namespace {

class McpPlanToolsTest : public McpToolFixture {
public:
    Json list(const Json& arguments) { return call(QStringLiteral("list_plans_and_notes"), arguments); }
    Json write(const QString& tool, const Json& arguments)
    {
        return call(tool, arguments, McpPermissionTier::fullAccess);
    }
    QString note(qint64 id, const char* column)
    {
        return await(database->read([id, column](db::Connection& c) {
            QString out = QStringLiteral("<none>");
            c.forEachRow(
                QStringLiteral("SELECT %1 FROM note WHERE id = ?1").arg(QLatin1String(column)), {id},
                [&out](const db::RowCursor& row) { out = row.isNull(0) ? QStringLiteral("<null>") : row.text(0); });
            return out;
        }));
    }
};

TEST_F(McpPlanToolsTest, PagingOfEveryListAndItsRefusals)
{
    // Three notes are enough for the paging cases below: a limit of 2 leaves one over, and an
    // offset of 7 lies past the end.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(write(QStringLiteral("create_note"), Json::object({{"content", "第" + std::to_string(i) + "条"}}))
                        .contains("id"));
    // Too large a limit is lowered to 100 and not refused, and the answer reports the limit that
    // was really used.
    const Json answer = list(Json::object({{"limit", 500}}));
    EXPECT_EQ(answer["limit"], 100);
    EXPECT_EQ(answer["offset"], 0);
    EXPECT_EQ(answer["money_hidden"], false);
    EXPECT_EQ(answer["active_notes_total_count"], 3);
    EXPECT_EQ(answer["active_notes"].size(), 3u);
    EXPECT_EQ(answer["pending_reimbursements"]["pending_count"], 0);
    // An offset past the end is no error: the total still counts all three notes, while the page
    // is empty and nothing more follows.
    const Json past = list(Json::object({{"offset", 7}}));
    EXPECT_EQ(past["active_notes_total_count"], 3);
    EXPECT_EQ(past["active_notes_has_more"], false);
    EXPECT_TRUE(past["active_notes"].empty());
    const Json page = list(Json::object({{"limit", 2}}));
    EXPECT_EQ(page["active_notes_has_more"], true);
    // Zero and negative values are refused, unlike the 500 above. Comparing the whole object also
    // shows that a refusal carries nothing but its error key.
    EXPECT_EQ(list(Json::object({{"limit", 0}})), Json::object({{"error", "分页条数 limit 必须大于 0"}}));
    EXPECT_EQ(list(Json::object({{"offset", -1}})), Json::object({{"error", "分页偏移量 offset 不能为负数"}}));
}

TEST_F(McpPlanToolsTest, LongNotesAreCutWithoutSplittingASurrogatePair)
{
    // One text is a single unit over the limit of 500. In the other the emoji takes two UTF-16
    // units, at indexes 499 and 500, so a plain cut at 500 would keep just its first half.
    const QString long501 = QString(501, u'x');
    const QString emoji = QString(499, u'a') + QString::fromUtf8("😀") + QString(20, u'b');
    for (const QString& content : {long501, emoji})
        write(QStringLiteral("create_note"), Json::object({{"content", content.toStdString()}}));
    // Exactly 500 units are still within the limit, so no ellipsis is added.
    EXPECT_EQ(cutMcpNoteContent(QString(500, u'y')), QString(500, u'y'));
    const Json answer = list(Json::object());
    ASSERT_EQ(answer["active_notes"].size(), 2u) << answer.dump();
    // Newest first: the emoji note, then the 501 x.
    const Json& cutEmoji = answer["active_notes"][0];
    // The cut steps back by one unit, which leaves the 499 a's and drops the emoji whole.
    EXPECT_EQ(QString::fromStdString(cutEmoji["content"].get<std::string>()), QString(499, u'a') + QStringLiteral("…"));
    // The length is that of the stored note in UTF-16 units: 499 + 2 + 20 = 521.
    EXPECT_EQ(cutEmoji["content_length"], 521);
    EXPECT_EQ(cutEmoji["content_truncated"], true);
    const Json& cut501 = answer["active_notes"][1];
    EXPECT_EQ(QString::fromStdString(cut501["content"].get<std::string>()), QString(500, u'x') + QStringLiteral("…"));
    EXPECT_EQ(cut501["content_length"], 501);
    // The whole answer encodes as valid UTF-8 (the dispatcher produced it).
    const Json whole = list(Json::object({{"include_full_note_content", true}}));
    EXPECT_EQ(QString::fromStdString(whole["active_notes"][1]["content"].get<std::string>()), long501);
    // The truncation flag is absent on an uncut note, not false, so readers have to test for the
    // key.
    EXPECT_FALSE(whole["active_notes"][1].contains("content_truncated"));
}

TEST_F(McpPlanToolsTest, NoteWritesEditAndTrashOnlyActiveNotes)
{
    // Blanks around both texts are trimmed before they are stored.
    const Json created =
        write(QStringLiteral("create_note"), Json::object({{"content", " 买牛奶 "}, {"title", " 待办 "}}));
    ASSERT_EQ(created["title"], "待办") << created.dump();
    EXPECT_EQ(created["content"], "买牛奶");
    const qint64 id = created["id"].get<qint64>();

    // Note 9999 does not exist, yet the complaint is about the missing fields: the arguments are
    // checked before the note is looked up.
    EXPECT_EQ(write(QStringLiteral("update_note"), Json::object({{"id", 9999}})),
              Json::object({{"error", "请至少提供 title 或 content 之一进行修改"}}));
    EXPECT_EQ(write(QStringLiteral("update_note"), Json::object({{"id", 9999}, {"title", "x"}})),
              Json::object({{"error", "便签不存在或不在活跃列表中"}}));
    // A title given as null counts as a change and clears the column, while a key left out, as
    // content is here, keeps its stored value.
    EXPECT_EQ(write(QStringLiteral("update_note"), Json::object({{"id", id}, {"title", nullptr}})),
              Json::object({{"id", id}, {"updated", true}}));
    EXPECT_EQ(note(id, "title"), QStringLiteral("<null>"));
    EXPECT_EQ(note(id, "content"), QStringLiteral("买牛奶"));
    // Content that is blank after trimming is treated as missing, although an update may leave
    // content out altogether.
    EXPECT_EQ(write(QStringLiteral("update_note"), Json::object({{"id", id}, {"content", " "}})),
              Json::object({{"error", "缺少必填参数：content"}}));

    EXPECT_EQ(write(QStringLiteral("trash_note"), Json::object({{"id", id}})),
              Json::object({{"id", id}, {"trashed", true}}));
    // Trashing is not repeatable: the second call finds no active note and reports an error.
    EXPECT_EQ(write(QStringLiteral("trash_note"), Json::object({{"id", id}})),
              Json::object({{"error", "便签不存在或已移入回收站"}}));
    EXPECT_EQ(write(QStringLiteral("update_note"), Json::object({{"id", id}, {"content", "再写"}})),
              Json::object({{"error", "便签不存在或不在活跃列表中"}}));
    EXPECT_EQ(list(Json::object())["active_notes_total_count"], 0);
}

TEST_F(McpPlanToolsTest, WishesShowTheirTargetDateAndMaskWithTheSwitch)
{
    // The amount may be text or, as in the next wish, a number; the answer pads 4999.5 to two
    // decimals.
    const Json plain = write(QStringLiteral("create_wish"), Json::object({{"content", "相机"}, {"value", "4999.5"}}));
    EXPECT_EQ(plain["value_decimal"], "4999.50") << plain.dump();
    // On a single item the flag appears only when its money is masked, whereas the list has it at
    // the top in both states.
    EXPECT_FALSE(plain.contains("money_hidden"));
    write(QStringLiteral("create_wish"),
          Json::object({{"content", "旅行"}, {"value", 100}, {"target_date", "2026-06-01"}}));
    const Json answer = list(Json::object());
    ASSERT_EQ(answer["wishes"].size(), 2u) << answer.dump();
    // A set is compared because the order of the wishes does not matter here, just that one has a
    // target date and the other has null.
    QSet<QString> targets;
    for (const Json& wish : answer["wishes"])
        targets << (wish["target_date_ms"].is_null() ? QStringLiteral("none") : QStringLiteral("set"));
    EXPECT_EQ(targets, (QSet<QString>{QStringLiteral("none"), QStringLiteral("set")}));

    // With the switch on, even the answer to the call that supplied the amount masks it: null for
    // the minor units and *** for the decimal text.
    preference(db::prefs::appSettings, QStringLiteral(R"({"hideAssetMoney":true})"));
    const Json masked = write(QStringLiteral("create_wish"), Json::object({{"content", "耳机"}, {"value", "1"}}));
    EXPECT_EQ(masked["value_minor"], nullptr);
    EXPECT_EQ(masked["value_decimal"], "***");
    EXPECT_EQ(masked["money_hidden"], true);
    const Json hidden = list(Json::object());
    EXPECT_EQ(hidden["money_hidden"], true);
    EXPECT_EQ(hidden["wishes"][0]["value_decimal"], "***");
    EXPECT_EQ(write(QStringLiteral("create_wish"), Json::object({{"content", "x"}})),
              Json::object({{"error", "缺少金额参数：value"}}));
}

TEST_F(McpPlanToolsTest, PlansFollowTheirBookAndThePrivacyRules)
{
    // The ids that b.debt returns are account ids, which is why they can later be given to
    // accountStatus and to the hidden-amount list.
    const auto [cash, hiddenLoan, maskedLoan, claim] = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"));
        const qint64 travel = b.book(QStringLiteral("旅行"));
        const auto loan = [&b, cash](const char* name) {
            debt::DebtDraft d;
            d.name = QString::fromUtf8(name);
            d.principal = Money::minor(5000);
            d.startDateMs = kBuilderNow;
            d.fundingAccountId = cash;
            return b.debt(d);
        };
        const qint64 hiddenLoan = loan("小王");
        const qint64 maskedLoan = loan("小李");
        // One rule goes into book 1 and one into the travel book, so the default list must count
        // one and all_books two. The category is taken from the same book as its rule.
        for (const qint64 book : {qint64(1), travel}) {
            periodic::PeriodicDraft d;
            d.amount = Money::minor(1200);
            d.catId = b.firstCategory(book);
            d.assetId = cash;
            d.bookId = book;
            d.periodType = int(periodic::PeriodType::daily);
            d.periodStartDate = kBuilderNow + 86400000;
            d.periodEndDate = 10;
            b.periodic(d);
        }
        const QString claim = b.reimbursable(cash, 8800, localMs(2025, 12, 1));
        return std::tuple{cash, hiddenLoan, maskedLoan, claim};
    });
    // The plan is stored with book_id 2, yet the list without all_books still counts it, unlike
    // the periodic rule of the travel book.
    exec(QStringLiteral(
             "INSERT INTO money_save_plan (name, remark, plan_type, cycle_type, start_date, end_date, "
             "plan_money_minor, saved_money_minor, auto_plan, from_asset_id, to_asset_id, book_id, "
             "start_money_minor, incremental_minor, status, create_date, sort, next_save_date, "
             "bbz_daily_times, icon) VALUES ('旅行基金', '', 2, 3, 0, 0, 100000, 2000, 0, ?1, -1, 2, 0, 0, 0, "
             "?2, 0, 0, 0, '')"),
         {cash, kMcpFixtureStartMs});

    const Json open = list(Json::object());
    ASSERT_TRUE(open.contains("debts")) << open.dump();
    EXPECT_EQ(open["debts_total_count"], 2);
    EXPECT_EQ(open["periodic_rules_total_count"], 1);
    EXPECT_EQ(open["periodic_rules"][0]["period_type"], "每日");
    EXPECT_EQ(open["periodic_rules"][0]["state"], "进行中");
    EXPECT_EQ(open["savings_plans_total_count"], 1);
    // The stored codes come back as words, plan type 2 as 定额计划 and cycle type 3 as 每月, and 2000
    // minor units as 20.00.
    EXPECT_EQ(open["savings_plans"][0]["plan_type"], "定额计划");
    EXPECT_EQ(open["savings_plans"][0]["cycle_type"], "每月");
    EXPECT_EQ(open["savings_plans"][0]["saved_money_decimal"], "20.00");
    EXPECT_EQ(list(Json::object({{"all_books", true}}))["periodic_rules_total_count"], 2);
    const Json& pending = open["pending_reimbursements"];
    EXPECT_EQ(pending["pending_count"], 1);
    EXPECT_EQ(pending["pending_total_decimal"], "88.00");
    EXPECT_EQ(QString::fromStdString(pending["items"][0]["record_id"].get<std::string>()), claim);
    EXPECT_EQ(pending["items"][0]["remaining_minor"], "8800");

    // The two loans take different paths: the one with hidden status leaves the list and its count
    // of rows, while the one with a hidden amount stays with *** as its balance. That one masked
    // row also sets the flag of the whole answer.
    buildLedger(database, [hiddenLoan](LedgerBuilder& b) { b.accountStatus(hiddenLoan, ledger::kAccountHidden); });
    preference(db::prefs::assetListDisplay, QStringLiteral(R"({"hiddenAmountAssetIds":[%1]})").arg(maskedLoan));
    const Json masked = list(Json::object());
    ASSERT_EQ(masked["debts"].size(), 1u);
    EXPECT_EQ(masked["debts"][0]["id"], maskedLoan);
    EXPECT_EQ(masked["debts"][0]["balance_decimal"], "***");
    EXPECT_EQ(masked["debts"][0]["money_hidden"], true);
    EXPECT_EQ(masked["money_hidden"], true);

    // This replaces the whole preference, so the hidden-amount list is gone and the debt is
    // unmasked again. Hiding the overview header masks the pending total but not the amounts of
    // its items.
    preference(db::prefs::assetListDisplay, QStringLiteral(R"({"hideOverviewHeader":true})"));
    const Json header = list(Json::object());
    EXPECT_EQ(header["pending_reimbursements"]["pending_total_decimal"], "***");
    EXPECT_EQ(header["pending_reimbursements"]["money_hidden"], true);
    EXPECT_EQ(header["pending_reimbursements"]["items"][0]["remaining_decimal"], "88.00");
    EXPECT_FALSE(header["pending_reimbursements"]["items"][0].contains("money_hidden"));
    EXPECT_FALSE(header["debts"][0].contains("money_hidden"));
}

} // namespace
} // namespace zm::test

/*
 * Tests the record search and the record detail by calling both tools through the fixture and
 * comparing their JSON. The constructor builds a small ledger that each test starts from, and
 * tests add what they need through buildLedger or plain SQL. The helpers reduce an answer to its
 * ordered record ids or to its error text, so many cases are just a table of arguments and
 * expected results. Privacy cases look first, then hide an account or store a preference and look
 * again, so a difference comes from the setting and not from the records.
 */
#include "data/mcp/mcp_tool_fixture.h"

#include "domain/ledger/account_codes.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"

#include <QFile>

namespace zm::test {
using namespace zm::mcp;
namespace {

// A small ledger in the default book: 现金 (CNY) and 美元卡 (USD, no rate),
// 餐饮 with the child 早餐 (and a 早餐 under 购物), tags 日常, a group 出行
// with 打车 and a hidden 地铁, and a few records a day apart in March 2025.
class McpRecordQueryTest : public McpToolFixture {
public:
    McpRecordQueryTest()
    {
        buildLedger(database, [this](LedgerBuilder& b) {
            // The rate counts units of the currency per CNY, so 0.14 makes 50.00 USD about 357.14
            // CNY. The test of the amount bounds later sets it to 0.
            b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
            cash = b.account(QStringLiteral("现金"));
            usd = b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")});
            // The name is made of digits and equals an id well above that of cash, for the case
            // where a numeric account reference is taken as an id and not as a name.
            numbered = b.account(QString::number(cash + 1000), 0);
            dining = categoryNamed(b, QStringLiteral("餐饮"));
            shopping = categoryNamed(b, QStringLiteral("购物"));
            // The same child name under two parents makes the bare name ambiguous: 早餐 alone must
            // find both, while a path must pick one.
            breakfast = b.category(1, QStringLiteral("早餐"), catalog::CategoryType::expense, dining);
            shopBreakfast = b.category(1, QStringLiteral("早餐"), catalog::CategoryType::expense, shopping);
            daily = b.tag(QStringLiteral("日常"));
            travel = b.tagGroup(QStringLiteral("出行"));
            taxi = b.tag(QStringLiteral("打车"), travel);
            metro = b.tag(QStringLiteral("地铁"), travel);
            lunch = b.expense(cash, 3580, localMs(2025, 3, 30, 12),
                              {.categoryId = dining, .remark = QStringLiteral("午饭"), .tagIds = {daily, taxi}});
            // This is the last millisecond of 31 March, and late below falls on the first one of 1
            // April. Together they show whether a date-only end bound covers exactly the whole
            // day.
            morning = b.expense(cash, 1200, localMs(2025, 3, 31, 23, 59, 59, 999), {.categoryId = breakfast});
            shopMorning = b.expense(cash, 800, localMs(2025, 3, 29, 8), {.categoryId = shopBreakfast});
            dollars = b.expense(usd, 5000, localMs(2025, 3, 28, 9), {.categoryId = dining});
            // Its one tag is the hidden one, so a search by the group 出行 must not bring this
            // record in.
            late = b.expense(cash, 100, localMs(2025, 4, 1), {.categoryId = dining, .tagIds = {metro}});
        });
        // The tag is hidden after late was tagged with it, which leaves a link from a visible
        // record to a hidden tag.
        exec(QStringLiteral("UPDATE tag SET hidden = 1 WHERE tag_id = ?1"), {metro});
    }

    // Finds a top-level category of book 1 by name; the parent test keeps a child of the same name
    // out. It returns -1 when there is none, and it reads through the builder's own connection
    // because it runs in the middle of a build.
    static qint64 categoryNamed(LedgerBuilder& b, const QString& name)
    {
        qint64 id = -1;
        b.connection().forEachRow(
            QStringLiteral(
                "SELECT id FROM record_category WHERE account_book_id = 1 AND name = ?1 AND parent_cat_id = -1"),
            {name}, [&id](const db::RowCursor& row) { id = row.integer(0); });
        return id;
    }

    // The record ids of a query_records answer, in order.
    QStringList ids(const Json& arguments)
    {
        const Json page = call(QStringLiteral("query_records"), arguments);
        QStringList out;
        // An error becomes one entry of text and not an empty list. Otherwise a case that expects
        // no records would also pass when the tool refused the call.
        if (!page.contains("records"))
            return {QStringLiteral("error: ") + QString::fromStdString(page.dump())};
        for (const Json& record : page["records"])
            out << QString::fromStdString(record["record_id"].get<std::string>());
        return out;
    }
    // Returns a fixed text when the answer has no error, so that a refusal that fails to come
    // shows up plainly in the comparison.
    QString error(const QString& tool, const Json& arguments)
    {
        const Json answer = call(tool, arguments);
        return answer.contains("error") ? QString::fromStdString(answer["error"].get<std::string>())
                                        : QStringLiteral("<no error>");
    }

    qint64 cash = 0, usd = 0, numbered = 0, dining = 0, shopping = 0, breakfast = 0, shopBreakfast = 0;
    QString daily, travel, taxi, metro;
    QString lunch, morning, shopMorning, dollars, late;
};

TEST_F(McpRecordQueryTest, DefaultsPageNewestFirstAndRefuseBadArguments)
{
    const Json page = call(QStringLiteral("query_records"), Json::object());
    EXPECT_EQ(page["total_count"], 5);
    EXPECT_EQ(page["limit"], 50);
    EXPECT_EQ(page["offset"], 0);
    EXPECT_EQ(page["has_more"], false);
    // From 1 April back to 28 March, one day apart, so the expected order depends on the record
    // time alone.
    EXPECT_EQ(ids(Json::object()), (QStringList{late, morning, lunch, shopMorning, dollars}));

    // The limit is lowered from 500 to 200 and not refused, and skipping one of the five records
    // leaves four.
    const Json wide = call(QStringLiteral("query_records"), Json::object({{"limit", 500}, {"offset", 1}}));
    EXPECT_EQ(wide["limit"], 200);
    EXPECT_EQ(wide["records"].size(), 4u);
    // The page ends at 2 + 2 = 4, one short of the total of 5, so more is reported.
    const Json narrow = call(QStringLiteral("query_records"), Json::object({{"limit", 2}, {"offset", 2}}));
    EXPECT_EQ(narrow["has_more"], true);
    // Past the end the total still counts all matches, while the page is empty and nothing more is
    // announced.
    const Json past = call(QStringLiteral("query_records"), Json::object({{"offset", 9}}));
    EXPECT_EQ(past["total_count"], 5);
    EXPECT_EQ(past["has_more"], false);
    EXPECT_TRUE(past["records"].empty());

    struct Case {
        Json arguments;
        QString message;
    };
    // A type given as a number is checked as a code and one given as text as a name, hence two
    // different messages. The end date of twenty digits does not fit a 64-bit integer and is
    // reported as out of range, not as badly formed.
    const std::vector<Case> cases{
        {Json::object({{"limit", 0}}), QStringLiteral("分页条数 limit 必须大于 0")},
        {Json::object({{"offset", -1}}), QStringLiteral("分页偏移量 offset 不能为负数")},
        {Json::object({{"start_date", "2025-03-02"}, {"end_date", "2025-03-01"}}),
         QStringLiteral("结束日期不能早于起始日期")},
        {Json::object({{"min_amount", "5"}, {"max_amount", "4.99"}}), QStringLiteral("最小金额不能大于最大金额")},
        {Json::object({{"type", 99}}), QStringLiteral("无效的账单类型编码：99")},
        {Json::object({{"type", "foo"}}), QStringLiteral("未知的账单类型参数：foo")},
        {Json::object({{"start_date", true}}), QStringLiteral("日期参数 start_date 格式无效")},
        {Json::object({{"end_date", "99999999999999999999"}}), QStringLiteral("日期参数 end_date 超出有效范围")},
        {Json::object({{"book", "没有的账本"}}), QStringLiteral("找不到账本：没有的账本")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        EXPECT_EQ(error(QStringLiteral("query_records"), c.arguments), c.message);
    }
}

TEST_F(McpRecordQueryTest, DateBoundsCategoriesAccountsAndTagsSelect)
{
    struct Case {
        const char* label;
        Json arguments;
        QStringList expected;
    };
    // The end bound 2025-03-31 lets in morning at 23:59:59.999, but the same day with 12:00 does
    // not. 餐饮 gives its own late, lunch and dollars plus morning from its child, and not
    // shopMorning, whose 早餐 belongs to 购物. The group 出行 gives lunch through the visible 打车, while
    // late, tagged with the hidden 地铁, stays out.
    const std::vector<Case> cases{
        {"a date-only end bound takes the whole day",
         Json::object({{"start_date", "2025-03-30"}, {"end_date", "2025-03-31"}}),
         {morning, lunch}},
        {"a date-time end bound stops at its moment",
         Json::object({{"end_date", "2025-03-31 12:00"}}),
         {lunch, shopMorning, dollars}},
        {"a top-level category takes its children",
         Json::object({{"category", "餐饮"}}),
         {late, morning, lunch, dollars}},
        {"a path with >", Json::object({{"category", "餐饮 > 早餐"}}), {morning}},
        {"a path with ／", Json::object({{"category", "餐饮／早餐"}}), {morning}},
        {"a path with -", Json::object({{"category", "餐饮-早餐"}}), {morning}},
        {"a child name alone takes every child of that name",
         Json::object({{"category", "早餐"}}),
         {morning, shopMorning}},
        {"no such category", Json::object({{"category", "旅行"}}), {}},
        {"an account by name, case and blanks aside", Json::object({{"asset", " 美元卡 "}}), {dollars}},
        {"a numeric account reference is an id only",
         Json::object({{"asset", QString::number(cash + 1000).toStdString()}}),
         {}},
        {"an account by id", Json::object({{"asset", usd}}), {dollars}},
        {"a tag by name", Json::object({{"tag", "日常"}}), {lunch}},
        {"a group takes its visible children", Json::object({{"tag", "出行"}}), {lunch}},
        {"a hidden tag's id gives nothing", Json::object({{"tag", metro.toStdString()}}), {}},
        {"a hidden tag's name gives nothing", Json::object({{"tag", "地铁"}}), {}},
        {"the keyword finds remarks", Json::object({{"keyword", "午饭"}}), {lunch}},
        {"the keyword finds category paths", Json::object({{"keyword", "餐饮>早"}}), {morning}},
        {"the keyword finds accounts", Json::object({{"keyword", "美元"}}), {dollars}},
        {"the keyword finds tag names", Json::object({{"keyword", "打"}}), {lunch}},
        {"the keyword's LIKE characters are literal", Json::object({{"keyword", "%"}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ids(c.arguments), c.expected);
    }
}

TEST_F(McpRecordQueryTest, NumericCategoryReferenceFallsBackToNames)
{
    // The category's name is made of digits, and the search below must find it by that name
    // although the reference looks like an id. An account reference of digits has no such
    // fallback.
    const qint64 odd = buildLedger(database, [](LedgerBuilder& b) { return b.category(1, QStringLiteral("880088")); });
    const QString record = buildLedger(database, [this, odd](LedgerBuilder& b) {
        return b.expense(cash, 10, localMs(2025, 2, 1), {.categoryId = odd});
    });
    EXPECT_EQ(ids(Json::object({{"category", "880088"}})), QStringList{record});
    // A number that is a category's id selects that one category, so the 早餐 under 购物 is not
    // included.
    EXPECT_EQ(ids(Json::object({{"category", breakfast}})), QStringList{morning});
}

TEST_F(McpRecordQueryTest, ReceiptsOnlyWhenAskedAndHiddenAccountsNeverAppear)
{
    // The nested pairs keep related records together: refund.first is the expense on cash and
    // refund.second its refund into the safe, while receipt.first is the claim and receipt.second
    // its reimbursement.
    const auto [safe, secret, transfer, refund, receipt, otherBook] = buildLedger(database, [this](LedgerBuilder& b) {
        const qint64 safe = b.account(QStringLiteral("保险柜"));
        const qint64 travelBook = b.book(QStringLiteral("旅行"));
        const QString secret = b.expense(safe, 999, localMs(2025, 3, 1), {.categoryId = dining});
        const QString transfer = b.transfer(cash, safe, 2000, localMs(2025, 3, 2), 100);
        const QString paid = b.expense(cash, 700, localMs(2025, 3, 3), {.categoryId = dining});
        const QString refund = b.refund(paid, safe, 200, localMs(2025, 3, 4));
        const QString claim = b.reimbursable(cash, 300, localMs(2025, 3, 5));
        const QString receipt = b.reimbursement(claim, cash, 300, localMs(2025, 3, 6));
        const QString otherBook = b.expense(safe, 50, localMs(2025, 3, 7), {.bookId = travelBook});
        return std::tuple{safe, secret, transfer, std::pair{paid, refund}, std::pair{claim, receipt}, otherBook};
    });
    // Records of type 15 are listed when the type is asked for by name or code; the later searches
    // without a type must leave the receipt out.
    EXPECT_EQ(ids(Json::object({{"type", 15}})), QStringList{receipt.second});
    // Checked while the safe is still visible, so that the refund's later absence can be put down
    // to the hidden status.
    EXPECT_TRUE(ids(Json::object()).contains(refund.second));
    buildLedger(database, [safe](LedgerBuilder& b) { b.accountStatus(safe, ledger::kAccountHidden); });
    const QStringList shown = ids(Json::object({{"all_books", true}, {"limit", 200}}));
    // The expense in refund.first was paid from cash, but its refund touches the hidden account,
    // so it disappears through the link. The same status removes the transfer, which has the safe
    // at one end.
    for (const QString& gone : {secret, transfer, refund.first, refund.second, otherBook})
        EXPECT_FALSE(shown.contains(gone)) << gone.toStdString();
    EXPECT_TRUE(shown.contains(receipt.first) && !shown.contains(receipt.second));
    // Six are left: the five of the constructor and the claim. The receipt is missing because of
    // its type, the others because of the hidden account.
    EXPECT_EQ(shown.size(), 6);
    // The count leaves out the same records, also under other filters.
    EXPECT_EQ(call(QStringLiteral("query_records"), Json::object({{"all_books", true}}))["total_count"], 6);
    // The total and the listed rows must agree under a filter too; a total that still counted
    // excluded records would reveal that they exist.
    EXPECT_EQ(call(QStringLiteral("query_records"), Json::object({{"category", dining}}))["total_count"],
              ids(Json::object({{"category", dining}, {"limit", 200}})).size());
    // The fee of the transfer is gone too, and the hidden account is no filter.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM record WHERE type = 12")), 1);
    // The fee row is still stored, as the count above shows, so it is the exclusion that removes
    // it along with its transfer.
    EXPECT_TRUE(ids(Json::object({{"type", 12}, {"all_books", true}})).isEmpty());
    // Naming the hidden account gives an empty page and not an error, since ids would have
    // returned an error entry.
    EXPECT_TRUE(ids(Json::object({{"asset", "保险柜"}})).isEmpty());
}

TEST_F(McpRecordQueryTest, AmountBoundsCompareCnyAndSkipMaskedRecords)
{
    buildLedger(database, [](LedgerBuilder& b) { b.currency(QStringLiteral("EUR"), QStringLiteral("0.125")); });
    const QString euros = buildLedger(database, [this](LedgerBuilder& b) {
        const qint64 eur = b.account(QStringLiteral("欧元卡"), 0, {.currency = QStringLiteral("EUR")});
        return b.expense(eur, 500, localMs(2025, 3, 27), {.categoryId = dining});
    });
    // 5.00 EUR at 0.125 per CNY is 40.00 CNY; 50.00 USD, stored without a
    // base amount while USD has no usable rate, compares as 50.00.
    exec(QStringLiteral("UPDATE record SET extra_info = json_remove(extra_info, '$.curr.bm') WHERE record_id = ?1"),
         {dollars});
    // With the base amount removed above and the rate at 0, neither way of converting is left, so
    // the 5000 minor units are compared as they stand.
    exec(QStringLiteral("UPDATE currency SET rate_to_anchor = '0' WHERE code = 'USD'"));
    // Both bounds are inclusive: the euro record sits exactly on 40 and the dollar record exactly
    // on 50.
    EXPECT_EQ(ids(Json::object({{"min_amount", "40"}, {"max_amount", "50"}})), (QStringList{dollars, euros}));
    // A bound may be text or a number, and 35.80 and 35.8 mean the same amount. Equal bounds
    // therefore pick out the lunch of 3580 minor units.
    EXPECT_EQ(ids(Json::object({{"min_amount", "35.80"}, {"max_amount", 35.8}})), QStringList{lunch});
    // All six records reach the minimum, late with exactly 1.00. The offset skips late, so the
    // page of one holds morning, and paging is seen to come after the amount filter.
    const Json paged =
        call(QStringLiteral("query_records"), Json::object({{"min_amount", 1}, {"limit", 1}, {"offset", 1}}));
    EXPECT_EQ(paged["total_count"], 6);
    EXPECT_EQ(paged["has_more"], true);
    EXPECT_EQ(QString::fromStdString(paged["records"][0]["record_id"].get<std::string>()), morning);

    // A record with a hidden amount leaves any search with an amount bound, because a match would
    // give the amount away. Without such a bound it is still listed, with its money masked.
    preference(db::prefs::assetListDisplay, QStringLiteral(R"({"hiddenAmountAssetIds":[%1]})").arg(usd));
    EXPECT_EQ(ids(Json::object({{"min_amount", "40"}})), QStringList{euros});
    const Json listed = call(QStringLiteral("query_records"), Json::object({{"asset", "美元卡"}}));
    ASSERT_EQ(listed["records"].size(), 1u);
    EXPECT_EQ(listed["records"][0]["money_hidden"], true);
    EXPECT_EQ(listed["records"][0]["money_minor"], nullptr);
    EXPECT_EQ(listed["records"][0]["decimal"], "***");
}

TEST_F(McpRecordQueryTest, SummaryKeysFollowTheGoldenFile)
{
    const QString transfer = buildLedger(database, [this](LedgerBuilder& b) {
        return b.transfer(cash, usd, 2000, localMs(2025, 3, 15, 9, 30), 100,
                          {.remark = QStringLiteral("换汇"), .tagIds = {daily}});
    });
    // The golden text carries fixed record ids, so the two records are renamed to T1 and L1. Their
    // tag links hold the record id as well and have to be renamed with them, or the tags would be
    // lost.
    exec(QStringLiteral("UPDATE record SET record_id = 'T1' WHERE record_id = ?1"), {transfer});
    exec(QStringLiteral("UPDATE tag_record SET record_id = 'T1' WHERE record_id = ?1"), {transfer});
    exec(QStringLiteral("UPDATE tag_record SET record_id = 'L1' WHERE record_id = ?1"), {lunch});
    exec(QStringLiteral("UPDATE record SET record_id = 'L1' WHERE record_id = ?1"), {lunch});
    // Adds a link to a tag that does not exist, so the golden text also settles how such a tag
    // appears in a summary.
    exec(QStringLiteral("INSERT INTO tag_record (tag_id, record_id) VALUES ('gone-tag', 'L1')"));
    const Json page =
        call(QStringLiteral("query_records"),
             Json::object({{"start_date", "2025-03-15"}, {"end_date", "2025-03-30"}, {"type", "transfer"}}));
    const Json lunchPage = call(QStringLiteral("query_records"), Json::object({{"keyword", "午饭"}}));
    // ZM_SOURCE_DIR must point to the source tree; if it is unset, the path starts at /tests and
    // the open just below fails.
    QFile file(qEnvironmentVariable("ZM_SOURCE_DIR")
               + QStringLiteral("/tests/data/mcp/mcp_record_summary.golden.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Json golden = Json::parse(file.readAll().toStdString());
    // Account, tag and category ids are given out when the ledger is built, so the golden text has
    // words such as CASH or DAILY in their place, and these are swapped for the ids of this run
    // before comparing.
    for (Json* summary : {&golden["transfer"], &golden["expense"]}) {
        // Both golden objects need these keys. Reading a missing key from a Json that is not const
        // inserts it as null, and that would then show up in the dump.
        for (const char* key : {"asset_id", "from_asset_id", "to_asset_id"}) {
            if ((*summary)[key] == "CASH")
                (*summary)[key] = cash;
            else if ((*summary)[key] == "USD")
                (*summary)[key] = usd;
        }
        for (Json& tag : (*summary)["tags"]) {
            if (tag["tag_id"] == "DAILY")
                tag["tag_id"] = daily.toStdString();
            if (tag["tag_id"] == "TAXI")
                tag["tag_id"] = taxi.toStdString();
        }
        (*summary)["category_id"] = (*summary)["category_id"] == "DINING" ? Json(dining) : (*summary)["category_id"];
    }
    ASSERT_EQ(page["records"].size(), 1u);
    // The dumps are compared as text, and Json keeps its keys in the order they were added, so a
    // changed key order fails as well as a changed value.
    EXPECT_EQ(page["records"][0].dump(), golden["transfer"].dump());
    ASSERT_EQ(lunchPage["records"].size(), 1u);
    Json lunchSummary = lunchPage["records"][0];
    // The tag rows come in the order the links are read; any stable order serves.
    std::sort(lunchSummary["tags"].begin(), lunchSummary["tags"].end(),
              [](const Json& a, const Json& b) { return a["name"].get<std::string>() < b["name"].get<std::string>(); });
    // Just the answer was sorted, so the tags in the golden text must already stand in the byte
    // order of their names.
    EXPECT_EQ(lunchSummary.dump(), golden["expense"].dump());
}

TEST_F(McpRecordQueryTest, ExclusionOfFortyThousandHiddenLinkedRecordsStillAnswers)
{
    // The one ordinary expense is the pattern for the copies below, and its account is hidden
    // after they are in.
    const qint64 safe = buildLedger(database, [this](LedgerBuilder& b) {
        const qint64 safe = b.account(QStringLiteral("保险柜"), 0);
        b.expense(safe, 1, localMs(2025, 1, 1), {.categoryId = dining});
        return safe;
    });
    // 40,000 copies of that record: more ids than SQLite binds variables.
    exec(QStringLiteral(
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
             "INSERT INTO record (record_id, type, money_minor, remark, record_time, record_cat_id, asset_id, "
             "account_book_id, create_date) SELECT 'hidden-' || i, 0, 1, '', ?1 + i, ?2, ?3, 1, ?4 FROM n"),
         {localMs(2025, 1, 2), dining, safe, kMcpFixtureStartMs});
    // From here on 40,001 records, the expense and its copies, are on a hidden account and have to
    // be left out of both the page and the total.
    buildLedger(database, [safe](LedgerBuilder& b) { b.accountStatus(safe, ledger::kAccountHidden); });
    const Json page = call(QStringLiteral("query_records"), Json::object({{"all_books", true}, {"limit", 3}}));
    ASSERT_TRUE(page.contains("records")) << page.dump();
    // The same page with the exclusion in a temporary table.
    const QStringList expected = await(database->write([safe](db::Connection& c) {
        // A temporary table belongs to the connection that made it, so it is created, read and
        // dropped within one database call. Selecting by account is enough here because these
        // expenses have no linked records.
        c.execute(QStringLiteral("CREATE TEMP TABLE excluded AS SELECT record_id FROM record WHERE asset_id = ?1"),
                  {safe});
        QStringList out;
        // Repeats what the default search does: receipts of type 15 are left out, and the newest
        // come first, with the creation date and then the record id deciding between equal times.
        c.forEachRow(QStringLiteral("SELECT record_id FROM record WHERE type != 15 AND record_id NOT IN "
                                    "(SELECT record_id FROM excluded) ORDER BY record_time DESC, create_date DESC, "
                                    "record_id DESC LIMIT 3"),
                     {}, [&out](const db::RowCursor& row) { out << row.text(0); });
        c.execute(QStringLiteral("DROP TABLE excluded"));
        return out;
    }));
    EXPECT_EQ(ids(Json::object({{"all_books", true}, {"limit", 3}})), expected);
    // Just the five records of the constructor remain.
    EXPECT_EQ(page["total_count"], 5);
}

// ---- get_record_detail ---------------------------------------------------------------------------

TEST_F(McpRecordQueryTest, DetailOfAPlainRecordAndItsTags)
{
    exec(QStringLiteral("INSERT INTO tag_record (tag_id, record_id) VALUES ('gone-tag', ?1)"), {late});
    const Json detail = call(QStringLiteral("get_record_detail"), Json::object({{"record_id", late.toStdString()}}));
    ASSERT_FALSE(detail.contains("error")) << detail.dump();
    // The record has two tag links. The hidden 地铁 is left out, while the tag that does not exist
    // is shown with its id in place of a name.
    EXPECT_EQ(detail["tags"].dump(), R"([{"tag_id":"gone-tag","name":"gone-tag"}])");
    // Parts that a record does not have are still present as keys: null for the single ones and an
    // empty array for the lists.
    for (const char* key : {"currency_snapshot", "advance_info", "location", "refund_origin_id", "reimburse_origin_id",
                            "transfer_fee_child"})
        EXPECT_EQ(detail[key], nullptr) << key;
    for (const char* key : {"images", "refunds", "reimbursements"})
        EXPECT_EQ(detail[key], Json::array()) << key;
    // The id is trimmed before the lookup, so the message names x without its blanks.
    EXPECT_EQ(error(QStringLiteral("get_record_detail"), Json::object({{"record_id", " x "}})),
              QStringLiteral("找不到账单：x"));
    EXPECT_EQ(error(QStringLiteral("get_record_detail"), Json::object()), QStringLiteral("缺少必填参数：record_id"));
}

TEST_F(McpRecordQueryTest, DetailLinksAMissingRefundAndMasksEverythingWithHideAssetMoney)
{
    // Both refunds are linked from lunch; the second is then deleted to leave a link with no
    // record behind it.
    const auto [kept, gone] = buildLedger(database, [this](LedgerBuilder& b) {
        return std::pair{b.refund(lunch, cash, 500, localMs(2025, 4, 2), QStringLiteral("退一半")),
                         b.refund(lunch, cash, 300, localMs(2025, 4, 3))};
    });
    // Removes the row alone and leaves lunch's side column as it was, so the link and the amount
    // stored with it survive.
    exec(QStringLiteral("DELETE FROM record WHERE record_id = ?1"), {gone});
    exec(QStringLiteral("UPDATE record SET images = 'a.jpg', extra_info = json_object('loc', json_object('name', "
                        "'公司楼下', 'simpleName', '楼下')) WHERE record_id = ?1"),
         {lunch});
    const Json detail = call(QStringLiteral("get_record_detail"), Json::object({{"record_id", lunch.toStdString()}}));
    ASSERT_EQ(detail["refunds"].size(), 2u) << detail.dump();
    // The entry for the deleted refund is built from the link, which knows the id, the currency
    // and the 300 minor units. The remark, account and time, which come with the record, are not
    // there.
    EXPECT_EQ(detail["refunds"][1].dump(),
              QStringLiteral(R"({"bill_id":"%1","currency":"CNY","amount_minor":"300","amount_decimal":"3.00"})")
                  .arg(gone)
                  .toStdString());
    const Json& first = detail["refunds"][0];
    EXPECT_EQ(first["amount_decimal"], "5.00");
    EXPECT_EQ(first["remark"], "退一半");
    EXPECT_EQ(first["asset_id"], cash);
    EXPECT_EQ(detail["location"].dump(), R"({"name":"公司楼下","simpleName":"楼下"})");
    EXPECT_EQ(detail["images"].dump(), R"(["a.jpg"])");
    const Json refundDetail =
        call(QStringLiteral("get_record_detail"), Json::object({{"record_id", kept.toStdString()}}));
    // The link also runs the other way, from the refund to its origin.
    EXPECT_EQ(QString::fromStdString(refundDetail["refund_origin_id"].get<std::string>()), lunch);

    // The switch masks the amounts of the record and of its refunds, while remarks, times, the
    // location and the images stay readable.
    preference(db::prefs::appSettings, QStringLiteral(R"({"hideAssetMoney":true})"));
    const Json masked = call(QStringLiteral("get_record_detail"), Json::object({{"record_id", lunch.toStdString()}}));
    EXPECT_EQ(masked["money_hidden"], true);
    EXPECT_EQ(masked["money_minor"], nullptr);
    EXPECT_EQ(masked["decimal"], "***");
    EXPECT_EQ(masked["refunds"][0]["amount_minor"], nullptr);
    EXPECT_EQ(masked["refunds"][0]["money_hidden"], true);
    EXPECT_EQ(masked["refunds"][0]["remark"], "退一半");
    EXPECT_EQ(masked["refunds"][0]["record_time_ms"], localMs(2025, 4, 2));
    EXPECT_EQ(masked["location"], detail["location"]);
    EXPECT_EQ(masked["images"], detail["images"]);
    EXPECT_EQ(masked["remark"], "午饭");

    const Json dollarsDetail =
        call(QStringLiteral("get_record_detail"), Json::object({{"record_id", dollars.toStdString()}}));
    // The currency snapshot is withheld as a whole while money is masked. The same record shows it
    // again once the switch is cleared below, so null here does not mean that there is none.
    EXPECT_EQ(dollarsDetail["currency_snapshot"], nullptr);
    preference(db::prefs::appSettings, QStringLiteral("{}"));
    const Json open = call(QStringLiteral("get_record_detail"), Json::object({{"record_id", dollars.toStdString()}}));
    EXPECT_EQ(open["currency_snapshot"]["sc"], "USD");
}

TEST_F(McpRecordQueryTest, DetailMasksEveryRowWhenALaterReimbursementIsOnAnAmountHiddenAccount)
{
    // A claim of 30.00 on cash is paid back in two parts, 10.00 to cash and 20.00 to the salary
    // card.
    const auto [claim, salary] = buildLedger(database, [this](LedgerBuilder& b) {
        const qint64 salary = b.account(QStringLiteral("工资卡"));
        const QString claim = b.reimbursable(cash, 3000, localMs(2025, 3, 10));
        b.reimbursement(claim, cash, 1000, localMs(2025, 3, 11));
        b.reimbursement(claim, salary, 2000, localMs(2025, 3, 12));
        return std::pair{claim, salary};
    });
    const Json open = call(QStringLiteral("get_record_detail"), Json::object({{"record_id", claim.toStdString()}}));
    ASSERT_EQ(open["reimbursements"].size(), 2u) << open.dump();
    EXPECT_FALSE(open.contains("money_hidden"));
    // Just the account of the second payment has its amount hidden, yet the claim and both
    // payments must be masked: 30.00 less 10.00 would otherwise give away the hidden 20.00.
    preference(db::prefs::assetListDisplay, QStringLiteral(R"({"hiddenAmountAssetIds":[%1]})").arg(salary));
    const Json masked = call(QStringLiteral("get_record_detail"), Json::object({{"record_id", claim.toStdString()}}));
    EXPECT_EQ(masked["money_hidden"], true);
    for (const Json& row : masked["reimbursements"]) {
        EXPECT_EQ(row["amount_minor"], nullptr);
        EXPECT_EQ(row["amount_decimal"], "***");
        EXPECT_EQ(row["money_hidden"], true);
    }
}

TEST_F(McpRecordQueryTest, DetailOfATransferCarriesItsFeeAndRefusesAHiddenFamily)
{
    // The transfer carries a fee of 150 minor units, stored as a record of its own, and a tag.
    const auto [transfer, safe] = buildLedger(database, [this](LedgerBuilder& b) {
        const qint64 safe = b.account(QStringLiteral("保险柜"));
        return std::pair{b.transfer(cash, safe, 2000, localMs(2025, 3, 20), 150, {.tagIds = {daily}}), safe};
    });
    const Json detail =
        call(QStringLiteral("get_record_detail"), Json::object({{"record_id", transfer.toStdString()}}));
    ASSERT_TRUE(detail["transfer_fee_child"].is_object()) << detail.dump();
    EXPECT_EQ(detail["transfer_fee_child"]["type"], 12);
    EXPECT_EQ(detail["transfer_fee_child"]["money_minor"], "150");
    // The tag belongs to the transfer and is not passed on to its fee.
    EXPECT_EQ(detail["transfer_fee_child"]["tags"], Json::array());
    EXPECT_EQ(detail["tags"].size(), 1u);
    // The fee's id has to be taken now, because the detail that contains it is refused once the
    // safe is hidden.
    const QString fee = QString::fromStdString(detail["transfer_fee_child"]["record_id"].get<std::string>());

    buildLedger(database, [safe](LedgerBuilder& b) { b.accountStatus(safe, ledger::kAccountHidden); });
    // Asking for the fee must be refused just like asking for the transfer; otherwise the fee
    // would be a way round to a family that touches the hidden account.
    for (const QString& id : {transfer, fee})
        EXPECT_EQ(error(QStringLiteral("get_record_detail"), Json::object({{"record_id", id.toStdString()}})),
                  QStringLiteral("该账单关联已隐藏账户，禁止通过 MCP 读取详情"));
}

} // namespace
} // namespace zm::test

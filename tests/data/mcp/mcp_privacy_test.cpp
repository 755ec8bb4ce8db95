/*
 * Tests the rules that keep hidden accounts and masked amounts away from callers, using the
 * privacy functions directly on a ledger file with no tool call between. The fixture is built anew
 * for each test, so a test may corrupt rows, hide accounts or store preferences without touching
 * the others. The tests go from the records that a set of accounts reaches through links, to the
 * record families and account references that are refused, to the conditions under which a
 * record's money is masked.
 */
#include "data/mcp/mcp_privacy.h"

#include "data/db/preferences.h"
#include "domain/ledger/account_codes.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::mcp;
namespace {

constexpr qint64 kDay = 86400000;

// Accounts of every kind and state, and two refund chains: lunch on cash
// refunded into spare, and taxi on spare refunded into the account hidden
// afterwards.
class McpPrivacyTest : public ::testing::Test {
public:
    McpPrivacyTest() : conn(openLedgerFile(dir.file(QStringLiteral("privacy.sqlite")))), b(*conn)
    {
        cash = b.account(QStringLiteral("现金"));
        spare = b.account(QStringLiteral("Spare"));
        secret = b.account(QStringLiteral("私房钱"));
        loan = b.account(QStringLiteral("借款"));
        settled = b.account(QStringLiteral("旧卡"));
        digits = b.account(QStringLiteral("4242"));
        bound = b.account(QStringLiteral("旅行卡"));
        travel = b.book(QStringLiteral("旅行"));
        lunch = b.expense(cash, 3000, kBuilderNow - kDay);
        lunchRefund = b.refund(lunch, spare, 1000, kBuilderNow - kDay + 1);
        taxi = b.expense(spare, 5000, kBuilderNow - kDay);
        taxiRefund = b.refund(taxi, secret, 2000, kBuilderNow - kDay + 1);
        // Hidden status comes after the refund, so the hidden account already holds a record that
        // links to one on a visible account.
        b.accountStatus(secret, ledger::kAccountHidden);
        b.accountStatus(settled, ledger::kAccountSettled);
        conn->execute(QStringLiteral("UPDATE asset SET type = ?1 WHERE id = ?2"), {ledger::kLoanAccountType, loan});
        // This ties 旅行卡 to the travel book alone. The other accounts have no binding row, and that
        // leaves them usable in any book, as Spare in book 1 shows below.
        conn->execute(QStringLiteral("INSERT INTO asset_book (asset_id, book_id) VALUES (?1, ?2)"), {bound, travel});
    }

    // The id must name a stored record, since the result is dereferenced straight away.
    db::LedgerRecord record(const QString& id) { return *ledger::findRecord(*conn, id); }
    // Reads the table afresh on each call; a list or map made earlier does not see a later change
    // of status.
    std::vector<db::Asset> assets() { return conn->selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort, id")); }

    // The order of these three matters: the connection opens a file inside dir and the builder
    // works on that connection. They are destroyed in reverse, so the connection goes before the
    // directory object.
    TempDir dir;
    std::unique_ptr<db::Connection> conn;
    LedgerBuilder b;
    qint64 cash = 0, spare = 0, secret = 0, loan = 0, settled = 0, digits = 0, bound = 0, travel = 0;
    QString lunch, lunchRefund, taxi, taxiRefund;
};

TEST_F(McpPrivacyTest, LinkedRecordsReachOneLinkAway)
{
    EXPECT_TRUE(collectMcpLinkedRecordIdsForAssets(*conn, {}).isEmpty());
    // The refund lies on the hidden account itself, and its origin, the taxi on Spare, joins
    // through the link.
    EXPECT_EQ(collectMcpLinkedRecordIdsForAssets(*conn, {secret}), (QSet<QString>{taxiRefund, taxi}));
    EXPECT_EQ(mcpHiddenLinkedRecordIds(*conn), (QSet<QString>{taxiRefund, taxi}));
    // Spare holds the lunch refund and the taxi: their origin and child join,
    // but nothing two links away.
    EXPECT_EQ(collectMcpLinkedRecordIdsForAssets(*conn, {spare}),
              (QSet<QString>{lunchRefund, lunch, taxi, taxiRefund}));
    EXPECT_EQ(collectMcpLinkedRecordIdsForAssets(*conn, {cash}), (QSet<QString>{lunch, lunchRefund}));

    // A side column that is not JSON at all ends the call; one its parser
    // refuses adds nothing.
    conn->execute(QStringLiteral("UPDATE record SET rel_info = '[1]' WHERE record_id = ?1"), {lunch});
    // The array is valid JSON but holds no link, so lunch no longer leads to its refund. The
    // refund's own link back to lunch does not help, because links are read from the records that
    // touch the given accounts.
    EXPECT_EQ(collectMcpLinkedRecordIdsForAssets(*conn, {cash}), (QSet<QString>{lunch}));
    conn->execute(QStringLiteral("UPDATE record SET rel_info = 'not json' WHERE record_id = ?1"), {lunch});
    EXPECT_THROW(collectMcpLinkedRecordIdsForAssets(*conn, {cash}), std::runtime_error);
}

// The lists' pass: the row ids of every touching record, the links of the
// others alone, a link whatever the spelling of its key (one written with an
// escape still names its record), and a side column that is not JSON still
// ends the call, in either column.
TEST_F(McpPrivacyTest, ListExclusionReadsRowIdsAndEverySpellingOfALink)
{
    const auto rowIdOf = [this](const QString& id) {
        return std::get<qint64>(
            conn->select(QStringLiteral("SELECT rowid FROM record WHERE record_id = ?1"), {id}).front().at(0));
    };
    QList<qint64> rows;
    // With false and a list to fill, the results are split: the touching taxiRefund goes to rows
    // as a row id, and the returned set holds just the linked taxi.
    EXPECT_EQ(collectMcpLinkedRecordIdsForAssets(*conn, {secret}, false, &rows), (QSet<QString>{taxi}));
    EXPECT_EQ(rows, (QList<qint64>{rowIdOf(taxiRefund)}));

    conn->execute(QStringLiteral("UPDATE record SET rel_info = replace(rel_info, 'lrefundi', '\\u006crefundi') "
                                 "WHERE record_id = ?1"),
                  {taxiRefund});
    // Makes sure the replacement took place; had it matched nothing, the next check would pass
    // without testing the escaped key.
    ASSERT_TRUE(ledger::findRecord(*conn, taxiRefund)->relInfo->contains(QStringLiteral("\\u006c")));
    EXPECT_EQ(collectMcpLinkedRecordIdsForAssets(*conn, {secret}, false), (QSet<QString>{taxi}));

    // The text stops after the colon and so is broken JSON. The links in rel_info are still
    // readable, which shows that the other column alone can end the call.
    conn->execute(QStringLiteral("UPDATE record SET extra_info = '{\"curr\":' WHERE record_id = ?1"), {taxiRefund});
    EXPECT_THROW(collectMcpLinkedRecordIdsForAssets(*conn, {secret}, false), std::runtime_error);
}

TEST_F(McpPrivacyTest, RecordFamilyTouchingAHiddenAccountIsRefused)
{
    const McpAssetMap map = mcpAssetMap(assets());
    // The taxi is paid from a visible account, but its refund went to the hidden one, so the whole
    // family is refused. The verb passed in ends the message.
    EXPECT_FAILURE(ensureMcpRecordTreeNoHiddenAssets(*conn, record(taxi), map, QStringLiteral("删除")), validation,
                   "该账单关联已隐藏账户，禁止通过 MCP 删除");
    EXPECT_FAILURE(ensureMcpRecordTreeNoHiddenAssets(*conn, record(taxiRefund), map, QStringLiteral("修改")),
                   validation, "该账单关联已隐藏账户，禁止通过 MCP 修改");
    ensureMcpRecordTreeNoHiddenAssets(*conn, record(lunch), map, QStringLiteral("读取详情"));
    // Ids with no hidden account behind them, here -1 and 999, are let through; returning without
    // a throw is the pass.
    ensureMcpNoHiddenAssetReferenced({-1, 999, cash}, map, QStringLiteral("添加退款"));
    EXPECT_TRUE(hasMcpHiddenAssetOnRecord(*conn, record(taxiRefund)));
    // This check looks at the record's own accounts and not at its family, so the taxi passes here
    // although the tree check above refuses it.
    EXPECT_FALSE(hasMcpHiddenAssetOnRecord(*conn, record(taxi)));
}

TEST_F(McpPrivacyTest, ForbiddenAccountReferencesTable)
{
    const std::vector<db::Asset> all = assets();
    const std::vector<db::AssetBook> bindings = conn->selectRows(db::AssetBooksTable());
    struct Case {
        QString reference;
        qint64 book;
        QString error; // empty: passes
    };
    // A loan account is refused by name and by id alike, and blanks around a name are ignored. An
    // unknown name passes, because the function refuses just the forbidden accounts it can match.
    const std::vector<Case> cases{
        {QStringLiteral("借款"), 1, QStringLiteral("不能选择借贷账户作为账户")},
        {QString::number(loan), 1, QStringLiteral("不能选择借贷账户作为账户")},
        {QStringLiteral(" 私房钱 "), 1, QStringLiteral("所选账户已隐藏或不可用：私房钱")},
        {QStringLiteral("旧卡"), 1, QStringLiteral("所选账户已结清，请更换账户")},
        {QStringLiteral("旅行卡"), 1, QStringLiteral("所选账户未绑定到当前账本")},
        {QStringLiteral("旅行卡"), travel, QString()},
        {QStringLiteral("spare"), 1, QString()},
        {QStringLiteral("无此账户"), 1, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference.toStdString());
        // Both directions are covered: a missing refusal fails on the non-empty expected text, and
        // an unexpected one fails because its message is compared with an empty text.
        try {
            rejectMcpExactForbiddenAsset(all, c.book, QStringLiteral("账户"), bindings, c.reference);
            EXPECT_TRUE(c.error.isEmpty());
        } catch (const Failure& f) {
            EXPECT_EQ(f.message(), c.error);
        }
    }
    // Digits are an id: the hidden account named "4242" is not found by its name.
    conn->execute(QStringLiteral("UPDATE asset SET status = 1 WHERE name = '4242'"));
    const std::vector<db::Asset> hiddenDigits = assets();
    rejectMcpExactForbiddenAsset(hiddenDigits, 1, QStringLiteral("转入账户"), bindings, QStringLiteral("4242"));
    try {
        rejectMcpExactForbiddenAsset(hiddenDigits, 1, QStringLiteral("转入账户"), bindings, QString::number(digits));
        ADD_FAILURE() << "the hidden account passed";
    } catch (const Failure& f) {
        // The message repeats the reference as it was given, here the id and not the account's
        // name, after the label passed by the caller.
        EXPECT_EQ(f.message(), QStringLiteral("所选转入账户已隐藏或不可用：") + QString::number(digits));
    }
}

TEST_F(McpPrivacyTest, RecordMoneyMaskFollowsSettingsListsAndLinks)
{
    // With neither preference stored, the defaults apply: no amount is hidden and the summary
    // banner is shown.
    McpPrivacySettings privacy = loadMcpPrivacySettings(*conn);
    EXPECT_FALSE(privacy.hideAssetMoney);
    EXPECT_TRUE(privacy.showAssetSummaryBanner);
    db::LedgerRecord bare = record(lunch);
    bare.assetId = -1;
    EXPECT_FALSE(isMcpRecordMoneyMasked(bare, privacy));
    EXPECT_FALSE(privacy.isAssetAmountHidden(0));

    const McpAssetMap map = mcpAssetMap(assets());
    // Without the account map the function cannot see that the account is hidden, so the same
    // record counts as masked only when the map is passed.
    EXPECT_FALSE(isMcpRecordMoneyMasked(record(taxiRefund), privacy));
    EXPECT_TRUE(isMcpRecordMoneyMasked(record(taxiRefund), privacy, &map));
    // Cash is an ordinary account at this point; lunch is masked just because its id is in the set
    // of linked records.
    EXPECT_TRUE(isMcpRecordMoneyMasked(record(lunch), privacy, &map, {lunch}));

    db::writePreference(*conn, db::prefs::assetListDisplay,
                        QStringLiteral(R"({"hiddenAmountAssetIds":[0,%1]})").arg(cash));
    // The settings are a snapshot, so they have to be loaded again after each write of a
    // preference. The stored list names 0 as well, but 0 is still not treated as an account with a
    // hidden amount.
    privacy = loadMcpPrivacySettings(*conn);
    EXPECT_TRUE(isMcpRecordMoneyMasked(record(lunch), privacy));
    EXPECT_FALSE(isMcpRecordMoneyMasked(record(taxi), privacy));
    EXPECT_FALSE(privacy.isAssetAmountHidden(0));
    EXPECT_EQ(mcpMaskedLinkedRecordIds(*conn, privacy), (QSet<QString>{lunch, lunchRefund}));

    db::writePreference(*conn, db::prefs::appSettings, QStringLiteral(R"({"hideAssetMoney":true})"));
    privacy = loadMcpPrivacySettings(*conn);
    // The general switch needs no account: it masks a record whose asset id is -1, and id 0 too.
    EXPECT_TRUE(isMcpRecordMoneyMasked(bare, privacy));
    EXPECT_TRUE(privacy.isAssetAmountHidden(0));
    EXPECT_TRUE(mcpMaskedLinkedRecordIds(*conn, privacy).isEmpty()); // everything is masked anyway
}

} // namespace
} // namespace zm::test

// The link executor on a real ledger file: addbill's command with its
// replays and journal rows, the name resolution of navigation links, the
// refusals, smartbill, and a link waiting with the host through a busy
// database.
#include "data/automation/url_scheme_service.h"

#include "../auto_bill/capture_fixture.h"
#include "core/sha256.h"
#include "data/auto_bill/capture_prefill.h"
#include "domain/automation/entity_refs.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/tag_table.h"

#include <sqlite3.h>

namespace zm::test {
using namespace zm::automation;

namespace {

// A second connection that holds the write lock until it is released.
class WriteLockHolder {
public:
    // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would wait until the first write
    // and block nobody.
    explicit WriteLockHolder(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    ~WriteLockHolder() { release(); }
    // Can be called more than once: the pointer is cleared at the end, so the destructor does
    // nothing after an earlier release. The transaction is rolled back before the connection
    // closes.
    void release()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

QString link(const char* text) { return QString::fromUtf8(text); }

} // namespace

class UrlSchemeServiceTest : public CaptureTest {
public:
    qint64 cash = 0;
    qint64 card = 0;
    qint64 travel = 0;
    // The fixture owns the service, so the shared pointer gets a deleter that does nothing; the
    // default one would delete a member object. The base part is destroyed after this class's
    // members, so the service outlives the links.
    UrlSchemeService links{database, std::make_shared<ledger::LedgerService>(database), bridge,
                           std::shared_ptr<auto_bill::AutoBillService>(&service, [](auto*) {})};

    // The travel book is the second one and gets id 2, which the navigation test relies on. 出差 is
    // a tag and 项目 a tag group, so that links can show a group's name is not taken for a tag. Both
    // accounts start at 100.00.
    void SetUp() override
    {
        std::tie(cash, card, travel) = build([](LedgerBuilder& b) {
            const qint64 t = b.book(QStringLiteral("旅行"));
            b.category(1, QStringLiteral("工资"), catalog::CategoryType::income);
            b.tag(QStringLiteral("出差"));
            b.tagGroup(QStringLiteral("项目"));
            return std::tuple{b.account(QStringLiteral("现金"), 10000), b.account(QStringLiteral("银行卡"), 10000), t};
        });
    }
    // The default id suits a test that runs one link. A second run in the same test needs its own
    // id, or it would count as a replay of the first.
    UrlSchemeExecutionResult run(const QString& uri, const QString& id = QStringLiteral("cmd"))
    {
        return await(links.executeUri(uri, id));
    }
    // Uses a new command id per call, so a navigation is carried out afresh each time. A result
    // without a route becomes an empty string and fails the comparison instead of crashing.
    QString route(const QString& uri)
    {
        return run(uri, QStringLiteral("nav-%1").arg(++m_nav)).route.value_or(QString());
    }

private:
    int m_nav = 0;
};

TEST_F(UrlSchemeServiceTest, AnAddbillLinkWritesOncePerCommandId)
{
    const QString uri = link("zorvelmoor://addbill?money=25&remark=%E5%8D%88%E9%A4%90&asset=%E7%8E%B0%E9%87%91");
    const UrlSchemeExecutionResult first = run(uri, QStringLiteral("id-1"));
    ASSERT_TRUE(first.recordId);
    EXPECT_EQ(first.bookId, 1);
    // The link is trimmed before it is hashed, so blanks and a line feed around it do not make it
    // a different submission.
    EXPECT_EQ(run(QStringLiteral("  ") + uri + QStringLiteral("\n"), QStringLiteral("id-1")), first);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].remark, QStringLiteral("午餐"));
    // 100.00 less 25.00 once; a second booking would have left 5000.
    EXPECT_EQ(balanceOf(cash), BigInt(7500));
    // The id is known but the content differs, 26 instead of 25. Answering with the old record
    // would hide that, so it is a conflict.
    EXPECT_FAILURE(run(link("zorvelmoor://addbill?money=26&remark=%E5%8D%88%E9%A4%90&asset=%E7%8E%B0%E9%87%91"),
                       QStringLiteral("id-1")),
                   conflict, "同一提交标识的内容发生变化");

    // The journal rows.
    const auto rows = await(database->read([](db::Connection& c) {
        QList<QStringList> out;
        for (const auto& row : c.select(QStringLiteral("SELECT command_id, payload_hash, result_id FROM "
                                                       "zm_write_command ORDER BY command_id")))
            out.append({row.textValue(u"command_id").value_or(QString()),
                        row.textValue(u"payload_hash").value_or(QString()),
                        row.textValue(u"result_id").value_or(QString())});
        return out;
    }));
    // One link leaves two journal rows. The outer one has the caller's id and the hash of the
    // link, the inner one belongs to the record and takes its id from a hash of the caller's id.
    const auto outer = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r[0] == u"id-1"; });
    ASSERT_NE(outer, rows.end());
    // The hashed text is a JSON array of a version tag and the trimmed link. Changing either would
    // make stored submissions look altered when they are replayed.
    EXPECT_EQ((*outer)[1],
              crypto::sha256HexOfText(QStringLiteral("[\"url-addbill-v1\",\"") + uri + QStringLiteral("\"]")));
    // The result is the book id, a colon and the record id, which is enough to rebuild the answer
    // for a replay.
    EXPECT_EQ((*outer)[2], QStringLiteral("1:") + *first.recordId);
    const QString inner = QStringLiteral("url-rec:") + crypto::sha256HexOfText(QStringLiteral("id-1"));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r[0] == inner; }));

    // What prevents a second booking is the command id, not the content: the same link under a new
    // id is a new bill.
    const UrlSchemeExecutionResult second = run(uri, QStringLiteral("id-2"));
    EXPECT_NE(second.recordId, first.recordId);
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(UrlSchemeServiceTest, TheCommandIdIsCheckedBeforeTheLink)
{
    // The link is invalid too, yet the message is about the id, which proves the order of the
    // checks. Both an empty id and one of 129 characters are refused.
    for (const QString& id : {QString(), QString(129, QLatin1Char('x'))})
        EXPECT_FAILURE(run(QStringLiteral("not a link"), id), validation, "提交标识无效");
}

TEST_F(UrlSchemeServiceTest, AddbillRefusals)
{
    struct Case {
        const char* uri;
        const char* message;
    };
    // The amount is valid in each row, so the failure comes from the other parameter. The remarks
    // try a NUL, an escape sequence, a bell, a carriage return and the right-to-left override
    // U+202E. The last two are byte errors: FF never occurs in UTF-8, and ED A0 80 would encode
    // half of a surrogate pair.
    const Case cases[] = {
        {"zorvelmoor://addbill?money=1&book=%E5%85%B6%E4%BB%96", "找不到账本：其他"},
        {"zorvelmoor://addbill?money=1&type=2&from=%E7%8E%B0%E9%87%91&to=%E7%8E%B0%E9%87%91", "转出和转入账户不能相同"},
        {"zorvelmoor://addbill?money=1&type=2&from=x&to=%E7%8E%B0%E9%87%91", "找不到可用转出账户：x"},
        {"zorvelmoor://addbill?money=1&category=x", "在账本“日常账本”中找不到分类：x"},
        {"zorvelmoor://addbill?money=1&asset=x", "找不到可用账户：x"},
        // The ledger's rule for a remark's characters, and bytes that are no UTF-8.
        {"zorvelmoor://addbill?money=1&remark=a%00b", "备注包含不允许的控制字符或双向排版字符"},
        {"zorvelmoor://addbill?money=1&remark=a%1B%5B2Jb", "备注包含不允许的控制字符或双向排版字符"},
        {"zorvelmoor://addbill?money=1&remark=a%07b", "备注包含不允许的控制字符或双向排版字符"},
        {"zorvelmoor://addbill?money=1&remark=a%0D%0Ab", "备注包含不允许的控制字符或双向排版字符"},
        {"zorvelmoor://addbill?money=1&remark=a%E2%80%AEb", "备注包含不允许的控制字符或双向排版字符"},
        {"zorvelmoor://addbill?money=1&remark=a%FFb", "URL 链接包含无效的 UTF-8 编码"},
        {"zorvelmoor://addbill?money=1&remark=%ED%A0%80", "URL 链接包含无效的 UTF-8 编码"},
    };
    int n = 0;
    // Each link gets its own command id, so no refusal can come from a clash with an earlier one.
    for (const Case& c : cases)
        expectFailure([&] { run(link(c.uri), QStringLiteral("bad-%1").arg(++n)); }, FailureCode::validation,
                      QString::fromUtf8(c.message));
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(balanceOf(cash), BigInt(10000));
    // A tab and a line feed are a remark's own.
    run(link("zorvelmoor://addbill?money=1&remark=a%09b%0Ac"), QStringLiteral("good"));
    ASSERT_EQ(records().size(), 1u);
    // A line feed is accepted alone, so the pair of carriage return and line feed above was
    // refused for the carriage return.
    EXPECT_EQ(records()[0].remark, QStringLiteral("a\tb\nc"));
}

// An id names a usable account before any name does; the id of an account
// the link cannot use falls back to the names, where a name may be that
// number.
TEST_F(UrlSchemeServiceTest, AddbillAccountsByIdThenByName)
{
    // Two unusable accounts, with status 1 and 2. A usable account is named with the first one's
    // id as its name; the second one's id is nobody's name.
    const auto [hidden, namedAfterIt, hiddenAlone] = build([](LedgerBuilder& b) {
        const qint64 h = b.account(QStringLiteral("旧卡"));
        b.accountStatus(h, 1);
        const qint64 named = b.account(QString::number(h));
        const qint64 alone = b.account(QStringLiteral("已结清"));
        b.accountStatus(alone, 2);
        return std::tuple{h, named, alone};
    });
    // A reference as it stands in the link and the account the bill must land on.
    struct Case {
        QString reference;
        std::optional<qint64> account; // none: refused
    };
    // A usable id wins, also with escaped blanks around it. The id of the hidden account falls
    // through to the names and finds the account called by that number. The last two match neither
    // an id nor a name.
    const Case cases[] = {
        {QString::number(card), card},
        {QStringLiteral("%20") + QString::number(cash) + QStringLiteral("%20"), cash},
        {QString::number(hidden), namedAfterIt},
        {QString::number(hiddenAlone), std::nullopt},
        {QString::number(namedAfterIt + 1000), std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString uri = QStringLiteral("zorvelmoor://addbill?money=1&asset=") + c.reference;
        const QString id = QStringLiteral("by-ref-%1").arg(++n);
        if (!c.account) {
            expectFailure([&] { run(uri, id); }, FailureCode::validation,
                          QStringLiteral("找不到可用账户：") + c.reference);
            continue;
        }
        const UrlSchemeExecutionResult r = run(uri, id);
        ASSERT_TRUE(r.recordId) << c.reference.toStdString();
        const auto rows = records();
        // The record is looked up by the id just returned, since earlier rounds have left records
        // of their own.
        const auto record = std::find_if(rows.begin(), rows.end(),
                                         [&](const db::LedgerRecord& row) { return row.recordId == *r.recordId; });
        ASSERT_NE(record, rows.end());
        EXPECT_EQ(record->assetId, *c.account) << c.reference.toStdString();
    }
}

TEST_F(UrlSchemeServiceTest, AddbillTagsAndIncomeCategories)
{
    // Three tags are named: a real one, a group and an unknown name. The last two are dropped
    // without a failure, so the bill is still booked. The category exists for income, which type=1
    // selects.
    const UrlSchemeExecutionResult r =
        run(link("zorvelmoor://addbill?money=100&type=1&category=%E5%B7%A5%E8%B5%84&tags=%E5%87%BA%E5%B7%AE,"
                 "%E9%A1%B9%E7%9B%AE,none"));
    const auto tags = await(database->read([id = *r.recordId](db::Connection& c) {
        QStringList names;
        for (const auto& row : c.select(QStringLiteral("SELECT t.name FROM tag_record r JOIN tag t ON t.tag_id = "
                                                       "r.tag_id WHERE r.record_id = ?1"),
                                        {id}))
            names << row.textValue(u"name").value_or(QString());
        return names;
    }));
    EXPECT_EQ(tags, QStringList{QStringLiteral("出差")});
    EXPECT_EQ(records()[0].type, 1);
}

// A link without a category books the book's first visible category of its
// direction (a child under a hidden parent is not visible), and the first
// of all once every one is hidden: the rule of the category list.
TEST_F(UrlSchemeServiceTest, AddbillWithoutACategoryTakesTheFirstVisibleOne)
{
    // Works out the expected category with the same functions that build the category list: the
    // first visible one, or the first of all if none is visible. It reads anew on each call, so it
    // follows the changes made below.
    const auto listRule = [this] {
        return await(database->read([book = travel](db::Connection& c) {
            const QList<catalog::CategoryRef> all = auto_bill::categoryRefsIn(c, book, 0);
            const QList<qsizetype> visible = visibleCategoryPositions(all);
            return std::pair{all, visible.isEmpty() ? all.front().id : all[visible.front()].id};
        }));
    };
    // Books one bill under its own command id and returns its category. If the record cannot be
    // found it returns -2, which is no category's id and so fails the comparison.
    const auto booked = [this](int n) {
        const UrlSchemeExecutionResult r =
            run(QStringLiteral("zorvelmoor://addbill?money=1&book=%1").arg(travel), QStringLiteral("no-cat-%1").arg(n));
        for (const db::LedgerRecord& row : records())
            if (row.recordId == r.recordId)
                return row.recordCatId;
        return qint64(-2);
    };
    const auto [all, first] = listRule();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(booked(1), first);

    // A child under the first category and one under another top level
    // category, both sorted before every other category; the first category
    // hidden: the child under the one still shown comes first, the child
    // under the hidden one is not shown.
    const qint64 parent = first;
    qint64 otherTop = -1;
    // A top-level category has a parent id of 0 or less. The check on otherTop keeps the first
    // match, and the value stays at -1, caught by the assertion below, if there is none.
    for (const catalog::CategoryRef& cat : all)
        if (cat.id != parent && cat.parentId <= 0 && otherTop < 0)
            otherTop = cat.id;
    ASSERT_GT(otherTop, 0);
    const auto [underHidden, underShown] = build([this, parent, otherTop](LedgerBuilder& b) {
        // The braces fix the order of evaluation from left to right, so the child of the category
        // to be hidden is created first.
        const std::pair children{b.category(travel, QStringLiteral("早餐"), catalog::CategoryType::expense, parent),
                                 b.category(travel, QStringLiteral("晚餐"), catalog::CategoryType::expense, otherTop)};
        b.connection().execute(QStringLiteral("UPDATE record_category SET sort = -1 WHERE id IN (?1, ?2)"),
                               {children.first, children.second});
        // Just the parent is hidden; its child keeps its own flag. The child has to drop out
        // because of the parent.
        b.categoryHidden(parent);
        return children;
    });
    const auto [afterHiding, firstVisible] = listRule();
    const qint64 shown = booked(2);
    // The first check ties the link to the list rule, the second to a known child. Without the
    // second, a mistake shared by both sides would pass.
    EXPECT_EQ(shown, firstVisible);
    EXPECT_EQ(shown, underShown);
    EXPECT_NE(shown, underHidden);

    // Every category hidden: the first of them all.
    build([all = afterHiding](LedgerBuilder& b) {
        for (const catalog::CategoryRef& cat : all)
            b.categoryHidden(cat.id);
    });
    EXPECT_EQ(booked(3), afterHiding.front().id);
}

TEST_F(UrlSchemeServiceTest, AddbillSeesTheBookAndCategoryAnotherConnectionChanged)
{
    // Has no fallback for a book without visible categories, so it may be called only while at
    // least one is shown.
    const auto firstVisibleIn = [this](qint64 book) {
        return await(database->read([book](db::Connection& c) {
            const QList<catalog::CategoryRef> all = auto_bill::categoryRefsIn(c, book, 0);
            return all[visibleCategoryPositions(all).front()].id;
        }));
    };
    // Returns the book and category of the new bill, since the link names neither and both must
    // come from the stored state. The pair of -2 stands for a record that was not found.
    const auto booked = [this](int n) {
        const UrlSchemeExecutionResult r =
            run(QStringLiteral("zorvelmoor://addbill?money=1"), QStringLiteral("elsewhere-%1").arg(n));
        for (const db::LedgerRecord& row : records())
            if (row.recordId == r.recordId)
                return std::pair{row.accountBookId, row.recordCatId};
        return std::pair{qint64(-2), qint64(-2)};
    };
    // Writes through a raw connection that the application's database object knows nothing about,
    // so a value it had cached would now be stale. The timeout lets the write wait up to 5 seconds
    // for a lock. The assertion leaves just this lambda, not the test.
    const auto elsewhere = [this](const QString& sql) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(database->file().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        sqlite3_busy_timeout(raw, 5000);
        EXPECT_EQ(sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql.toStdString();
        sqlite3_close_v2(raw);
    };
    const qint64 first = firstVisibleIn(1);
    EXPECT_EQ(booked(1), std::pair(qint64(1), first));

    elsewhere(QStringLiteral("UPDATE record_category SET is_hide = 1 WHERE id = %1").arg(first));
    const qint64 next = firstVisibleIn(1);
    // Makes sure the hidden category was really the first, or the next booking would prove
    // nothing.
    ASSERT_NE(next, first);
    EXPECT_EQ(booked(2), std::pair(qint64(1), next));

    // Changes the current book itself. The replace form works whether or not the preference has a
    // row yet, and the next link without a book has to follow it.
    elsewhere(QStringLiteral("INSERT OR REPLACE INTO zm_preference (key, value) VALUES ('current_book_id', '%1')")
                  .arg(travel));
    EXPECT_EQ(booked(3), std::pair(travel, firstVisibleIn(travel)));
}

TEST_F(UrlSchemeServiceTest, NavigationLinksResolveNamesAndSwitchBooks)
{
    // A missing book: the editor opens in the current book.
    EXPECT_EQ(route(link("zorvelmoor://newbill?book=%E5%85%B6%E4%BB%96&asset=%E7%8E%B0%E9%87%91")),
              QStringLiteral("/record/new?asset=%1").arg(cash));
    // The unknown book did not change the current one.
    EXPECT_EQ(readPreference(db::prefs::currentBookId), QStringLiteral("1"));

    // Here the book is given by its id. The link makes it the current book, so the route needs no
    // book of its own.
    const UrlSchemeExecutionResult two = run(QStringLiteral("zorvelmoor://newbill?book=2"), QStringLiteral("n1"));
    EXPECT_EQ(two.bookId, 2);
    EXPECT_EQ(two.route, QStringLiteral("/record/new"));
    EXPECT_EQ(readPreference(db::prefs::currentBookId), QStringLiteral("2"));
    // The statistics route, in contrast, carries the book's id, resolved from its name.
    EXPECT_EQ(route(link("zorvelmoor://stat?year=2026&book=%E6%97%85%E8%A1%8C")),
              QStringLiteral("/stats/annual?year=2026&bookId=2"));
    // The link with book=2 left the travel book as current. The cases below look up categories of
    // book 1, so it is set back.
    writePreference(db::prefs::currentBookId, QStringLiteral("1"));

    struct Case {
        const char* uri;
        QString route;
    };
    // Names that cannot be resolved are left out of the route rather than refused, unlike in
    // addbill. For a transfer a category's name is dropped while a number is passed on. The row
    // with an empty route stands for the tag's id, which is not known until it is read below.
    const Case cases[] = {
        {"zorvelmoor://newbill?asset=%E9%93%B6%E8%A1%8C%E5%8D%A1", QStringLiteral("/record/new?asset=%1").arg(card)},
        {"zorvelmoor://newbill?asset=nothing", QStringLiteral("/record/new")},
        {"zorvelmoor://newbill?asset=0", QStringLiteral("/record/new")},
        {"zorvelmoor://newbill?type=2&category=%E9%A4%90%E9%A5%AE", QStringLiteral("/record/new?type=2")},
        {"zorvelmoor://newbill?type=2&category=7", QStringLiteral("/record/new?type=2&cat=7")},
        {"zorvelmoor://newbill?tags=%E5%87%BA%E5%B7%AE,%E9%A1%B9%E7%9B%AE", QString()},
        {"zorvelmoor://newbill?tags=%E9%A1%B9%E7%9B%AE,none", QStringLiteral("/record/new")},
    };
    const QString tagId = await(database->read([](db::Connection& c) {
        return c.selectRows(db::TagsTable(), QStringLiteral("WHERE name = '出差'")).front().tagId;
    }));
    for (const Case& c : cases) {
        const QString expected = c.route.isEmpty() ? QStringLiteral("/record/new?tags=") + tagId : c.route;
        EXPECT_EQ(route(link(c.uri)), expected) << c.uri;
    }

    // Income categories for types 1 and 9, expense ones otherwise.
    const qint64 salary = await(database->read([](db::Connection& c) {
        return c.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE name = '工资'")).front().id;
    }));
    // The escape %84 in this text looks like a place marker to arg(). The first arg() fills %1
    // because that is the lowest number; a second arg() on the same text would overwrite the
    // escape.
    for (const char* type : {"1", "9"})
        EXPECT_EQ(
            route(QStringLiteral("zorvelmoor://newbill?type=%1&category=%E5%B7%A5%E8%B5%84").arg(QLatin1String(type))),
            QStringLiteral("/record/new?type=%1&cat=%2").arg(QLatin1String(type)).arg(salary));
    // With type 0 the name is searched among the expense categories, so the salary category is not
    // found and no cat appears.
    EXPECT_EQ(route(link("zorvelmoor://newbill?type=0&category=%E5%B7%A5%E8%B5%84")),
              QStringLiteral("/record/new?type=0"));
}

TEST_F(UrlSchemeServiceTest, ASmartbillToConfirmWritesNothing)
{
    // In confirm mode the link just leads to a screen; neither a draft nor a record exists until
    // the user acts there.
    const UrlSchemeExecutionResult r =
        run(link("zorvelmoor://smartbill?mode=confirm&text=%E5%8D%88%E9%A5%AD%E8%8A%B1%E4%BA%86%E4%B8%89%E5%8D%81"));
    EXPECT_TRUE(r.route && r.route->startsWith(QLatin1String("/automation/smart-bill")));
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(drafts().isEmpty());

    // In draft mode the text is stored as a draft and not booked. It spells thirty-five in Chinese
    // numerals, hence 3500 minor units. It needs its own command id, since the link above has used
    // the default one.
    const UrlSchemeExecutionResult queued = run(
        link("zorvelmoor://smartbill?mode=draft&text=%E5%8D%88%E9%A5%AD%E8%8A%B1%E4%BA%86%E4%B8%89%E5%8D%81%E4%BA%94"
             "%E5%9D%97"),
        QStringLiteral("smart-1"));
    EXPECT_TRUE(queued.draftId);
    ASSERT_EQ(drafts().size(), 1);
    EXPECT_EQ(drafts()[0].money, Money::minor(3500));
    EXPECT_TRUE(records().empty());
}

TEST_F(UrlSchemeServiceTest, APendingLinkSurvivesABusyDatabase)
{
    const QString uri = QStringLiteral("zorvelmoor://addbill?money=12&remark=cold");
    bridge->pendingDeepLink = uri;
    {
        // The holder lives in a block of its own, so the lock is gone before the second attempt.
        // While it is held, the write fails with a conflict that can be tried again.
        WriteLockHolder holder(dir.file(QStringLiteral("ledger.db")));
        EXPECT_FAILURE(await(links.consumeAndExecutePendingDeepLink()), conflict, "数据库忙，请重试此提交");
    }
    // The link is given up only once its outcome is final. Had it been taken before the write, the
    // failed attempt would have lost the bill.
    EXPECT_EQ(bridge->pendingDeepLink, uri);
    EXPECT_TRUE(records().empty());

    // The second attempt runs at a later time and must still book the link exactly once.
    now += 1;
    const auto booked = await(links.consumeAndExecutePendingDeepLink());
    ASSERT_TRUE(booked && booked->recordId);
    EXPECT_EQ(bridge->pendingDeepLink, std::nullopt);
    EXPECT_EQ(records().size(), 1u);
    // Nothing is waiting any more, which is an empty answer and not a failure.
    EXPECT_EQ(await(links.consumeAndExecutePendingDeepLink()), std::nullopt);
    // The journal id is the 9 characters of "deeplink:" and 32 more.
    EXPECT_EQ(journalIds(QStringLiteral("deeplink:")).front().size(), 41);

    // A link that can never succeed is taken with its refusal.
    bridge->pendingDeepLink = QStringLiteral("zorvelmoor://addbill?money=abc");
    EXPECT_THROW(await(links.consumeAndExecutePendingDeepLink()), Failure);
    // Unlike the busy database, this refusal would be the same on each attempt, so the link is
    // removed although the call throws. If it stayed, it would fail again at each later consume.
    EXPECT_EQ(bridge->pendingDeepLink, std::nullopt);
}

} // namespace zm::test

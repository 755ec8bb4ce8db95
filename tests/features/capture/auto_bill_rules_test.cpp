// The auto-bill screens' pure rules as tables: the explicit tab and the
// initial tab, the inbox cards (titles, subtitles, currency prefixes, the
// avatar, the recent card) and the confirm panel's draftOf with its labels.
#include "features/capture/auto_bill_cards.h"
#include "features/capture/auto_bill_page_rules.h"
#include "features/capture/confirm_draft_form.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::capture;
using auto_bill::AutoBillDraft;

namespace {

// Builds a category row with only the fields these tests read. The defaults give a visible
// top-level row of type 0: parent -1 marks no parent, and a null colour leaves colorFill as a new
// row has it.
db::RecordCategory categoryRow(qint64 id, const char* name, qint64 type = 0, qint64 parent = -1,
                               const char* color = nullptr, bool hidden = false)
{
    db::RecordCategory c;
    c.id = id;
    c.name = QString::fromUtf8(name);
    // The icon is derived from the id, so category 11 carries "icon-11". The child card test can
    // then tell a category's own icon from its parent's.
    c.icon = QStringLiteral("icon-%1").arg(id);
    c.type = type;
    c.parentCatId = parent;
    // Skipped for a null colour, which is how category 12 in the card test ends up without one and
    // has to take its parent's.
    if (color)
        c.colorFill = QString::fromUtf8(color);
    c.isHide = hidden;
    c.accountBookId = 1;
    return c;
}

// Builds an account row. The tests pick type and status to make an account unselectable: type 4 is
// their loan, status 1 their hidden account and status 2 their settled one. Without a currency
// text the field stays as a new row has it.
db::Asset accountRow(qint64 id, const char* name, qint64 type = 0, qint64 status = 0, const char* currency = nullptr)
{
    db::Asset a;
    a.id = id;
    a.name = QString::fromUtf8(name);
    a.type = type;
    a.status = status;
    if (currency)
        a.currency = QString::fromUtf8(currency);
    return a;
}

// The shared starting draft: id 7, 1850 minor units (18.50), one fixed local time and one source
// app. The card texts depend on these values, so changing the date or the app here changes the
// expected subtitles.
AutoBillDraft draftOfRemark(const char* remark, qint64 minor = 1850)
{
    AutoBillDraft d;
    d.id = 7;
    d.money = Money::minor(minor);
    d.date = localMs(2026, 12, 25, 10, 30);
    d.app = QStringLiteral("com.tencent.mm");
    // The remark is a list, filled here with a single entry. A null pointer leaves it empty, which
    // is what sends the card title to its fallbacks.
    if (remark)
        d.remark = QStringList{QString::fromUtf8(remark)};
    return d;
}

} // namespace

TEST(AutoBillPageRules, TheExplicitTabAndTheInitialChoice)
{
    // Names and digits are both accepted, with outer blanks and letter case ignored. "3" is past
    // the last tab, 2, and gives no value, just as an absent text does.
    EXPECT_EQ(parseExplicitTab(QStringLiteral(" Rules ")), 2);
    EXPECT_EQ(parseExplicitTab(QStringLiteral("draft")), 1);
    EXPECT_EQ(parseExplicitTab(QStringLiteral("0")), 0);
    EXPECT_EQ(parseExplicitTab(QStringLiteral("3")), std::nullopt);
    EXPECT_EQ(parseExplicitTab(std::nullopt), std::nullopt);

    // One row holds the arguments of initialAutoBillTab and its result. The result's second member
    // tells whether the choice is settled; while it is false, a draft list that arrives later may
    // still move the page.
    struct Case {
        const char* name;
        AutoBillPageArgs args;
        bool pending;
        int drafts;
        bool loaded;
        InitialTab expected;
    };
    // The rows fix the precedence. "rules" alone gives tab 2, but draft 12 beside it gives tab 1.
    // A tab text that names no tab, such as "foo", still settles the page on tab 0. A blank
    // capture id counts as no query, so two loaded drafts lead to tab 1. Only the two rows with
    // nothing asked and no list loaded stay undecided.
    const Case cases[] = {
        {"tab rules with blanks", {QStringLiteral(" Rules "), {}, {}}, false, 0, false, {2, true}},
        {"tab 3, no drafts loaded", {QStringLiteral("3"), {}, {}}, false, 0, true, {0, true}},
        {"tab foo, no drafts loaded", {QStringLiteral("foo"), {}, {}}, false, 0, true, {0, true}},
        {"draft 12 outranks the tab", {QStringLiteral("rules"), 12, {}}, false, 0, false, {1, true}},
        {"blank capture id alone", {{}, {}, QStringLiteral("  ")}, false, 2, true, {1, true}},
        {"blank capture id, nothing pending", {{}, {}, QStringLiteral("  ")}, false, 0, false, {0, false}},
        {"no query, two drafts", {}, false, 2, true, {1, true}},
        {"no query, drafts not loaded", {}, false, 0, false, {0, false}},
        {"a pending request", {}, true, 0, false, {1, true}},
        {"the ocr route", {QStringLiteral("smart"), {}, {}}, false, 5, true, {0, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(initialAutoBillTab(c.args, c.pending, c.drafts, c.loaded), c.expected) << c.name;

    // The first list moves an undecided page once, unless the user acted.
    EXPECT_TRUE(movesToDraftsOnFirstList({}, false, 2, 0));
    // Each of these calls changes one argument of the accepted call above, so a failure points at
    // one condition. The last shows that even "foo" blocks the move, in line with the table, where
    // that text already settles the tab.
    EXPECT_FALSE(movesToDraftsOnFirstList({}, true, 2, 0));
    EXPECT_FALSE(movesToDraftsOnFirstList({}, false, 0, 0));
    EXPECT_FALSE(movesToDraftsOnFirstList({}, false, 2, 1));
    EXPECT_FALSE(movesToDraftsOnFirstList({QStringLiteral("foo"), {}, {}}, false, 2, 0));

    // A count of zero drops the brackets altogether instead of showing "(0)".
    EXPECT_EQ(draftsTabLabel(0), QStringLiteral("自动记账"));
    EXPECT_EQ(draftsTabLabel(3), QStringLiteral("自动记账 (3)"));
}

TEST(AutoBillPageRules, WhichRequestOpensADraft)
{
    const std::optional<QString> none;
    struct Case {
        const char* name;
        AutoBillPageArgs args;
        bool routeHandled;
        std::optional<QString> pendingCapture;
        std::optional<qint64> pendingDraft;
        // seq is the serial of the pending request and consumed the last serial already dealt
        // with. 4 against 3 is a new request; 4 against 4 is an old one and must not open its
        // draft again.
        qint64 seq;
        qint64 consumed;
        // The target's members are, in order: capture id, draft id, whether it came from the
        // pending request, that request's serial (0 for the route), and whether the pending
        // request names the same draft as the route.
        std::optional<DraftOpenTarget> expected;
    };
    // With draft 12 on the route and 30 pending, serial 4 over 3 opens 30; once 4 is consumed the
    // same input falls back to 12 with serial 0. When both name the same draft the last member is
    // true, so the caller can count the route as handled too. The route's capture id is trimmed
    // before that comparison: "c1 " equals the pending "c1".
    const Case cases[] = {
        {"nothing asked", {}, false, none, {}, 0, 0, std::nullopt},
        {"the route's draft", {{}, 12, {}}, false, none, {}, 0, 0, DraftOpenTarget{none, 12, false, 0, false}},
        {"the route's capture id, trimmed",
         {{}, {}, QStringLiteral(" c1 ")},
         false,
         none,
         {},
         0,
         0,
         DraftOpenTarget{QStringLiteral("c1"), {}, false, 0, false}},
        {"a blank capture id", {{}, {}, QStringLiteral("  ")}, false, none, {}, 0, 0, std::nullopt},
        {"the route's draft once opened", {{}, 12, {}}, true, none, {}, 0, 0, std::nullopt},
        {"the pending request wins", {{}, 12, {}}, false, none, 30, 4, 3, DraftOpenTarget{none, 30, true, 4, false}},
        {"the pending request names the route's draft",
         {{}, 12, {}},
         false,
         none,
         12,
         4,
         3,
         DraftOpenTarget{none, 12, true, 4, true}},
        {"the pending request names the route's capture id",
         {{}, {}, QStringLiteral("c1 ")},
         false,
         QStringLiteral("c1"),
         {},
         4,
         3,
         DraftOpenTarget{QStringLiteral("c1"), {}, true, 4, true}},
        {"a consumed serial", {}, false, none, 30, 4, 4, std::nullopt},
        {"a consumed serial leaves the route's",
         {{}, 12, {}},
         false,
         none,
         30,
         4,
         4,
         DraftOpenTarget{none, 12, false, 0, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(draftOpenTarget(c.args, c.routeHandled, c.pendingCapture, c.pendingDraft, c.seq, c.consumed),
                  c.expected)
            << c.name;
}

TEST(AutoBillPageRules, ADraftByItsIdOrAnyCaptureIdItHolds)
{
    // Builds a draft with just the identifiers the look-up reads. The capture id and the merged
    // list are each written only when given.
    auto draft = [](qint64 id, const char* capture, nlohmann::ordered_json cids = nullptr) {
        AutoBillDraft d;
        d.id = id;
        if (capture)
            d.captureId = QString::fromUtf8(capture);
        // Assigning through operator[] would create the key, so without this check each draft
        // would have a "cids" entry holding null instead of none at all.
        if (!cids.is_null())
            d.raw["cids"] = cids;
        return d;
    };
    // Draft 2 mixes a padded text, a number and a plain text in its list, and draft 4 has a text
    // where a list belongs. "c" appears both as a merged id of draft 2 and as draft 3's own id, so
    // it shows that list order decides, not the kind of match.
    const QList<AutoBillDraft> drafts{draft(1, "a"), draft(2, nullptr, {" b ", 5, "c"}), draft(3, "c"),
                                      draft(4, nullptr, "d")};
    struct Case {
        const char* name;
        std::optional<QString> capture;
        std::optional<qint64> draftId;
        std::optional<qint64> expected;
    };
    // The draft id is tried first: 3 wins although "a" would find draft 1. Only when no draft has
    // the id, as with 99, does the capture id count. The sought text is trimmed as well as the
    // stored ones, and a blank text finds nothing.
    const Case cases[] = {
        {"by draft id", {}, 3, 3},
        {"the draft id before the capture id", QStringLiteral("a"), 3, 3},
        {"an unknown draft id falls back to the capture id", QStringLiteral("a"), 99, 1},
        {"by the draft's capture id", QStringLiteral(" a "), {}, 1},
        {"by a merged capture id, trimmed", QStringLiteral("b"), {}, 2},
        {"the first in list order", QStringLiteral("c"), {}, 2},
        {"\"cids\" that is not a list", QStringLiteral("d"), {}, std::nullopt},
        {"a blank capture id", QStringLiteral("  "), {}, std::nullopt},
        {"draft id 0", {}, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findMatchingDraft(drafts, c.capture, c.draftId), c.expected) << c.name;

    // The look-up's signature names every input that can make a later
    // look-up find the draft; outside text with "%1" stays as it is.
    EXPECT_EQ(captureResolutionSignature(4, QStringLiteral("x%1"), 2, 77, drafts),
              QStringLiteral("4|x%1|2|77|1:a:;2::b,c;3:c:;4::"));
    // In the full text above, each draft reads id:capture:merged ids. Draft 2 gives "2::b,c",
    // since " b " is trimmed and the number 5 left out, and draft 4 gives "4::". The "%1" in the
    // capture id would be filled in by a chained QString::arg call, so it guards how the text is
    // put together. The checks below change one input each against this baseline.
    const QString before = captureResolutionSignature(0, QStringLiteral("x"), 0, 0, drafts);
    EXPECT_NE(captureResolutionSignature(0, QStringLiteral("x"), 1, 0, drafts), before);
    EXPECT_NE(captureResolutionSignature(0, QStringLiteral("x"), 0, 5, drafts), before);
    EXPECT_NE(captureResolutionSignature(0, QStringLiteral("x"), 0, 0, drafts.mid(1)), before);
}

TEST(AutoBillCards, DraftCardsByTheirFields)
{
    // Declared before any draft is built, so that localMs and the "12-25 10:30" on the card are
    // worked out in the same zone, whatever the machine's own setting is.
    const ScopedTimeZone zone("Asia/Shanghai");
    // 10 is a parent with a colour, 11 a child with its own colour, and 12 a child without one.
    // The parent must be in the map as well, because a child's card takes the parent's icon and,
    // for 12, the colour from it.
    const QHash<qint64, db::RecordCategory> categories{
        {10, categoryRow(10, "餐饮", 0, -1, "#FF8800")},
        {11, categoryRow(11, "咖啡", 0, 10, "#663300")},
        {12, categoryRow(12, "零食", 0, 10)},
    };
    const QHash<qint64, db::Asset> accounts{
        {1, accountRow(1, "招商银行")},
        {2, accountRow(2, "日元卡", 0, 0, "JPY")},
    };
    // An empty expected text means that the row doesn't check that field, so a row can't be used
    // to demand an empty title, subtitle or amount.
    struct Case {
        const char* name;
        AutoBillDraft draft;
        QString title;
        QString subtitle;
        QString amount;
    };
    const QString when = QStringLiteral("12-25 10:30");
    // Takes the draft by value and returns the changed copy, so a row can state its difference
    // from the shared draft in place. The change is a generic lambda that edits the copy by
    // reference.
    auto with = [](AutoBillDraft d, auto change) {
        change(d);
        return d;
    };
    const QList<Case> cases{
        {"remark with its category",
         with(draftOfRemark("瑞幸"),
              [](AutoBillDraft& d) {
                  // Both ids are in the maps, so the names come from the rows: category and remark
                  // share the title, and the account stands between app and time.
                  d.categoryId = 10;
                  d.assetId = 1;
              }),
         QStringLiteral("餐饮 · 瑞幸"), QStringLiteral("微信 · 招商银行 · ") + when, QStringLiteral("¥18.50")},
        {"empty remark, unknown category, a hint",
         with(draftOfRemark(nullptr),
              [](AutoBillDraft& d) {
                  // 99 isn't in the category map, so the hint becomes the title. This draft has
                  // neither an account nor an account hint, hence the placeholder 待选账户 in the
                  // subtitle. With no hint either, the rows below fall back to the type's name,
                  // and the unknown type 19 reads as an expense.
                  d.categoryId = 99;
                  d.categoryHint = QStringLiteral("咖啡");
              }),
         QStringLiteral("咖啡"), QStringLiteral("微信 · 待选账户 · ") + when, QStringLiteral("¥18.50")},
        {"no hints, income",
         with(draftOfRemark(nullptr), [](AutoBillDraft& d) { d.billType = 1; }),
         QStringLiteral("收入"),
         {},
         {}},
        {"an unknown type",
         with(draftOfRemark(nullptr), [](AutoBillDraft& d) { d.billType = 19; }),
         QStringLiteral("支出"),
         {},
         {}},
        {"an unknown account with a hint",
         with(draftOfRemark("午饭"),
              [](AutoBillDraft& d) {
                  // Account 42 isn't in the map, so its hint is shown. With no category the title
                  // is the remark alone.
                  d.assetId = 42;
                  d.accountHint1 = QStringLiteral("工行");
              }),
         QStringLiteral("午饭"),
         QStringLiteral("微信 · 工行 · ") + when,
         {}},
        {"source currency in lower case",
         with(draftOfRemark("x", 1200), [](AutoBillDraft& d) { d.raw["sourceCurrency"] = "usd"; }),
         {},
         {},
         QStringLiteral("$12.00")},
        {"another source currency",
         with(draftOfRemark("x", 1200), [](AutoBillDraft& d) { d.raw["sourceCurrency"] = "THB"; }),
         {},
         {},
         QStringLiteral("THB 12.00")},
        {"five minor units", draftOfRemark("x", 5), {}, {}, QStringLiteral("¥0.05")},
        {"raw text in Hong Kong dollars",
         with(draftOfRemark("x", 1200), [](AutoBillDraft& d) { d.rawText = QStringLiteral("消费港币12.00元"); }),
         {},
         {},
         QStringLiteral("HK$12.00")},
        {"a yen account",
         with(draftOfRemark("x", 1200), [](AutoBillDraft& d) { d.assetId = 2; }),
         {},
         {},
         QStringLiteral("JP¥12.00")},
    };
    for (const Case& c : cases) {
        // The amount's prefix can come from the raw source currency, the raw text or the account's
        // currency. "usd" is matched regardless of case, and a code without a symbol is written
        // out with a space, as in "THB 12.00". Minor units are hundredths throughout: 1200 reads
        // 12.00 even for the yen account, and 5 reads 0.05.
        const DraftCard card = draftCardOf(c.draft, categories, accounts);
        if (!c.title.isEmpty())
            EXPECT_EQ(card.title, c.title) << c.name;
        if (!c.subtitle.isEmpty())
            EXPECT_EQ(card.subtitle, c.subtitle) << c.name;
        if (!c.amount.isEmpty())
            EXPECT_EQ(card.amountText, c.amount) << c.name;
    }

    // A child category: its own icon and colour over its parent's icon; a
    // child without a colour takes its parent's.
    AutoBillDraft coffee = draftOfRemark("瑞幸");
    coffee.categoryId = 11;
    const DraftCard child = draftCardOf(coffee, categories, accounts);
    // One comparison covers all four fields. The extra parentheses are needed: the preprocessor
    // doesn't treat braces as grouping, so the commas inside the tuples would otherwise split the
    // macro's arguments.
    EXPECT_EQ((std::tuple{child.icon, child.parentIcon, child.color, child.label}),
              (std::tuple{QStringLiteral("icon-11"), QStringLiteral("icon-10"), QStringLiteral("#663300"),
                          QStringLiteral("咖啡")}));
    coffee.categoryId = 12;
    EXPECT_EQ(draftCardOf(coffee, categories, accounts).color, QStringLiteral("#FF8800"));

    EXPECT_EQ(currencySymbolForDraftCode(QString()), QStringLiteral("¥"));
    EXPECT_EQ(currencySymbolForDraftCode(QStringLiteral("EUR")), QStringLiteral("€"));
    EXPECT_EQ(currencySymbolForDraftCode(QStringLiteral("GBP")), QStringLiteral("£"));
}

TEST(AutoBillCards, RecentCardsByTheirFields)
{
    // Neither account name nor source app is set, so the subtitle shows the placeholders 转出 and 转入
    // and has no app part. The symbol comes from the bill itself and the time text from the
    // caller, which is why this test needs no fixed time zone.
    auto_bill::RecentAutoConfirmedBill transfer;
    transfer.recordId = QStringLiteral("r1");
    transfer.recordType = 2;
    transfer.money = Money::minor(3000);
    transfer.currencySymbol = QStringLiteral("¥");
    const RecentCard t = recentCardOf(transfer, QStringLiteral("12-25 10:30"));
    EXPECT_EQ(t.subtitle, QStringLiteral("转出 → 转入 · 12-25 10:30"));
    EXPECT_EQ(t.title, QStringLiteral("转账"));
    EXPECT_EQ(t.amountText, QStringLiteral("¥30.00"));

    // A copy of the transfer, changed step by step below; each expectation depends on the edits
    // made before it. The title prefers the remark, then the category name, then a word for the
    // type.
    auto_bill::RecentAutoConfirmedBill meal = transfer;
    meal.recordType = 0;
    meal.categoryName = QStringLiteral("餐饮");
    meal.assetName = QStringLiteral("招商银行");
    meal.sourceApp = QStringLiteral("com.tencent.mm");
    EXPECT_EQ(recentCardOf(meal, QStringLiteral("t")).title, QStringLiteral("餐饮"));
    EXPECT_EQ(recentCardOf(meal, QStringLiteral("t")).subtitle, QStringLiteral("微信 · 餐饮 · 招商银行 · t"));
    meal.remark = QStringLiteral("午饭");
    EXPECT_EQ(recentCardOf(meal, QStringLiteral("t")).title, QStringLiteral("午饭"));
    meal.recordType = 99;
    // Remark and category name must both go, since either would be used as the title before the
    // generic 账单 for the unknown type 99.
    meal.remark.clear();
    meal.categoryName.reset();
    EXPECT_EQ(recentCardOf(meal, QStringLiteral("t")).title, QStringLiteral("账单"));
}

TEST(ConfirmDraftForm, DraftOfTheAmountAndTheDiscount)
{
    AutoBillDraft draft = draftOfRemark("瑞幸", 10000);
    ConfirmDraftLists lists;
    lists.categories = {categoryRow(10, "餐饮")};
    lists.accounts = {accountRow(1, "招商银行")};
    // A message means that the form is refused with exactly that text. Otherwise minor and
    // discountMinor hold the values the accepted call must carry.
    struct Case {
        const char* amount;
        const char* discount;
        QString message; // empty: accepted
        qint64 minor;
        std::optional<qint64> discountMinor;
    };
    // The symbol and the grouping comma are ignored, so "¥1,234.5" becomes 123450 minor units. The
    // upper limit is tested one minor unit above 88888888888.00, and the discount one minor unit
    // above the amount of 100. A discount of "0" counts as none, the same as an empty field.
    const Case cases[] = {
        {"", "", QStringLiteral("入账金额不能为空"), 0, {}},
        {"abc", "", QStringLiteral("入账金额格式无效：abc"), 0, {}},
        {"0", "", QStringLiteral("入账金额须大于 0"), 0, {}},
        {"88888888888.01", "", QStringLiteral("入账金额不能超过 88888888888.00"), 0, {}},
        {"¥1,234.5", "", {}, 123450, {}},
        {"100", "-1", QStringLiteral("优惠金额不能为负数"), 0, {}},
        {"100", "100.01", QStringLiteral("优惠金额不能大于账单金额"), 0, {}},
        {"100", "0", {}, 10000, {}},
        {"100", "", {}, 10000, {}},
        {"100", "5", {}, 10000, 500},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh form filled from the draft, so only the two typed texts
        // differ and nothing carries over from the row before.
        ConfirmDraftForm form = ConfirmDraftForm::of(draft);
        form.amountText = QString::fromUtf8(c.amount);
        form.discountText = QString::fromUtf8(c.discount);
        const auto result = draftOf(form, draft, lists);
        if (!c.message.isEmpty()) {
            // An assertion rather than an expectation, because std::get on the wrong alternative
            // throws. It ends the test, so later rows don't run after such a failure.
            ASSERT_TRUE(std::holds_alternative<QString>(result)) << c.amount << "/" << c.discount;
            EXPECT_EQ(std::get<QString>(result), c.message);
            continue;
        }
        // The streamed text is evaluated only when the assertion fails, that is when the result
        // holds the message, so std::get<QString> doesn't throw on accepted rows.
        ASSERT_TRUE(std::holds_alternative<ConfirmDraftCall>(result)) << std::get<QString>(result).toStdString();
        const ConfirmDraftCall& call = std::get<ConfirmDraftCall>(result);
        EXPECT_EQ(call.overrides.money, Money::minor(c.minor));
        // The flag is expected on each accepted form, also beside a new discount. "5" sends it
        // together with 500, while "" and "0" send it with no discount value.
        EXPECT_TRUE(call.overrides.clearDiscount);
        EXPECT_EQ(call.overrides.discount,
                  c.discountMinor ? std::optional(Money::minor(*c.discountMinor)) : std::nullopt);
    }
}

TEST(ConfirmDraftForm, SelectionsFollowTheLiveLists)
{
    AutoBillDraft draft = draftOfRemark("瑞幸");
    // Book 9 isn't in the list built below, so the calls in the loop must carry the current book,
    // 1, instead.
    draft.bookId = 9; // gone
    ConfirmDraftLists lists;
    lists.currentBookId = 1;
    lists.books = std::vector<db::AccountBook>(1);
    lists.books->front().id = 1;
    // For type 0 only category 10 is visible. Type 1 has two visible rows, so falling back to the
    // first (20) can be told apart from keeping a valid choice (21).
    lists.categories = {categoryRow(10, "餐饮"), categoryRow(11, "隐藏", 0, -1, nullptr, true),
                        categoryRow(20, "工资", 1), categoryRow(21, "奖金", 1)};
    // Accounts 1 to 4 are each ruled out for a different reason: type, two statuses, and the link
    // to another book. Only 5 can be chosen.
    lists.accounts = {accountRow(1, "贷款", 4), accountRow(2, "隐藏", 0, 1), accountRow(3, "已结清", 0, 2),
                      accountRow(4, "别的账本"), accountRow(5, "招商银行")};
    // Links account 4 to book 2, while the draft resolves to book 1. Account 5 has no entry here
    // and stays selectable.
    lists.assetBooks = {{4, 2}};

    struct Case {
        const char* name;
        int type;
        std::optional<qint64> category;
        std::optional<qint64> account;
        std::optional<qint64> expectedCategory;
        qint64 expectedAccount;
    };
    // The two fields fall back differently. A category that doesn't fit is replaced by the first
    // visible one of the type: 10 under type 1 becomes 20. An account that doesn't fit isn't
    // swapped for another one but sent as -1.
    const Case cases[] = {
        {"hidden category", 0, 11, 5, 10, 5},         {"missing category", 0, 99, 5, 10, 5},
        {"other-type category", 0, 20, 5, 10, 5},     {"income re-filters", 1, 10, 5, 20, 5},
        {"income keeps its own", 1, 21, 5, 21, 5},    {"a loan account", 0, 10, 1, 10, -1},
        {"a hidden account", 0, 10, 2, 10, -1},       {"a settled account", 0, 10, 3, 10, -1},
        {"another book's account", 0, 10, 4, 10, -1},
    };
    for (const Case& c : cases) {
        ConfirmDraftForm form = ConfirmDraftForm::of(draft);
        form.recordType = c.type;
        form.categoryId = c.category;
        form.assetId = c.account;
        const auto call = std::get<ConfirmDraftCall>(draftOf(form, draft, lists));
        EXPECT_EQ(call.overrides.bookId, 1) << c.name;
        EXPECT_EQ(call.overrides.categoryId, c.expectedCategory) << c.name;
        EXPECT_EQ(call.overrides.assetId, c.expectedAccount) << c.name;
        EXPECT_FALSE(call.overrides.toAssetId.has_value()) << c.name;
    }
    // No visible category of the type: none sent.
    ConfirmDraftLists bare = lists;
    // The one row left is hidden and must not serve as a last resort, so no category id is sent
    // rather than 11.
    bare.categories = {categoryRow(11, "隐藏", 0, -1, nullptr, true)};
    EXPECT_EQ(std::get<ConfirmDraftCall>(draftOf(ConfirmDraftForm::of(draft), draft, bare)).overrides.categoryId,
              std::nullopt);
    // A transfer without a target sends -1 and no category.
    ConfirmDraftForm transfer = ConfirmDraftForm::of(draft);
    transfer.recordType = 2;
    transfer.assetId = 5;
    const auto t = std::get<ConfirmDraftCall>(draftOf(transfer, draft, lists));
    // In a transfer a missing target is an explicit -1, whereas the other types in the loop above
    // leave toAssetId unset.
    EXPECT_EQ(t.overrides.toAssetId, -1);
    EXPECT_EQ(t.overrides.categoryId, std::nullopt);
    // A book the list still has is kept.
    draft.bookId = 1;
    EXPECT_EQ(effectiveBookId(draft, lists), 1);
    // With no book list at all there is nothing to judge the draft's book by, so 9 is kept. With
    // the list present, the same 9 gave way to the current book.
    lists.books.reset();
    draft.bookId = 9;
    EXPECT_EQ(effectiveBookId(draft, lists), 9);
}

TEST(ConfirmDraftForm, LabelsTheLearnBoxAndTheKeyword)
{
    EXPECT_EQ(amountLabel(QStringLiteral("CNY")), QStringLiteral("金额（元）"));
    EXPECT_EQ(amountLabel(QStringLiteral("USD")), QStringLiteral("金额（USD）"));
    EXPECT_EQ(discountLabel(QStringLiteral("USD")), QStringLiteral("优惠减免（USD，可清空）"));
    EXPECT_EQ(discountLabel(QStringLiteral("CNY")), QStringLiteral("优惠减免（元，可清空）"));
    EXPECT_EQ(learnRuleTitle(QStringLiteral(" 瑞幸 ")), QStringLiteral("记住「瑞幸」下次自动匹配"));
    EXPECT_EQ(learnRuleTitle(QStringLiteral("  ")), QStringLiteral("同时记住为关键词映射规则"));

    AutoBillDraft draft = draftOfRemark("瑞幸咖啡");
    ConfirmDraftForm form = ConfirmDraftForm::of(draft);
    EXPECT_EQ(form.ruleKeywordText, QStringLiteral("瑞幸咖啡"));
    // Emptied so that turning learning on has something to do: setLearnRule fills the keyword from
    // the remark again.
    form.ruleKeywordText.clear();
    form.setLearnRule(true);
    EXPECT_EQ(form.ruleKeywordText, QStringLiteral("瑞幸咖啡"));

    // Learning with a blank keyword leaves the keyword out.
    form.ruleKeywordText = QStringLiteral("  ");
    // The lists stay empty, and the form is still accepted. The blank keyword has to be typed
    // after setLearnRule, which would otherwise have refilled it. It affects the keyword only; the
    // remark is still sent.
    ConfirmDraftLists lists;
    const auto call = std::get<ConfirmDraftCall>(draftOf(form, draft, lists));
    EXPECT_TRUE(call.overrides.learnRule);
    EXPECT_EQ(call.overrides.ruleKeyword, std::nullopt);
    EXPECT_EQ(call.overrides.remark, QStringLiteral("瑞幸咖啡"));
    EXPECT_EQ(call.payload[0], "confirm-dialog");
    EXPECT_EQ(labelCurrency(draft, QStringLiteral("usd")), QStringLiteral("USD"));
}

TEST(AutoBillPageRules, TheForegroundHostOfDraftOpenRequests)
{
    struct LocationCase {
        const char* location;
        bool shows;
    };
    // The workspace's target is percent-decoded and its own query ignored:
    // "%2Fautomation%2Fauto-bill%3Ftab%3D1" reads as the page with tab=1. A missing, empty or
    // blank target counts as this page, while any other target doesn't.
    for (const LocationCase& c :
         {LocationCase{"/automation/auto-bill", true}, LocationCase{"/automation/auto-bill?tab=rules", true},
          LocationCase{"/workspace?target=%2Fautomation%2Fauto-bill", true},
          LocationCase{"/workspace?target=%2Fautomation%2Fauto-bill%3Ftab%3D1", true},
          LocationCase{"/workspace?target=", true}, LocationCase{"/workspace", true},
          LocationCase{"/workspace?target=%20%20", true}, LocationCase{"/workspace?target=%2Fbudget", false},
          LocationCase{"/budget", false}, LocationCase{"/", false}, LocationCase{"/automation/ocr", false}})
        EXPECT_EQ(locationShowsAutoBillPage(QString::fromUtf8(c.location)), c.shows) << c.location;

    struct HostCase {
        const char* name;
        AutoBillHostFacts facts;
        bool allow;
        bool host;
    };
    // Starts from default facts with this page's location on top, which describes a page in front.
    // Each row then edits only the facts that differ.
    const auto facts = [](auto edit) {
        AutoBillHostFacts f;
        f.topLocation = QStringLiteral("/automation/auto-bill");
        edit(f);
        return f;
    };
    // The allow argument stands for a pending request. It lifts two obstacles, an inactive branch
    // and a route that isn't current, but not a hidden page, another location in front or a page
    // embedded under a pushed route. The page's own open confirm dialog also makes up for a route
    // that isn't current, without a request. An unknown location isn't held against the page.
    const HostCase cases[] = {
        {"in front", facts([](AutoBillHostFacts&) {}), false, true},
        {"unknown location", facts([](AutoBillHostFacts& f) { f.topLocation.reset(); }), false, true},
        {"hidden below an opaque layer", facts([](AutoBillHostFacts& f) { f.hiddenInTree = true; }), true, false},
        {"inactive branch", facts([](AutoBillHostFacts& f) { f.branchInactive = true; }), false, false},
        {"inactive branch, a pending request", facts([](AutoBillHostFacts& f) { f.branchInactive = true; }), true,
         true},
        {"another location in front", facts([](AutoBillHostFacts& f) { f.topLocation = QStringLiteral("/budget"); }),
         true, false},
        {"not the current route", facts([](AutoBillHostFacts& f) { f.routeIsCurrent = false; }), false, false},
        {"not current, its own dialog open", facts([](AutoBillHostFacts& f) {
             f.routeIsCurrent = false;
             f.ownConfirmDialogOpen = true;
         }),
         false, true},
        {"not current, a pending request", facts([](AutoBillHostFacts& f) { f.routeIsCurrent = false; }), true, true},
        {"embedded under a pushed route", facts([](AutoBillHostFacts& f) { f.embeddedUnderPushedRoute = true; }), true,
         false},
    };
    for (const HostCase& c : cases)
        EXPECT_EQ(isForegroundActiveAutoBillHost(c.facts, c.allow), c.host) << c.name;
}

} // namespace zm::test

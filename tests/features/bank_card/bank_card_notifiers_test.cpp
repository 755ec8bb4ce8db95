// The bank-card editor and memos page over a real database file: the
// editor's refusals (nothing written), the stored digits, editing in groups
// of four, the account options, a linked account deleted while the editor
// is open; the page's three filter pages, the filter kept in step with the
// pages, a drop on a filtered page, a failed reorder, the tile's lines and
// the full information without a deleted account, and the busy deletion.
#include "data/bank_card/bank_card_service.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/ledger/account_commands.h"
#include "features/bank_card/bank_card_editor_notifier.h"
#include "features/bank_card/bank_card_providers.h"
#include "features/bank_card/bank_cards_notifier.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::bank_card;
namespace {

// Each test works on its own database file. The notifiers are locals of the tests, so they are
// gone before this teardown runs.
class BankCardNotifiersTest : public ::testing::Test {
protected:
    BankCardNotifiersTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    ~BankCardNotifiersTest() override
    {
        // Work still running in the container may use the database, so it is waited for before the
        // close.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Writes through the service and not through an editor, so a page under test has to notice the
    // change by itself. An asset id of -1 means no linked account.
    qint64 addCard(const QString& name, qint64 type, const QString& number, qint64 assetId = -1)
    {
        BankCardDraft d;
        d.cardType = type;
        d.cardName = name;
        d.cardNo = number;
        d.cardOwner = QStringLiteral("张三");
        d.cardAssetId = assetId;
        // A fresh identifier for each call keeps two additions, even of equal cards, from sharing
        // one.
        return await(BankCardService(database).saveBankCard(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                            std::nullopt, d));
    }
    // A row as the table holds it, read past the notifiers, so a test can compare what is shown
    // with what was written.
    struct Stored {
        qint64 type = 0, sort = 0, asset = 0;
        QString name, number, color;
    };
    std::vector<Stored> stored()
    {
        return await(database->read([](db::Connection& c) {
            std::vector<Stored> out;
            for (const db::ResultRow& r :
                 c.select(QStringLiteral("SELECT card_type, card_name, card_no, sort, card_asset_id, "
                                         "coalesce(card_color, '') AS color FROM bank_card ORDER BY sort, id"),
                          {}))
                out.push_back({r.intValue(u"card_type").value_or(-9), r.intValue(u"sort").value_or(-9),
                               r.intValue(u"card_asset_id").value_or(-9), r.textValue(u"card_name").value_or(""),
                               r.textValue(u"card_no").value_or(""), r.textValue(u"color").value_or("")});
            return out;
        }));
    }
    QStringList names(const QList<BankCardTile>& tiles)
    {
        QStringList out;
        for (const BankCardTile& t : tiles)
            out << t.cardName;
        return out;
    }
    // Saves and waits; the error line afterwards.
    QString saveOf(BankCardEditorNotifier& vm)
    {
        // The result is empty on success and the editor's error line on refusal. The wait for an
        // idle container comes between, so that updates caused by the save have settled before the
        // caller looks.
        const bool ok = await(vm.saveAsync());
        waitUntil([&] { return container.isIdle(); });
        return ok ? QString() : vm.error();
    }

    // The folder precedes the database that opens a file in it, and the container is last so that
    // it is destroyed first.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("cards.sqlite")));
    fw::ProviderContainer container;
};

TEST_F(BankCardNotifiersTest, TheEditorsRefusalsWriteNothingAndASaveStoresTheDigits)
{
    // No card id is set, which makes this an editor for a new card.
    BankCardEditorNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    EXPECT_EQ(vm.title(), QStringLiteral("添加银行卡"));

    struct Case {
        const char* name;
        const char* number;
        const char* iconKey;
        const char* message;
    };
    // Each row breaks one rule and keeps the other fields valid, so the message belongs to that
    // rule. The number "1234567" has seven digits, one below the minimum of eight.
    const Case refused[] = {
        {"招商银行储蓄卡", "1234567", nullptr, "卡号长度须为 8–30 位数字"},
        {"招商银行储蓄卡", "", nullptr, "请输入银行卡号"},
        {"   ", "6225880212345678", nullptr, "卡片名称须为 1–50 字"},
        {"招商银行储蓄卡", "6225880212345678", "a|b", "卡片图标标识无效"},
    };
    // One editor serves all the rows, so each row sets every field again and nothing from the
    // previous refusal carries over. The picker takes an empty text for "none".
    for (const Case& c : refused) {
        vm.setNameText(QString::fromUtf8(c.name));
        vm.setNumberText(QString::fromUtf8(c.number));
        vm.applyPickedVisual(QString(), c.iconKey ? QString::fromUtf8(c.iconKey) : QString());
        EXPECT_EQ(saveOf(vm), QString::fromUtf8(c.message)) << c.number;
        EXPECT_TRUE(stored().empty()) << c.message;
    }

    QSignalSpy saved(&vm, &BankCardEditorNotifier::saved);
    // The last refused row left the key "a|b" in the editor; without clearing it this save would
    // be refused too.
    vm.applyPickedVisual(QString(), QString());
    vm.setNameText(QStringLiteral("招商银行储蓄卡"));
    vm.setNumberText(QStringLiteral("6225-8802 abc1234 5678"));
    // The setter filters at once, so the field never holds the letters, while the digits alone are
    // made only on saving.
    EXPECT_EQ(vm.numberText(), QStringLiteral("6225-8802 1234 5678"));
    EXPECT_EQ(vm.groupedPreview(), QStringLiteral("6225 8802 1234 5678"));
    EXPECT_TRUE(vm.logoSubtitle().endsWith(QStringLiteral("（已按名称自动关联）")));
    EXPECT_EQ(saveOf(vm), QString());
    // One signal for the successful save. The spy was attached after the refusals, so they do not
    // count here.
    ASSERT_EQ(saved.size(), 1);
    const std::vector<Stored> rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].number, QStringLiteral("6225880212345678"));
    EXPECT_EQ(rows[0].asset, -1);
    // No colour and no icon were chosen, so nothing is stored for the look, although the logo row
    // recognised the bank from the name.
    EXPECT_EQ(rows[0].color, QString());
}

TEST_F(BankCardNotifiersTest, EditingShowsGroupsOfFourAndAnUnchangedSaveKeepsTheDigitsAndTheLook)
{
    const qint64 cash = buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("现金")); });
    const qint64 id = addCard(QStringLiteral("我的卡"), 1, QStringLiteral("6225880212345678"), cash);
    // The second save passes the id and so edits the same row, giving it a colour and an icon. The
    // draft is built by a lambda called on the spot.
    await(BankCardService(database).saveBankCard(QStringLiteral("look"), id, [&] {
        BankCardDraft d;
        d.cardType = 1;
        d.cardName = QStringLiteral("我的卡");
        d.cardNo = QStringLiteral("6225880212345678");
        d.cardColor = QStringLiteral("#1E88E5|icon:bank_cmb");
        d.cardAssetId = cash;
        return d;
    }()));

    BankCardEditorNotifier vm;
    // The id goes in before the container, as the editor can start loading once it has a container
    // and must know by then which card to load.
    vm.setCardId(int(id));
    vm.setContainer(&container);
    // Two options: "不关联账户" and the one account. The card and the accounts arrive separately, so
    // both are waited for.
    ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.accountOptions().size() == 2; }));
    EXPECT_EQ(vm.title(), QStringLiteral("编辑银行卡"));
    EXPECT_EQ(vm.numberText(), QStringLiteral("6225 8802 1234 5678"));
    EXPECT_EQ(vm.cardType(), BankCardType::credit);
    EXPECT_EQ(vm.effectiveAccountId(), cash);
    EXPECT_EQ(vm.pickerColor(), QStringLiteral("#1E88E5"));
    EXPECT_EQ(vm.pickerIconKey(), QStringLiteral("bank_cmb"));
    // The picker confirmed unchanged stores the look it showed.
    vm.applyPickedVisual(vm.pickerColor(), vm.pickerIconKey());
    // The field shows "6225 8802 1234 5678" with spaces, and saving it untouched must still store
    // the bare sixteen digits.
    EXPECT_EQ(saveOf(vm), QString());
    EXPECT_EQ(stored()[0].number, QStringLiteral("6225880212345678"));
    EXPECT_EQ(stored()[0].color, QStringLiteral("#1E88E5|icon:bank_cmb"));
    EXPECT_EQ(stored()[0].asset, cash);

    // "自动匹配" lets the logo follow the name again.
    vm.applyPickedVisual(QStringLiteral("#1e88e5"), QString());
    // An empty key removes the icon part and its bar, and the lower-case colour is put in upper
    // case. The name "我的卡" matches no bank, so the subtitle is empty.
    EXPECT_EQ(vm.previewMeta(), QStringLiteral("#1E88E5"));
    EXPECT_EQ(vm.logoSubtitle(), QString());
}

TEST_F(BankCardNotifiersTest, NoLoanIsOfferedAndAnAccountDeletedMeanwhileIsSentAsNone)
{
    const auto [cash, bank] = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"));
        LedgerBuilder::AccountOptions loan;
        // The loan differs from the other two accounts only in its kind, so that is what keeps it
        // out of the options.
        loan.kind = ledger::kLoanAccountType;
        b.account(QStringLiteral("房贷"), 0, loan);
        return std::pair{cash, b.account(QStringLiteral("工资卡"))};
    });
    BankCardEditorNotifier vm;
    vm.setContainer(&container);
    // Three options from three accounts: the "none" entry plus the two that are not loans.
    ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.accountOptions().size() == 3; }));
    QStringList labels;
    for (const ui::OptionValue& o : vm.accountOptions())
        labels << o.label;
    // "不关联账户" first, then the accounts in the provider's order, no loan.
    EXPECT_EQ(labels.first(), QStringLiteral("不关联账户"));
    EXPECT_TRUE(labels.contains(QStringLiteral("现金")) && labels.contains(QStringLiteral("工资卡")));
    EXPECT_FALSE(labels.contains(QStringLiteral("房贷")));
    EXPECT_EQ(vm.accountOptions()[0].value.toLongLong(), -1);

    vm.setNameText(QStringLiteral("工资卡"));
    vm.setNumberText(QStringLiteral("6225880212345678"));
    vm.setLinkedAccountId(int(bank));
    // Checked before the deletion, to show that the link was in effect and that the later -1 comes
    // from losing the account.
    EXPECT_EQ(vm.effectiveAccountId(), bank);
    // The account is deleted through the ledger, behind the open editor, which has to learn of it
    // from its account options.
    await(database->write([bank](db::Connection& c) {
        runCommandIn(c, 0, QStringLiteral("rm-bank"), ledger::deleteAssetCommand(bank));
    }));
    ASSERT_TRUE(waitUntil([&] { return vm.accountOptions().size() == 2; }));
    // The chosen id is no longer among the options, so the link in effect falls back to -1, and
    // the save sends that instead of an id that no longer exists.
    EXPECT_EQ(vm.effectiveAccountId(), -1);
    EXPECT_EQ(saveOf(vm), QString());
    EXPECT_EQ(stored()[0].asset, -1);
    (void)cash;
}

TEST_F(BankCardNotifiersTest, PagesFollowTheFilterAndASwipeSetsItButNotAProgrammedSlide)
{
    BankCardsNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    for (int page = 0; page < 3; ++page)
        EXPECT_TRUE(vm.cardsOf(page).isEmpty()) << page;

    addCard(QStringLiteral("储蓄一"), 0, QStringLiteral("6225000000001111"));
    addCard(QStringLiteral("信用一"), 1, QStringLiteral("6225000000002222"));
    // The wait between additions lets the page take in each change while it is open, not only a
    // finished list.
    ASSERT_TRUE(waitUntil([&] { return vm.allCards().size() == 2; }));
    addCard(QStringLiteral("储蓄二"), 0, QStringLiteral("6225000000003333"));
    // A new memo is first on its pages.
    ASSERT_TRUE(waitUntil([&] { return vm.allCards().size() == 3; }));
    EXPECT_EQ(names(vm.allCards()).first(), QStringLiteral("储蓄二"));
    EXPECT_EQ(names(vm.savingsCards()), (QStringList{QStringLiteral("储蓄二"), QStringLiteral("储蓄一")}));
    EXPECT_EQ(names(vm.creditCards()), QStringList{QStringLiteral("信用一")});
    // A masked tile shows just the last four digits.
    EXPECT_EQ(vm.allCards().first().numberText, QStringLiteral("**** 3333"));

    QSignalSpy sync(&vm, &BankCardsNotifier::pageSyncRequested);
    // The control: the filter moves and the pages are asked to follow.
    vm.chooseFilterPage(2);
    EXPECT_EQ(BankCardFilterNotifier::value(container), 1);
    ASSERT_EQ(sync.size(), 1);
    // Taking the entry also empties the spy for what follows.
    EXPECT_EQ(sync.takeFirst().at(0).toInt(), 2);
    // A programmed slide back to "全部" passes page 1 without setting 0.
    vm.chooseFilterPage(0);
    sync.clear();
    // Between begin and end, a settled page is one the slide merely passes. Taking it as a choice
    // would set the filter to 0 on the way to "全部".
    vm.beginPageAnimation();
    vm.pageSettled(1);
    vm.endPageAnimation();
    EXPECT_EQ(BankCardFilterNotifier::value(container), std::nullopt);
    // A swipe to "储蓄卡": the filter is 0 and the pages are not moved again.
    vm.pageSettled(1);
    EXPECT_EQ(BankCardFilterNotifier::value(container), 0);
    EXPECT_EQ(vm.filterPage(), 1);
    // A late request would arrive with pending updates, so the page settles first; otherwise the
    // empty spy would prove nothing.
    waitUntil([&] { return container.isIdle(); });
    EXPECT_TRUE(sync.isEmpty());
}

// A drag on a filtered page may rearrange only the places its own cards hold in the full list, and
// a refused write has to undo what was already shown.
TEST_F(BankCardNotifiersTest, ADropOnTheCreditPageMovesOnlyCreditSlotsAndAFailedWriteRestoresTheOrder)
{
    // Stored order s1, c1, s2, c2, c3 (the newest first).
    for (const auto& [name, type] : std::vector<std::pair<QString, qint64>>{{QStringLiteral("c3"), 1},
                                                                            {QStringLiteral("c2"), 1},
                                                                            {QStringLiteral("s2"), 0},
                                                                            {QStringLiteral("c1"), 1},
                                                                            {QStringLiteral("s1"), 0}})
        addCard(name, type, QStringLiteral("6225000000001111"));
    // The cards were added from c3 to s1 because a new card goes to the front.
    BankCardsNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return vm.allCards().size() == 5; }));
    EXPECT_EQ(names(vm.allCards()), (QStringList{"s1", "c1", "s2", "c2", "c3"}));

    // The arguments are page, from and to. The credit page c1, c2, c3 becomes c3, c1, c2, and
    // these fill the credit places 1, 3 and 4 of the full list; s1 and s2 keep places 0 and 2.
    vm.moveCard(2, 2, 0);
    EXPECT_EQ(names(vm.allCards()), (QStringList{"s1", "c3", "s2", "c1", "c2"}));
    EXPECT_EQ(names(vm.creditCards()), (QStringList{"c3", "c1", "c2"}));
    // The new order is shown before it is written, so storage has to be waited for while the lists
    // above could be checked at once.
    ASSERT_TRUE(waitUntil([&] { return stored()[1].name == QStringLiteral("c3"); }));
    QStringList order;
    for (const Stored& s : stored())
        order << s.name;
    EXPECT_EQ(order, (QStringList{"s1", "c3", "s2", "c1", "c2"}));

    // The storage refuses the next reorder: the stored order comes back with a message.
    await(database->write([](db::Connection& c) {
        // The trigger stops only updates of the sort column, so reads still work and the page can
        // fetch the stored order again.
        c.execute(QStringLiteral("CREATE TRIGGER no_sort BEFORE UPDATE OF sort ON bank_card "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }));
    QString message;
    QObject::connect(&vm, &BankCardsNotifier::message, [&](const QString& m) { message = m; });
    vm.moveCard(0, 0, 4);
    // s1 is already last on screen although the write will fail; this is the state that must be
    // rolled back.
    EXPECT_EQ(names(vm.allCards()).last(), QStringLiteral("s1"));
    ASSERT_TRUE(waitUntil([&] { return !message.isEmpty(); }));
    EXPECT_EQ(names(vm.allCards()), (QStringList{"s1", "c3", "s2", "c1", "c2"}));
}

TEST_F(BankCardNotifiersTest, TilesDropADeletedAccountAndADeletionBlocksDragsWhileItRuns)
{
    const qint64 cash = buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("现金")); });
    const qint64 gone = buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("旧卡")); });
    // The later card comes first, so the old credit card is at index 0 and this one at index 1
    // below.
    const qint64 a = addCard(QStringLiteral("招商银行储蓄卡"), 0, QStringLiteral("6225880212345678"), cash);
    const qint64 b = addCard(QStringLiteral("旧信用卡"), 1, QStringLiteral("6225000000002222"), gone);
    await(database->write([gone](db::Connection& c) {
        runCommandIn(c, 0, QStringLiteral("rm-gone"), ledger::deleteAssetCommand(gone));
    }));
    BankCardsNotifier vm;
    vm.setContainer(&container);
    // The account line depends on the accounts as well as the cards, so two tiles alone do not
    // mean that loading is done.
    ASSERT_TRUE(waitUntil([&] { return vm.allCards().size() == 2 && !vm.allCards()[1].accountLine.isEmpty(); }));
    EXPECT_EQ(vm.allCards()[1].accountLine, QStringLiteral("关联账户：现金"));
    // The card still refers to the deleted account, and the tile shows an empty line for it. The
    // full information leaves the line out too.
    EXPECT_EQ(vm.allCards()[0].accountLine, QString());
    EXPECT_EQ(vm.allCards()[0].holderLine, QStringLiteral("持卡人：张三"));
    EXPECT_FALSE(vm.fullInfoOf(b).contains(QStringLiteral("关联账户")));
    EXPECT_TRUE(vm.fullInfoOf(a).contains(QStringLiteral("关联账户：现金")));
    EXPECT_EQ(vm.deleteQuestion(int(a)), QStringLiteral("删除“招商银行储蓄卡”不会影响已关联的资金账户与账单。"));

    // Masking follows the state.
    vm.toggleCard(int(a));
    ASSERT_TRUE(waitUntil([&] { return !vm.allCards()[1].masked; }));
    // Unmasking one card shows its number in groups of four and leaves the other masked.
    EXPECT_EQ(vm.allCards()[1].numberText, QStringLiteral("6225 8802 1234 5678"));
    EXPECT_TRUE(vm.allCards()[0].masked);

    QString message;
    QObject::connect(&vm, &BankCardsNotifier::message, [&](const QString& m) { message = m; });
    vm.deleteCard(int(b));
    // Busy has to hold as soon as the call returns, because the drag on the next line comes in the
    // same turn.
    ASSERT_TRUE(vm.busy());
    vm.moveCard(0, 0, 1);
    // Had the drag been taken, the two names would have swapped at once, as an accepted move shows
    // its order immediately.
    EXPECT_EQ(names(vm.allCards()), (QStringList{QStringLiteral("旧信用卡"), QStringLiteral("招商银行储蓄卡")}));
    ASSERT_TRUE(waitUntil([&] { return !vm.busy() && vm.allCards().size() == 1; }));
    EXPECT_EQ(message, QStringLiteral("已删除银行卡备忘"));
    EXPECT_EQ(stored().size(), 1u);
}

} // namespace
} // namespace zm::test

// The record detail and receipt over a real database file: the link-state
// streams and the record's members end with their last watcher, the
// screen's writes, and the receipt export through a fake file access.
#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/ledger/ledger_service.h"
#include "data/settings/settings_service.h"
#include "features/framework/screen_inputs.h"
#include "features/home/home_notifier.h"
#include "features/framework/provider_container.h"
#include "features/record_detail/detail_amount.h"
#include "features/record_detail/detail_picker_styles_notifier.h"
#include "features/settings/entry_preference_notifier.h"
#include "features/record_detail/picker_style_writer.h"
#include "features/record_detail/record_detail_notifier.h"
#include "features/record_detail/record_detail_providers.h"
#include "features/record_detail/record_receipt_notifier.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zm::test {
using namespace zm::record_detail;
namespace {

// The instant is 00:53:20 UTC and 08:53:20 in Shanghai, so both clocks agree on the day that the
// fixture sets as the local date.
constexpr qint64 kDetailNow = 1709600000000; // 2024-03-05 in Shanghai

// Gives each test a real database file, a ledger service and a provider container wired to it.
// Notifiers are made inside the tests, so they are gone before the fixture closes the database.
class RecordDetailLiveTest : public ::testing::Test {
protected:
    RecordDetailLiveTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        // Sets today's date by hand, so what counts as the current period does not depend on the
        // day the tests run.
        container.setState(localDateProvider, QDate(2024, 3, 5));
    }
    ~RecordDetailLiveTest() override
    {
        // Lets work still running in the container finish first, because it may be reading the
        // database that the next line closes.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Runs one statement and returns the id of the last inserted row. Both happen inside the same
    // write, so no other write can come between the insert and the question. The id means
    // something only after an INSERT.
    qint64 exec(const QString& sql, db::SqlArgs args = {})
    {
        // The statement and its arguments are copied into the callback, so it does not depend on
        // the caller's references.
        return await(database->write([sql, args](db::Connection& c) {
            c.execute(sql, args);
            return c.lastInsertRowId();
        }));
    }

    // Saves a record on the cash account, in book 1 and category 1, and returns the record's id.
    // The tests give each save its own command id, since every call is meant to be a separate
    // write.
    QString saveExpense(int type, qint64 minor, const QString& commandId, qint64 time = kDetailNow)
    {
        ledger::RecordDraft d;
        d.type = ledger::recordTypeOf(type);
        d.money = Money::minor(minor);
        d.bookId = 1;
        d.recordTime = time;
        d.categoryId = 1;
        d.assetId = cash;
        return await(service.createRecord(commandId, d));
    }

    TempDir dir;
    // The clock callback always returns the fixed time, so times taken through it stay the same
    // from run to run.
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("detail.sqlite")), db::DatabaseOptions{[] { return kDetailNow; }, {}});
    ledger::LedgerService service{database};
    fw::ProviderContainer container;
    // This initializer already writes through exec(), so it has to stay below the database member.
    // A cash member declared higher up would use a database that is not built yet.
    qint64 cash = exec(QStringLiteral("INSERT INTO asset (name, balance_minor, type, create_date, init_money_minor) "
                                      "VALUES ('现金', 0, 0, 0, 0)"));
};

// Counts open streams instead of looking inside the hub. A stream is shared by the watchers of one
// record and lasts as long as one of them holds on.
TEST_F(RecordDetailLiveTest, LinkStateStreamsEndWithTheirLastWatcher)
{
    RecordLinkStateHub hub(database);
    const QString id = saveExpense(0, 1000, QStringLiteral("s1"));
    std::vector<std::unique_ptr<RecordLinkStateHub::Hold>> opened;
    // Fifty different ids give fifty streams, although no record with such an id exists. Watching
    // does not require the record to be there.
    for (int i = 0; i < 50; ++i)
        opened.push_back(hub.watch(QStringLiteral("gone-%1").arg(i), [](const ledger::RecordDetailLinkState&) {}));
    EXPECT_EQ(hub.streamCount(), 50);
    // Destroying the returned holds is what ends the watches; there is no separate call to stop
    // them.
    opened.clear();
    EXPECT_EQ(hub.streamCount(), 0);

    int seen = 0;
    std::optional<ledger::RecordDetailLinkState> last;
    auto first = hub.watch(id, [&](const ledger::RecordDetailLinkState& s) {
        ++seen;
        last = s;
    });
    // A second watcher on the same id joins the open stream, so the count stays at 1.
    auto second = hub.watch(id, [](const ledger::RecordDetailLinkState&) {});
    EXPECT_EQ(hub.streamCount(), 1);
    // The state arrives later, not during watch(). Without this wait the optional read next could
    // still be empty.
    ASSERT_TRUE(waitUntil([&] { return seen >= 1; }));
    EXPECT_FALSE(last->isDeleteLocked);

    // A savings check-in naming the record locks it without touching it.
    exec(
        QStringLiteral(
            "INSERT INTO money_save_plan_record (plan_id, record_id, record_date, record_money_minor) VALUES (4, ?1, 0, 1000)"),
        db::SqlArgs{id});
    ASSERT_TRUE(waitUntil([&] { return last && last->savingsPlanId == 4; }));
    EXPECT_TRUE(last->isDeleteLocked);
    // One of two watchers leaves and the stream must stay; it goes with the second.
    first.reset();
    EXPECT_EQ(hub.streamCount(), 1);
    second.reset();
    EXPECT_EQ(hub.streamCount(), 0);
}

// Takes one expense of 100.00 through two refunds, a refused refund and its deletion, all on the
// same notifier.
TEST_F(RecordDetailLiveTest, RepeatedRefundsAreNewWritesAndDeleteCloses)
{
    const QString id = saveExpense(0, 10000, QStringLiteral("s1"));
    RecordDetailNotifier vm;
    vm.setContainer(&container);
    vm.setRecordId(id);
    // The record and the account list load separately, so both are awaited before the dialog is
    // inspected.
    ASSERT_TRUE(waitUntil([&] { return !vm.detailView().missing && vm.linkDialogSetup(true).accounts.size() == 1; }));
    const DetailChildDialogSetup setup = vm.linkDialogSetup(true);
    EXPECT_EQ(setup.title, QStringLiteral("添加退款"));
    EXPECT_EQ(setup.preselectedId, cash);
    EXPECT_EQ(setup.accounts.size(), 1);
    // The account field offers "不选账户" before the accounts.
    ASSERT_EQ(setup.accountOptions.size(), 2);
    EXPECT_EQ(setup.accountOptions.front().value.toLongLong(), -1);
    EXPECT_EQ(setup.accountOptions.back().value.toLongLong(), cash);

    RecordChildForm refund = vm.newChildForm();
    // A trailing dot is accepted and reads as 12.00, which is 1200 minor units.
    refund.amount = QStringLiteral("12.");
    refund.assetId = int(cash);
    refund.recordTime = double(kDetailNow + 1);
    refund.remark = QStringLiteral(" 退货 ");
    await(vm.submitLinkAsync(true, refund));
    // The same form is sent again on purpose. Both refunds must count, 1200 + 1200 = 2400;
    // treating the second as a repeat would leave 1200.
    await(vm.submitLinkAsync(true, refund));
    EXPECT_EQ(vm.error(), QString());
    ASSERT_TRUE(waitUntil([&] { return vm.detailView().refundedTotal == 2400; }));
    EXPECT_EQ(vm.detailView().viewButtons.size(), 2);

    // A refused amount shows its message and leaves the screen usable.
    RecordChildForm tooMuch = vm.newChildForm();
    // Three decimals are more than the amount accepts. The refusal has to set the error and also
    // clear the busy state, or the screen would stay locked.
    tooMuch.amount = QStringLiteral("1.234");
    tooMuch.assetId = int(cash);
    tooMuch.recordTime = double(kDetailNow + 2);
    await(vm.submitLinkAsync(true, tooMuch));
    EXPECT_FALSE(vm.error().isEmpty());
    EXPECT_FALSE(vm.busy());

    bool deleted = false;
    // Connected before the deletion starts, so the signal cannot be missed.
    QObject::connect(&vm, &RecordDetailNotifier::deleted, [&] { deleted = true; });
    await(vm.deleteRecordAsync());
    EXPECT_TRUE(deleted);
    EXPECT_EQ(vm.error(), QString());
    ASSERT_TRUE(waitUntil([&] { return vm.detailView().missing; }));
}

// Guards against provider members piling up: after walking through 50 records, none of their
// members may still exist.
TEST_F(RecordDetailLiveTest, DetailsOpenedAndClosedLeaveNoRecordMemberAlive)
{
    QStringList ids;
    for (int i = 0; i < 50; ++i)
        ids << saveExpense(0, 100 + i, QStringLiteral("s%1").arg(i));
    // True as long as a single record still has its record or tags member in the container.
    auto anyAlive = [&] {
        return std::any_of(ids.begin(), ids.end(), [&](const QString& id) {
            return container.exists(recordProvider(id).id()) || container.exists(recordTagsProvider(id).id());
        });
    };
    {
        // One detail moving through the records, as the home's pane does,
        // releases each record it leaves.
        RecordDetailNotifier vm;
        vm.setContainer(&container);
        for (const QString& id : ids) {
            vm.setRecordId(id);
            // Comparing the id matters, because while the next record loads the notifier could
            // still hold the previous one.
            ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.record() && vm.record()->recordId == id; }));
            EXPECT_TRUE(container.exists(recordProvider(id).id()));
        }
    }
    // The notifier has left its scope by now. The container settles first, then the second wait
    // gives the last members time to go.
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    EXPECT_TRUE(waitUntil([&] { return !anyAlive(); }));
}

// The same check for the receipt, which also opens a member for the fee child, so that one is
// watched too.
TEST_F(RecordDetailLiveTest, ReceiptsOpenedOneAfterAnotherLeaveNoRecordMemberAlive)
{
    QStringList ids;
    for (int i = 0; i < 50; ++i)
        ids << saveExpense(0, 100 + i, QStringLiteral("r%1").arg(i));
    auto anyAlive = [&] {
        return std::any_of(ids.begin(), ids.end(), [&](const QString& id) {
            return container.exists(recordProvider(id).id()) || container.exists(recordTagsProvider(id).id())
                || container.exists(feeChildProvider(id).id());
        });
    };
    {
        RecordReceiptNotifier receipt;
        receipt.setContainer(&container);
        for (int i = 0; i < int(ids.size()); ++i) {
            receipt.setRecordId(ids[i]);
            // Rebuilds the printed amount from the minor units: for i = 7 it is 107 / 100 = 1.07.
            // The amounts run from 1.00 to 1.49 without a repeat, so a ticket left over from
            // another record cannot match.
            const QString amount = QString::number((100 + i) / 100.0, 'f', 2);
            ASSERT_TRUE(waitUntil([&] {
                // Only the end of the text is compared, so a sign or currency symbol in front
                // makes no difference.
                return receipt.status() == QStringLiteral("ready") && receipt.ticket().amountText.endsWith(amount);
            })) << receipt.ticket().amountText.toStdString();
            EXPECT_TRUE(container.exists(feeChildProvider(ids[i]).id()));
        }
    }
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    EXPECT_TRUE(waitUntil([&] { return !anyAlive(); }));
}

// Replaces the injected database under two open screens and then puts the first one back, without
// setting the record id again.
TEST_F(RecordDetailLiveTest, ViewModelsFollowAReplacedDatabase)
{
    const QString id = saveExpense(0, 1000, QStringLiteral("s1"));
    RecordDetailNotifier detail;
    detail.setContainer(&container);
    detail.setRecordId(id);
    RecordReceiptNotifier receipt;
    receipt.setContainer(&container);
    receipt.setRecordId(id);
    // Both screens must have shown the record first; otherwise the missing state below could
    // simply mean that nothing had loaded yet.
    ASSERT_TRUE(waitUntil([&] { return !detail.loading() && !detail.detailView().missing; }));
    ASSERT_TRUE(waitUntil([&] { return receipt.status() == QStringLiteral("ready"); }));

    // A restore swaps the database file: the screens read the new one, where
    // the record does not exist, and stop watching the old one.
    TempDir otherDir;
    auto other = db::openDatabaseFile(otherDir.file(QStringLiteral("other.sqlite")),
                                      db::DatabaseOptions{[] { return kDetailNow; }, {}});
    fw::ScreenInputs::injectDatabase(&container, other);
    ASSERT_TRUE(waitUntil([&] { return detail.detailView().missing; }));
    ASSERT_TRUE(waitUntil([&] { return receipt.status() == QStringLiteral("missing"); }));
    // The notifier now works on the new database. The delete must not reach the old file, where
    // the count below still finds the record.
    await(detail.deleteRecordAsync());
    EXPECT_EQ(await(database->read([id](db::Connection& c) {
                  return c.select(QStringLiteral("SELECT COUNT(*) AS n FROM record WHERE record_id = ?1"), {id})
                      .front()
                      .intValue(u"n")
                      .value_or(-1);
              })),
              1);

    fw::ScreenInputs::injectDatabase(&container, database);
    ASSERT_TRUE(waitUntil([&] { return !detail.detailView().missing; }));
    // The screens have to let go of the second database before it is closed, and it is closed
    // before its temporary folder is removed.
    waitUntil([&] { return container.isIdle(); });
    await(other->close());
}

// Compares two ways to select a record that is not in the listed period: as a list choice and
// through a link.
TEST_F(RecordDetailLiveTest, HomePaneKeepsALinkedRecordOutsideThePeriod)
{
    const QString listed = saveExpense(0, 1000, QStringLiteral("s1"));
    // Forty days before 5 March 2024 is 25 January, outside the shown period. That is why the home
    // counts one record and not two.
    const QString earlier = saveExpense(0, 2000, QStringLiteral("s2"), kDetailNow - 40LL * 86400000);
    home::HomeNotifier home;
    home.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return home.recordCount() == 1; }));

    // Chosen in the list, a record outside the period closes with the next
    // change of the period's records.
    home.setSelectedRecordId(earlier);
    EXPECT_FALSE(home.paneLinked());
    // A further expense inside the period changes the list, which makes the home look at its
    // selection again.
    saveExpense(0, 300, QStringLiteral("s3"));
    ASSERT_TRUE(waitUntil([&] { return home.recordCount() == 2; }));
    EXPECT_EQ(home.selectedRecordId(), QString());

    // Reached through a link in the pane it stays.
    home.selectLinkedRecord(earlier);
    EXPECT_TRUE(home.paneLinked());
    saveExpense(0, 400, QStringLiteral("s4"));
    ASSERT_TRUE(waitUntil([&] { return home.recordCount() == 3; }));
    EXPECT_EQ(home.selectedRecordId(), earlier);

    // Choosing a row again makes it a list selection.
    home.setSelectedRecordId(listed);
    EXPECT_FALSE(home.paneLinked());
    EXPECT_EQ(home.selectedRecordId(), listed);
}

// The flag picks the wording: with true the message speaks of a settlement amount. An empty result
// means the amount is accepted.
TEST(DetailDialogAmount, AcceptsWhatThePlainAmountParserReadsAndRefusesTheRest)
{
    EXPECT_EQ(detailDialogAmountError(QStringLiteral("12."), false), QString());
    EXPECT_EQ(detailDialogAmountError(QStringLiteral(".5"), true), QString());
    // The limit itself is allowed; a hundredth more is refused.
    EXPECT_EQ(detailDialogAmountError(QStringLiteral("88888888888.00"), false), QString());
    EXPECT_EQ(detailDialogAmountError(QStringLiteral("88888888888.01"), false),
              QStringLiteral("金额不能超过 88888888888.00"));
    // An empty field counts as zero and gets the greater-than-0 message, while a lone dot has no
    // digits and is refused as not a decimal number.
    EXPECT_EQ(detailDialogAmountError(QString(), false), QStringLiteral("金额须大于 0"));
    EXPECT_EQ(detailDialogAmountError(QStringLiteral("0.00"), true), QStringLiteral("结算金额须大于 0"));
    EXPECT_EQ(detailDialogAmountError(QStringLiteral("."), false), QStringLiteral("请输入十进制金额"));
    EXPECT_EQ(detailDialogAmountError(QStringLiteral("1.5"), false), QString());
}

TEST_F(RecordDetailLiveTest, ReceiptOfAMissingRecord)
{
    RecordReceiptNotifier receipt;
    receipt.setContainer(&container);
    // No record was saved with this id. The receipt has to settle on missing instead of waiting
    // for data that never comes.
    receipt.setRecordId(QStringLiteral("nope"));
    ASSERT_TRUE(waitUntil([&] { return receipt.status() == QStringLiteral("missing"); }));
}

// Queues three style changes without waiting in between, then checks which pair is stored and how
// many writes were made.
TEST_F(RecordDetailLiveTest, QuickStyleSwitchesStoreTheLastPair)
{
    PickerStyleWriter writer(database);
    writer.persist(entry::RecordDatePickerStyle::wheel, entry::RecordTimePickerStyle::dial, std::nullopt);
    writer.persist(entry::RecordDatePickerStyle::calendar, entry::RecordTimePickerStyle::wheel, std::nullopt);
    // The last call must win, and both styles come from it: the calendar date of the call before
    // must not remain.
    writer.persist(entry::RecordDatePickerStyle::wheel, entry::RecordTimePickerStyle::wheel, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return writer.idle(); }));
    const entry::DiyToolbarConfig stored = await(readDiyToolbarConfig(database));
    EXPECT_EQ(stored.datePickerStyle(), entry::RecordDatePickerStyle::wheel);
    EXPECT_EQ(stored.timePickerStyle(), entry::RecordTimePickerStyle::wheel);
    EXPECT_EQ(writer.counter(), 3);
    // Every switch is its own write, also when it repeats a pair.
    const auto journalled = await(database->read([](db::Connection& c) {
        // Counts journalled commands in the database itself, so the number does not rest on the
        // writer's own counter.
        return c.select(QStringLiteral("SELECT COUNT(*) AS n FROM zm_write_command"))
            .front()
            .intValue(u"n")
            .value_or(-1);
    }));
    EXPECT_EQ(journalled, 3);
}

// Follows the form from before its document has loaded until after it has been destroyed with
// saves outstanding.
TEST_F(RecordDetailLiveTest, FormPickerStylesFollowTheDocumentAndOutliveTheForm)
{
    {
        DetailPickerStylesNotifier form;
        // Before the document has loaded: calendar date, wheel time.
        EXPECT_FALSE(form.dateWheelStyle());
        EXPECT_FALSE(form.timeDialStyle());
        form.setContainer(&container);
        // The form has a writer only some time after it gets the container, so persist waits for
        // that.
        ASSERT_TRUE(waitUntil([&] { return form.writer() != nullptr; }));
        form.persist(true, true);
        ASSERT_TRUE(waitUntil([&] { return form.dateWheelStyle() && form.timeDialStyle(); }));
        form.persist(false, true);
        // Repeats the pair just sent. It changes nothing visible but is still a write of its own,
        // which the count at the end expects.
        form.persist(false, true);
    }
    // The form has closed with saves still queued: they still land, in order.
    DetailPickerStylesNotifier next;
    next.setContainer(&container);
    // A new form must come to show the last pair, calendar date with dial time. The first save had
    // wheel with dial, so the date style tells old from new.
    ASSERT_TRUE(waitUntil([&] {
        return next.config().timePickerStyle() == entry::RecordTimePickerStyle::dial
            && next.config().datePickerStyle() == entry::RecordDatePickerStyle::calendar;
    }));
    // The count is polled too, because the second and third saves store the same pair. The styles
    // can look right while the third write is still on its way.
    ASSERT_TRUE(waitUntil([&] {
        return await(database->read([](db::Connection& c) {
                   return c.select(QStringLiteral("SELECT COUNT(*) AS n FROM zm_write_command"))
                       .front()
                       .intValue(u"n")
                       .value_or(-1);
               }))
            == 3;
    }));
}

// Goes through the preference page's own writes: pills, order, reset and the budget hint. Each
// part starts from what the one before it stored.
TEST_F(RecordDetailLiveTest, EntryPreferencePageWrites)
{
    settings::EntryPreferenceNotifier page;
    page.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return page.loaded() && page.settingsLoaded(); }));

    // Turning one pill off changes only its flag and keeps the order.
    const entry::DiyToolbarConfig before = page.shownConfig();
    await(page.persist(before.setEnabled(entry::DiyToolbarAction::images, false)));
    entry::DiyToolbarConfig stored = await(readDiyToolbarConfig(database));
    EXPECT_EQ(stored, before.setEnabled(entry::DiyToolbarAction::images, false));

    // The first pill to the last place; then a reset keeps styles and the
    // default account but restores order and flags.
    await(page.persist(stored.moveSortableItem(0, 6).copyWithStyles(entry::RecordDatePickerStyle::wheel,
                                                                    entry::RecordTimePickerStyle::dial)));
    stored = await(readDiyToolbarConfig(database));
    EXPECT_EQ(stored.sortableItems().last().action, before.sortableItems().first().action);
    await(page.resetAllAsync());
    stored = await(readDiyToolbarConfig(database));
    // The expected value is the default document with the two chosen styles laid over it, so the
    // comparison covers order and flags as well.
    EXPECT_EQ(stored,
              entry::DiyToolbarConfig::defaults().copyWithStyles(entry::RecordDatePickerStyle::wheel,
                                                                 entry::RecordTimePickerStyle::dial));

    // Budget hint: off keeps the mode; the same choice stores nothing.
    page.setBudgetHintChoice(QStringLiteral("yearly"));
    ASSERT_TRUE(waitUntil([&] { return !page.busy() && page.budgetHintChoice() == QStringLiteral("yearly"); }));
    page.setBudgetHintChoice(QStringLiteral("off"));
    ASSERT_TRUE(waitUntil([&] { return !page.busy() && page.budgetHintChoice() == QStringLiteral("off"); }));
    EXPECT_EQ(page.settings().recordBudgetHintMode(), settings::RecordBudgetHintMode::yearly);
    page.setBudgetHintChoice(QStringLiteral("off"));
    // Checked straight after the call without waiting, because a write that had started would show
    // as busy here.
    EXPECT_FALSE(page.busy());
}

// Two writers change different parts of the same stored documents. Neither may overwrite the
// other's part with an older copy.
TEST_F(RecordDetailLiveTest, EntryPreferencePageKeepsChangesMadeElsewhereSinceItRead)
{
    settings::EntryPreferenceNotifier page;
    page.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return page.loaded() && page.settingsLoaded(); }));
    settings::SettingsService settings(database);

    // Another screen stores the picker styles and the pins; in the same turn,
    // before the page has seen either, the page changes a pill and a setting.
    const entry::DiyToolbarConfig seen = page.shownConfig();
    // Started but not awaited, so the page acts on the next statement while it still shows the old
    // document.
    auto styles = settings.changeEntryPreferences(
        QStringLiteral("styles"), seen,
        seen.copyWithStyles(entry::RecordDatePickerStyle::wheel, entry::RecordTimePickerStyle::dial));
    page.setActionEnabled(QStringLiteral("images"), false);
    await(std::move(styles));
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
    // The same race once more for the settings: the pinned routes come from outside and the launch
    // flag from the page.
    auto pins = settings.saveSidebarPins(QStringLiteral("pins"), QStringList{QStringLiteral("/notes")});
    page.setLaunchToQuickRecord(true);
    await(std::move(pins));
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));

    const entry::DiyToolbarConfig config = await(readDiyToolbarConfig(database));
    // The pill is the page's change and the styles are the other writer's; finding them together
    // shows that the two were merged.
    EXPECT_FALSE(config.isEnabled(entry::DiyToolbarAction::images));
    EXPECT_EQ(config.datePickerStyle(), entry::RecordDatePickerStyle::wheel);
    EXPECT_EQ(config.timePickerStyle(), entry::RecordTimePickerStyle::dial);
    const settings::AppSettings stored = await(settings.getSettings());
    EXPECT_TRUE(stored.launchToQuickRecord());
    EXPECT_EQ(stored.sidebarPinnedRoutes(), std::optional<QStringList>(QStringList{QStringLiteral("/notes")}));
    // What the page shows catches up with the stored documents.
    ASSERT_TRUE(waitUntil([&] { return page.shownConfig() == config && page.settings() == stored; }));
}

// The opposite direction: here the style writer holds the older copy and the page makes the newer
// change.
TEST_F(RecordDetailLiveTest, DetailStyleWritesKeepThePillsChangedMeanwhile)
{
    settings::EntryPreferenceNotifier page;
    page.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return page.loaded(); }));
    // The detail's dialog falls back to a copy of its own; the page turns a
    // pill off while the style write reads the stored document.
    PickerStyleWriter writer(database);
    // The copy handed in still has the tags pill on. If it were stored as it is, the page's change
    // would be lost.
    writer.persist(entry::RecordDatePickerStyle::wheel, entry::RecordTimePickerStyle::dial, page.shownConfig());
    page.setActionEnabled(QStringLiteral("tags"), false);
    // Both writers have to be finished, since either one may be the last to store the document.
    ASSERT_TRUE(waitUntil([&] { return writer.idle() && !page.busy(); }));
    const entry::DiyToolbarConfig config = await(readDiyToolbarConfig(database));
    EXPECT_FALSE(config.isEnabled(entry::DiyToolbarAction::tags));
    EXPECT_EQ(config.datePickerStyle(), entry::RecordDatePickerStyle::wheel);
    EXPECT_EQ(config.timePickerStyle(), entry::RecordTimePickerStyle::dial);
}

} // namespace
} // namespace zm::test

// The journal keeps the payloads it always had: commands moved to the
// Command value hash exactly the texts the inline forms hashed, so a
// replay of an id submitted before the move still answers from the journal.
// The tool services (bank cards, currencies, notebook, templates and remarks,
// attachments, batch edit, category transfer) and the record save are
// pinned the same way.
#include "data/attachment/bill_attachment_service.h"
#include "data/bank_card/bank_card_service.h"
#include "data/batch/batch_record_service.h"
#include "data/catalog/catalog_service.h"
#include "data/category_transfer/category_transfer_service.h"
#include "data/catalog/currency_service.h"
#include "data/command/command.h"
#include "data/command/command_journal.h"
#include "data/command/tool_commands.h"
#include "data/ledger/ledger_service.h"
#include "data/notebook/note_service.h"
#include "data/notebook/wish_service.h"
#include "data/template/template_remark_service.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
namespace {

// Submits each command under a short id, then looks up its journal row by that id and compares the
// hash with that of the expected payload text. A changed field, order or version name in a payload
// changes the hash, and a replay of an id already in a user's journal would then conflict.
TEST(JournalPayloadTest, CatalogCommandsJournalTheirEarlierPayloads)
{
    TempDir dir;
    auto database = db::openDatabaseFile(dir.file(QStringLiteral("j.sqlite")),
                                         db::DatabaseOptions{[] { return qint64(1700000000000); }, {}});
    catalog::CatalogService catalog(database);
    // Names enter the payload trimmed: " 旅行 " is journalled as "旅行", and the "出差\n" of the update
    // as "出差". Submissions that differ just in such outer blanks therefore have the same hash.
    const qint64 book = await(catalog.createBook(QStringLiteral("b"), QStringLiteral(" 旅行 "), 5));
    await(catalog.updateBook(QStringLiteral("u"), book, QStringLiteral("出差\n"), 6));
    await(catalog.reorderBooks(QStringLiteral("o"), {book, 1}));
    await(catalog.setCurrentBook(QStringLiteral("c"), book));
    const qint64 category = await(catalog.createCategory(QStringLiteral("k"), book,
                                                         catalog::CategoryDraft{.name = QStringLiteral("书"),
                                                                                .type = 0,
                                                                                .parentId = -1,
                                                                                .icon = QStringLiteral("book"),
                                                                                .color = QStringLiteral("#FF0000")}));
    await(catalog.setCategoryHidden(QStringLiteral("h"), category, true));
    // Tag ids are generated at run time, so the expected text of the delete is put together with
    // the returned id.
    const QString tag =
        await(catalog.createTag(QStringLiteral("t"), catalog::TagDraft{.name = QStringLiteral("组"), .isGroup = true}));
    await(catalog.deleteTag(QStringLiteral("d"), tag));

    // The payload texts as the inline commands built them.
    const std::vector<std::pair<QString, QString>> expected = {
        {"b", R"(["catalog-create-book-v1","旅行",5,null])"},
        {"u", QStringLiteral(R"(["catalog-update-book-v1",%1,"出差",6])").arg(book)},
        {"o", QStringLiteral(R"(["catalog-reorder-books-v1",[%1,1]])").arg(book)},
        {"c", QStringLiteral(R"(["catalog-set-current-book-v1",%1])").arg(book)},
        {"k", QStringLiteral(R"(["catalog-create-category-v1",%1,"书",0,-1,"book","#FF0000"])").arg(book)},
        {"h", QStringLiteral(R"(["catalog-set-category-hidden-v1",%1,true])").arg(category)},
        {"t", R"(["catalog-create-tag-v1","组",null,true,null,null])"},
        {"d", QStringLiteral(R"(["catalog-delete-tag-v1","%1"])").arg(tag)},
    };
    for (const auto& [id, text] : expected) {
        SCOPED_TRACE(id.toStdString());
        // The init capture gives the lambda a copy of its own in place of a reference to the
        // structured binding.
        const std::optional<db::WriteCommand> row =
            await(database->read([id = id](db::Connection& c) { return findWriteCommand(c, id); }));
        ASSERT_TRUE(row);
        // The text is parsed before hashing, so spaces between its elements do not matter, while
        // the order and the type of the values do: 5 and "5" hash differently. A failure shows two
        // hashes, and the trace names the command they belong to.
        EXPECT_EQ(row->payloadHash, commandPayloadHash(Json::parse(text.toStdString())));
    }
}

// The commands, the database clock and the ledger builder share one time.
constexpr qint64 kJournalNow = kBuilderNow;

// Says that it is available, so a sync is not turned away for lack of a provider, but throws as
// soon as rates are requested.
class NoFetchRates : public catalog::ExchangeRateProvider {
public:
    settings::Capability capability() const override { return settings::Capability::available(QStringLiteral("测试")); }
    QCoro::Task<catalog::FetchedExchangeRates> fetchRatesRelativeToBase(QString) override
    {
        throw Failure(FailureCode::unsupportedCapability, QStringLiteral("不应联网"));
        // Not reached, but it is what makes this function a coroutine. The exception is therefore
        // kept in the task and thrown to whoever awaits it; without this statement it would leave
        // the call itself.
        co_return catalog::FetchedExchangeRates{};
    }
};

// Looks up each pair of command id and payload text in the journal. A fatal assertion returns from
// this function and not from the test, so after the first missing row the remaining pairs are not
// looked at. The function returns void because GoogleTest requires that for fatal assertions.
void expectJournalled(db::AppDatabase& database, const std::vector<std::pair<QString, QString>>& expected)
{
    for (const auto& [id, text] : expected) {
        SCOPED_TRACE(id.toStdString());
        const std::optional<db::WriteCommand> row =
            await(database.read([id = id](db::Connection& c) { return findWriteCommand(c, id); }));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->payloadHash, commandPayloadHash(Json::parse(text.toStdString())));
    }
}

// The expected texts contain row ids such as 1 for the card, the account and the note. These hold
// because each is the first of its kind in a new database; creating another one earlier would
// shift the ids and change the hashes.
TEST(JournalPayloadTest, BankCardsCurrenciesAndNotebookJournalTheirEarlierPayloads)
{
    TempDir dir;
    auto database =
        db::openDatabaseFile(dir.file(QStringLiteral("j.sqlite")), db::DatabaseOptions{[] { return kJournalNow; }, {}});
    // Runs the commands one after another in a single write, and hands out the wish id, which the
    // expected texts need later.
    const QString wish = await(database->write([](db::Connection& c) {
        LedgerBuilder b(c, kJournalNow);
        const qint64 cash = b.account(QStringLiteral("现金"), 0);
        // The name is trimmed and the card number loses its inner space as well: "6225 8801" is
        // journalled as "62258801". The empty remark stays an empty string and does not become
        // null.
        bank_card::BankCardDraft card{.cardType = 1,
                                      .cardName = QStringLiteral(" 招行 "),
                                      .cardNo = QStringLiteral("6225 8801"),
                                      .cardOwner = QStringLiteral("张三"),
                                      .remark = QString(),
                                      .cardColor = QStringLiteral("#112233"),
                                      .cardAssetId = cash};
        const qint64 cardId =
            resultAsId(runCommandIn(c, kJournalNow, QStringLiteral("card"),
                                    bank_card::BankCardService::saveBankCardCommand(std::nullopt, card)));
        // No card with the id 7 is created here; the payload keeps the list as it was given,
        // [1,7].
        runCommandIn(c, kJournalNow, QStringLiteral("card-order"),
                     bank_card::BankCardService::reorderBankCardsCommand({cardId, 7}));
        // Comes last of the three because the reorder names the same card.
        runCommandIn(c, kJournalNow, QStringLiteral("card-del"),
                     bank_card::BankCardService::deleteBankCardCommand(cardId));

        // A draft without rate fields is journalled in the v1 form, with name, symbol and price.
        // The code goes in as typed, in lower case.
        runCommandIn(
            c, kJournalNow, QStringLiteral("cur1"),
            catalog::CurrencyService::saveCurrencyCommand(QStringLiteral("usd"),
                                                          catalog::CurrencyDraft{.name = QStringLiteral("美元"),
                                                                                 .symbol = QStringLiteral("$"),
                                                                                 .price = QStringLiteral("7.2")}));
        // With a rate to the anchor and a source the payload takes the v2 form, which has two more
        // elements. The symbol not set here is written as an empty string.
        runCommandIn(c, kJournalNow, QStringLiteral("cur2"),
                     catalog::CurrencyService::saveCurrencyCommand(
                         QStringLiteral("EUR"),
                         catalog::CurrencyDraft{.name = QStringLiteral("欧元"),
                                                .price = QStringLiteral("7.8"),
                                                .rateToAnchor = QStringLiteral("0.128"),
                                                .rateSource = QStringLiteral("手动")}));
        // The settings are journalled as one object with all their fields, the defaults among
        // them. Parsing the returned text checks that the stored result reads back as settings.
        catalog::OnlineRateSettings::parse(
            runCommandIn(c, kJournalNow, QStringLiteral("rates"),
                         catalog::CurrencyService::saveOnlineRateSettingsCommand(
                             catalog::OnlineRateSettings(true, false, 12, QString(), 0, QString()))));

        // The builder takes the content first and the title second, while the payload lists the
        // title first. Swapping either one would change the hash.
        const qint64 note = resultAsId(
            runCommandIn(c, kJournalNow, QStringLiteral("note"),
                         notebook::NoteService::createNoteCommand(QStringLiteral("内容"), QStringLiteral("标题"))));
        // Unlike a book name, the content keeps its line break in the payload. The title that was
        // not given is journalled as null.
        runCommandIn(c, kJournalNow, QStringLiteral("note-edit"),
                     notebook::NoteService::updateNoteCommand(note, QStringLiteral("改\n"), std::nullopt));
        runCommandIn(c, kJournalNow, QStringLiteral("note-trash"), notebook::NoteService::moveToTrashCommand(note));
        // Trash, restore and permanent delete follow each other on the same note, so it has to
        // exist until the last of them.
        runCommandIn(c, kJournalNow, QStringLiteral("note-back"), notebook::NoteService::restoreFromTrashCommand(note));
        runCommandIn(c, kJournalNow, QStringLiteral("note-del"), notebook::NoteService::deletePermanentlyCommand(note));
        // This payload is the command name alone. Reading the result as a number checks that the
        // command answers with one.
        resultAsId(
            runCommandIn(c, kJournalNow, QStringLiteral("note-empty"), notebook::NoteService::emptyTrashCommand()));

        // Money is journalled as an object with its units as a string: 880000 at scale 2 stands
        // for 8800.00. In the payload it comes before the date, and the sort that was not given
        // becomes null.
        const QString wish = runCommandIn(
            c, kJournalNow, QStringLiteral("wish"),
            notebook::WishService::createWishCommand(notebook::WishDraft{.content = QStringLiteral("相机"),
                                                                         .targetDate = 20270101,
                                                                         .value = Money::minor(880000),
                                                                         .icon = QStringLiteral("camera")}));
        // A target date of 0 is written as 0, while the missing icon becomes null. The wish id is
        // text, so it is quoted in the expected payloads.
        runCommandIn(c, kJournalNow, QStringLiteral("wish-edit"),
                     notebook::WishService::updateWishCommand(wish,
                                                              notebook::WishDraft{.content = QStringLiteral("旅行"),
                                                                                  .targetDate = 0,
                                                                                  .value = Money::minor(100),
                                                                                  .sort = 3}));
        runCommandIn(c, kJournalNow, QStringLiteral("wish-done"),
                     notebook::WishService::setWishRealizedCommand(wish, true));
        runCommandIn(c, kJournalNow, QStringLiteral("wish-del"), notebook::WishService::deleteWishCommand(wish));
        return wish;
    }));
    // The code is journalled with its outer spaces, " usd ", so here a submission without them
    // would have another hash.
    await(catalog::CurrencyService(database).deleteCurrency(QStringLiteral("cur-del"), QStringLiteral(" usd ")));
    // Saved through the awaited service, where the other two saves use the command directly; the
    // payload has the same v1 form.
    await(catalog::CurrencyService(database).saveCurrency(QStringLiteral("cur3"), QStringLiteral("JPY"),
                                                          catalog::CurrencyDraft{.name = QStringLiteral("日元"),
                                                                                 .symbol = QStringLiteral("¥"),
                                                                                 .price = QStringLiteral("0.05")}));

    // The order of this list does not matter, since each row is found by its command id.
    expectJournalled(
        *database,
        {
            {"card", R"(["bank-card-save-v1",null,1,"招行","62258801","张三","","#112233",1])"},
            {"card-order", R"(["bank-card-reorder-v1",[1,7]])"},
            {"card-del", R"(["bank-card-delete-v1",1])"},
            {"cur1", R"(["save-currency-v1","usd","美元","$","7.2"])"},
            {"cur2", R"(["save-currency-v2","EUR","欧元","","7.8","0.128","手动"])"},
            {"cur3", R"(["save-currency-v1","JPY","日元","¥","0.05"])"},
            {"cur-del", R"(["delete-currency-v1"," usd "])"},
            {"rates",
             R"(["online-rate-settings-save-v1",{"enabled":true,"autoSyncOnLaunch":false,"syncIntervalHours":12,)"
             R"("customEndpointUrl":"","lastSyncedAtMs":0,"lastSyncSource":""}])"},
            {"note", R"(["create-note-v1","标题","内容"])"},
            {"note-edit", R"(["update-note-v1",1,null,"改\n"])"},
            {"note-trash", R"(["move-note-trash-v1",1])"},
            {"note-back", R"(["restore-note-trash-v1",1])"},
            {"note-del", R"(["delete-note-perm-v1",1])"},
            {"note-empty", R"(["empty-note-trash-v1"])"},
            {"wish",
             R"(["create-wish-v1","相机",{"units":"880000","scale":2,"currency":"CNY"},20270101,"camera",null])"},
            {"wish-edit",
             QStringLiteral(R"(["update-wish-v1","%1","旅行",{"units":"100","scale":2,"currency":"CNY"},0,null,3])")
                 .arg(wish)},
            {"wish-done", QStringLiteral(R"(["set-wish-realized-v1","%1",true,null])").arg(wish)},
            {"wish-del", QStringLiteral(R"(["delete-wish-v1","%1"])").arg(wish)},
        });
}

// Covers the record save and the remaining tool services. The commands build on each other:
// records, templates and remarks are created, changed and deleted in turn, and later steps use the
// two records and the categories prepared at the start.
TEST(JournalPayloadTest, RecordsTemplatesAttachmentsBatchesAndCategoriesJournalTheirEarlierPayloads)
{
    TempDir dir;
    auto database =
        db::openDatabaseFile(dir.file(QStringLiteral("j.sqlite")), db::DatabaseOptions{[] { return kJournalNow; }, {}});
    // The folder is handed to the cleanup command but is no part of its payload, which holds just
    // the command name. The random path of a temporary folder thus has no effect on the hash.
    const QString attachments = dir.file(QStringLiteral("attachments"));
    const QString saved = await(database->write([attachments](db::Connection& c) {
        LedgerBuilder b(c, kJournalNow);
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        const qint64 food = b.firstCategory();
        // The expected texts spell out the ids of this setup: 1 for the account and the first
        // category, 17 for this category and 2 for the travel book. Another category or book
        // created earlier would shift them.
        const qint64 other = b.category(ledger::kDefaultBookId, QStringLiteral("杂项"));
        const qint64 travel = b.book(QStringLiteral("旅行"));
        // Noon local time on 30 December 2025 is expected as 1767067200000, which is 04:00 UTC.
        // The texts below therefore need a local zone eight hours ahead of UTC.
        const qint64 time = localMs(2025, 12, 30, 12);
        // Fixed record ids, so that the image and batch payloads can name the records literally.
        b.expense(cash, 1200, time, {.id = QStringLiteral("r1")});
        b.expense(cash, 3400, time, {.id = QStringLiteral("r2")});

        ledger::RecordDraft draft;
        draft.type = ledger::RecordType::expense;
        draft.money = Money::minor(2500);
        draft.bookId = ledger::kDefaultBookId;
        draft.recordTime = time;
        draft.categoryId = food;
        draft.assetId = cash;
        draft.remark = QStringLiteral("午餐");
        // Creating and editing share the save-record-v1 payload: its second element is null for a
        // new record and the record's id for an edit.
        const QString saved =
            runCommandIn(c, kJournalNow, QStringLiteral("rec"), ledger::LedgerService::createRecordCommand(draft));
        draft.remark = QStringLiteral("晚餐");
        runCommandIn(c, kJournalNow, QStringLiteral("rec-edit"),
                     ledger::LedgerService::updateRecordCommand(saved, draft));
        runCommandIn(c, kJournalNow, QStringLiteral("rec-del"), ledger::LedgerService::deleteRecordCommand(saved));

        templates::TemplateDraft t;
        t.type = 0;
        t.money = Money::minor(1800);
        t.bookId = ledger::kDefaultBookId;
        // Trimmed in the payload, like the names of books and cards.
        t.name = QStringLiteral(" 早餐 ");
        t.categoryId = food;
        t.assetId = cash;
        t.remark = QStringLiteral("豆浆");
        const qint64 tpl =
            resultAsId(runCommandIn(c, kJournalNow, QStringLiteral("tpl"),
                                    templates::TemplateRemarkService::saveTemplateCommand(std::nullopt, t)));
        runCommandIn(c, kJournalNow, QStringLiteral("tpl-order"),
                     templates::TemplateRemarkService::reorderTemplatesCommand({tpl}));
        runCommandIn(c, kJournalNow, QStringLiteral("tpl-auto"),
                     templates::TemplateRemarkService::setTemplateAutoSaveCommand(tpl, false));
        // The builder is given the command id as well, yet the payload holds just the template id
        // and the time, 1 and 1767067200000.
        runCommandIn(
            c, kJournalNow, QStringLiteral("tpl-apply"),
            templates::TemplateRemarkService::applyTemplateInstantCommand(QStringLiteral("tpl-apply"), tpl, time));
        // Deleted after the reorder, the auto-save change and the application, which all need the
        // template.
        runCommandIn(c, kJournalNow, QStringLiteral("tpl-del"),
                     templates::TemplateRemarkService::deleteTemplateCommand(tpl));
        const qint64 remark = resultAsId(
            runCommandIn(c, kJournalNow, QStringLiteral("rmk"),
                         templates::TemplateRemarkService::createRemarkCommand(QStringLiteral("午饭"), food, 2)));
        runCommandIn(c, kJournalNow, QStringLiteral("rmk-edit"),
                     templates::TemplateRemarkService::updateRemarkCommand(remark, QStringLiteral("晚饭"), food, 3));
        // The payload puts the category before the content, the reverse of the argument order, and
        // keeps the spaces around 夜宵.
        resultAsId(
            runCommandIn(c, kJournalNow, QStringLiteral("rmk-use"),
                         templates::TemplateRemarkService::recordRemarkUsageCommand(QStringLiteral(" 夜宵 "), food)));
        runCommandIn(c, kJournalNow, QStringLiteral("rmk-del"),
                     templates::TemplateRemarkService::deleteRemarkCommand(remark));

        // An empty image list is journalled as [] and not as null. The result is decoded to check
        // that it reads back as a list of names.
        attachment::BillAttachmentService::storedImageNamesOf(
            runCommandIn(c, kJournalNow, QStringLiteral("img"),
                         attachment::BillAttachmentService::setRecordImagesCommand(QStringLiteral("r1"), {})));
        attachment::OrphanCleanupResult::fromJson(
            mapResultOf(runCommandIn(c, kJournalNow, QStringLiteral("img-clean"),
                                     attachment::BillAttachmentService::cleanupOrphanAttachmentsCommand(attachments))));

        batch::BatchEditPatch patch;
        patch.excludeBudget = true;
        // Tag ids are trimmed and sorted for the payload: " t2 " and "t1" become "t1","t2". The
        // order in which a user picked them therefore does not change the hash.
        patch.removeTagIds = {QStringLiteral(" t2 "), QStringLiteral("t1")};
        patch.date = QDate(2025, 12, 1);
        // The two record ids are equal once trimmed and are journalled as one, "r1". Patch fields
        // that were not set appear as null, an empty list or their default, such as autoCat being
        // true.
        batch::BatchEditResult::fromJson(mapResultOf(runCommandIn(
            c, kJournalNow, QStringLiteral("batch"),
            batch::BatchRecordService::batchEditCommand({QStringLiteral("r1"), QStringLiteral(" r1 ")}, patch))));
        batch::BatchDeleteResult::fromJson(
            mapResultOf(runCommandIn(c, kJournalNow, QStringLiteral("batch-del"),
                                     batch::BatchRecordService::batchDeleteCommand({QStringLiteral("r2")}))));

        // A QSet has no fixed iteration order, so the selected ids are written in ascending order,
        // [1,17], whatever order the set yields.
        category_transfer::CategoryMergeResult::fromJson(
            mapResultOf(runCommandIn(c, kJournalNow, QStringLiteral("cat-copy"),
                                     category_transfer::CategoryTransferService::copyCategoriesBetweenBooksCommand(
                                         ledger::kDefaultBookId, travel, QSet<qint64>{other, food}, false))));
        // The whole decoded pack is journalled, not the bytes it came from. The one-entry array
        // therefore shows up with the defaults filled in: the fallback book name, export time 0,
        // an empty icon and no children.
        const catalog::CategoryPack pack =
            catalog::CategoryPack::decodeUtf8Bytes(QByteArray(R"([{"name":"A","type":0}])"));
        category_transfer::CategoryMergeResult::fromJson(mapResultOf(
            runCommandIn(c, kJournalNow, QStringLiteral("cat-import"),
                         category_transfer::CategoryTransferService::importCategoryPackCommand(travel, pack))));
        // Moves the bills of category 17 onto 1 and deletes 17, so it has to follow the copy,
        // which still selects that category.
        category_transfer::CategoryMigrationResult::fromJson(mapResultOf(runCommandIn(
            c, kJournalNow, QStringLiteral("cat-move"),
            category_transfer::CategoryTransferService::migrateCategoryBillsCommand(other, food, false, true))));
        return saved;
    }));
    // The provider's fetch throws, so no rates can come from it, and the sync is still expected to
    // finish and be journalled. Its payload holds the currency CNY and no rates.
    await(catalog::CurrencyService(database).syncOnlineRates(QStringLiteral("sync"), std::make_shared<NoFetchRates>()));

    const QString money1800 = QStringLiteral(R"({"units":"1800","scale":2,"currency":"CNY"})");
    const QString money2500 = QStringLiteral(R"({"units":"2500","scale":2,"currency":"CNY"})");
    // The part of the record payload behind the money, beginning with a comma. Book, time,
    // category and account come first, and %1 takes the remark, the one value in it that differs
    // between creating and editing.
    const QString recordTail =
        QStringLiteral(R"(,1,1767067200000,1,1,-1,-1,"%1",false,false,null,null,null,null,false,[]])");
    // Each piece gets its arg() before the pieces are joined. The edit has a %1 for the record id
    // in front and another for the remark in the tail, and on the joined text a single arg() would
    // fill both with the same value.
    expectJournalled(
        *database,
        {
            {"rec",
             QStringLiteral(R"(["save-record-v1",null,0,-1,)") + money2500 + recordTail.arg(QStringLiteral("午餐"))},
            {"rec-edit",
             QStringLiteral(R"(["save-record-v1","%1",0,-1,)").arg(saved) + money2500
                 + recordTail.arg(QStringLiteral("晚餐"))},
            {"rec-del", QStringLiteral(R"(["delete-record-v1","%1"])").arg(saved)},
            {"tpl",
             QStringLiteral(R"(["template-save-v1",null,0,)") + money1800
                 + QStringLiteral(R"(,1,"早餐",null,false,1,1,-1,"豆浆",false,false,false,null,null])")},
            {"tpl-order", R"(["template-reorder-v1",[1]])"},
            {"tpl-auto", R"(["template-set-autosave-v1",1,false])"},
            {"tpl-apply", R"(["template-apply-instant-v1",1,1767067200000])"},
            {"tpl-del", R"(["template-delete-v1",1])"},
            {"rmk", R"(["remark-create-v1","午饭",1,2])"},
            {"rmk-edit", R"(["remark-update-v1",1,"晚饭",1,3])"},
            {"rmk-use", R"(["remark-usage-v1",1," 夜宵 "])"},
            {"rmk-del", R"(["remark-delete-v1",1])"},
            {"img", R"(["set-record-images-v1","r1",[]])"},
            {"img-clean", R"(["cleanup-orphan-attachments-v1"])"},
            {"batch",
             R"(["batch-edit-records-v1",["r1"],{"cat":null,"asset":null,"book":null,"date":"2025-12-01",)"
             R"("addTags":[],"rmTags":["t1","t2"],"exBudget":true,"exExIn":null,"autoCat":true}])"},
            {"batch-del", R"(["batch-delete-records-v1",["r2"]])"},
            {"cat-copy", R"(["cat-copy-between-books-v1",1,2,[1,17],false])"},
            {"cat-import",
             R"(["cat-import-pack-v1",2,{"format":"zorvelmoor_categories","version":1,"bookName":"导入分类",)"
             R"("exportedAtMs":0,"categories":[{"name":"A","type":0,"icon":"","colorFill":null,"sort":0,)"
             R"("isHide":false,"extraInfo":null,"children":[]}]}])"},
            {"cat-move", R"(["cat-migrate-bills-v1",17,1,false,true])"},
            {"sync", R"(["sync-online-rates-v1","CNY"])"},
        });
}

} // namespace
} // namespace zm::test

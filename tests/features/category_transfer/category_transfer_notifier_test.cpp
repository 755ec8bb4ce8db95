// The category transfer page's view model over a real database file: the
// route values, the books resolved on every change, the overview counts,
// the copy tab's choices and refusal, and the migration tab's resolution,
// coupled switches, confirmation and result; the export, share and import
// of a pack file through a chooser that answers a path or dismisses.
#include "core/failure.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "features/category_transfer/category_transfer_notifier.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "platform/dialog_file_chooser.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStringDecoder>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::category_transfer;
namespace {

TEST(CategoryTransferRouteTest, TheTabIsClampedAndOnlyDecimalIntegersCount)
{
    const std::pair<const char*, int> tabs[] = {{"7", 2}, {"-1", 0}, {"", 0}, {"abc", 0}, {"1", 1}, {"2x", 0}};
    for (const auto& [text, tab] : tabs)
        EXPECT_EQ(clampTransferTab(routeInteger(QString::fromUtf8(text))), tab) << text;
    EXPECT_EQ(routeInteger(QStringLiteral("12")), 12);
    EXPECT_EQ(routeInteger(QStringLiteral("1.5")), std::nullopt);
}

TEST(CategoryTransferRouteTest, TheConfirmationNamesChildrenAndDeletion)
{
    const catalog::CategoryRef food{1, QStringLiteral("餐饮"), 0, -1, false};
    const catalog::CategoryRef breakfast{2, QStringLiteral("早餐"), 0, 1, false};
    const catalog::CategoryRef shopping{3, QStringLiteral("购物"), 0, -1, false};
    EXPECT_EQ(
        migrationConfirmMessage(food, shopping, true, true),
        QStringLiteral("将「餐饮」（含其二级子分类）下的账单、预算、周期记账、模板、分期及常用备注全部迁移至「购物」，"
                       "并在迁移后删除源分类。"));
    EXPECT_EQ(migrationConfirmMessage(breakfast, shopping, true, false),
              QStringLiteral("将「早餐」下的账单、预算、周期记账、模板、分期及常用备注全部迁移至「购物」。"));
}

class CategoryTransferNotifierTest : public ::testing::Test {
protected:
    CategoryTransferNotifierTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    ~CategoryTransferNotifierTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    void start(const QString& bookId = {}, const QString& tab = {})
    {
        vm.setContainer(&container);
        vm.openWith(bookId, tab);
        waitUntil([&] { return !vm.booksLoading() && !vm.migrate().loading && !vm.json().overviewLoading; });
    }
    void settle()
    {
        waitUntil([&] { return !vm.busy() && container.isIdle(); });
    }
    QStringList labels(const QList<ui::OptionValue>& options) const
    {
        QStringList out;
        for (const ui::OptionValue& o : options)
            out << o.label;
        return out;
    }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("transfer.sqlite")));
    fw::ProviderContainer container;
    CategoryTransferNotifier vm;
};

TEST_F(CategoryTransferNotifierTest, ADeletedBookFallsBackToTheCurrentOneAndOneBookShowsItsText)
{
    start(QStringLiteral("42"), QStringLiteral("7"));
    EXPECT_EQ(vm.tab(), TransferTab::migrate);
    EXPECT_EQ(vm.json().bookId, 1);
    EXPECT_EQ(vm.migrate().bookId, 1);
    EXPECT_EQ(vm.copy().sourceId, 1);
    EXPECT_TRUE(vm.copy().oneBook);
    EXPECT_EQ(vm.json().overviewTitle, QStringLiteral("「日常账本」分类概览"));
}

TEST_F(CategoryTransferNotifierTest, NoBooksLeavesTheListEmpty)
{
    await(database->write([](db::Connection& c) {
        c.execute(QStringLiteral("DELETE FROM account_book"));
        return 0;
    }));
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return !vm.booksLoading(); }));
    EXPECT_TRUE(vm.books().isEmpty());
}

TEST_F(CategoryTransferNotifierTest, TheOverviewCountsFollowTheHiddenSwitch)
{
    const qint64 book = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 id = b.book(QStringLiteral("空"));
        b.connection().execute(QStringLiteral("DELETE FROM record_category WHERE account_book_id = ?1"), {id});
        const qint64 food = b.category(id, QStringLiteral("餐饮"));
        b.category(id, QStringLiteral("早餐"), catalog::CategoryType::expense, food);
        b.category(id, QStringLiteral("工资"), catalog::CategoryType::income);
        runCommandIn(b.connection(), b.now(), QStringLiteral("hide"),
                     catalog::CatalogService::setCategoryHiddenCommand(food, true));
        return id;
    });
    start(QString::number(book));
    EXPECT_EQ(vm.json().expenseLine, QStringLiteral("支出分类：一级 1 个 · 二级 1 个"));
    EXPECT_EQ(vm.json().incomeLine, QStringLiteral("收入分类：一级 1 个 · 二级 0 个"));
    vm.setExportIncludeHidden(false);
    // The hidden parent goes, its sub-category still counts as one.
    EXPECT_EQ(vm.json().expenseLine, QStringLiteral("支出分类：一级 0 个 · 二级 1 个"));
}

TEST_F(CategoryTransferNotifierTest, TheCopyTargetMovesAwayFromTheSourceAndAnEmptySelectionIsRefused)
{
    const qint64 second = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 id = b.book(QStringLiteral("旅行"));
        b.book(QStringLiteral("出差"));
        return id;
    });
    start();
    EXPECT_FALSE(vm.copy().oneBook);
    EXPECT_EQ(vm.copy().targetId, second);
    vm.setCopyTarget(int(second));
    vm.setCopySelectedOnly(true);
    ASSERT_TRUE(waitUntil([&] { return !vm.copy().options.isEmpty(); }));
    vm.toggleCopyCategory(vm.copy().options.front().id);
    EXPECT_TRUE(vm.copy().options.front().checked);

    vm.setCopySource(int(second));
    ASSERT_TRUE(waitUntil([&] { return !vm.copy().optionsLoading; }));
    EXPECT_EQ(vm.copy().sourceId, second);
    EXPECT_EQ(vm.copy().targetId, 1);
    for (const CopyOption& o : vm.copy().options)
        EXPECT_FALSE(o.checked);

    QSignalSpy messages(&vm, &CategoryTransferNotifier::message);
    vm.submitCopy();
    EXPECT_FALSE(vm.busy());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.front().front().toString(), QStringLiteral("请至少勾选一个要复制的分类"));
    EXPECT_EQ(vm.statusMessage(), QString());

    // All categories into book 1, which has them already: every node is skipped.
    vm.setCopySelectedOnly(false);
    vm.submitCopy();
    settle();
    EXPECT_TRUE(vm.statusMessage().startsWith(QStringLiteral("复制完成：新增一级 0 个、二级 0 个，跳过同名 ")))
        << vm.statusMessage().toStdString();
}

TEST_F(CategoryTransferNotifierTest, TheMigrationTabResolvesCouplesAndReports)
{
    struct Ids {
        qint64 book, food, breakfast, shopping, salary, cash;
    };
    const Ids ids = buildLedger(database, [](LedgerBuilder& b) {
        Ids out;
        out.book = b.book(QStringLiteral("迁移"));
        b.connection().execute(QStringLiteral("DELETE FROM record_category WHERE account_book_id = ?1"), {out.book});
        out.food = b.category(out.book, QStringLiteral("餐饮"));
        out.breakfast = b.category(out.book, QStringLiteral("早餐"), catalog::CategoryType::expense, out.food);
        out.shopping = b.category(out.book, QStringLiteral("购物"));
        out.salary = b.category(out.book, QStringLiteral("工资"), catalog::CategoryType::income);
        runCommandIn(b.connection(), b.now(), QStringLiteral("hide"),
                     catalog::CatalogService::setCategoryHiddenCommand(out.shopping, true));
        out.cash = b.account(QStringLiteral("现金"), 50000);
        for (qint64 cat : {out.food, out.food, out.breakfast})
            b.expense(out.cash, 1000, b.now(), {.bookId = out.book, .categoryId = cat});
        return out;
    });
    start(QString::number(ids.book), QStringLiteral("2"));
    MigrateTabState m = vm.migrate();
    EXPECT_FALSE(m.notEnough);
    EXPECT_EQ(labels(m.sources),
              (QStringList{QStringLiteral("餐饮"), QStringLiteral("餐饮 · 早餐"), QStringLiteral("购物（已隐藏）")}));
    EXPECT_EQ(m.sourceId, ids.food);
    EXPECT_EQ(labels(m.targets), QStringList{QStringLiteral("购物（已隐藏）")});
    EXPECT_TRUE(m.sourceTopLevel);

    // The coupling both ways for a top-level source with children.
    vm.setMigrateDeleteSource(true);
    EXPECT_TRUE(vm.migrate().includeChildren);
    vm.setMigrateIncludeChildren(false);
    EXPECT_FALSE(vm.migrate().deleteSource);
    EXPECT_EQ(labels(vm.migrate().targets),
              (QStringList{QStringLiteral("餐饮 · 早餐"), QStringLiteral("购物（已隐藏）")}));
    vm.setMigrateIncludeChildren(true);

    // A sub-category source has no children switch.
    vm.setMigrateSource(int(ids.breakfast));
    EXPECT_FALSE(vm.migrate().sourceTopLevel);
    vm.setMigrateSource(int(ids.food));

    // The income type has one category: the notice.
    vm.setMigrateType(1);
    EXPECT_TRUE(vm.migrate().notEnough);
    EXPECT_FALSE(vm.migrate().canSubmit);
    vm.setMigrateType(0);

    vm.setMigrateDeleteSource(true);
    EXPECT_EQ(
        vm.migrate().confirmMessage,
        QStringLiteral("将「餐饮」（含其二级子分类）下的账单、预算、周期记账、模板、分期及常用备注全部迁移至「购物」，"
                       "并在迁移后删除源分类。"));
    vm.submitMigration();
    settle();
    EXPECT_EQ(vm.statusMessage(),
              QStringLiteral("迁移完成：账单 3 笔、预算 0 项、周期 0 条、模板 0 个、分期 0 笔、备注 0 条"));
    // The source falls back to the first category of the type.
    ASSERT_TRUE(waitUntil([&] { return vm.migrate().sources.size() == 1; }));
    EXPECT_EQ(vm.migrate().sourceId, ids.shopping);
    EXPECT_TRUE(vm.migrate().notEnough);
}

// Answers the save and open dialogs with the paths set, or as dismissed.
class PathChooser final : public files::FileChooser {
public:
    std::optional<QString> saveAnswer;
    std::optional<QString> openAnswer;
    QString suggested;
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString name, std::optional<files::FileTypeGroup>) override
    {
        suggested = name;
        std::optional<QString> answer = saveAnswer;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        std::optional<QString> answer = openAnswer;
        co_return answer;
    }
};

class CategoryTransferFileTest : public CategoryTransferNotifierTest {
protected:
    CategoryTransferFileTest()
    {
        vm.setFileAccess(std::make_shared<files::FileAccess>(chooser));
        QObject::connect(&vm, &CategoryTransferNotifier::message, [this](const QString& t) { messages << t; });
        QObject::connect(&vm, &CategoryTransferNotifier::importConfirmRequested,
                         [this](const QString& t) { asked << t; });
    }
    qint64 count(const QString& sql)
    {
        return await(database->read([sql](db::Connection& c) {
            return c.select(QStringLiteral("SELECT (") + sql + QStringLiteral(") AS n"), {})
                .front()
                .intValue(u"n")
                .value_or(-1);
        }));
    }
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Picks the file at `path`; true when the confirmation was asked.
    bool pick(const QString& path)
    {
        const qsizetype before = asked.size();
        chooser->openAnswer = path;
        vm.pickImport();
        settle();
        waitUntil([&] { return asked.size() > before; }, 500);
        return asked.size() > before;
    }

    std::shared_ptr<PathChooser> chooser = std::make_shared<PathChooser>();
    QStringList messages;
    QStringList asked;
};

TEST_F(CategoryTransferFileTest, AnExportedPackImportsIntoTheSameBookAsAllDuplicatesAndOnlyOnce)
{
    start();
    const qint64 book = vm.json().bookId;
    const qint64 nodes =
        count(QStringLiteral("SELECT count(*) FROM record_category WHERE account_book_id = %1").arg(book));
    ASSERT_GT(nodes, 0);

    chooser->saveAnswer = dir.file(QStringLiteral("pack.json"));
    vm.exportSave();
    settle();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Zorvelmoor_categories_\\d{8}_\\d{6}\\.json$"))
                    .match(chooser->suggested)
                    .hasMatch())
        << chooser->suggested.toStdString();
    EXPECT_EQ(vm.statusMessage(), QStringLiteral("分类方案已导出：") + chooser->suggested);
    QFile saved(*chooser->saveAnswer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(bytes);
    EXPECT_FALSE(utf8.hasError());
    EXPECT_TRUE(QJsonDocument::fromJson(bytes).isObject());

    ASSERT_TRUE(pick(*chooser->saveAnswer));
    EXPECT_TRUE(asked.back().startsWith(QStringLiteral("文件：pack.json\n来源账本：日常账本\n包含一级分类 ")))
        << asked.back().toStdString();
    EXPECT_TRUE(asked.back().endsWith(QStringLiteral("将按同名去重规则合并到「日常账本」。")));
    EXPECT_FALSE(vm.busy());
    vm.confirmImport();
    settle();
    const QString expected = QStringLiteral("导入完成：新增一级 0 个、二级 0 个，跳过同名 %1 个").arg(nodes);
    EXPECT_EQ(vm.statusMessage(), expected);
    const qint64 commands = count(QStringLiteral("SELECT count(*) FROM zm_write_command"));

    // The same pack again: the first result, nothing written.
    vm.clearStatus();
    ASSERT_TRUE(pick(*chooser->saveAnswer));
    vm.confirmImport();
    settle();
    EXPECT_EQ(vm.statusMessage(), expected);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zm_write_command")), commands);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM record_category WHERE account_book_id = %1").arg(book)),
              nodes);

    // A confirmation declined imports nothing.
    ASSERT_TRUE(pick(*chooser->saveAnswer));
    vm.cancelImport();
    vm.confirmImport();
    settle();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zm_write_command")), commands);
}

TEST_F(CategoryTransferFileTest, RefusedFilesShowTheirMessageAndAskNothing)
{
    start();
    const struct {
        QByteArray bytes;
        const char* message;
    } files[] = {
        {QByteArray("{\"bookName\":\"caf\xe9\"}"), "分类文件不是有效的 UTF-8 编码"},
        {QByteArray(), "分类文件为空"},
    };
    for (const auto& f : files) {
        const QString path = dir.file(QStringLiteral("bad.json"));
        writeFile(path, f.bytes);
        messages.clear();
        EXPECT_FALSE(pick(path)) << f.message;
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(f.message)});
        EXPECT_FALSE(vm.busy());
        EXPECT_EQ(vm.statusMessage(), QString());
    }
}

TEST_F(CategoryTransferFileTest, DismissedDialogsShowNothingAndSharingIsRefused)
{
    start();
    vm.exportSave(); // no save answer: dismissed
    settle();
    chooser->openAnswer.reset();
    vm.pickImport();
    settle();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(vm.statusMessage(), QString());
    EXPECT_FALSE(vm.busy());
    EXPECT_TRUE(asked.isEmpty());

    EXPECT_FALSE(vm.json().shareAvailable);
    EXPECT_EQ(vm.json().shareLabel, QStringLiteral("系统分享（当前平台不支持直接系统分享，请使用另存为文件）"));
    vm.exportShare();
    settle();
    EXPECT_EQ(messages, QStringList{QStringLiteral("当前平台不支持直接系统分享，请使用另存为文件")});
    EXPECT_EQ(vm.statusMessage(), QString());
}

TEST(DialogFileChooserTest, AnswersEndTheQuestionAndAGoneOwnerDismissesIt)
{
    EXPECT_EQ(DialogFileChooser::nameFiltersOf(
                  files::FileTypeGroup{QStringLiteral("JSON 数据文件 (*.json)"), {QStringLiteral("json")}}),
              QStringList{QStringLiteral("JSON 数据文件 (*.json)")});
    EXPECT_TRUE(DialogFileChooser::nameFiltersOf(std::nullopt).isEmpty());

    DialogFileChooser chooser;
    QStringList filters;
    QObject::connect(&chooser, &DialogFileChooser::openRequested,
                     [&](const QStringList& f, const QUrl&) { filters = f; });
    std::optional<std::optional<QString>> got;
    const files::FileTypeGroup json{QStringLiteral("JSON 数据文件 (*.json)"), {QStringLiteral("json")}};
    auto ask = [&]() -> QCoro::Task<> { got = co_await chooser.chooseOpenFile(json); };
    ask();
    EXPECT_EQ(filters, QStringList{QStringLiteral("JSON 数据文件 (*.json)")});
    chooser.chosen(QUrl::fromLocalFile(QStringLiteral("/tmp/a.json")));
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, std::optional<QString>(QStringLiteral("/tmp/a.json")));

    got.reset();
    ask();
    chooser.dismissed();
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, std::nullopt);

    // Ended at once, as dismissed: the wait holds an answer, and no path.
    got.reset();
    ask();
    chooser.dismissAll();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, std::nullopt);

    // A chooser that goes while asked ends its question the same way.
    {
        auto gone = std::make_unique<DialogFileChooser>();
        std::optional<std::optional<QString>> answer;
        auto askGone = [&]() -> QCoro::Task<> {
            answer = co_await gone->chooseSaveLocation(QStringLiteral("a.json"), json);
        };
        askGone();
        EXPECT_FALSE(answer.has_value());
        gone.reset();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, std::nullopt);
    }

    bool failed = false;
    auto failing = [&]() -> QCoro::Task<> {
        try {
            co_await chooser.chooseSaveLocation(QStringLiteral("a.json"), std::nullopt);
        } catch (const Failure& f) {
            failed = f.message() == QStringLiteral("无法打开文件对话框");
        }
    };
    failing();
    chooser.unavailable();
    EXPECT_TRUE(waitUntil([&] { return failed; }));
}

} // namespace
} // namespace zm::test

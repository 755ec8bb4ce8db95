// A ledger for tests in a few lines: books, categories, tags, currencies,
// accounts (credit cards with their billing settings included) and records,
// each written through the synchronous body of the command its service runs,
// with the journal row, so the rows, balances and links are what the
// application itself writes.
//
//   test::LedgerBuilder b(conn);
//   const qint64 cash = b.account(QStringLiteral("现金"), 100000);
//   const QString lunch = b.expense(cash, 3580, localMs(2024, 3, 5, 12), {.remark = QStringLiteral("午餐")});
//   b.refund(lunch, cash, 1000, localMs(2024, 3, 6));
//
// The builder works on a connection the caller holds: a file opened with
// `openLedgerFile`, a fixture's connection, or the connection of one write
// unit (`buildLedger(database, fn)` runs `fn` in one unit of an AppDatabase
// and returns what it returns). Every refusal of a command is thrown as the
// service throws it (a `Failure`), so a test that sets up something the
// application would refuse fails at once.
//
// Plan tables (periodic rules, reminders, savings plans, fixed
// deposits) have no service writing them yet; their builders join this file
// with their services.
#pragma once

#include "data/budget/budget_service.h"
#include "data/catalog/catalog_service.h"
#include "data/catalog/currency_service.h"
#include "data/db/connection.h"
#include "data/db/schema_check.h"
#include "data/db/seed.h"
#include "data/command/command.h"
#include "data/debt/debt_service.h"
#include "data/installment/installment_service.h"
#include "data/ledger/ledger_service.h"
#include "data/periodic/periodic_service.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/asset_extra.h"
#include "support/test_support.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace zm::test {

// 2026-01-01 08:00 in Shanghai: the builder's clock unless a test gives one.
inline constexpr qint64 kBuilderNow = 1767225600000;

// Opens (creating and seeding when new) the database file at `path` on a
// connection of its own, as the application's first start would. The
// connection is opened before it is returned.
inline std::unique_ptr<db::Connection> openLedgerFile(const QString& path, qint64 createdAtMs = kBuilderNow)
{
    auto conn = std::make_unique<db::Connection>(path, nullptr, [createdAtMs](db::Connection& c) {
        db::checkSchema(
            c, [createdAtMs] { return createdAtMs; }, db::seedDefaults);
    });
    conn->ensureOpen();
    return conn;
}

// What an account is made with beyond its name and opening balance.
struct LedgerAccountOptions {
    std::optional<QString> currency{}; // none: the anchor currency
    qint64 kind = ledger::kOrdinaryAccountType;
    bool countedInTotals = true;
    std::optional<qint64> limitMinor{}; // a credit limit
    std::optional<QString> creditInfo{}; // the card's billing settings as stored
    std::optional<QString> remark{};
};

// A credit card's billing settings (the stored "credit_info" keys).
struct LedgerCardBilling {
    qint64 billDay = 1; // 1..31, -2 the last day of the month
    qint64 repaymentDay = 20; // -1 none
    bool repaymentAfterBillDay = false;
    qint64 limitMinor = 0;
};

// What a record is made with beyond its account, amount and time.
struct LedgerRecordOptions {
    qint64 bookId = ledger::kDefaultBookId;
    std::optional<qint64> categoryId{}; // none: the book's first category of the record's kind
    QString remark{};
    QStringList tagIds{};
    std::optional<QString> id{}; // none: a random UUID
    bool excludeBudget = false;
};

class LedgerBuilder {
public:
    using AccountOptions = LedgerAccountOptions;
    using CardBilling = LedgerCardBilling;
    using RecordOptions = LedgerRecordOptions;

    explicit LedgerBuilder(db::Connection& conn, qint64 nowMs = kBuilderNow) : m_conn(conn), m_now(nowMs) {}

    db::Connection& connection() { return m_conn; }
    qint64 now() const { return m_now; }

    // ---- books, categories, tags ----

    // A book with the sixteen default categories; returns its id.
    qint64 book(const QString& name, int startDay = 1)
    {
        return runCommandIn(m_conn, m_now, nextCommandId(), catalog::CatalogService::createBookCommand(name, startDay))
            .toLongLong();
    }
    void makeCurrent(qint64 bookId)
    {
        runCommandIn(m_conn, m_now, nextCommandId(), catalog::CatalogService::setCurrentBookCommand(bookId));
    }

    // A category appended after its siblings (`parentId` -1: top level).
    qint64 category(qint64 bookId, const QString& name, catalog::CategoryType type = catalog::CategoryType::expense,
                    qint64 parentId = catalog::kTopLevelCategory)
    {
        return runCommandIn(
                   m_conn, m_now, nextCommandId(),
                   catalog::CatalogService::createCategoryCommand(
                       bookId, catalog::CategoryDraft{.name = name, .type = qint64(type), .parentId = parentId}))
            .toLongLong();
    }

    // Hides or shows a category.
    void categoryHidden(qint64 categoryId, bool hidden = true)
    {
        runCommandIn(m_conn, m_now, nextCommandId(),
                     catalog::CatalogService::setCategoryHiddenCommand(categoryId, hidden));
    }

    // ---- budgets ----

    // The total budget of (book, section); returns its id.
    qint64 totalBudget(qint64 bookId, const QString& section, qint64 amountMinor, bool autoCopy = false,
                       bool forward = false)
    {
        return runCommandIn(m_conn, m_now, nextCommandId(),
                            budget::BudgetService::upsertTotalBudgetCommand(bookId, section, BigInt(amountMinor),
                                                                            autoCopy, forward))
            .toLongLong();
    }
    // An expense-category (raising the total to the tree) or savings budget.
    qint64 categoryBudget(qint64 bookId, const QString& section, qint64 categoryId, budget::BudgetType type,
                          qint64 amountMinor, bool autoCopy = false, bool forward = false)
    {
        return runCommandIn(m_conn, m_now, nextCommandId(),
                            budget::BudgetService::upsertCategoryBudgetCommand(bookId, section, categoryId, type,
                                                                               BigInt(amountMinor), autoCopy, forward))
            .toLongLong();
    }

    // The book's budget mode.
    void budgetMode(qint64 bookId, ledger::BudgetMode mode)
    {
        runCommandIn(m_conn, m_now, nextCommandId(), budget::BudgetService::setBudgetModeCommand(bookId, mode));
    }

    // The book's first top-level category of the type (by sort, then id);
    // -1 when it has none.
    qint64 firstCategory(qint64 bookId = ledger::kDefaultBookId,
                         catalog::CategoryType type = catalog::CategoryType::expense)
    {
        qint64 id = -1;
        m_conn.forEachRow(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = ?1 AND type = ?2 "
                                         "AND parent_cat_id = -1 ORDER BY sort, id LIMIT 1"),
                          {bookId, qint64(type)}, [&id](const db::RowCursor& row) { id = row.integer(0); });
        return id;
    }

    QString tagGroup(const QString& name)
    {
        return runCommandIn(
            m_conn, m_now, nextCommandId(),
            catalog::CatalogService::createTagCommand(catalog::TagDraft{.name = name, .isGroup = true}));
    }
    QString tag(const QString& name, std::optional<QString> groupId = std::nullopt)
    {
        return runCommandIn(m_conn, m_now, nextCommandId(),
                            catalog::CatalogService::createTagCommand(
                                catalog::TagDraft{.name = name, .isGroup = false, .parentGroupId = groupId}));
    }

    // ---- currencies ----

    // Adds or replaces a currency with its rate to the anchor (units per CNY).
    void currency(const QString& code, const QString& rateToAnchor, const QString& name = {})
    {
        runCommandIn(m_conn, m_now, nextCommandId(),
                     catalog::CurrencyService::saveCurrencyCommand(
                         code,
                         catalog::CurrencyDraft{
                             .name = name.isEmpty() ? code : name, .symbol = code, .rateToAnchor = rateToAnchor}));
    }
    catalog::OnlineRateSettings onlineRateSettings(const catalog::OnlineRateSettings& settings)
    {
        return catalog::OnlineRateSettings::parse(runCommandIn(
            m_conn, m_now, nextCommandId(), catalog::CurrencyService::saveOnlineRateSettingsCommand(settings)));
    }

    // ---- accounts ----

    qint64 account(const QString& name, qint64 openingMinor = 0, const AccountOptions& options = {})
    {
        ledger::NewAsset asset;
        asset.fields.name = name;
        asset.fields.currency = options.currency;
        asset.fields.countedInTotals = options.countedInTotals;
        if (options.limitMinor)
            asset.fields.limit = Money::minor(*options.limitMinor);
        asset.fields.creditInfo = options.creditInfo;
        asset.fields.remark = options.remark;
        asset.openingBalance = Money::minor(openingMinor);
        asset.kind = options.kind;
        return runCommandIn(m_conn, m_now, nextCommandId(), ledger::createAssetCommand(asset)).toLongLong();
    }

    // A credit card (kind 6) with its billing settings and limit.
    qint64 creditCard(const QString& name, const CardBilling& billing = {}, qint64 openingMinor = 0)
    {
        AccountOptions options;
        options.kind = ledger::kCreditAccountType;
        options.limitMinor = billing.limitMinor;
        options.creditInfo = cardBillingInfo(billing);
        return account(name, openingMinor, options);
    }

    static std::optional<QString> cardBillingInfo(const CardBilling& billing)
    {
        ledger::CreditInfo info;
        info.setBillDay(billing.billDay);
        info.setRepaymentDay(billing.repaymentDay);
        info.setRepaymentAfterBillDay(billing.repaymentAfterBillDay);
        return info.encode();
    }

    // ---- records ----

    // Saves the draft as the record editor does; returns the record id.
    QString record(const ledger::RecordDraft& draft, std::optional<QString> id = std::nullopt)
    {
        std::function<QString()> newId;
        if (id)
            newId = [id] { return *id; };
        return runCommandIn(m_conn, m_now, nextCommandId(),
                            ledger::LedgerService::createRecordCommand(draft, std::move(newId)));
    }

    QString expense(qint64 accountId, qint64 minor, qint64 time, const RecordOptions& options = {})
    {
        ledger::RecordDraft d = draft(ledger::recordTypeCode(ledger::RecordType::expense), minor, time, options,
                                      catalog::CategoryType::expense);
        d.assetId = accountId;
        return record(d, options.id);
    }

    QString income(qint64 accountId, qint64 minor, qint64 time, const RecordOptions& options = {})
    {
        ledger::RecordDraft d = draft(ledger::recordTypeCode(ledger::RecordType::income), minor, time, options,
                                      catalog::CategoryType::income);
        d.assetId = accountId;
        return record(d, options.id);
    }

    QString transfer(qint64 fromId, qint64 toId, qint64 minor, qint64 time,
                     std::optional<qint64> feeMinor = std::nullopt, const RecordOptions& options = {})
    {
        ledger::RecordDraft d =
            draft(ledger::recordTypeCode(ledger::RecordType::transfer), minor, time, options, std::nullopt);
        d.fromAssetId = fromId;
        d.toAssetId = toId;
        if (feeMinor)
            d.fee = Money::minor(*feeMinor);
        return record(d, options.id);
    }

    // A reimbursable expense paid from `accountId`.
    QString reimbursable(qint64 accountId, qint64 minor, qint64 time, const RecordOptions& options = {})
    {
        ledger::RecordDraft d = draft(ledger::recordTypeCode(ledger::RecordType::reimbursableExpense), minor, time,
                                      options, catalog::CategoryType::expense);
        d.fromAssetId = accountId;
        return record(d, options.id);
    }

    // A refund of `originId` into `accountId`; returns the refund's id.
    QString refund(const QString& originId, qint64 accountId, qint64 minor, qint64 time, const QString& remark = {})
    {
        return runCommandIn(
            m_conn, m_now, nextCommandId(),
            ledger::addRefundCommand(originId, ledger::ChildRecordDraft{Money::minor(minor), accountId, time, remark}));
    }

    // A reimbursement receipt of `originId` into `accountId`; returns its id.
    QString reimbursement(const QString& originId, qint64 accountId, qint64 minor, qint64 time,
                          const QString& remark = {})
    {
        return runCommandIn(m_conn, m_now, nextCommandId(),
                            ledger::addReimbursementCommand(
                                originId, ledger::ChildRecordDraft{Money::minor(minor), accountId, time, remark}));
    }

    // Sets an account's status (0 open, 1 hidden, 2 settled).
    void accountStatus(qint64 accountId, qint64 status)
    {
        runCommandIn(m_conn, m_now, nextCommandId(), ledger::setAssetStatusCommand(accountId, status));
    }

    // A loan through the debt service's create command; returns its id.
    qint64 debt(const debt::DebtDraft& draft)
    {
        return runCommandIn(m_conn, m_now, nextCommandId(), debt::DebtService::createDebtCommand(draft)).toLongLong();
    }
    // Any other debt command (repayment, added principal, settle, ...);
    // returns its journalled result.
    QString debtCommand(const Command& command) { return runCommandIn(m_conn, m_now, nextCommandId(), command); }

    // A periodic rule through the save command (`id`: an edit); returns its id.
    qint64 periodic(const periodic::PeriodicDraft& draft, std::optional<qint64> id = std::nullopt)
    {
        return runCommandIn(m_conn, m_now, nextCommandId(), periodic::PeriodicService::saveCommand(draft, id))
            .toLongLong();
    }
    // An instalment plan through the instalment service's create command
    // (with `catchUpNow`, posted up to the builder's clock); returns its id.
    qint64 installment(const installment::InstallmentDraft& draft)
    {
        return runCommandIn(m_conn, m_now, nextCommandId(),
                            installment::InstallmentService::createInstallmentCommand(draft))
            .toLongLong();
    }
    // Any other instalment command; returns its journalled result.
    QString installmentCommand(const Command& command) { return runCommandIn(m_conn, m_now, nextCommandId(), command); }

private:
    ledger::RecordDraft draft(int type, qint64 minor, qint64 time, const RecordOptions& options,
                              std::optional<catalog::CategoryType> categoryType)
    {
        ledger::RecordDraft d;
        d.type = ledger::recordTypeOf(type);
        d.money = Money::minor(minor);
        d.bookId = options.bookId;
        d.recordTime = time;
        if (options.categoryId)
            d.categoryId = *options.categoryId;
        else if (categoryType)
            d.categoryId = firstCategory(options.bookId, *categoryType);
        d.remark = options.remark;
        d.tagIds = options.tagIds;
        d.excludeBudget = options.excludeBudget;
        return d;
    }

    // A fresh id per command: builders over one file never replay or
    // contradict each other's commands.
    static QString nextCommandId()
    {
        return QStringLiteral("builder-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    db::Connection& m_conn;
    qint64 m_now;
};

// Runs `fn(builder)` in one write unit of `database` (one transaction) with
// the database's clock, waits for it and returns what `fn` returns; rethrows
// its Failure (nothing is written then).
template <typename F>
auto buildLedger(std::shared_ptr<db::AppDatabase> database, F fn)
{
    const qint64 now = database->clock();
    using Result = std::invoke_result_t<F, LedgerBuilder&>;
    if constexpr (std::is_void_v<Result>) {
        await(database->write([fn, now](db::Connection& c) {
            LedgerBuilder b(c, now);
            fn(b);
            return 0;
        }));
    } else {
        return await(database->write([fn, now](db::Connection& c) {
            LedgerBuilder b(c, now);
            return fn(b);
        }));
    }
}

} // namespace zm::test

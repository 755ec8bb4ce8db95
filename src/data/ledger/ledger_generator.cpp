/*
 * Fills a ledger database with generated data that follows from the seed, the end time and the
 * sizes in the options. Books, categories, tags and accounts come first, and their ids are kept in
 * vectors from which the later steps pick at random. Ordinary records share one random engine, so
 * adding, dropping or reordering a draw changes everything drawn after it; the card plans and the
 * crowded records use engines of their own. Records reach the database through the record save,
 * through ledger commands, or as direct inserts that apply their balance effects by hand.
 * generateLedgerFile prepares a fresh file before the same run.
 */
#include "data/ledger/ledger_generator.h"

#include "data/db/schema_check.h"
#include "data/db/seed.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/currency_table.h"
#include "data/db/tables/installment_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/tag_table.h"
#include "data/ledger/account_commands.h"
#include "data/ledger/ledger_generator_plans.h"
#include "data/ledger/ledger_service.h"
#include "data/ledger/record_save.h"
#include "domain/installment/installment_rules.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/asset_extra.h"

#include <QDateTime>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <random>

namespace zm::ledger {

namespace {

// A year here is 365 days, leap days ignored, so a three-year span is 1095 days. The LL suffix
// matters: the product, 31,536,000,000, does not fit in 32 bits.
constexpr qint64 kYearMs = 365LL * 24 * 3600 * 1000;
// The longest month, the room one instalment period takes.
constexpr qint64 kMonthSlotMs = 31LL * 24 * 3600 * 1000;

// Serves a single run, since the id vectors and counters only grow. Two layouts are relied on
// throughout: book ids run from 1 without gaps, and the last eight entries of m_accounts are the
// foreign currency accounts.
class Generator {
public:
    Generator(db::Connection& db, const LedgerGeneratorOptions& options)
        : m_db(db), m_options(options), m_rng(options.seed)
    {}

    GeneratedLedger run()
    {
        // The order is a dependency chain. Instalment plans index m_cards modulo its size, and
        // record drafts pick from the books, accounts and tags, so those vectors must be filled
        // first.
        m_db.transaction([&] {
            addCurrencies();
            addBooksAndCategories();
            addTags();
            addAccounts();
            addInstallmentPlans();
            addRecords();
            // After the ordinary records and with a random source of their
            // own, so that the plans never change those.
            if (m_options.plans) {
                // Rows written by these two calls do not enter m_count, so they come on top of the
                // requested number of records.
                addCreditCardPlans();
                addOtherPlans();
            }
            // Runs after addRecords has finished its loop, so these rows are also extra and cannot
            // shorten the ordinary ones.
            addCrowdedRecords();
        });
        GeneratedLedger out;
        // Counted in the table and not taken from m_count, which misses the purchases and
        // repayments of the card plans. Rows that were there before the run are included.
        out.records =
            int(m_db.select(QStringLiteral("SELECT COUNT(*) AS n FROM record")).front().intValue(u"n").value_or(0));
        // 46 plain accounts and 4 cards, plus the billing cards of the plans: with two of those
        // the result is 52.
        out.accounts = int(m_accounts.size() + m_cards.size()) + m_creditCards;
        out.books = int(m_books.size());
        out.creditCards = m_creditCards;
        out.loans = m_planCounts.loans;
        out.fixedDeposits = m_planCounts.fixedDeposits;
        out.savingsPlans = m_planCounts.savingsPlans;
        out.periodicRules = m_planCounts.periodicRules;
        out.reminders = m_planCounts.reminders;
        out.budgets = m_planCounts.budgets;
        return out;
    }

private:
    // Both lists mix top categories with their children, so a pick may land on either level.
    struct Book {
        qint64 id = 0;
        std::vector<qint64> expenseCats;
        std::vector<qint64> incomeCats;
    };

    // Gives 0 to n - 1. n must be at least 1, because the distribution is undefined for an empty
    // range; the vectors picked from must therefore not be empty.
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_rng)); }
    // chance(40) holds for the draws 0 to 39. It uses up a draw whatever the outcome.
    bool chance(int percent) { return pick(100) < percent; }
    // Both ends are included and low must not exceed high. The standard leaves the distribution's
    // algorithm to the library, so the same seed may give other values with another standard
    // library.
    qint64 amount(qint64 low, qint64 high) { return std::uniform_int_distribution<qint64>(low, high)(m_rng); }

    // Ids come from the shared engine, so a run repeats its ids too, and each id taken moves the
    // sequence on by sixteen draws.
    QString nextId() { return generatedUuid(m_rng); }

    // Takes the engine as a parameter so that the steps with their own random source can make ids
    // without touching m_rng.
    static QString generatedUuid(std::mt19937_64& rng)
    {
        quint8 bytes[16];
        for (auto& b : bytes)
            b = quint8(rng() & 0xff);
        // Keeps the low four bits and fixes the high ones: 0xAB becomes 0x4B.
        bytes[6] = quint8((bytes[6] & 0x0f) | 0x40); // version 4
        // Keeps the low six bits and sets the top two to binary 10: 0xFF becomes 0xBF.
        bytes[8] = quint8((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
        return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16))
            .toString(QUuid::WithoutBraces);
    }

    // An upsert, so a currency row that already exists under the code does not stop the run. The
    // rates are passed as decimal text and never go through a floating point number.
    void addCurrencies()
    {
        const std::pair<const char*, const char*> rates[] = {{"USD", "0.1388"}, {"JPY", "21.05"}};
        for (const auto& [code, rate] : rates)
            m_db.upsert(db::CurrenciesTable(),
                        db::CurrenciesCompanion{.code = QString::fromLatin1(code),
                                                .name = QString::fromLatin1(code),
                                                .symbol = QString::fromLatin1(code),
                                                .rateToAnchor = QString::fromLatin1(rate),
                                                .anchorCode = QStringLiteral("CNY")});
    }

    // Makes at least one book, even when the options ask for none. Book 1 is not inserted, so it
    // must already exist with both expense and income categories; otherwise the lists that drafts
    // pick from stay empty.
    void addBooksAndCategories()
    {
        for (int b = 0; b < std::max(1, m_options.books); ++b) {
            Book book;
            // Ties the id to the position in m_books, which bookOf uses to look a book up.
            book.id = b + 1;
            if (b > 0) {
                // Plain SQL: GCC 12 at -O3 takes the absent columns of a partial
                // account_book companion for uninitialised reads (-Werror).
                m_db.execute(QStringLiteral("INSERT INTO account_book (id, name, sort, create_date) VALUES (?1, ?2, "
                                            "?3, ?4)"),
                             {book.id, QStringLiteral("账本 %1").arg(b + 1), qint64(b + 1), m_options.endMs});
            }
            // Only top categories are read. Book 1 brings its own, while a newly inserted book
            // normally has none and takes the copying branch below.
            auto tops =
                m_db.select(QStringLiteral("SELECT id, type, name FROM record_category WHERE account_book_id = ?1 "
                                           "AND parent_cat_id = -1 ORDER BY sort, id"),
                            {book.id});
            if (tops.empty()) {
                // A new book gets the same sixteen categories as the first.
                auto first =
                    m_db.select(QStringLiteral("SELECT name, type, sort FROM record_category WHERE "
                                               "account_book_id = 1 AND parent_cat_id = -1 ORDER BY sort, id"));
                for (const auto& row : first)
                    m_db.insert(db::RecordCategoriesTable(),
                                db::RecordCategoriesCompanion{.name = row.textValue(u"name").value_or(QString()),
                                                              .type = row.intValue(u"type").value_or(0),
                                                              .sort = row.intValue(u"sort").value_or(0),
                                                              .accountBookId = book.id});
                // Read again because the loop below needs the ids the inserts produced, in the
                // same order as for book 1.
                tops =
                    m_db.select(QStringLiteral("SELECT id, type, name FROM record_category WHERE account_book_id = ?1 "
                                               "AND parent_cat_id = -1 ORDER BY sort, id"),
                                {book.id});
            }
            for (const auto& top : tops) {
                const qint64 type = top.intValue(u"type").value_or(0);
                const qint64 parent = top.intValue(u"id").value_or(0);
                // Type 0 goes to the expense list and every other type to the income list.
                auto& list = type == 0 ? book.expenseCats : book.incomeCats;
                list.push_back(parent);
                // Each top category adds three ids to its list: itself and two children named with
                // the suffixes 1 and 2. Sixteen top categories thus give 48 ids over both lists.
                for (int s = 0; s < 2; ++s)
                    list.push_back(
                        m_db.insert(db::RecordCategoriesTable(),
                                    db::RecordCategoriesCompanion{.name = top.textValue(u"name").value_or(QString())
                                                                      + QStringLiteral("·%1").arg(s + 1),
                                                                  .type = type,
                                                                  .sort = qint64(s),
                                                                  .parentCatId = parent,
                                                                  .accountBookId = book.id}));
            }
            m_books.push_back(std::move(book));
        }
    }

    // Tag ids are fixed texts numbered across both groups: g = 1 and t = 2 give "t8", named by
    // names[7].
    void addTags()
    {
        const char16_t* groups[] = {u"场景", u"成员"};
        const char16_t* names[] = {u"出差", u"旅行", u"聚餐", u"网购", u"装修",
                                   u"自己", u"家人", u"孩子", u"父母", u"朋友"};
        for (int g = 0; g < 2; ++g) {
            const QString group = QStringLiteral("g%1").arg(g + 1);
            m_db.insert(
                db::TagsTable(),
                db::TagsCompanion{
                    .tagId = group, .name = QString::fromUtf16(groups[g]), .sort = qint64(g), .parent = qint64(1)});
            for (int t = 0; t < 5; ++t) {
                const QString id = QStringLiteral("t%1").arg(g * 5 + t + 1);
                m_db.insert(db::TagsTable(),
                            db::TagsCompanion{.tagId = id,
                                              .name = QString::fromUtf16(names[g * 5 + t]),
                                              .sort = qint64(t),
                                              .parentTagId = std::optional<QString>(group)});
                // The group ids are left out, so the records drafted in this class carry child
                // tags only.
                m_tags << id;
            }
        }
    }

    // The same amount is stored as the balance and as the initial money, as for an account no
    // record has touched yet. No currency is set for the CNY accounts.
    qint64 insertAccount(const QString& name, qint64 type, qint64 balance, const std::optional<QString>& currency,
                         int sort)
    {
        return m_db.insert(db::AssetsTable(),
                           db::AssetsCompanion{.name = name,
                                               .balanceMinor = BigInt(balance),
                                               .type = type,
                                               .createDate = m_options.endMs - m_options.years * kYearMs,
                                               .sort = qint64(sort),
                                               .initMoneyMinor = BigInt(balance),
                                               .currency = currency});
    }

    // The order of the loops is a contract: 38 CNY accounts, then four USD and four JPY. isForeign
    // and each use of end() - 8 treat the last eight as foreign, so a new CNY account must go in
    // before them. The cards live in m_cards and do not disturb this.
    void addAccounts()
    {
        int sort = 0;
        for (int i = 0; i < 38; ++i)
            m_accounts.push_back(
                insertAccount(QStringLiteral("账户 %1").arg(i + 1), i % 3, amount(0, 5000000), std::nullopt, sort++));
        for (int i = 0; i < 4; ++i)
            m_cards.push_back(insertAccount(QStringLiteral("信用卡 %1").arg(i + 1), 6, 0, std::nullopt, sort++));
        for (int i = 0; i < 4; ++i)
            m_accounts.push_back(insertAccount(QStringLiteral("美元 %1").arg(i + 1), 1, amount(0, 1000000),
                                               QStringLiteral("USD"), sort++));
        for (int i = 0; i < 4; ++i)
            m_accounts.push_back(insertAccount(QStringLiteral("日元 %1").arg(i + 1), 1, amount(0, 50000000),
                                               QStringLiteral("JPY"), sort++));
    }

    // The periods of a generated instalment plan over a span of `spanMs`:
    // 12, or as many monthly periods as fit with a month to spare when the
    // span is shorter; 0 when not even one fits.
    static qint64 installmentPeriodsFor(qint64 spanMs) { return std::clamp<qint64>(spanMs / kMonthSlotMs - 1, 0, 12); }

    // A few instalment plans on the credit cards, each with its principal
    // records posted period by period, all of them inside the generated span.
    void addInstallmentPlans()
    {
        const qint64 span = m_options.years * kYearMs;
        const qint64 start = m_options.endMs - span;
        // One year holds eleven slots of 31 days, one of which is kept spare, so it gives 10
        // periods; three years hold 35 and are capped at 12. A span of zero gives 0, and the step
        // ends before drawing anything.
        const qint64 periods = installmentPeriodsFor(span);
        if (periods == 0)
            return;
        // Lists every period as posted. The stored plan and the schedule builder both get this
        // list, and nextPeriod is set one past the end to agree with it.
        QList<qint64> credited;
        for (qint64 period = 1; period <= periods; ++period)
            credited << period;
        for (int p = 0; p < 4; ++p) {
            // Four plans over four cards give each card one plan; the modulo keeps the index valid
            // if there are fewer cards.
            const qint64 card = m_cards[size_t(p) % m_cards.size()];
            const qint64 principal = amount(120000, 1200000);
            // The plan and the month after its last period lie inside the span.
            const qint64 startMs = start + amount(0, span - (periods + 1) * kMonthSlotMs);
            // The plan is inserted before its records because their instalment key contains the
            // plan's id.
            const qint64 planId = m_db.insert(
                db::InstallmentsTable(),
                db::InstallmentsCompanion{
                    .name = QStringLiteral("分期 %1").arg(p + 1),
                    .principalMinor = BigInt(principal),
                    .periods = periods,
                    .chargeMinor = BigInt(0),
                    .chargeWay = 0,
                    .remainderIn = 0,
                    .calWay = 0,
                    .startDate = startMs,
                    .assetId = card,
                    .nextPeriod = periods + 1,
                    .nextPeriodDate = startMs,
                    .credited = std::optional<QString>(installment::encodeCreditedPeriods(credited, periods)),
                    .bookId = 1,
                    .createDate = startMs,
                    .exi = installment::InstallmentExtra::forNewPlan(true, false).encode()});
            // Uses the principal, period count, start and posted list that the plan row holds.
            // Change them in both places, or the records will no longer add up to the plan.
            const auto schedule = installment::buildInstallmentSchedule(
                installment::InstallmentRounding::floorMinor, 0, installment::FeeCharging::firstPeriod, periods,
                principal, installment::RemainderPeriod::first, startMs, credited);
            // One principal record per scheduled period, dated by the schedule and tied to the
            // plan by the key of plan id and period. These rows count towards the requested number
            // of records.
            for (const installment::InstallmentPeriodItem& item : schedule)
                insertWithEffects(db::RecordsCompanion{
                    .recordId = nextId(),
                    .type = qint64(RecordType::installmentPrincipal),
                    .subType = qint64(0),
                    .moneyMinor = item.principalMinor,
                    .remark = QStringLiteral("分期 %1").arg(p + 1),
                    .recordTime = item.dateMs,
                    .assetId = card,
                    .accountBookId = 1,
                    .installment = std::optional<QString>(installment::formatInstallmentRecordKey(planId, item.period)),
                    .createDate = std::optional<qint64>(item.dateMs)});
        }
    }

    // For rows that do not pass through saveRecordAction. The insert alone would leave the account
    // balances as they were, so the row's effects are applied here, with nothing on the "before"
    // side because the row is new.
    void insertWithEffects(const db::RecordsCompanion& row)
    {
        m_db.insert(db::RecordsTable(), row);
        ++m_count;
        applyNet(m_db, netEffects({}, {factsOfCompanion(row)}));
        touchAssets(m_db, {factsOfCompanion(row)});
    }

    // An expense draft in a random book, which the caller then turns into the kind it needs. The
    // category comes from the same book as bookId; a caller that changes one must keep the two in
    // step.
    RecordDraft baseDraft(qint64 time)
    {
        const Book& book = m_books[size_t(pick(int(m_books.size())))];
        RecordDraft d;
        d.bookId = book.id;
        d.recordTime = time;
        d.categoryId = book.expenseCats[size_t(pick(int(book.expenseCats.size())))];
        d.assetId = m_accounts[size_t(pick(int(m_accounts.size())))];
        d.remark = chance(40) ? QStringLiteral("备注 %1").arg(pick(500)) : QString();
        if (chance(20))
            d.tagIds = {m_tags[pick(int(m_tags.size()))]};
        // Replaces the account already drawn in about a tenth of the drafts. Cards are not in
        // m_accounts, so this is the only way a draft gets one.
        if (chance(10))
            d.assetId = m_cards[size_t(pick(int(m_cards.size())))];
        return d;
    }

    // A fee that is not zero is stored as a record of its own, hence the count of two. The save
    // runs with the record's own time, not the time of the run, and returns the id that addChild
    // links to.
    QString save(const RecordDraft& draft)
    {
        m_count += (draft.fee && !draft.fee->isZero()) ? 2 : 1;
        return saveRecordAction(m_db, SaveContext{draft.recordTime, [this] { return nextId(); }}, draft, std::nullopt);
    }

    // A child linked to `parentId` (a refund or a reimbursement receipt),
    // written as the refund and reimbursement services write it.
    void addChild(const QString& parentId, bool refund, qint64 childAmount, qint64 time, qint64 account)
    {
        // The parent is used without a test, so parentId must name a record that is already
        // stored.
        const auto parent = findRecord(m_db, parentId);
        const QString childId = nextId();
        // The link is kept on both sides: the child names its parent as origin here, and the
        // parent gets an entry for the child further down.
        RecordRelations childRelations;
        BillLinks origin;
        origin.originId = parentId;
        if (refund)
            childRelations.setRefunds(origin);
        else
            childRelations.setReimbursements(origin);
        // A refund keeps the parent's type and is stored negative, so refunding 300 writes -300. A
        // receipt has its own type and stays positive. Book, category and exclusion flags are
        // copied from the parent.
        insertWithEffects(db::RecordsCompanion{.recordId = childId,
                                               .type = refund ? parent->type : qint64(RecordType::reimbursementReceipt),
                                               .subType = qint64(refund ? -1 : 1),
                                               .moneyMinor = BigInt(refund ? -childAmount : childAmount),
                                               .remark = refund ? QStringLiteral("退款") : QStringLiteral("报销到账"),
                                               .recordTime = time,
                                               .recordCatId = parent->recordCatId,
                                               .assetId = account,
                                               .accountBookId = parent->accountBookId,
                                               .excludeBudget = parent->excludeBudget,
                                               .excludeExIn = parent->excludeExIn,
                                               .relInfo = childRelations.encode(),
                                               .createDate = std::optional<qint64>(time)});
        RecordRelations relations = RecordRelations::parse(parent->relInfo);
        // Starts from the links the parent already has, so a further child is appended and does
        // not replace the earlier ones.
        BillLinks links = (refund ? relations.refunds() : relations.reimbursements()).value_or(BillLinks{});
        LinkedBill bill;
        bill.childId = childId;
        bill.amountMinor = childAmount;
        // Account amount and base amount are both the child's amount in CNY. That holds only
        // because the callers pass CNY accounts: refunds are skipped for foreign ones, and
        // receipts go to the first account.
        bill.accountCurrency = QStringLiteral("CNY");
        bill.accountMinor = childAmount;
        bill.baseCurrency = QStringLiteral("CNY");
        bill.baseMinor = childAmount;
        links.links.push_back(bill);
        if (refund)
            relations.setRefunds(links);
        else
            relations.setReimbursements(links);
        writeRelations(m_db, parentId, relations);
    }

    void addRecords()
    {
        // The step below spreads the records over the span. For one year and 10,000 records it is
        // 31,536,000,000 * 1.09 / 10,000 = 3,437,424 ms, about 57 minutes.
        const qint64 span = std::max(1, m_options.years) * kYearMs;
        // About 1.09 rows per step: fees, refunds and receipts come along.
        const qint64 step = std::max<qint64>(1, qint64(double(span) * 1.09 / std::max(1, m_options.records)));
        qint64 time = m_options.endMs - span;
        // The instalment rows are already in the count. Every extra row below is guarded by
        // count() + 1 < records, so the loop does not overshoot: with 100 requested, a transfer at
        // 98 may bring a fee and end at 100, while at 99 it may not.
        while (count() < m_options.records) {
            // The gap varies from half a step to one and a half, so it averages one step.
            time += amount(step / 2, step + step / 2);
            const int kind = pick(100);
            // The random gaps can run past the end; such records are placed at endMs itself.
            RecordDraft d = baseDraft(std::min(time, m_options.endMs));
            // Splits the draw 0 to 99 into 70% with the draft's default type, 12% income, 14%
            // transfers and 4% reimbursable expenses.
            if (kind < 70) {
                d.money = Money::minor(amount(100, 50000));
                const QString id = save(d);
                // The refund is at least 1 and at most the stored amount, one minute later on the
                // same account. Foreign accounts are left out because addChild writes CNY amounts.
                if (d.assetId != kNoAccount && !isForeign(d.assetId) && chance(4) && count() + 1 < m_options.records)
                    addChild(id, true, amount(1, storageMinor(d.money.units())), d.recordTime + 60000, d.assetId);
            } else if (kind < 82) {
                d.type = RecordType::income;
                const Book& book = bookOf(d.bookId);
                // Replaces the expense category of the draft with an income one from the same
                // book.
                d.categoryId = book.incomeCats[size_t(pick(int(book.incomeCats.size())))];
                d.money = Money::minor(amount(1000, 2000000));
                save(d);
            } else if (kind < 96) {
                d.type = RecordType::transfer;
                // The drafted account, possibly a card, becomes the source. assetId is then
                // cleared, since a transfer names its accounts by the from and to fields.
                d.fromAssetId = d.assetId;
                d.assetId = kNoAccount;
                // Draws again until the two sides differ, which ends because m_accounts holds many
                // accounts. The target is never a card.
                do {
                    d.toAssetId = m_accounts[size_t(pick(int(m_accounts.size())))];
                } while (d.toAssetId == d.fromAssetId);
                d.money = Money::minor(amount(1000, 500000));
                if (chance(30) && count() + 1 < m_options.records)
                    d.fee = Money::minor(amount(1, 1000));
                save(d);
            } else {
                d.type = RecordType::reimbursableExpense;
                // The receipt is written in CNY to the first account, so a foreign expense account
                // is swapped for that one.
                if (isForeign(d.assetId))
                    d.assetId = m_accounts.front();
                d.money = Money::minor(amount(1000, 300000));
                const QString id = save(d);
                // A receipt covers the whole expense and arrives one day later.
                if (chance(60) && count() + 1 < m_options.records)
                    addChild(id, false, storageMinor(d.money.units()), d.recordTime + 86400000, m_accounts.front());
            }
        }
    }

    // Credit cards with billing settings (kPlanProportions), each created
    // through the account command, with a year of purchases and monthly
    // repayments saved through the record command, journal rows included.
    void addCreditCardPlans()
    {
        // Unsigned arithmetic wraps, so any seed is valid. The multiplier and offset differ from
        // those in addCrowdedRecords, which keeps the two engines on different seeds.
        std::mt19937_64 rng(std::uint64_t(m_options.seed) * 0x9E3779B97F4A7C15ULL + 0x5EED);
        auto between = [&rng](qint64 low, qint64 high) {
            return std::uniform_int_distribution<qint64>(low, high)(rng);
        };
        // Holds the engine by reference, so each command built with it must run while this method
        // is active, as they all do here.
        auto newId = [&rng] { return generatedUuid(rng); };
        const qint64 spanStart = m_options.endMs - std::max(1, m_options.years) * kYearMs;
        // Day and month bounds follow the machine's local time zone, so the same options can give
        // other dates elsewhere. An end in March makes April of the year before the first of the
        // twelve months.
        const QDate endDay = QDateTime::fromMSecsSinceEpoch(m_options.endMs).date();
        const QDate firstMonth = QDate(endDay.year(), endDay.month(), 1).addMonths(-11);
        const qint64 createdAt = std::max(spanStart, firstMonth.startOfDay(Qt::LocalTime).toMSecsSinceEpoch());
        const Book& book = m_books.front();
        // Drops the eight foreign accounts, so repayments are paid from CNY accounts.
        const std::vector<qint64> cnyAccounts(m_accounts.begin(), m_accounts.end() - 8);
        // One card for each full 25,000 records and at least one: 60,000 records give two.
        const int cards = std::max(1, m_options.records / 25000);
        for (int c = 0; c < cards; ++c) {
            const qint64 billDay = between(1, 28);
            CreditInfo info;
            info.setBillDay(billDay);
            // Twenty days after the bill day, wrapping within 28 so that the day exists in every
            // month: 5 gives 25, and 20 gives 12.
            info.setRepaymentDay((billDay + 19) % 28 + 1);
            NewAsset card;
            card.kind = kCreditAccountType;
            card.fields.name = QStringLiteral("账单卡 %1").arg(c + 1);
            card.fields.limit = Money::minor(between(2000000, 10000000));
            card.fields.creditInfo = info.encode();
            // The command's result is the new account's id as text. Command ids must be unique
            // within the database, because a repeated id returns the stored result and creates
            // nothing; that is why those below include card, month and purchase number.
            const qint64 cardId =
                runCommandIn(m_db, createdAt, QStringLiteral("generator-card-%1").arg(c + 1), createAssetCommand(card))
                    .toLongLong();
            ++m_creditCards;
            qint64 owed = 0; // the month before's purchases
            for (int m = 0; m < 12; ++m) {
                const QDate month = firstMonth.addMonths(m);
                const qint64 from = std::max(createdAt, month.startOfDay(Qt::LocalTime).toMSecsSinceEpoch());
                // The last millisecond of the month, or the end of the ledger if that comes first.
                const qint64 to =
                    std::min(m_options.endMs, month.addMonths(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch() - 1);
                // An empty range must not reach between(), whose lower bound may not exceed the
                // upper one. The amount owed is carried on to the next month.
                if (from > to)
                    continue;
                qint64 spent = 0;
                for (int k = 0; k < 15; ++k) {
                    RecordDraft d;
                    d.bookId = book.id;
                    d.recordTime = between(from, to);
                    d.categoryId = book.expenseCats[size_t(between(0, qint64(book.expenseCats.size()) - 1))];
                    d.assetId = cardId;
                    d.money = Money::minor(between(1000, 80000));
                    d.remark = QStringLiteral("刷卡消费");
                    // Adds up the amounts in stored units, so that the repayment equals what the
                    // card was charged.
                    spent += storageMinor(d.money.units());
                    runCommandIn(m_db, d.recordTime, QStringLiteral("generator-card-%1-%2-%3").arg(c + 1).arg(m).arg(k),
                                 LedgerService::createRecordCommand(d, newId));
                }
                // Pays all of the previous month's purchases at a random moment of this month. The
                // first month has nothing to pay, and the last month's purchases stay owed.
                if (owed > 0) {
                    RecordDraft d;
                    d.type = RecordType::transfer;
                    d.bookId = book.id;
                    d.recordTime = between(from, to);
                    d.fromAssetId = cnyAccounts[size_t(between(0, qint64(cnyAccounts.size()) - 1))];
                    d.toAssetId = cardId;
                    d.money = Money::minor(owed);
                    d.remark = QStringLiteral("信用卡还款");
                    runCommandIn(m_db, d.recordTime, QStringLiteral("generator-card-%1-%2-repay").arg(c + 1).arg(m),
                                 LedgerService::createRecordCommand(d, newId));
                }
                owed = spent;
            }
        }
    }

    // The records of the crowded month and day (LedgerGeneratorOptions),
    // saved through the record save like the ordinary ones.
    void addCrowdedRecords()
    {
        std::mt19937_64 rng(std::uint64_t(m_options.seed) * 0xD1B54A32D192ED03ULL + 0xC0FFEE);
        // The counterpart of pick() on this engine; n must be at least 1.
        const auto below = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        const QDate endDay = QDateTime::fromMSecsSinceEpoch(m_options.endMs).date();
        const qint64 monthStart = QDate(endDay.year(), endDay.month(), 1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        const qint64 dayStart = endDay.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        const Book& book = m_books.front();
        // Places n records evenly between from and the end without touching either: for n = 3 and
        // a span of 400 they fall at 100, 200 and 300. If n is zero, nothing is written.
        const auto spread = [&](int n, qint64 from, const QString& prefix) {
            const qint64 span = std::max<qint64>(0, m_options.endMs - from);
            for (int i = 0; i < n; ++i) {
                RecordDraft d;
                d.bookId = book.id;
                d.recordTime = from + qint64(double(span) * (i + 1) / (n + 1));
                d.categoryId = book.expenseCats[size_t(below(int(book.expenseCats.size())))];
                d.assetId = m_accounts[size_t(below(int(m_accounts.size()) - 8))]; // the CNY accounts
                d.money = Money::minor(std::uniform_int_distribution<qint64>(100, 50000)(rng));
                d.remark = below(100) < 40 ? QStringLiteral("%1 %2").arg(prefix).arg(below(500)) : QString();
                if (below(100) < 20)
                    d.tagIds = {m_tags[below(int(m_tags.size()))]};
                // Does the work of save() by hand, because save() would take the ids from m_rng.
                ++m_count;
                saveRecordAction(m_db, SaveContext{d.recordTime, [&rng] { return generatedUuid(rng); }}, d,
                                 std::nullopt);
            }
        };
        // Both calls share the engine, so a different number of month records also changes the day
        // records. The day lies within the month, so its records add to the month's total as well.
        spread(m_options.monthRecords, monthStart, QStringLiteral("本月"));
        spread(m_options.dayRecords, dayStart, QStringLiteral("今日"));
    }

    // Loans, deposits, savings plans, periodic rules, reminders and budgets
    // in the first book, after the cards (their own random source).
    void addOtherPlans()
    {
        generated::PlanContext context;
        context.seed = m_options.seed;
        context.endMs = m_options.endMs;
        context.records = m_options.records;
        const Book& book = m_books.front();
        context.bookId = book.id;
        context.expenseCategories = book.expenseCats;
        context.incomeCategories = book.incomeCats;
        // The plans get the CNY accounts only.
        context.cnyAccounts.assign(m_accounts.begin(), m_accounts.end() - 8);
        m_planCounts = generated::addGeneratedPlans(m_db, context);
    }

    // Decides by position, not by the stored currency, so it needs the layout addAccounts makes. A
    // card's id is not in the list and counts as not foreign.
    bool isForeign(qint64 account) const
    {
        return std::find(m_accounts.end() - 8, m_accounts.end(), account) != m_accounts.end();
    }

    const Book& bookOf(qint64 id) const { return m_books[size_t(id - 1)]; }

    int count() const { return m_count; }

    db::Connection& m_db;
    LedgerGeneratorOptions m_options;
    std::mt19937_64 m_rng;
    std::vector<Book> m_books;
    QStringList m_tags;
    std::vector<qint64> m_accounts;
    std::vector<qint64> m_cards;
    // Raised by save(), insertWithEffects() and the crowded records, but not by the card plans or
    // the other plans.
    int m_count = 0; // rows written to record
    int m_creditCards = 0;
    generated::PlanCounts m_planCounts;
};

} // namespace

qint64 generatorEndOf(const QDate& date, qint64 nowMs)
{
    // A past date gives its last local millisecond, and the current date gives nowMs, so nothing
    // lies in the future. Going by the start of the next day also gets days of 23 or 25 hours
    // right.
    return std::min(nowMs, date.addDays(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch() - 1);
}

// Works on a database that is already set up: the tables, book 1 and its top categories must be
// there.
GeneratedLedger generateLedger(db::Connection& db, const LedgerGeneratorOptions& options)
{
    return Generator(db, options).run();
}

GeneratedLedger generateLedgerFile(const QString& path, const LedgerGeneratorOptions& options)
{
    // SQLite keeps pending pages in the -wal file and its index in -shm. If left behind, they
    // could be matched with the new database, so they go along with the main file. A missing file
    // is no error here.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    // The start of the generated span serves as the clock for the setup, so the seeded rows are
    // not dated after the records.
    const qint64 createdAt = options.endMs - std::max(1, options.years) * kYearMs;
    db::Connection db(path, nullptr, [createdAt](db::Connection& c) {
        db::checkSchema(
            c, [createdAt] { return createdAt; }, db::seedDefaults);
    });
    // Opens the database and has it set up before the generator starts its own transaction, which
    // needs the seeded first book.
    db.ensureOpen();
    return generateLedger(db, options);
}

} // namespace zm::ledger

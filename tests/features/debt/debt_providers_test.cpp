// The loan screens' state over a ledger file: the book scope, the list view's
// lists and overview, the detail view following writes made elsewhere, and
// the release of the per-loan members once no screen watches them.
#include "data/debt/debt_service.h"
#include "features/debt/debt_providers.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::debt;
namespace {

// Runs the loan providers of one container against a ledger file in a temporary directory. A test
// seeds rows through buildLedger, reads providers through valueOf or valueWhen, and compares ids
// and amounts with what it seeded. valueOf awaits a single read, while valueWhen listens and polls
// snapshots until a condition holds, as a write needs time to reach a provider that already has a
// value. The database goes into the container before a test body runs, and the container must be
// idle before the database closes.
constexpr qint64 kProviderStart = 1767196800000; // 2026-01-01 00:00 in Shanghai

class DebtProvidersTest : public ::testing::Test {
protected:
    // The members declared further down are already built when this body runs, so both the
    // container and the open database exist here.
    DebtProvidersTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    ~DebtProvidersTest() override
    {
        // Provider work may still be using the database when a test body ends, so closing waits
        // until the container is idle.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    template <typename T>
    T valueOf(const fw::Provider<T>& p)
    {
        T out = await(container.read(p));
        return out;
    }
    // The provider's value once `done` holds for it (it is listened to meanwhile).
    template <typename T>
    T valueWhen(const fw::Provider<T>& p, const std::function<bool(const T&)>& done)
    {
        // The listener keeps the provider alive between polls. Its callback is empty because the
        // loop below looks at snapshots instead.
        const quint64 handle = container.listen(p.def, [] {});
        T out{};
        const bool reached = waitUntil([&] {
            const fw::ProviderSnapshot s = container.snapshot(p);
            // A provider that is loading again may still carry its earlier value, so having a
            // value is not enough to count.
            if (!s.hasValue || s.status == fw::ProviderStatus::loading)
                return false;
            // Stored before the condition is asked, so after a timeout the caller gets the last
            // loaded value, or a default T if none came.
            out = fw::detail::fromVariant<T>(s.value);
            return done(out);
        });
        container.unlisten(handle);
        EXPECT_TRUE(reached);
        return out;
    }

    // The amount also makes the name, so loan(…, 100) is 借贷100 with a principal of 100 minor
    // units. With no books given the draft names none, and the choice is left to the service.
    static DebtDraft loan(qint64 subType, qint64 minor, QList<qint64> books = {})
    {
        DebtDraft d;
        d.subType = subType;
        d.name = QStringLiteral("借贷%1").arg(minor);
        d.principal = Money::minor(minor);
        d.bookIds = std::move(books);
        d.startDateMs = kProviderStart;
        return d;
    }
    static QList<qint64> idsOf(const std::vector<DebtListItem>& items)
    {
        QList<qint64> out;
        for (const DebtListItem& i : items)
            out << i.asset.id;
        return out;
    }
    static QList<qint64> idsOf(const std::vector<db::Asset>& rows)
    {
        QList<qint64> out;
        for (const db::Asset& a : rows)
            out << a.id;
        return out;
    }

    // Order matters: the zone is set before the database opens, and destruction runs backwards, so
    // the container goes first and the directory outlives the database file.
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    // The database clock is fixed at kBuilderNow, which keeps the results independent of the day
    // the test runs.
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("debts.sqlite")), db::DatabaseOptions{[] { return kBuilderNow; }, {}});
    fw::ProviderContainer container;
};

TEST_F(DebtProvidersTest, ScopeFollowsTheCurrentBookAndTheAllBooksSwitch)
{
    struct Loans {
        qint64 book2, inBook1, unbound, inBook2;
    };
    const Loans l = buildLedger(database, [](LedgerBuilder& b) {
        Loans out;
        out.book2 = b.book(QStringLiteral("二"));
        out.inBook1 = b.debt(loan(ledger::kLoanSubTypeLent, 100, {1}));
        out.unbound = b.debt(loan(ledger::kLoanSubTypeLent, 200));
        // A loan whose draft names no book still gets bound to one on creation, so the unbound
        // case has to be made by removing the rows by hand.
        b.connection().execute(QStringLiteral("DELETE FROM asset_book WHERE asset_id = ?1"), {out.unbound});
        out.inBook2 = b.debt(loan(ledger::kLoanSubTypeLent, 300, {out.book2}));
        return out;
    });
    auto sorted = [](QList<qint64> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Nothing has been made current yet, and the scope is book 1: its own loan plus the unbound
    // one. The ids are sorted because the order is not under test here.
    EXPECT_EQ(sorted(idsOf(valueOf(scopedDebtsProvider))), (QList<qint64>{l.inBook1, l.unbound}));

    buildLedger(database, [&](LedgerBuilder& b) { b.makeCurrent(l.book2); });
    // Going from two rows to one is the sign that the switch has arrived. The unbound loan drops
    // out too: it shows with book 1, not with book 2.
    const auto inBook2 =
        valueWhen<std::vector<db::Asset>>(scopedDebtsProvider, [](const auto& rows) { return rows.size() == 1; });
    EXPECT_EQ(idsOf(inBook2), (QList<qint64>{l.inBook2}));

    DebtScreenState::toggleAllBooksScope(container);
    EXPECT_EQ(valueWhen<std::vector<db::Asset>>(scopedDebtsProvider, [](const auto& rows) { return rows.size() == 3; })
                  .size(),
              3u);
    DebtScreenState::toggleAllBooksScope(container);
    EXPECT_EQ(idsOf(valueWhen<std::vector<db::Asset>>(scopedDebtsProvider,
                                                      [](const auto& rows) { return rows.size() == 1; })),
              (QList<qint64>{l.inBook2}));

    // Both states are moved off their defaults first, the tab to 2 and the scope from off to on,
    // so that reset has something to undo.
    DebtScreenState::setStatusTab(container, 2);
    DebtScreenState::toggleAllBooksScope(container);
    DebtScreenState::reset(container);
    EXPECT_EQ(valueOf(debtStatusTabProvider), 0);
    EXPECT_FALSE(valueOf(debtAllBooksScopeProvider));
}

TEST_F(DebtProvidersTest, ListsSplitByStatusAndTheOverviewCountsOnlyOpenCountedLoans)
{
    struct Loans {
        qint64 lent, borrowed, settled, hidden, uncounted;
    };
    const Loans l = buildLedger(database, [](LedgerBuilder& b) {
        Loans out;
        out.lent = b.debt(loan(ledger::kLoanSubTypeLent, 10000));
        out.borrowed = b.debt(loan(ledger::kLoanSubTypeBorrowed, 3000));
        out.settled = b.debt(loan(ledger::kLoanSubTypeLent, 500));
        // Settled without any repayment, which is why its 100.0% further down comes from the
        // status and not from money paid back.
        b.debtCommand(DebtService::settleDebtCommand(out.settled));
        out.hidden = b.debt(loan(ledger::kLoanSubTypeLent, 700));
        b.accountStatus(out.hidden, ledger::kAccountHidden);
        DebtDraft d = loan(ledger::kLoanSubTypeBorrowed, 900);
        // An uncounted loan stays in the active list and is only left out of the totals.
        d.counted = false;
        out.uncounted = b.debt(d);
        return out;
    });
    const DebtListView view = valueOf(debtListViewProvider);
    QList<qint64> active = idsOf(view.activeItems);
    std::sort(active.begin(), active.end());
    EXPECT_EQ(active, (QList<qint64>{l.lent, l.borrowed, l.uncounted}));
    EXPECT_EQ(idsOf(view.settledItems), (QList<qint64>{l.settled}));
    // Of the lent loans, 500 is settled and 700 is hidden, so 10000 remains. Of the borrowed ones,
    // the uncounted 900 is left out, so 3000 remains.
    EXPECT_EQ(view.overview.receivableMinor, BigInt(10000));
    EXPECT_EQ(view.overview.payableMinor, BigInt(3000));
    for (const DebtListItem& item : view.activeItems) {
        EXPECT_EQ(item.counted, item.asset.id != l.uncounted);
        EXPECT_EQ(item.progressText, QStringLiteral("0.0%"));
    }
    EXPECT_EQ(view.settledItems.front().progressText, QStringLiteral("100.0%"));
}

TEST_F(DebtProvidersTest, DetailFollowsWritesMadeElsewhereAndTurnsIntoNoneWhenDeleted)
{
    struct Seed {
        qint64 cash, loan;
    };
    const Seed s = buildLedger(database, [](LedgerBuilder& b) {
        Seed out;
        out.cash = b.account(QStringLiteral("现金"), 100000);
        DebtDraft d = loan(ledger::kLoanSubTypeBorrowed, 10000);
        d.fundingAccountId = out.cash;
        out.loan = b.debt(d);
        return out;
    });
    const auto first = valueOf(debtDetailViewProvider(s.loan));
    ASSERT_TRUE(first);
    // Creating the loan with a funding account leaves one record, the base for the count of three
    // below.
    EXPECT_EQ(first->records.size(), 1u);
    EXPECT_EQ(first->accountNames.value(s.cash), QStringLiteral("现金"));
    EXPECT_EQ(first->accountCurrencies.value(s.cash), QStringLiteral("CNY"));
    // The draft named no book, yet the loan is bound to book 1.
    EXPECT_EQ(first->boundBookIds, (std::vector<qint64>{1}));
    EXPECT_EQ(first->bookNames.value(1), QStringLiteral("日常账本"));

    // A repayment written by another screen (straight through the service body).
    const quint64 handle = container.listen(debtDetailViewProvider(s.loan).def, [] {});
    buildLedger(database, [&](LedgerBuilder& b) {
        // Principal and interest become a record each, so the loan goes from one record to 1 + 2 =
        // 3.
        DebtRepayment r;
        r.debtId = s.loan;
        r.principal = Money::minor(4000);
        r.interest = Money::minor(300);
        r.fundingAccountId = s.cash;
        r.recordTimeMs = kProviderStart + 5;
        b.debtCommand(DebtService::recordRepaymentCommand(r));
    });
    const auto repaid = valueWhen<std::optional<DebtDetailView>>(
        debtDetailViewProvider(s.loan), [](const auto& v) { return v && v->records.size() == 3; });
    ASSERT_TRUE(repaid);
    // Interest does not reduce the debt: 10000 - 4000 = 6000 remains, the 300 is totalled apart,
    // and 4000 of 10000 gives 40.0%.
    EXPECT_EQ(repaid->metrics.remainingMinor, BigInt(6000));
    EXPECT_EQ(repaid->metrics.repaidMinor, BigInt(4000));
    EXPECT_EQ(repaid->metrics.totalInterestMinor, BigInt(300));
    EXPECT_EQ(repaid->metrics.progressText, QStringLiteral("40.0%"));

    // A deleted loan yields an empty optional as a normal value, so an open detail view can tell
    // that its loan is gone.
    buildLedger(database, [&](LedgerBuilder& b) { b.debtCommand(DebtService::deleteDebtCommand(s.loan)); });
    EXPECT_FALSE(valueWhen<std::optional<DebtDetailView>>(debtDetailViewProvider(s.loan),
                                                          [](const auto& v) { return !v.has_value(); }));
    // Held across both writes, so the same member lives through the repayment and the deletion.
    container.unlisten(handle);
}

TEST_F(DebtProvidersTest, DetailsOpenedAndClosedLeaveNoMemberAlive)
{
    const QList<qint64> loans = buildLedger(database, [](LedgerBuilder& b) {
        QList<qint64> out;
        for (int i = 0; i < 50; ++i)
            out << b.debt(loan(ledger::kLoanSubTypeLent, 100 + i));
        return out;
    });
    for (qint64 id : loans) {
        const quint64 handle = container.listen(debtDetailViewProvider(id).def, [] {});
        // Waiting for a value makes sure the detail has really been built, together with the
        // streams it reads.
        ASSERT_TRUE(waitUntil([&] { return container.snapshot(debtDetailViewProvider(id)).hasValue; }));
        // Without this check the final one would also pass if the member had never existed.
        ASSERT_TRUE(container.exists(debtRecordsStreamProvider(id).def->id));
        container.unlisten(handle);
    }
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    // Members may be released a little after the container turns idle, so this polls until none of
    // the four per-loan providers exists for any of the 50 ids.
    ASSERT_TRUE(waitUntil([&] {
        for (qint64 id : loans) {
            if (container.exists(debtDetailViewProvider(id).def->id)
                || container.exists(debtAssetStreamProvider(id).def->id)
                || container.exists(debtRecordsStreamProvider(id).def->id)
                || container.exists(debtBoundBookIdsProvider(id).def->id))
                return false;
        }
        return true;
    }));
}

} // namespace
} // namespace zm::test

// The instalment screens' state over a ledger file: the book scope of the
// lists, the detail of an unknown plan, and the lists following a catch-up
// run made through the service.
#include "features/framework/screen_inputs.h"
#include "features/installment/installment_list_notifier.h"
#include "features/installment/installment_providers.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::installment;
namespace {

// The tests seed plans through buildLedger() and read them back through the container, either from
// the providers directly or through an InstallmentListNotifier. Changes are made on the side, by
// the service, by a raw write or by the book scope, and the tests then wait for the live lists to
// catch up. valueWhen() does that waiting for a provider, and plan() gives each test the same
// three-period plan. The time zone is set before the other members are built and restored after
// they are gone.
class InstallmentProvidersTest : public ::testing::Test {
protected:
    InstallmentProvidersTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    ~InstallmentProvidersTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Listens to the provider while polling, so it stays in use until a value satisfies done. On a
    // time-out the check fails and the last value seen is returned, or a default-built one if none
    // arrived.
    template <typename T>
    T valueWhen(const fw::Provider<T>& p, const std::function<bool(const T&)>& done)
    {
        const quint64 handle = container.listen(p.def, [] {});
        T out{};
        const bool reached = waitUntil([&] {
            const fw::ProviderSnapshot s = container.snapshot(p);
            // A value can still be present while the provider reloads; it is skipped so that
            // done() judges settled values.
            if (!s.hasValue || s.status == fw::ProviderStatus::loading)
                return false;
            out = fw::detail::fromVariant<T>(s.value);
            return done(out);
        });
        container.unlisten(handle);
        EXPECT_TRUE(reached);
        return out;
    }

    // 300.00 over three periods from 15 October 2025, without a fee, so plans differ only in book
    // and account.
    qint64 plan(LedgerBuilder& b, qint64 bookId, qint64 card)
    {
        InstallmentDraft d;
        d.name = QStringLiteral("手机");
        d.principal = Money::minor(30000);
        d.periods = 3;
        d.startDate = localMs(2025, 10, 15);
        d.assetId = card;
        d.bookId = bookId;
        return b.installment(d);
    }

    ScopedTimeZone zone{"Europe/Berlin"};
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("plans.sqlite")), db::DatabaseOptions{[] { return kBuilderNow; }, {}});
    fw::ProviderContainer container;
};

TEST_F(InstallmentProvidersTest, ScopeChoosesTheBooksAndCatchUpMovesPlansToFinished)
{
    // One plan in the default book and one in the travel book, both paid by the same card.
    const auto [mine, other] = buildLedger(database, [this](LedgerBuilder& b) {
        const qint64 card = b.creditCard(QStringLiteral("信用卡"));
        const qint64 travel = b.book(QStringLiteral("旅行"));
        return std::pair<qint64, qint64>{plan(b, ledger::kDefaultBookId, card), plan(b, travel, card)};
    });
    using Summaries = std::vector<InstallmentSummaryView>;
    auto ids = [](const Summaries& list) {
        QList<qint64> out;
        for (const auto& s : list)
            out << s.row.id;
        return out;
    };
    // The scope starts with the default book alone, so the travel plan is absent until the toggle,
    // which returns the new state, true for every book.
    EXPECT_EQ(ids(valueWhen<Summaries>(activeInstallmentsProvider, [](const Summaries& l) { return l.size() == 1; })),
              QList<qint64>{mine});
    EXPECT_TRUE(InstallmentBookScopeNotifier::toggle(container));
    EXPECT_EQ(valueWhen<Summaries>(activeInstallmentsProvider, [](const Summaries& l) { return l.size() == 2; }).size(),
              2u);

    std::shared_ptr<InstallmentService> service = await(container.read(installmentServiceProvider));
    // Two plans with three periods each, all due by the builder's clock, give 6 postings. Nothing
    // is left to post, so both plans move to the finished list.
    EXPECT_EQ(await(service->runCatchUp()).postedCount, 6);
    const Summaries finished =
        valueWhen<Summaries>(finishedInstallmentsProvider, [](const Summaries& l) { return l.size() == 2; });
    EXPECT_TRUE(ids(finished).contains(other));
    // The scope is state in the container, not in a list, so it is set and read back through the
    // container.
    InstallmentBookScopeNotifier::setAllBooks(container, false);
    EXPECT_FALSE(InstallmentBookScopeNotifier::allBooks(container));
}

// The list keeps the cards whose plan and account are unchanged: after each
// change its cards equal those of a list opened afresh.
TEST_F(InstallmentProvidersTest, ListCardsKeptAcrossChangesEqualAFreshList)
{
    // Three plans share one account: one in the travel book and two in the default book. The last
    // default plan is the one whose period is posted below.
    const std::pair<qint64, qint64> seeded = buildLedger(database, [this](LedgerBuilder& b) {
        const qint64 account = b.creditCard(QStringLiteral("信用卡"));
        const qint64 travel = b.book(QStringLiteral("旅行"));
        plan(b, travel, account);
        plan(b, ledger::kDefaultBookId, account);
        return std::pair<qint64, qint64>{plan(b, ledger::kDefaultBookId, account), account};
    });
    const qint64 mine = seeded.first;
    const qint64 card = seeded.second;
    InstallmentListNotifier list;
    list.setContainer(&container);
    // Two, not three: the travel plan is outside the default scope.
    ASSERT_TRUE(waitUntil([&] { return !list.loading() && list.activeItems().size() == 2; }));
    // Waits until the change has reached the long-lived list, then opens a second list on the same
    // container and compares cards and summary. A card wrongly kept from before the change would
    // differ from the fresh one.
    auto expectFreshEqual = [&](const char* what,
                                const std::function<bool(const QList<InstallmentListCard>&)>& arrived) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(waitUntil([&] { return arrived(list.activeItems()); }));
        InstallmentListNotifier fresh;
        fresh.setContainer(&container);
        ASSERT_TRUE(waitUntil([&] { return !fresh.loading(); }));
        EXPECT_EQ(list.activeItems(), fresh.activeItems());
        EXPECT_EQ(list.activeSummary(), fresh.activeSummary());
    };
    // An id that is not in the list gives a default-built card instead of a failure, so the
    // predicate can be polled while the list changes.
    auto cardOf = [](const QList<InstallmentListCard>& items, qint64 id) {
        for (const InstallmentListCard& item : items) {
            if (item.id == id)
                return item;
        }
        return InstallmentListCard();
    };

    std::shared_ptr<InstallmentService> service = await(container.read(installmentServiceProvider));
    await(service->postPeriod(QStringLiteral("post-1"), mine, 1));
    expectFreshEqual("a period posted",
                     [&](const QList<InstallmentListCard>& items) { return cardOf(items, mine).done == 1; });

    // Changes the account and leaves the plans alone, so a card must also be rebuilt when only its
    // account differs. The currency changes too, which affects the amount texts as well as the
    // subtitle.
    auto rename = [card](db::Connection& c) {
        c.execute(QStringLiteral("UPDATE asset SET name = '旅行信用卡', currency = 'USD' WHERE id = ?1"), {card});
    };
    await(database->write(rename));
    expectFreshEqual("the account renamed", [&](const QList<InstallmentListCard>& items) {
        return items.size() == 2 && items.back().subtitle.endsWith(QStringLiteral("旅行信用卡"));
    });

    // The wider scope adds the travel plan to the two cards already there, which makes 3.
    InstallmentBookScopeNotifier::setAllBooks(container, true);
    expectFreshEqual("every book", [&](const QList<InstallmentListCard>& items) { return items.size() == 3; });
}

TEST_F(InstallmentProvidersTest, DetailOfAnUnknownPlanIsNone)
{
    const auto& family = installmentDetailProvider;
    // An id without a plan ends in an empty optional, not in an exception from await().
    const auto detail = await(container.read(family(424242)));
    EXPECT_FALSE(detail.has_value());
}

} // namespace
} // namespace zm::test

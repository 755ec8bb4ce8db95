// The reading service over a real ledger file: the names it reads for the
// colloquial and AI readers, the names a caller gives, and the AI reader's
// settings and client it fills the reading's steps with.
#include "capture_fixture.h"

#include "data/auto_bill/bill_reading_service.h"

namespace zm::test {
using namespace zm::auto_bill;

namespace {

// Stores an enabled configuration with no key or headers. With fallbackOnly the colloquial reader
// goes first and the client is asked when that reading is weak; without it the client's answer is
// preferred.
void configureAi(CaptureTest& t, bool fallbackOnly)
{
    AiBillParserConfig config;
    config.enabled = true;
    config.baseUrl = QStringLiteral("http://127.0.0.1:9");
    config.model = QStringLiteral("m");
    config.fallbackOnly = fallbackOnly;
    t.writePreference(db::prefs::aiBillParserConfig, config.encode());
}

BillReadInputs weakInputs(qint64 now)
{
    BillReadInputs in;
    in.referenceMs = now;
    return in;
}

} // namespace

TEST_F(CaptureTest, TheReadingGivesTheReadersTheCurrentBooksVisibleNames)
{
    configureAi(*this, true);
    build([](LedgerBuilder& b) {
        // Each name tests one filter: a visible and a hidden category in the current book, a
        // category in the default book, and an account with status 2 that must not be offered.
        const qint64 trip = b.book(QStringLiteral("旅行"));
        b.category(trip, QStringLiteral("机票"));
        b.categoryHidden(b.category(trip, QStringLiteral("隐藏分类")));
        b.category(ledger::kDefaultBookId, QStringLiteral("日常专属"));
        b.makeCurrent(trip);
        b.account(QStringLiteral("现金"));
        b.accountStatus(b.account(QStringLiteral("旧卡")), 2);
    });
    const BillReading reading =
        await(service.billReader()->read(QStringLiteral("12"), weakInputs(now), BillReadPolicy::voice()));
    // The client was asked but had no answer set, so the colloquial reading stands. The call is
    // still needed, as it records the names passed to it.
    EXPECT_EQ(reading.source, BillReadSource::colloquial);
    EXPECT_EQ(ai->calls, 1);
    EXPECT_TRUE(ai->categoryNames.contains(QStringLiteral("机票")));
    EXPECT_FALSE(ai->categoryNames.contains(QStringLiteral("隐藏分类")));
    EXPECT_FALSE(ai->categoryNames.contains(QStringLiteral("日常专属")));
    EXPECT_EQ(ai->assetNames, QStringList{QStringLiteral("现金")});

    // A caller's own names are passed as given.
    const BillNames given{{QStringLiteral("早餐")}, {QStringLiteral("钱包")}};
    await(service.billReader()->read(QStringLiteral("12"), weakInputs(now), BillReadPolicy::voice(), given));
    EXPECT_EQ(ai->categoryNames, given.categories);
    EXPECT_EQ(ai->assetNames, given.accounts);
}

TEST_F(CaptureTest, TheReadingAsksTheAiClientOnlyWhenThereIsOneAndItIsConfigured)
{
    SmartBillParseResult answer;
    answer.amount = Money::minor(1200);
    answer.source = QStringLiteral("ai");
    // The answer is set before any configuration exists, so a count of 0 shows that the
    // configuration is what holds the call back.
    ai->answer = {answer};

    // Not configured yet.
    EXPECT_EQ(await(service.billReader()->read(QStringLiteral("12"), weakInputs(now), BillReadPolicy::voice())).source,
              BillReadSource::colloquial);
    EXPECT_EQ(ai->calls, 0);

    configureAi(*this, false);
    // The text says thirty-five while the prepared answer is 12.00, so a matching amount can only
    // have come from the client.
    const BillReading asked =
        await(service.billReader()->read(QStringLiteral("午饭花了三十五块"), weakInputs(now), BillReadPolicy::voice()));
    EXPECT_EQ(asked.source, BillReadSource::ai);
    EXPECT_EQ(asked.bill->amount, answer.amount);
    EXPECT_EQ(ai->calls, 1);

    // The enabled configuration is still stored, so the null client alone decides this reading.
    const BillReadingService withoutClient(database, nullptr, std::make_shared<platform::InMemoryCredentialStore>());
    EXPECT_EQ(await(withoutClient.read(QStringLiteral("12"), weakInputs(now), BillReadPolicy::voice())).source,
              BillReadSource::colloquial);
    EXPECT_EQ(ai->calls, 1);
}

} // namespace zm::test

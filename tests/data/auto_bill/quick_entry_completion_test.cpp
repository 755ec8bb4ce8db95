// How the quick-entry screens finish a bill: the currency step against a
// real ledger file (no rate read for an all-CNY bill, half-up conversion,
// transfer snapshots, missing rates), the notice's currency symbol, and the
// learned-rule step (refused keywords, an update that keeps what it does not
// set, its counter and command id).
#include "data/auto_bill/quick_entry_completion.h"

#include "capture_fixture.h"
#include "data/catalog/currency_service.h"
#include "data/db/tables/asset_table.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace zm::test {
using namespace zm::auto_bill;

namespace {

const QString kCompletionUsd = QStringLiteral("USD");

// Counts the statements of the reader connection that name a table.
class ReaderTrace {
public:
    // The hook is set inside a read so that it lands on the connection the reads use. SQLite keeps
    // only the raw pointer to the state, which is why m_state has to own it for as long as the
    // hook is in place.
    ReaderTrace(std::shared_ptr<db::AppDatabase> database, QString table)
        : m_db(std::move(database)), m_state(std::make_shared<State>(State{std::move(table), 0}))
    {
        auto state = m_state;
        await(m_db->read([state](db::Connection& c) {
            sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &ReaderTrace::onStatement, state.get());
            return 0;
        }));
    }
    // The hook is removed in the destructor body, before the members are destroyed. Otherwise the
    // connection, which outlives this object, would call back with a pointer to freed state.
    ~ReaderTrace()
    {
        await(m_db->read([](db::Connection& c) {
            sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
            return 0;
        }));
    }
    int count() const { return m_state->count; }

private:
    struct State {
        QString table;
        int count;
    };
    // SQLite calls this when a statement starts to run. The second argument is the pointer given
    // at registration, the third the prepared statement.
    static int onStatement(unsigned, void* context, void* statement, void*)
    {
        auto* state = static_cast<State*>(context);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        // Takes the name after the first FROM, with or without a double quote: SELECT * FROM
        // "currency" gives currency. A longer name such as currency_x is captured whole and so
        // does not count as currency. The pattern is static, so it is compiled once and not per
        // statement.
        static const QRegularExpression from(QStringLiteral("\\bFROM\\s+\"?(\\w+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        if (sql && from.match(QString::fromUtf8(sql)).captured(1) == state->table)
            ++state->count;
        return 0;
    }
    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<State> m_state;
};

class QuickEntryCompletion : public CaptureTest {
public:
    qint64 cny = 0;
    qint64 cnyTwo = 0;
    qint64 usdAccount = 0;
    // Member initialisers run after the CaptureTest part is built, so the database already exists
    // here. The queries and the rule service below share it, and so a rule saved through one is
    // seen by the other.
    std::shared_ptr<AutoBillQueries> queries = std::make_shared<AutoBillQueries>(database);
    std::shared_ptr<AutoBillService> rules =
        std::make_shared<AutoBillService>(database, std::make_shared<ledger::LedgerService>(database), bridge, ai,
                                          nullptr, std::make_shared<platform::InMemoryCredentialStore>());
    // The next sequence number a step will be given. Still 0 after a run, it shows that the step
    // stopped before it prepared a command.
    qint64 counter = 0;
    // The payloads handed over for command ids, in order, so a test can check what a command id
    // depends on.
    QList<nlohmann::ordered_json> payloads;

    void SetUp() override
    {
        // The USD rate of 0.6 is dollars per yuan, so a dollar amount is divided by it to get
        // yuan: 6.00 USD is 10.00 CNY. AUD is saved with blanks around its symbol for the symbol
        // test.
        std::tie(cny, cnyTwo, usdAccount) = build([](LedgerBuilder& b) {
            b.currency(QStringLiteral("USD"), QStringLiteral("0.6"));
            runCommandIn(b.connection(), b.now(), QStringLiteral("dollar"),
                         catalog::CurrencyService::saveCurrencyCommand(
                             QStringLiteral("AUD"),
                             catalog::CurrencyDraft{.name = QStringLiteral("澳元"),
                                                    .symbol = QStringLiteral(" $ "),
                                                    .rateToAnchor = QStringLiteral("0.2")}));
            return std::tuple{b.account(QStringLiteral("微信")), b.account(QStringLiteral("现金")),
                              b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")})};
        });
    }

    // Reads the row afresh on each call. The id must exist, since front() on an empty list is
    // undefined.
    db::Asset asset(qint64 id)
    {
        return await(database->read([id](db::Connection& c) {
            return c.selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {id}).front();
        }));
    }
    // Builds the inputs of buildCurrencyExtra from plain numbers. The discount's units are
    // subtracted from the amount without a conversion, so it has to be in the currency of the
    // entry: 10000 less 1000 gives a net of 9000. Gross and net are made without a currency code;
    // entry carries that separately. Without an account id the call gets no account.
    CurrencyBooking booking(std::optional<Money> discount, std::optional<QString> entry, qint64 amount,
                            std::optional<qint64> account, int type, std::optional<qint64> receiving = std::nullopt)
    {
        const Money gross = Money::minor(amount);
        const Money net = discount ? Money::minor(amount - qint64(discount->units())) : gross;
        return await(buildCurrencyExtra(database, discount, entry, gross, net,
                                        account ? std::optional(asset(*account)) : std::nullopt, type,
                                        receiving ? std::optional(asset(*receiving)) : std::nullopt));
    }

    // Makes a step whose callbacks write into this fixture, so it must not outlive the test.
    LearnedRuleStep step()
    {
        LearnedRuleStep s;
        s.queries = queries;
        s.service = rules;
        s.payloadTag = QString::fromLatin1(kVoiceLearnRuleTag);
        // Returns the value before the increment, so the first sequence number is 0.
        s.nextSequence = [this] { return counter++; };
        // The payload is appended before the size is read, so the ids run rule-1, rule-2 and so
        // on, and no two commands of a test share one.
        s.commandIdOf = [this](const nlohmann::ordered_json& payload) {
            payloads.append(payload);
            return QStringLiteral("rule-%1").arg(payloads.size());
        };
        return s;
    }
    QList<AutoMapRule> storedRules() { return await(queries->listRules()); }
};

} // namespace

TEST_F(QuickEntryCompletion, AnAllAnchorBillReadsNoRateAndKeepsItsDiscount)
{
    // The trace starts after SetUp, so the currencies saved there are not counted.
    const ReaderTrace trace(database, QStringLiteral("currency"));
    // 35.00 less 5.00 leaves 30.00 booked, while the discount is kept beside it. No currency is
    // foreign here, so there is no snapshot.
    const CurrencyBooking b = booking(Money::minor(500), std::nullopt, 3500, cny, 0);
    EXPECT_EQ(b.money, Money::minor(3000));
    EXPECT_EQ(b.discount, Money::minor(500));
    EXPECT_FALSE(b.extra.currency());
    // Without any account either.
    EXPECT_EQ(booking(std::nullopt, QStringLiteral("cny"), 100, std::nullopt, 0).money, Money::minor(100));
    // Checked after both bookings, so the one without an account is covered as well. Its entry
    // code "cny" in lower case has to be recognised as the anchor, or a rate would be looked up.
    EXPECT_EQ(trace.count(), 0);
}

TEST_F(QuickEntryCompletion, AForeignExpenseIsConvertedHalfUpWithItsSourceInTheSnapshot)
{
    // 100 USD less 10 at 0.6 USD per CNY: 150.00 booked, the discount 16.666… → 16.67.
    const CurrencyBooking b = booking(Money::minor(1000, kCompletionUsd), kCompletionUsd, 10000, cny, 0);
    // The net of 90.00 USD is what gets converted: 9000 / 0.6 = 15000.
    EXPECT_EQ(b.money, Money::minor(15000));
    EXPECT_EQ(b.discount, Money::minor(1000, kCompletionUsd)); // as entered
    const auto snap = b.extra.currency();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->sourceCurrency, kCompletionUsd);
    // The source is the gross 100.00 USD and not the net 90.00. The snapshot's discount is in the
    // account's currency, 1000 / 0.6 rounded to 1667, while the booking's own discount stays in
    // dollars.
    EXPECT_EQ(snap->sourceMinor, BigInt(10000));
    EXPECT_EQ(snap->discountAccountMinor, BigInt(1667));
    // Without a discount: 166.666… → 166.67.
    EXPECT_EQ(booking(std::nullopt, kCompletionUsd, 10000, cny, 0).money, Money::minor(16667));
}

TEST_F(QuickEntryCompletion, TransfersPayNetReceiveFullAndNeedTheirRates)
{
    // Two anchor accounts: no snapshot without a discount, one with it.
    const CurrencyBooking plain = booking(std::nullopt, std::nullopt, 10000, cny, 2, cnyTwo);
    EXPECT_EQ(plain.money, Money::minor(10000));
    EXPECT_FALSE(plain.discount);
    EXPECT_FALSE(plain.extra.currency());
    const CurrencyBooking discounted = booking(Money::minor(1000), std::nullopt, 10000, cny, 2, cnyTwo);
    // The payer gives 10000 - 1000 = 9000 while the receiver gets 10000. The bill alone cannot
    // tell these apart, so the snapshot carries the receiver's side.
    EXPECT_EQ(discounted.money, Money::minor(9000));
    EXPECT_EQ(discounted.discount, Money::minor(1000));
    const auto snap = discounted.extra.currency();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->accountMinor, BigInt(10000)); // the receiver gets the full amount
    EXPECT_EQ(snap->discountAccountMinor, BigInt(1000));

    // A foreign discount equal to the amount: paid 0, the discount the converted gross.
    const CurrencyBooking whole = booking(Money::minor(600, kCompletionUsd), kCompletionUsd, 600, cny, 2, cnyTwo);
    EXPECT_EQ(whole.money, Money::minor(0));
    EXPECT_EQ(whole.discount, Money::minor(1000));

    // Into a USD account from CNY: the USD rate is needed.
    EXPECT_EQ(booking(std::nullopt, std::nullopt, 1000, cny, 2, usdAccount).money, Money::minor(1000));
    // A rate of 0 is no rate (the currency stays: an account uses it).
    await(database->write([](db::Connection& c) {
        c.execute(QStringLiteral("UPDATE currency SET rate_to_anchor = '0' WHERE code = 'USD'"));
        return 0;
    }));
    EXPECT_FAILURE(booking(std::nullopt, std::nullopt, 1000, cny, 2, usdAccount), validation,
                   "请先设置 USD 的有效汇率");
}

TEST_F(QuickEntryCompletion, NoticeSymbols)
{
    // CNY has the same symbol on both paths. The AUD symbol comes from its stored row, trimmed.
    // USD comes back without the blank that the fallback appends, which shows that the stored row
    // was used. XYZ is not stored and gets the fallback, its code and a blank.
    const std::pair<const char*, const char*> cases[] = {{"CNY", "¥"}, {"AUD", "$"}, {"USD", "USD"}, {"XYZ", "XYZ "}};
    for (const auto& [code, symbol] : cases)
        EXPECT_EQ(await(resolveCurrencySymbol(database, QString::fromLatin1(code))), QString::fromUtf8(symbol)) << code;
    EXPECT_EQ(fallbackCurrencySymbol(QStringLiteral("CNY")), QStringLiteral("¥"));
    EXPECT_EQ(fallbackCurrencySymbol(kCompletionUsd), QStringLiteral("USD "));
}

TEST_F(QuickEntryCompletion, RefusedKeywordsSaveNoRule)
{
    // One unit over the limit, two reserved words in either case, and a keyword that is empty once
    // trimmed.
    const QString cases[] = {QString(101, QLatin1Char('k')), QStringLiteral("KEY_DRAFT"), QStringLiteral("key_config"),
                             QStringLiteral("   ")};
    for (const QString& keyword : cases)
        await(maybeSaveLearnedRule(step(), {.remember = true, .assetId = cny, .categoryId = 1, .keyword = keyword}));
    // The keyword and account are fine here; it is the remember flag alone that stops the step.
    await(maybeSaveLearnedRule(step(), {.remember = false, .assetId = cny, .keyword = QStringLiteral("午饭")}));
    EXPECT_TRUE(storedRules().isEmpty());
    // The refusals come before the sequence number is drawn, so a refused keyword does not use one
    // up.
    EXPECT_EQ(counter, 0);
    // A keyword of 100 units is a rule.
    await(maybeSaveLearnedRule(step(), {.remember = true, .assetId = cny, .keyword = QString(100, QLatin1Char('k'))}));
    EXPECT_EQ(storedRules().size(), 1);
}

TEST_F(QuickEntryCompletion, ASameKeywordUpdatesTheRuleAndKeepsWhatItDoesNotSet)
{
    // The rule holds an account that will be replaced, and a to-account, a remark and a
    // switched-off auto-confirm that have to survive the updates.
    const qint64 taxi = rule(QStringLiteral("taxi"),
                             AutoMapInfo(cnyTwo, std::nullopt, 1, 0, usdAccount, QStringLiteral("打车"), false));
    // An expense keeps the rule's to-account.
    await(maybeSaveLearnedRule(step(),
                               {.remember = true,
                                .assetId = cny,
                                .bookId = 1,
                                .categoryId = 3,
                                .keyword = QStringLiteral(" Taxi "),
                                .toAssetId = cnyTwo,
                                .type = 0}));
    QList<AutoMapRule> saved = storedRules();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].id, taxi);
    EXPECT_EQ(saved[0].info.mapAssetId(), cny);
    EXPECT_EQ(saved[0].info.mapCategoryId(), 3);
    EXPECT_EQ(saved[0].info.toAssetId(), usdAccount);
    EXPECT_EQ(saved[0].info.remark(), QStringLiteral("打车"));
    EXPECT_FALSE(saved[0].info.allowAutoConfirm());
    // The payload is the tag, the sequence number, the id of the rule being updated and the
    // trimmed keyword with its case kept.
    ASSERT_EQ(payloads.size(), 1);
    EXPECT_EQ(payloads[0][0], "voice-learn-rule");
    EXPECT_EQ(payloads[0][1], 0);
    EXPECT_EQ(payloads[0][2], taxi);
    EXPECT_EQ(payloads[0][3], "Taxi");

    // A transfer keeps the rule's category.
    await(maybeSaveLearnedRule(step(),
                               {.remember = true,
                                .assetId = cnyTwo,
                                .bookId = 1,
                                .categoryId = 4,
                                .keyword = QStringLiteral("TAXI"),
                                .toAssetId = cny,
                                .type = 2}));
    saved = storedRules();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].info.recordType(), 2);
    EXPECT_EQ(saved[0].info.mapCategoryId(), 3);
    EXPECT_EQ(saved[0].info.toAssetId(), cny);
    EXPECT_EQ(saved[0].info.remark(), QStringLiteral("打车"));
    EXPECT_EQ(counter, 2);
}

TEST_F(QuickEntryCompletion, ARuleTheServiceRefusesIsSwallowed)
{
    // An account that does not exist: the service refuses, the step goes on.
    await(maybeSaveLearnedRule(step(), {.remember = true, .assetId = 999, .keyword = QStringLiteral("午饭")}));
    EXPECT_TRUE(storedRules().isEmpty());
    // A payload was built, so the step got as far as its command id and the refusal came from the
    // service. The await does not throw, since a rule that fails to save must not stop the bill.
    EXPECT_EQ(payloads.size(), 1);
}

} // namespace zm::test

// The capture service's shared reads on a real ledger file: the current
// book, the lenient settings and rules, and the AI endpoint's settings with
// their key and header values kept in the credential store.
#include "data/auto_bill/auto_bill_service.h"

#include "data/db/preferences.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::auto_bill;

namespace {

// Members are built in declaration order and depend on it: the database needs the directory and
// the clock's `now`, and the service needs the database and the credential store. They go in
// reverse, so the service is destroyed first and the directory that holds the file last.
class AutoBillServiceTest : public ::testing::Test {
public:
    TempDir dir;
    qint64 now = 1798165861000;
    // The clock reads `now` at the time of the call through the captured fixture, so a test that
    // changes `now` moves the database's time too. The fixture has to outlive the database for the
    // same reason.
    std::shared_ptr<db::AppDatabase> database = [this] {
        db::DatabaseOptions options;
        options.clock = [this] { return now; };
        return std::make_shared<db::AppDatabase>(dir.file(QStringLiteral("ledger.db")), options);
    }();
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    // The service shares the fixture's database and credential store, which lets a test inspect
    // what the service wrote, or switch the store off, from outside. The empty fifth argument is
    // the change callback.
    AutoBillService service{database,
                            std::make_shared<ledger::LedgerService>(database),
                            std::make_shared<InMemoryAutoBillBridge>(),
                            nullptr,
                            {},
                            credentials};

    // Writes the text straight to the database, past the service, so a test can plant a document
    // that is malformed or still holds its values in clear.
    void writePreference(const db::PreferenceKey& key, const QString& value)
    {
        await(database->write([&](db::Connection& c) { db::writePreference(c, key, value); }));
    }
    std::optional<QString> readPreference(const db::PreferenceKey& key)
    {
        return await(database->read([&](db::Connection& c) { return db::readPreference(c, key); }));
    }
};

} // namespace

TEST_F(AutoBillServiceTest, ResolvesTheBook)
{
    const qint64 second = buildLedger(database, [](LedgerBuilder& b) { return b.book(QStringLiteral("旅行")); });
    // Resolves inside a read of its own, so each call sees the books and the preference exactly as
    // the steps before it left them. The steps below build on each other and can't be reordered.
    const auto resolve = [&](std::optional<qint64> id) {
        return await(database->read([id](db::Connection& c) { return AutoBillService::resolveBookIn(c, id).id; }));
    };
    EXPECT_EQ(resolve(second), second);
    EXPECT_EQ(resolve(std::nullopt), 1);
    // An id that names no book falls back as if none had been given; it is not an error.
    EXPECT_EQ(resolve(999), 1);
    writePreference(db::prefs::currentBookId, QString::number(second));
    EXPECT_EQ(resolve(std::nullopt), second);
    // A preference that is not a number is ignored, so the answer returns to book 1 although the
    // other book was current a moment ago.
    writePreference(db::prefs::currentBookId, QStringLiteral("x"));
    EXPECT_EQ(resolve(std::nullopt), 1);
    // The preference still holds the unusable text here, so the answer can't come from it: with
    // book 1 gone, the remaining book is taken.
    await(
        database->write([](db::Connection& c) { c.execute(QStringLiteral("DELETE FROM account_book WHERE id = 1")); }));
    EXPECT_EQ(resolve(std::nullopt), second);
    await(database->write([](db::Connection& c) { c.execute(QStringLiteral("DELETE FROM account_book")); }));
    EXPECT_FAILURE(resolve(std::nullopt), validation, "当前尚无可用账本");
}

TEST_F(AutoBillServiceTest, SettingsAndRulesReadLeniently)
{
    EXPECT_EQ(await(service.configuration().getSettings()), AutoBillSettings::parse(std::nullopt));
    EXPECT_TRUE(await(service.configuration().getCustomRegexRules()).isEmpty());
    // Text that doesn't parse must read as the defaults instead of throwing, because the same
    // getters serve callers that have no way to repair it.
    writePreference(db::prefs::autoBillSettings, QStringLiteral("{broken"));
    EXPECT_EQ(await(service.configuration().getSettings()), AutoBillSettings::parse(std::nullopt));
    EXPECT_TRUE(await(service.configuration().getCustomRegexRules()).isEmpty());
    EXPECT_EQ(await(service.configuration().getAiParserConfig()), AiBillParserConfig());
}

TEST_F(AutoBillServiceTest, TheAiKeyAndHeadersLeaveTheDatabase)
{
    const QString key = QStringLiteral("sk-secret-key-123");
    const QString token = QStringLiteral("Bearer header-token-456");
    AiBillParserConfig config;
    config.enabled = true;
    config.baseUrl = QStringLiteral("https://api.example.com");
    config.model = QStringLiteral("m");
    config.apiKey = key;
    config.customHeaders = {{QStringLiteral("Authorization"), token}};
    // An older document keeps both in clear.
    writePreference(db::prefs::aiBillParserConfig, config.encode());

    // This read has a side effect: it returns the full configuration and also moves the two values
    // into the credential store, rewriting the stored document. The checks on the raw preference
    // below depend on it having run.
    EXPECT_EQ(await(service.configuration().getAiParserConfig()), config);
    const QString stored = readPreference(db::prefs::aiBillParserConfig).value_or(QString());
    EXPECT_FALSE(stored.contains(key)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(token));
    // One secret for the key and one for the single header value.
    EXPECT_EQ(credentials->secrets().size(), 2);
    // Read back through the references.
    EXPECT_EQ(await(service.configuration().getAiParserConfig()), config);
    // Neither value is anywhere in the file, its write-ahead log or the
    // journal.
    const QStringList journal = await(database->read([](db::Connection& c) {
        QStringList results;
        for (const auto& row : c.select(QStringLiteral("SELECT result_id FROM zm_write_command")))
            results.append(row.textValue(u"result_id").value_or(QString()));
        return results;
    }));
    // A query shows only the current row, while SQLite can keep earlier content in free pages or
    // the write-ahead log, so the raw bytes of both are searched. A file that can't be opened is
    // passed over.
    for (const QString& secret : {key, token}) {
        EXPECT_FALSE(journal.join(QLatin1Char('\n')).contains(secret));
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            QFile file(dir.file(QStringLiteral("ledger.db")) + suffix);
            if (file.open(QIODevice::ReadOnly))
                EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << suffix.toStdString();
        }
    }

    // A store that cannot be reached leaves the older document as it is and
    // serves the values from memory.
    writePreference(db::prefs::aiBillParserConfig, config.encode());
    // The store is switched off after the clear document is back and before it is read, so the
    // read meets values it has nowhere to move. Replacing them with references at that point would
    // lose them, hence the check that the document is unchanged.
    credentials->available = false;
    EXPECT_EQ(await(service.configuration().getAiParserConfig()), config);
    EXPECT_EQ(readPreference(db::prefs::aiBillParserConfig), config.encode());
}

TEST_F(AutoBillServiceTest, TheChangeCallbackNeverFails)
{
    int calls = 0;
    AutoBillService withCallback(
        database, nullptr, nullptr, nullptr,
        [&]() -> QCoro::Task<> {
            // The count proves the callback ran and threw, so the quiet return of notifyChanged
            // comes from swallowing the failure and not from skipping the call.
            ++calls;
            throw Failure(FailureCode::remoteUnavailable, QStringLiteral("widget"));
            // Never reached, but it makes the lambda a coroutine, so the failure surfaces when the
            // task is awaited and not at the call itself.
            co_return;
        },
        nullptr);
    EXPECT_NO_THROW(await(withCallback.notifyChanged()));
    EXPECT_EQ(calls, 1);
    EXPECT_NO_THROW(await(service.notifyChanged()));
}

TEST_F(AutoBillServiceTest, SaveDraftInsertsReplacesAndRefusesBadAmounts)
{
    AutoBillDraft draft;
    draft.money = Money::minor(1200);
    draft.discount = Money::minor(200);
    draft.app = QStringLiteral("MCP AI");
    const qint64 id = await(service.drafts().saveDraft(QStringLiteral("save-1"), draft));
    // The same command id replays; the row holds the encoded draft.
    EXPECT_EQ(await(service.drafts().saveDraft(QStringLiteral("save-1"), draft)), id);
    const auto stored = [&] {
        return await(database->read([](db::Connection& c) {
            QStringList out;
            c.forEachRow(QStringLiteral("SELECT key, draft FROM auto_map ORDER BY id"), {},
                         [&out](const db::RowCursor& r) { out << r.text(0) + u'|' + r.text(1); });
            return out;
        }));
    };
    EXPECT_EQ(stored(), QStringList{QStringLiteral("KEY_DRAFT|") + draft.encode()});

    // A replacement needs the row's id in the draft and a new command id; under save-1 the earlier
    // result would be replayed. The row count stays at one.
    AutoBillDraft changed = draft;
    changed.id = id;
    changed.remark = QStringList{QStringLiteral("午饭")};
    EXPECT_EQ(await(service.drafts().saveDraft(QStringLiteral("save-2"), changed)), id);
    EXPECT_EQ(stored(), QStringList{QStringLiteral("KEY_DRAFT|") + changed.encode()});

    struct Case {
        const char* name;
        AutoBillDraft draft;
        FailureCode code;
        const char* message;
    };
    // The discount is cleared because 200 against an amount of 0 would break a second rule; each
    // bad draft should break just the one it is named for.
    AutoBillDraft zero = draft;
    zero.money = Money::minor(0);
    zero.discount.reset();
    AutoBillDraft tooLarge = draft;
    // In minor units this is 88888888888.01, one above the limit. The discount of 1201 below is
    // likewise one above the amount of 1200.
    tooLarge.money = Money::minor(8888888888801);
    AutoBillDraft negativeDiscount = draft;
    negativeDiscount.discount = Money::minor(-1);
    AutoBillDraft discountAbove = draft;
    discountAbove.discount = Money::minor(1201);
    AutoBillDraft gone = draft;
    gone.id = id + 1;
    const Case cases[] = {
        {"zero", zero, FailureCode::validation, "待确认账单金额须大于 0 且不能超过 88888888888.00"},
        {"too large", tooLarge, FailureCode::validation, "待确认账单金额须大于 0 且不能超过 88888888888.00"},
        {"negative discount", negativeDiscount, FailureCode::validation, "优惠金额无效"},
        {"discount above", discountAbove, FailureCode::validation, "优惠金额不能大于待确认账单金额"},
        {"unknown id", gone, FailureCode::conflict, "该待确认账单不存在或已处理"},
    };
    // Each case has its own command id, so none can replay another's result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFailure(
            [&] { await(service.drafts().saveDraft(QStringLiteral("bad-") + QLatin1String(c.name), c.draft)); }, c.code,
            QString::fromUtf8(c.message));
    }
    EXPECT_EQ(stored().size(), 1);
}

} // namespace zm::test

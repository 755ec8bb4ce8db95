// Learned rules, settings, the AI endpoint and the custom pattern rules as
// commands on a real ledger file; the configuration pushed to the host.
#include "capture_fixture.h"

#include "data/command/write_command.h"
#include "data/db/tables/auto_map_table.h"

namespace zm::test {
using namespace zm::auto_bill;

namespace {

// The pattern asks for exactly two decimals after the point: 付款12.50 matches and group 1 holds
// 12.50, while 付款12.5 does not match. Callers vary just the id.
CustomRegexExtractRule payRule(const QString& id)
{
    CustomRegexExtractRule rule;
    rule.id = id;
    rule.name = QStringLiteral("付款");
    rule.pattern = QStringLiteral("付款(\\d+\\.\\d{2})");
    rule.amountGroup = 1;
    return rule;
}

} // namespace

class RuleCommandsTest : public CaptureTest {
public:
    qint64 cash = 0;
    // An account of kind 4. It exists in the ledger but is refused as the target of a rule, which
    // lets a test tell "invalid" from "missing".
    qint64 loan = 0;
    qint64 food = 0;
    void SetUp() override
    {
        std::tie(cash, loan, food) = build([](LedgerBuilder& b) {
            return std::tuple{b.account(QStringLiteral("现金")), b.account(QStringLiteral("房贷"), 0, {.kind = 4}),
                              b.firstCategory()};
        });
    }
    int n = 0;
    // Each command needs an id of its own, since a repeated one is treated as a replay. The ids
    // start at cmd-1.
    QString next() { return QStringLiteral("cmd-%1").arg(++n); }
};

TEST_F(RuleCommandsTest, ARuleKeywordIsUniqueIgnoringCaseAndBlanks)
{
    const qint64 taxi =
        await(service.configuration().saveRule(next(), std::nullopt, QStringLiteral("Taxi"), AutoMapInfo(cash)));
    // The message quotes the keyword trimmed but in the case just typed, not in the stored one.
    EXPECT_FAILURE(
        await(service.configuration().saveRule(next(), std::nullopt, QStringLiteral(" taxi "), AutoMapInfo(cash))),
        conflict, "关键词“taxi”已存在映射规则，请直接编辑原有规则");
    // A rule does not conflict with its own keyword. The edit returns the same id and stores the
    // new spelling, trimmed, so the list still has one rule.
    EXPECT_EQ(await(service.configuration().saveRule(next(), taxi, QStringLiteral(" TAXI "),
                                                     AutoMapInfo(std::nullopt, food))),
              taxi);
    const QList<AutoMapRule> rules = await(AutoBillQueries(database).listRules());
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules[0].keyword, QStringLiteral("TAXI"));
    EXPECT_EQ(rules[0].info.mapCategoryId(), food);

    // One refused target each with the message it must give.
    struct Case {
        AutoMapInfo info;
        const char* message;
    };
    // The positions of AutoMapInfo used here are account, category, book, record type and
    // to-account. The loan account is tried as source and as destination, because each has its own
    // message. The last row names a valid account, so the missing book is what fails.
    const Case refused[] = {
        {AutoMapInfo(), "请至少配置一项映射目标（账户或分类）"},
        {AutoMapInfo(loan), "映射的目标账户无效"},
        {AutoMapInfo(std::nullopt, std::nullopt, std::nullopt, std::nullopt, loan), "映射的目标转入账户无效"},
        {AutoMapInfo(std::nullopt, 9999), "映射的目标分类不存在"},
        {AutoMapInfo(cash, std::nullopt, 77), "映射的目标账本不存在"},
    };
    // The keyword "bus" belongs to no rule, so these failures come from the targets and not from a
    // duplicate.
    for (const Case& c : refused)
        expectFailure(
            [&] { await(service.configuration().saveRule(next(), std::nullopt, QStringLiteral("bus"), c.info)); },
            FailureCode::validation, QString::fromUtf8(c.message));
    // Editing an id that is gone is a conflict, not a validation failure: the input is fine but
    // the ledger has moved on.
    EXPECT_FAILURE(await(service.configuration().saveRule(next(), 4242, QStringLiteral("bus"), AutoMapInfo(cash))),
                   conflict, "该映射规则不存在或已删除");
}

TEST_F(RuleCommandsTest, DeletingARuleNeverTouchesADraft)
{
    AutoBillDraft d;
    d.money = Money::minor(100);
    d.date = kCaptureAt;
    // A draft is a row of the auto map table, so its id can reach deleteRule by mistake. That call
    // must go through without a failure and leave the row alone.
    const qint64 draftId = await(service.drafts().saveDraft(next(), d));
    await(service.configuration().deleteRule(next(), draftId));
    EXPECT_EQ(drafts().size(), 1);
    const qint64 rule =
        await(service.configuration().saveRule(next(), std::nullopt, QStringLiteral("bus"), AutoMapInfo(cash)));
    // The same call with a rule's id does remove it, so the draft above did not survive merely
    // because deleting does nothing.
    await(service.configuration().deleteRule(next(), rule));
    EXPECT_TRUE(await(AutoBillQueries(database).listRules()).isEmpty());
}

TEST_F(RuleCommandsTest, SettingsKeepTheStoredCustomRulesUnlessTheyCarryTheirOwn)
{
    // The rules live inside the settings document under customRegexRules, so saving them first has
    // to create that document.
    const QList<CustomRegexExtractRule> stored =
        await(service.configuration().saveCustomRegexRules(next(), {payRule(QStringLiteral("a"))}));
    ASSERT_EQ(stored.size(), 1);
    // No settings stored before: the default document plus the rules.
    const Json first = *jsontext::tryParse(*readPreference(db::prefs::autoBillSettings));
    EXPECT_EQ(first["v"], 1);
    EXPECT_EQ(first["customRegexRules"].size(), 1u);

    // These settings start from the defaults and have no customRegexRules key, so the stored rules
    // are carried over while the excluded keywords change.
    await(service.configuration().saveSettings(next(),
                                               AutoBillSettings().copyWith({.excludedKeywords = QStringList{"退款"}})));
    EXPECT_EQ(await(service.configuration().getCustomRegexRules()).size(), 1);
    EXPECT_EQ(await(service.configuration().getSettings()).excludedKeywords(), QStringList{"退款"});

    // An empty list is not the same as a missing key: settings that carry the key replace the
    // stored rules, here with none.
    Json replaced = AutoBillSettings().toJson();
    replaced["customRegexRules"] = Json::array();
    await(service.configuration().saveSettings(next(), AutoBillSettings::fromJson(replaced)));
    EXPECT_TRUE(await(service.configuration().getCustomRegexRules()).isEmpty());
}

TEST_F(RuleCommandsTest, TheAiConfigurationNeverLeavesItsKeyInTheJournal)
{
    // An older journal row that held a key in clear.
    await(database->write([](db::Connection& c) {
        c.execute(QStringLiteral("INSERT INTO zm_write_command (command_id, committed_at, payload_hash, result_id) "
                                 "VALUES ('old', 1, 'h', '{\"apiKey\":\"sk-1\"}')"));
        return 0;
    }));
    AiBillParserConfig config;
    config.enabled = true;
    config.baseUrl = QStringLiteral("https://ai.example.cn/v1");
    config.model = QStringLiteral("m");
    config.apiKey = QStringLiteral("sk-secret");
    const QString id = next();
    await(service.configuration().saveAiParserConfig(id, config));
    // The planted row is still there with its result replaced by "redacted", and the new command
    // left a bare "ok" instead of the configuration.
    const auto results = await(database->read([](db::Connection& c) {
        QStringList out;
        for (const auto& row : c.select(QStringLiteral("SELECT result_id FROM zm_write_command ORDER BY command_id")))
            out << row.textValue(u"result_id").value_or(QString());
        return out;
    }));
    EXPECT_TRUE(results.contains(QStringLiteral("redacted")));
    EXPECT_TRUE(results.contains(QStringLiteral("ok")));
    const QString document = *readPreference(db::prefs::aiBillParserConfig);
    // The preference document lacks the key, yet the service returns it, so it is held apart from
    // the document and put back on reading.
    EXPECT_FALSE(document.contains(QStringLiteral("sk-secret")));
    EXPECT_EQ(await(service.configuration().getAiParserConfig()).apiKey, QStringLiteral("sk-secret"));
    // The replay answers the same configuration.
    EXPECT_EQ(await(service.configuration().saveAiParserConfig(id, config)), config.validated());

    // Saving the default configuration clears it: the preference is removed rather than stored
    // empty, and the key is gone from what is read back.
    await(service.configuration().saveAiParserConfig(next(), AiBillParserConfig()));
    EXPECT_EQ(readPreference(db::prefs::aiBillParserConfig), std::nullopt);
    EXPECT_EQ(await(service.configuration().getAiParserConfig()), AiBillParserConfig());
}

TEST_F(RuleCommandsTest, TheConfigurationPushNeedsABook)
{
    // The fixture's own bridge is not used here. This host reports an available capability and a
    // listener that is switched on, so the book is the one condition that changes between the two
    // pushes.
    AutoBillPermissionStatus listening{true, true, QStringLiteral("已开启")};
    auto host = std::make_shared<InMemoryAutoBillBridge>(settings::Capability::available(QStringLiteral("测试")),
                                                         AutoBillPermissionStatus::unsupported(), listening);
    AutoBillService pushing(database, std::make_shared<ledger::LedgerService>(database), host, nullptr, {},
                            std::make_shared<platform::InMemoryCredentialStore>());
    EXPECT_TRUE(await(pushing.configuration().syncNativeConfig()));
    // The books are deleted behind the service's back. The push then answers false instead of
    // throwing, so a caller must look at the result.
    await(database->write([](db::Connection& c) {
        c.execute(QStringLiteral("DELETE FROM account_book"));
        return 0;
    }));
    EXPECT_FALSE(await(pushing.configuration().syncNativeConfig()));
}

} // namespace zm::test

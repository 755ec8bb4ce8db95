/*
 * Checks how the stored server settings are decoded, changed, validated and written back, and how
 * the token and client settings are shown to a user. Decoding returns the config together with a
 * flag that tells the caller to save it, and the flag is tied to the token alone: a missing or
 * unusable token is replaced by a generated one, while other bad fields quietly take their
 * defaults. Two rules run through the tests: binding to the LAN forces authentication on, and a
 * generated token must be stored, or the next read would produce a different one.
 */
#include "domain/mcp/mcp_config.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::mcp;
namespace {

// Has the same shape as a generated token, 64 lower-case hex digits, so only an equality check can
// show that it was kept; isFreshHexToken would accept it either way.
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// Checks the shape only, since a generated value can't be known beforehand. Stored tokens may have
// other shapes and lengths.
bool isFreshHexToken(const QString& token)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(token).hasMatch();
}

TEST(McpConfigTest, MissingOrDamagedDocumentsReadAsTheDefaultsWithAFreshToken)
{
    // No document, empty text, blank text, valid JSON that is not an object, and broken JSON are
    // all handled alike: decoding falls back to the defaults and does not throw.
    const std::vector<std::optional<QString>> texts{std::nullopt,          QString(),
                                                    QStringLiteral("   "), QStringLiteral("[]"),
                                                    QStringLiteral("42"),  QStringLiteral("{")};
    for (const std::optional<QString>& text : texts) {
        SCOPED_TRACE(text.value_or(QStringLiteral("<none>")).toStdString());
        const auto [config, needsPersist] = decodeMcpConfigWithPersistenceCheck(text);
        EXPECT_FALSE(config.enabled());
        EXPECT_EQ(config.port(), 39179);
        EXPECT_FALSE(config.bindLan());
        // Even when nothing usable was stored, authentication starts switched on and the server
        // stays off the LAN.
        EXPECT_TRUE(config.requireAuth());
        EXPECT_EQ(config.permissionTier(), McpPermissionTier::readAppend);
        EXPECT_TRUE(isFreshHexToken(config.authToken()));
        EXPECT_TRUE(needsPersist);
    }
    // Two reads of a missing document give two different tokens. This is why needsPersist matters:
    // until the first result is saved, no token handed to a client stays valid for the next read.
    const QString a = decodeMcpConfigWithPersistenceCheck(std::nullopt).first.authToken();
    EXPECT_NE(a, decodeMcpConfigWithPersistenceCheck(std::nullopt).first.authToken());
}

// Wraps extra members in an object with a valid token, so that only the field under test varies.
// The members text must begin with a comma because it follows the token. Both placeholders are
// filled in a single arg call, so a percent sign in one value is not taken for the other
// placeholder.
McpServerConfig read(const QString& members)
{
    return decodeMcpConfigWithPersistenceCheck(QStringLiteral("{\"auth_token\":\"%1\"%2}").arg(kToken, members)).first;
}

TEST(McpConfigTest, FieldsAreReadLeniently)
{
    // Switching the server on needs a real JSON boolean; the text "true" leaves it off.
    EXPECT_FALSE(read(QStringLiteral(",\"enabled\":\"true\"")).enabled());
    EXPECT_TRUE(read(QStringLiteral(",\"enabled\":true")).enabled());

    struct PortCase {
        const char* json;
        qint64 port;
    };
    // A port may be a number or trimmed text, and a fraction is cut off, so 40000.9 gives 40000.
    // Anything unreadable or outside the range becomes the default instead of being moved to the
    // nearest bound: 70000 gives 39179, not 65535. 1e300 has to be caught before the conversion,
    // as C++ leaves turning such a double into an integer undefined.
    for (const PortCase& c : std::vector<PortCase>{{"\"8080 \"", 8080},
                                                   {"80", 39179},
                                                   {"70000", 39179},
                                                   {"40000.9", 40000},
                                                   {"\"80a\"", 39179},
                                                   {"true", 39179},
                                                   {"1e300", 39179},
                                                   {"1024", 1024}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(read(QStringLiteral(",\"port\":%1").arg(QLatin1String(c.json))).port(), c.port);
    }

    // The stored pair contradicts the LAN rule, and decoding settles it in favour of
    // authentication. The corrected value is also what toJson writes.
    const McpServerConfig lan = read(QStringLiteral(",\"bind_lan\":true,\"require_auth\":false"));
    EXPECT_TRUE(lan.bindLan());
    EXPECT_TRUE(lan.requireAuth());
    EXPECT_EQ(lan.toJson()["require_auth"], true);
    EXPECT_TRUE(read(QStringLiteral(",\"bindLan\":true")).bindLan());
    // A null under the snake_case key counts as missing, so the camelCase key is still consulted.
    EXPECT_TRUE(read(QStringLiteral(",\"bind_lan\":null,\"bindLan\":true")).bindLan());
    EXPECT_FALSE(read(QStringLiteral(",\"require_auth\":false")).requireAuth());
    // A value of the wrong type leaves authentication on; only a real false switches it off.
    EXPECT_TRUE(read(QStringLiteral(",\"require_auth\":\"no\"")).requireAuth());

    struct TierCase {
        const char* json;
        McpPermissionTier tier;
    };
    // Case, outer spaces and the underscore make no difference. An unknown name, a number or null
    // gives readAppend, so a misspelt tier never ends up as full access.
    for (const TierCase& c : std::vector<TierCase>{{"\" FULL_ACCESS \"", McpPermissionTier::fullAccess},
                                                   {"\"fullaccess\"", McpPermissionTier::fullAccess},
                                                   {"\"readOnly\"", McpPermissionTier::readOnly},
                                                   {"\"read_only\"", McpPermissionTier::readOnly},
                                                   {"\"admin\"", McpPermissionTier::readAppend},
                                                   {"2", McpPermissionTier::readAppend},
                                                   {"null", McpPermissionTier::readAppend}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(read(QStringLiteral(",\"permission_tier\":%1").arg(QLatin1String(c.json))).permissionTier(), c.tier);
    }
    EXPECT_EQ(read(QStringLiteral(",\"permissionTier\":\"read_only\"")).permissionTier(), McpPermissionTier::readOnly);
}

TEST(McpConfigTest, OnlyAnInvalidStoredTokenIsReplacedAndMarkedForRewriting)
{
    struct Case {
        QString token;
        bool replaced;
    };
    // Each refused row breaks one rule: 31 characters are too few, the second has an inner space
    // but is long enough at 33, the third has a character outside ASCII, and 257 are too many. 32
    // is accepted. Outer spaces and a tab are trimmed off without making the token invalid.
    const std::vector<Case> cases{
        {QString(31, u'a'), true},
        {QString(16, u'a') + u' ' + QString(16, u'b'), true},
        {QString(40, u'a') + QChar(0x00e9), true},
        {QString(257, u'a'), true},
        {QString(32, u'a'), false},
        {QStringLiteral("  ") + kToken + QStringLiteral("\t"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        // The token is written by the JSON encoder and not pasted in, because the last row holds a
        // tab, which a JSON string may not contain unescaped.
        const QString text = QStringLiteral("{\"auth_token\":%1}").arg(jsontext::dump(Json(jsontext::toStd(c.token))));
        const auto [config, needsPersist] = decodeMcpConfigWithPersistenceCheck(text);
        // A token that merely needs trimming does not ask for a rewrite, so the stored text keeps
        // its spaces while the config holds the trimmed form.
        EXPECT_EQ(needsPersist, c.replaced);
        if (c.replaced)
            EXPECT_TRUE(isFreshHexToken(config.authToken()));
        else
            EXPECT_EQ(config.authToken(), c.token.trimmed());
    }
    // Fields read leniently never ask for a rewrite; camelCase keys are honoured.
    const QString older = QStringLiteral("{\"authToken\":\"%1\",\"port\":5,\"permissionTier\":\"x\"}").arg(kToken);
    const auto [config, needsPersist] = decodeMcpConfigWithPersistenceCheck(older);
    // Port 5 and the tier "x" are both unusable and take defaults, yet the stored document is left
    // as it is.
    EXPECT_FALSE(needsPersist);
    EXPECT_EQ(config.authToken(), kToken);
    // The watcher's generator stands in for a fresh token.
    const auto generated = decodeMcpConfigWithPersistenceCheck(QStringLiteral("{}"), [] { return kToken; });
    EXPECT_EQ(generated.first.authToken(), kToken);
    // A supplied generator changes where the token comes from but not the need to save it.
    EXPECT_TRUE(generated.second);
}

TEST(McpConfigTest, LanBindingAlwaysKeepsAuthenticationOn)
{
    // Starts with LAN off and authentication on. Fields left out of a copyWith call keep their
    // present value, which the empty call at the end confirms.
    const McpServerConfig base(kToken);
    // The rule applies to the finished copy, so it holds when both fields change in one call and
    // also, below, when LAN was already on.
    EXPECT_TRUE(base.copyWith({.bindLan = true, .requireAuth = false}).requireAuth());
    const McpServerConfig lan = base.copyWith({.bindLan = true});
    EXPECT_TRUE(lan.copyWith({.requireAuth = false}).requireAuth());
    // Leaving the LAN does not switch authentication off by itself. That takes an explicit
    // request, which is honoured only while LAN is off.
    EXPECT_TRUE(lan.copyWith({.bindLan = false}).requireAuth());
    EXPECT_FALSE(base.copyWith({.requireAuth = false}).requireAuth());
    // An unusable token is not an error here; it is replaced by a generated one, as in decoding.
    EXPECT_TRUE(isFreshHexToken(base.copyWith({.authToken = QStringLiteral("short")}).authToken()));
    EXPECT_EQ(base.copyWith({}), base);
}

TEST(McpConfigTest, DocumentIsWrittenInItsFixedOrder)
{
    // The positional arguments are token, enabled, port, LAN, authentication and tier. The two
    // neighbouring booleans are easy to swap.
    const McpServerConfig config(kToken, true, 40001, false, false, McpPermissionTier::fullAccess);
    // Compared as text, because comparing parsed objects might miss a change in the order of the
    // members.
    EXPECT_EQ(jsontext::dump(config.toJson()),
              QStringLiteral("{\"version\":1,\"enabled\":true,\"port\":40001,\"bind_lan\":false,\"require_auth\":false,"
                             "\"auth_token\":\"%1\",\"permission_tier\":\"full_access\"}")
                  .arg(kToken));
    EXPECT_EQ(McpServerConfig::fromJson(config.toJson()), config);
}

TEST(McpConfigTest, ValidationMessages)
{
    // Decoding forgives a bad port, whereas these checks throw, so that the user learns of it. The
    // bounds are tested from outside, at 1023 and 65536, and at 65535, which is still valid.
    EXPECT_FAILURE(validateMcpPort(1023), validation, "端口号须在 1024 到 65535 之间");
    EXPECT_FAILURE(validateMcpPort(65536), validation, "端口号须在 1024 到 65535 之间");
    EXPECT_EQ(validateMcpPort(65535), 65535);
    // Text that is no integer gets a different message from an integer out of range.
    EXPECT_FAILURE(parseAndValidateMcpPort(QStringLiteral("80a")), validation, "请输入 1024 至 65535 之间的整数端口号");
    EXPECT_FAILURE(parseAndValidateMcpPort(QStringLiteral("1023")), validation, "端口号须在 1024 到 65535 之间");
    EXPECT_EQ(parseAndValidateMcpPort(QStringLiteral(" 8080 ")), 8080);
    EXPECT_FAILURE(McpServerConfig(kToken, false, 80).validate(), validation, "端口号须在 1024 到 65535 之间");
}

TEST(McpConfigTest, MaskKeepsOnlyTheEnds)
{
    // The mask has twelve bullets whatever the length of the token, so it doesn't give the length
    // away.
    const QString bullets(12, QChar(0x2022));
    // Six leading and four trailing characters are shown only from 13 characters on, which leaves
    // at least three hidden. A token of 12 is hidden completely, and the length is taken after
    // trimming: with its spaces the third example would have 16.
    EXPECT_EQ(maskMcpToken(QStringLiteral("abcdefghijklm")),
              QStringLiteral("abcdef") + bullets + QStringLiteral("jklm"));
    EXPECT_EQ(maskMcpToken(QStringLiteral("abcdefghijkl")), bullets);
    EXPECT_EQ(maskMcpToken(QStringLiteral("  abcdefghijkl  ")), bullets);
    EXPECT_EQ(maskMcpToken(QString()), bullets);
}

TEST(McpConfigTest, ClientConfigurationText)
{
    // Compares the complete text, so indentation, member order and the trimming of the token are
    // all fixed by this one case.
    EXPECT_EQ(buildMcpClientConfigJson(QStringLiteral(" t0k "), QStringLiteral("http://127.0.0.1:39179/mcp"),
                                       McpClientConfigFormat::streamableHttpHyphen),
              QStringLiteral("{\n"
                             "  \"mcpServers\": {\n"
                             "    \"zorvelmoor\": {\n"
                             "      \"type\": \"streamable-http\",\n"
                             "      \"url\": \"http://127.0.0.1:39179/mcp\",\n"
                             "      \"headers\": {\n"
                             "        \"Authorization\": \"Bearer t0k\"\n"
                             "      }\n"
                             "    }\n"
                             "  }\n"
                             "}"));
    // Without a usable token the headers block is left out entirely, so a client never sends
    // "Bearer" with nothing after it.
    for (const std::optional<QString>& token : {std::optional<QString>(), std::optional(QStringLiteral("   "))}) {
        const QString text =
            buildMcpClientConfigJson(token, QStringLiteral(" http://h:1/mcp "), McpClientConfigFormat::http);
        EXPECT_FALSE(text.contains(QLatin1String("headers")));
        EXPECT_TRUE(text.contains(QLatin1String("\"url\": \"http://h:1/mcp\"")));
        EXPECT_TRUE(text.contains(QLatin1String("\"type\": \"http\"")));
    }
    EXPECT_TRUE(buildMcpClientConfigJson(std::nullopt, QStringLiteral("u"), McpClientConfigFormat::streamableHttp)
                    .contains(QLatin1String("\"type\": \"streamableHttp\"")));
    // A blank address is the one input refused here, since a client could not connect with such a
    // configuration.
    EXPECT_FAILURE(buildMcpClientConfigJson(std::nullopt, QStringLiteral(" "), McpClientConfigFormat::http), validation,
                   "MCP 服务地址不能为空");
}

} // namespace
} // namespace zm::test

#pragma once

// The AI bill reader's pure rules: the endpoint settings document
// ("ai_bill_parser_config") with its protocol and custom HTTP headers (whose
// rules the OCR and speech endpoint settings share), the endpoint address
// per protocol, the two chat messages with the system prompt, and the
// reading of the model's reply into bills. The HTTP exchange itself belongs
// to the AI client (`AiBillParserClient`).
//
// Reading the document is lenient and never fails; `validated` refuses what a
// save must not store. The reply reader never reads a number as a floating
// value: every numeric literal reaches the JSON decoder as a text.

#include "core/json_text.h"
#include "domain/auto_bill/colloquial_bill.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

namespace zm::auto_bill {

// `aicodes` only gives the enumeration a meta-object for QML.
namespace aicodes {
Q_NAMESPACE
// The request format of the endpoint.
enum class AiApiProtocol : int { openaiCompatible = 0, anthropicMessages, geminiGenerateContent, ollamaChat };
Q_ENUM_NS(AiApiProtocol)
} // namespace aicodes
using aicodes::AiApiProtocol;

// "openai", "anthropic", "gemini", "ollama".
QString wireKey(AiApiProtocol protocol);
// "OpenAI 兼容", "Anthropic Claude", "Google Gemini", "本地 Ollama".
QString label(AiApiProtocol protocol);
// The member a stored value names (turned to text, trimmed, lower-cased);
// none or no match gives openaiCompatible.
AiApiProtocol aiApiProtocolFromWireKey(const Json* value);

// Custom HTTP headers in their order; names unique case-insensitively once
// normalised.
using HttpHeaderList = QList<std::pair<QString, QString>>;

inline constexpr int kMaxHttpCustomHeaders = 20;
inline constexpr int kMaxHttpHeaderValueLength = 512;
inline constexpr int kMaxAiCustomPromptRunes = 1000;

// Entries trimmed; an entry with an empty name or value, a name outside the
// HTTP token alphabet (1–64 characters), a value over 512 code units or with
// CR, LF or NUL is dropped; a later entry of the same lower-cased name
// replaces the earlier one (moved to the end); at most 20 entries.
HttpHeaderList normalizeHttpCustomHeaders(const HttpHeaderList& headers);
// The same over a JSON object (values turned to text, null as empty).
HttpHeaderList normalizeHttpCustomHeaders(const Json& object);
// One "Name: value" per line, blank lines skipped, then normalised. Throws
// Failure(validation) "自定义请求头格式有误，请按“Header-Name: 值”每行填写一条"
// for a line without a name before its colon, "请求头名称“…”包含非法字符"
// and "请求头“…”的值不能为空或超长"; the first bad line ends the parse.
HttpHeaderList parseHttpCustomHeadersText(const QString& text);
// "name: value" lines joined by a line feed; empty for no headers.
QString formatHttpCustomHeadersText(const HttpHeaderList& headers);
// Over the normalised maps: the hash in ascending name order; equal when
// the sizes match and each name maps to the same value (names exact).
size_t httpHeadersHash(const HttpHeaderList& headers);
bool httpHeadersEqual(const HttpHeaderList& a, const HttpHeaderList& b);

// The trimmed text parses (in `mode`) as an address with an authority, a
// non-blank host and the scheme http or https in any case.
bool isValidHttpEndpointUrl(const QString& text, QUrl::ParsingMode mode);

// The text unchanged when it has at most `n` code points, else its first
// `n` (a surrogate pair counts once).
QString truncateRunes(const QString& text, int n);

// The AI reader's endpoint settings.
struct AiBillParserConfig {
    bool enabled = false;
    AiApiProtocol protocol = AiApiProtocol::openaiCompatible;
    QString baseUrl;
    QString apiKey; // in memory; the stored document keeps a reference
    QString model;
    bool useForImages = false;
    bool fallbackOnly = true;
    int timeoutSeconds = 30; // 5..120
    QString customPrompt; // at most 1000 code points
    HttpHeaderList customHeaders; // normalised

    // The settings of a stored text; nothing, blank, bad JSON or no object
    // gives the defaults. Never fails and never validates.
    static AiBillParserConfig parse(const std::optional<QString>& text);
    // The same over a decoded object.
    static AiBillParserConfig fromJson(const Json& object);
    // The document as JSON text in its fixed key order ("v": 1 first; the
    // prompt and the headers only when not empty). It carries the key and
    // header values: it is hashed as a command payload, never stored.
    QString encode() const;
    // The same document as JSON.
    Json toJson() const;
    // The normalised copy; throws Failure(validation)
    // "AI 接口地址须以 http:// 或 https:// 开头且包含有效域名或 IP" for a
    // non-empty bad address (even when disabled), and when enabled
    // "启用 AI 识账前请填写接口地址" or "启用 AI 识账前请填写模型名称".
    AiBillParserConfig validated() const;
    // The trimmed address parses with an http or https scheme and a host.
    bool hasValidBaseUrl() const;
    // Enabled, a valid address and a model.
    bool isConfigured() const;
    // The request address of the protocol: the base address with only its
    // path completed (scheme, user, host, port, query and fragment kept).
    QUrl resolveEndpointUri() const;
    AiBillParserConfig copyWith(bool newEnabled) const;

    bool operator==(const AiBillParserConfig& other) const;
    size_t hash() const;
};

// The stored settings document: the encoded configuration without its key
// and custom headers, which live in the credential store; "apiKey_ref" and
// "customHeaders_ref" name them (the headers as the lines of
// formatHttpCustomHeadersText). An older document that still holds "apiKey"
// or "customHeaders" in clear reads them into `config` and flags them, so
// that the reader moves them.
struct AiBillParserDocument {
    AiBillParserConfig config;
    QString apiKeyRef;
    QString customHeadersRef;
    bool hasLegacyApiKey = false;
    bool hasLegacyHeaders = false;

    bool hasLegacySecrets() const { return hasLegacyApiKey || hasLegacyHeaders; }
};

// Never fails: a document that cannot be read gives the defaults.
AiBillParserDocument decodeAiBillParserDocument(const std::optional<QString>& text);
// The document text with the references in place of the secrets (a
// reference is written only when not empty).
QString encodeAiBillParserDocument(const AiBillParserConfig& config, const QString& apiKeyRef,
                                   const QString& customHeadersRef);

// One chat message: "role" and "content".
struct AiChatMessage {
    QString role;
    QString content;
    bool operator==(const AiChatMessage&) const = default;
};

// The system message (the reading rules, the local time of `nowMs`, up to
// 80 category names, up to 40 account names and the user's prompt) and the
// user message (the trimmed text).
QList<AiChatMessage> buildAiBillParserMessages(const QString& text, const QStringList& assetNames,
                                               const QStringList& categoryNames, const QString& customPrompt,
                                               qint64 nowMs);

// The bills of a model's reply, each with confidence high and source "ai".
// Throws Failure(validation) "AI 返回内容不是有效 JSON" when no JSON can be
// cut out or decoded, and "AI 返回内容中没有可识别的有效账单" when no item
// holds a usable amount. A bad item, discount or time is skipped, dropped
// or replaced by `fallbackTimeMs`, never reported.
QList<SmartBillParseResult> parseAiBillJsonResponse(const QString& reply, qint64 fallbackTimeMs,
                                                    const QString& sourceText);

// The text with every JSON numeric literal outside strings put in quotes.
QString quoteJsonNumericLiterals(const QString& text);
// The first balanced JSON object or array of a reply, after thinking blocks
// and a code fence are taken off; none when there is none.
std::optional<QString> extractBalancedAiJsonSlice(const QString& text);

// An amount field of a reply: its plain digits (none when unreadable), its
// sign and the currency it names.
struct AiMoneyField {
    std::optional<QString> digits;
    bool negative = false;
    std::optional<QString> currency;
    bool operator==(const AiMoneyField&) const = default;
};
AiMoneyField normalizeAiMoneyField(const QString& text);
// Plain decimal digits of "1,234.5" or of a scientific "1.2e3" (exponent
// −20..20, expanded exactly); none for anything else.
std::optional<QString> expandExactDecimalOrScientific(const QString& text);
// 1 for "1", "income", "收入"; 2 for "2", "transfer", "转账"; else 0.
int aiRecordType(const Json* value);

} // namespace zm::auto_bill

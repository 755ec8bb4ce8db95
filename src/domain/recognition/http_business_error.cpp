/*
 * Looks for a service error inside a decoded JSON reply and turns the first one found into a
 * thrown Failure. The checks run in a fixed order: "error", "Response.Error", the numbered keys, a
 * false "success" or "ok", then a plain status code. Each hit goes through failWith, which does
 * not return, so a later check runs only when the earlier ones found nothing. A reply that passes
 * them all simply returns to the caller.
 */
#include "domain/recognition/http_business_error.h"

#include "core/failure.h"

#include <initializer_list>
#include <optional>

namespace zm::recognition {
namespace {

// The first of `keys` whose value is present and not null.
const Json* firstOf(const Json& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (const Json* value = jsontext::presentMember(object, key))
            return value;
    return nullptr;
}

// An integer as it is; else the trimmed text form read as a decimal integer.
std::optional<qint64> integerOf(const Json& value)
{
    // JSON integers may be stored unsigned; capping at INT64_MAX keeps a huge value positive
    // instead of letting it wrap to a negative code.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? qint64(std::min<quint64>(value.get<quint64>(), quint64(INT64_MAX)))
                                          : value.get<qint64>();
    bool ok = false;
    // The whole text must be a number: " 500 " gives 500, while "E500" gives none.
    const qint64 n = jsontext::textForm(value).trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString textFormOf(const Json* value) { return value ? jsontext::textForm(*value).trimmed() : QString(); }

} // namespace

bool isAuthBusinessErrorCode(const Json* code, const QString& lowerMessage)
{
    static const QStringList kCodes = {QStringLiteral("401"),
                                       QStringLiteral("403"),
                                       QStringLiteral("100"),
                                       QStringLiteral("110"),
                                       QStringLiteral("111"),
                                       QStringLiteral("3302"),
                                       QStringLiteral("invalid_api_key"),
                                       QStringLiteral("unauthorized"),
                                       QStringLiteral("forbidden"),
                                       QStringLiteral("authentication_error"),
                                       QStringLiteral("permission_denied")};
    static const QStringList kWords = {
        QStringLiteral("api key"),      QStringLiteral("apikey"),          QStringLiteral("access token"),
        QStringLiteral("unauthorized"), QStringLiteral("unauthenticated"), QStringLiteral("鉴权"),
        QStringLiteral("密钥")};
    // Codes match as a whole, so 401 as a number or as text is an authentication error and 4010 is
    // not.
    if (code && kCodes.contains(textFormOf(code).toLower()))
        return true;
    // Words match anywhere in the message, which the caller must already have lower-cased.
    for (const QString& word : kWords)
        if (lowerMessage.contains(word))
            return true;
    return false;
}

void failWith(const Json* code, const Json* message, const QString& label)
{
    QString text = textFormOf(message);
    // Judged before the fallback below fills an empty message, so only the service's own words and
    // code decide the failure kind.
    const bool auth = isAuthBusinessErrorCode(code, text.toLower());
    if (text.isEmpty())
        text = code ? QStringLiteral("错误码 ") + textFormOf(code) : QStringLiteral("接口返回业务错误");
    throw Failure(auth ? FailureCode::authRequired : FailureCode::validation,
                  label + QStringLiteral("返回错误：") + text);
}

void throwIfHttpApiBusinessError(const Json& json, const QString& label)
{
    if (!json.is_object())
        return;
    // "error" as an object, a non-blank text or true.
    if (const Json* error = jsontext::presentMember(json, "error")) {
        // The object's presence is enough: {"error": {}} throws with the generic text.
        if (error->is_object())
            failWith(firstOf(*error, {"code", "type", "status"}), firstOf(*error, {"message", "msg", "detail"}), label);
        // Here the text of "error" is itself the message, and the code comes from the outer
        // object. A blank text falls through to the later checks.
        if (error->is_string() && !jsontext::stringOf(*error).trimmed().isEmpty())
            failWith(firstOf(json, {"code", "status"}), error, label);
        if (error->is_boolean() && error->get<bool>())
            failWith(jsontext::presentMember(json, "code"), firstOf(json, {"message", "msg", "reason"}), label);
    }
    // "Response": {"Error": {"Code", "Message"}}.
    if (const Json* response = jsontext::presentMember(json, "Response"); response && response->is_object()) {
        if (const Json* inner = jsontext::presentMember(*response, "Error"); inner && inner->is_object())
            failWith(jsontext::presentMember(*inner, "Code"), jsontext::presentMember(*inner, "Message"), label);
    }
    // Numbered error keys; 0 and the empty text are no error.
    for (const char* key : {"error_code", "errcode", "err_no", "errno"}) {
        const Json* value = jsontext::presentMember(json, key);
        if (!value)
            continue;
        const std::optional<qint64> n = integerOf(*value);
        // Zero counts as success both as a number and as "0". A text that is no number, such as
        // "E01", counts as an error.
        if ((n && *n == 0) || (!n && textFormOf(value).isEmpty()))
            continue;
        failWith(value, firstOf(json, {"error_msg", "errmsg", "err_msg", "message", "msg"}), label);
    }
    // Only a JSON false matches; an absent key or the text "false" does not.
    const auto isFalse = [&](const char* key) {
        const Json* value = jsontext::presentMember(json, key);
        return value && value->is_boolean() && !value->get<bool>();
    };
    if (isFalse("success") || isFalse("ok"))
        failWith(firstOf(json, {"code", "status"}), firstOf(json, {"message", "msg", "error_msg"}), label);
    // A status code in the body.
    const Json* codeValue = firstOf(json, {"code", "status_code", "ret"});
    if (!codeValue)
        return;
    const std::optional<qint64> code = integerOf(*codeValue);
    if (!code)
        return;
    // Code 500 or -1 throws even without a message; failWith then shows the code.
    if (*code < 0 || *code > 399)
        failWith(codeValue, firstOf(json, {"message", "msg", "detail", "error_msg"}), label);
    // 100 passes as a status here, although the same number under "error_code" is an
    // authentication error.
    if (*code == 0 || *code == 100 || *code == 101 || *code == 200)
        return;
    // Other codes from 1 to 399 are ambiguous, so they fail only when an explicit error message
    // key is present. A plain "message" does not count: {"code": 1, "message": "done"} passes.
    if (const Json* message = firstOf(json, {"error_msg", "err_msg", "errmsg"}))
        failWith(codeValue, message, label);
}

} // namespace zm::recognition

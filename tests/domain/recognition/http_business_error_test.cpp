/*
 * Checks how a JSON reply that reports an error in its body is turned into a Failure.
 * throwIfHttpApiBusinessError first decides whether the reply is an error at all, then picks the
 * code and the message. isAuthBusinessErrorCode, tested on its own below, tells authentication
 * failures from other refusals by error code or by words in the message.
 */
#include "domain/recognition/ai_chat_protocols.h"
#include "domain/recognition/http_business_error.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::recognition;

namespace {

Json json(const char* text) { return Json::parse(text); }
const QString kAi = QStringLiteral("AI 接口");

} // namespace

TEST(HttpBusinessErrorTest, EnvelopesAsOneTable)
{
    struct Case {
        const char* reply;
        std::optional<FailureCode> code; // none: passes
        const char* message;
    };
    // An error object counts even when empty, while a blank string or false does not. The message
    // text comes from the reply when it has one, otherwise from the code, as in "错误码 500". Code
    // 302 alone passes but fails once an errmsg comes with it. 40001 is a plain validation failure
    // until its message mentions an access token.
    const Case cases[] = {
        {R"({"error":{}})", FailureCode::validation, "AI 接口返回错误：接口返回业务错误"},
        {R"({"error":{"code":"invalid_api_key","message":"bad"}})", FailureCode::authRequired, "AI 接口返回错误：bad"},
        {R"({"error":"quota exceeded","code":429})", FailureCode::validation, "AI 接口返回错误：quota exceeded"},
        {R"({"error":"  "})", std::nullopt, ""},
        {R"({"error":true,"reason":"no"})", FailureCode::validation, "AI 接口返回错误：no"},
        {R"({"error":false,"code":0})", std::nullopt, ""},
        {R"({"Response":{"Error":{"Code":"AuthFailure","Message":"签名鉴权失败"}}})", FailureCode::authRequired,
         "AI 接口返回错误：签名鉴权失败"},
        {R"({"code":0})", std::nullopt, ""},
        {R"({"code":100})", std::nullopt, ""},
        {R"({"code":101})", std::nullopt, ""},
        {R"({"code":200,"message":"ok"})", std::nullopt, ""},
        {R"({"code":302})", std::nullopt, ""},
        {R"({"code":302,"errmsg":"moved"})", FailureCode::validation, "AI 接口返回错误：moved"},
        {R"({"code":500})", FailureCode::validation, "AI 接口返回错误：错误码 500"},
        {R"({"code":"-1","msg":"x"})", FailureCode::validation, "AI 接口返回错误：x"},
        {R"({"code":"abc"})", std::nullopt, ""},
        {R"({"errno":0})", std::nullopt, ""},
        {R"({"errno":"0"})", std::nullopt, ""},
        {R"({"errno":""})", std::nullopt, ""},
        {R"({"errcode":40001,"errmsg":"x"})", FailureCode::validation, "AI 接口返回错误：x"},
        {R"({"errcode":40001,"errmsg":"invalid access token"})", FailureCode::authRequired,
         "AI 接口返回错误：invalid access token"},
        {R"({"error_code":"E1"})", FailureCode::validation, "AI 接口返回错误：错误码 E1"},
        {R"({"success":false,"message":"API Key 无效"})", FailureCode::authRequired, "AI 接口返回错误：API Key 无效"},
        {R"({"ok":false,"code":403})", FailureCode::authRequired, "AI 接口返回错误：错误码 403"},
        {R"({"success":true})", std::nullopt, ""},
        {R"([1,2])", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // Rows without a code must pass, and the continue keeps the dereference of c.code below
        // from touching an empty optional.
        if (!c.code) {
            EXPECT_NO_THROW(throwIfHttpApiBusinessError(json(c.reply), kAi)) << c.reply;
            continue;
        }
        const Failure f = test::failureOf([&] { throwIfHttpApiBusinessError(json(c.reply), kAi); });
        EXPECT_EQ(f.code(), *c.code) << c.reply;
        EXPECT_EQ(f.message(), QString::fromUtf8(c.message)) << c.reply;
    }
}

TEST(HttpBusinessErrorTest, AuthCodesAndWords)
{
    // The code is given as a JSON string, so digits are recognised as text too, after trimming and
    // without regard to case. "100" counts as an authentication code here although a reply holding
    // only code 100 passes above: this function classifies an error and does not detect one.
    for (const char* code : {"401", "403", "100", "110", "111", "3302", "INVALID_API_KEY", " unauthorized ",
                             "forbidden", "authentication_error", "permission_denied"}) {
        const Json value = code;
        EXPECT_TRUE(isAuthBusinessErrorCode(&value, QString())) << code;
    }
    const Json other = 40001;
    EXPECT_FALSE(isAuthBusinessErrorCode(&other, QStringLiteral("quota")));
    // With a null code the words alone decide.
    for (const char* word : {"bad api key", "apikey missing", "unauthenticated", "鉴权失败", "密钥错误"})
        EXPECT_TRUE(isAuthBusinessErrorCode(nullptr, QString::fromUtf8(word))) << word;
}

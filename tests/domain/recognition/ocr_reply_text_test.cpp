/*
 * Feeds literal JSON replies to the OCR reply reader and checks the text it returns or the failure
 * code and message it raises. Without a path, the reader walks the reply for known text fields;
 * with one, it follows that path alone. The probe check is looser, as it asks whether the expected
 * fields are present and not whether they hold text. The last test bounds how deep the walk goes.
 */
#include "domain/recognition/ocr_reply_text.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::recognition;

namespace {

// The default empty path selects the generic walk; a non-empty one selects the path reader.
QString textOf(const char* reply, const char* path = "")
{
    return extractTextFromOcrJsonResponse(QString::fromUtf8(reply), QString::fromUtf8(path));
}

const QString kNoText = QStringLiteral("OCR 接口响应未包含可识别文本");
const QString kNoPathText = QStringLiteral("按指定响应路径未提取到可识别文本");

} // namespace

TEST(OcrReplyTextTest, GenericWalkOverKnownShapes)
{
    struct Case {
        const char* reply;
        const char* text;
    };
    // Pieces are trimmed and joined by line breaks, so "午饭" and " 35元 " give two clean lines. Bare
    // numbers, such as box corners and scores, add nothing. A code of 0 is no error, and a text
    // field holding a list does not stop the walk from reaching lines.
    const Case cases[] = {
        {R"({"words_result":[{"words":"午饭"},{"words":" 35元 "}]})", "午饭\n35元"},
        {R"({"Response":{"TextDetections":[{"DetectedText":"a"},{"DetectedText":"b"}]}})", "a\nb"},
        {R"([[[[0,0],[1,1]],["line one",0.9]],[[[0,0]],["line two",0.8]]])", "line one\nline two"},
        {R"({"choices":[{"message":{"content":"from chat"}}]})", "from chat"},
        {R"({"code":0,"data":{"text":"data text"}})", "data text"},
        {R"({"result":"r"})", "r"},
        {R"({"lines":["x",{"content":"y"}]})", "x\ny"},
        {R"({"text":["not a string"],"lines":["z"]})", "z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(c.reply), QString::fromUtf8(c.text)) << c.reply;

    test::expectFailure([&] { (void)(textOf(R"({"text":""})")); }, FailureCode::validation, kNoText);
    // 42 is valid JSON, so it passes the parser and fails on its root type; blank and malformed
    // replies have messages of their own.
    test::expectFailure([&] { (void)(textOf(R"(42)")); }, FailureCode::validation,
                        QStringLiteral("OCR 接口响应格式不受支持"));
    test::expectFailure([&] { (void)(textOf("  ")); }, FailureCode::validation, QStringLiteral("OCR 接口返回了空响应"));
    test::expectFailure([&] { (void)(textOf("not json")); }, FailureCode::validation,
                        QStringLiteral("OCR 接口返回的不是有效 JSON"));
    test::expectFailure(
        [&] { (void)(textOf(R"({"error_code":17,"error_msg":"Open api daily request limit reached"})")); },
        FailureCode::validation, QStringLiteral("OCR 接口返回错误：Open api daily request limit reached"));
}

TEST(OcrReplyTextTest, ResponsePaths)
{
    // Empty brackets spread over the elements of a list, and a number picks one, counted from
    // zero.
    EXPECT_EQ(textOf(R"({"data":{"lines":[{"text":"a"},{"text":"b"}]}})", "data.lines[].text"), QStringLiteral("a\nb"));
    EXPECT_EQ(textOf(R"({"result":["x","y"]})", "result[1]"), QStringLiteral("y"));
    test::expectFailure([&] { (void)(textOf(R"({"result":["x","y"]})", "result[5]")); }, FailureCode::validation,
                        kNoPathText);
    // A key applied to a list is looked up in its elements, as if [] had been written.
    EXPECT_EQ(textOf(R"({"items":[{"text":"p"},{"text":"q"}]})", "items.text"), QStringLiteral("p\nq"));
    // Empty steps between dots are dropped, and spaces around a step are trimmed.
    EXPECT_EQ(textOf(R"({"a":{"b":"ab"}})", "a..b"), QStringLiteral("ab"));
    EXPECT_EQ(textOf(R"({"a":{"b":"ab"}})", " a . b "), QStringLiteral("ab"));
    EXPECT_EQ(textOf(R"([{"text":"first"}])", "[0].text"), QStringLiteral("first"));
    EXPECT_EQ(textOf(R"({"r":[["a","b"],["c"]]})", "r[0][1]"), QStringLiteral("b"));
    // A path may stop at an object; the text is then taken from inside it.
    EXPECT_EQ(textOf(R"({"r":{"line":"leaf"}})", "r"), QStringLiteral("leaf"));
    // A configured path is never followed by the generic walk.
    test::expectFailure([&] { (void)(textOf(R"({"text":"walk would find this"})", "data.text")); },
                        FailureCode::validation, kNoPathText);

    // Both keys hold text, so a malformed path read loosely, say result[-1] taken as result, would
    // return "x" and be noticed. The expected answer is an empty string, not a failure.
    const Json results = Json::parse(R"({"result":["x"],"results":["y"]})");
    for (const char* bad : {"result[-1]", "results[*]", "", " . ", "a[1]b", "[99999999999999999999]"})
        EXPECT_EQ(extractTextByJsonPath(results, QString::fromUtf8(bad)), QString()) << bad;
    EXPECT_FALSE(parseOcrJsonPath(QStringLiteral("results[*]")));
    // Within a segment, nullopt stands for [] and a number for a fixed index, kept in written
    // order.
    EXPECT_EQ(parseOcrJsonPath(QStringLiteral("a[][2]")),
              (QList<OcrPathSegment>{{QStringLiteral("a"), {std::nullopt, 2}}}));
}

TEST(OcrReplyTextTest, ProbeReplies)
{
    // The probe returns nothing, so success means only that it does not throw.
    const auto probe = [](const char* reply, const char* path = "") {
        validateOcrProbeJsonResponse(Json::parse(reply), QString::fromUtf8(path));
    };
    test::expectFailure(
        [&] { (void)(probe("{}")); }, FailureCode::validation,
        QStringLiteral("OCR 接口虽返回 JSON，但未包含已知识别结果字段（请检查接口地址或配置响应文本路径）"));
    // An empty list passes, as do empty or null known fields: a probe need not find any text.
    EXPECT_NO_THROW(probe("[]"));
    EXPECT_NO_THROW(probe(R"({"Response":{"Detections":[]}})"));
    EXPECT_NO_THROW(probe(R"({"blocks":null})"));
    // A null met partway along the path is accepted, while a missing first key is not.
    EXPECT_NO_THROW(probe(R"({"result":null})", "result.text"));
    test::expectFailure([&] { (void)(probe(R"({"data":1})", "result.text")); }, FailureCode::validation,
                        QStringLiteral("OCR 接口响应未包含指定路径字段「result.text」"));
    EXPECT_NO_THROW(probe("[1]", "[0]"));
    test::expectFailure([&] { (void)(probe(R"("text")")); }, FailureCode::validation,
                        QStringLiteral("OCR 接口响应格式不受支持"));
    // This message gives authRequired, unlike the daily limit error above, which stays a
    // validation failure.
    test::expectFailure([&] { (void)(probe(R"({"success":false,"message":"API Key 无效"})")); },
                        FailureCode::authRequired, QStringLiteral("OCR 接口返回错误：API Key 无效"));
}

// A reply of deeply nested lists within the size cap neither overflows the
// stack nor yields text: nodes below the depth bound contribute nothing.
TEST(OcrReplyTextTest, DeepNestingIsBounded)
{
    const int depth = 100000;
    QByteArray nested(depth, '[');
    nested += "\"deep\"";
    nested += QByteArray(depth, ']');
    const QString reply = QString::fromLatin1(nested);
    test::expectFailure([&] { (void)(textOf(nested.constData())); }, FailureCode::validation, kNoText);
    test::expectFailure([&] { (void)(extractTextFromOcrJsonResponse(reply, QStringLiteral("[][][]"))); },
                        FailureCode::validation, kNoPathText);

    // 200 levels must still yield their text, so the depth bound lies above 200 and below 100000.
    QByteArray shallow(200, '[');
    shallow += "\"near\"";
    shallow += QByteArray(200, ']');
    EXPECT_EQ(textOf(shallow.constData()), QStringLiteral("near"));
}

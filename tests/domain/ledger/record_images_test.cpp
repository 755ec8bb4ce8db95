/*
 * Checks how a record's image names and place are read from stored text, validated and written
 * back. Image values come as a comma list or a JSON array; parseRecordImages refuses bad ones,
 * while collectReferencedAttachmentNames falls back to raw pieces so that a damaged value still
 * yields references. A faster reader for plain string arrays is held to the same result as the
 * JSON parser, and the collector is compared with a simple model of its rule. Places are read
 * leniently as to key names but strictly as to values, then stored under the loc key without
 * disturbing its neighbours.
 */
#include "domain/ledger/record_images.h"
#include "support/failure_expect.h"

#include "core/failure.h"
#include "core/json_text.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::ledger;
using zm::test::expectFailure;
using zm::test::failureOf;
using Json = nlohmann::ordered_json;

TEST(RecordImagesTest, ReadsCommaAndJsonForms)
{
    // Names are trimmed, blank pieces are skipped and a repeat keeps its first position, so four
    // pieces give two names.
    EXPECT_EQ(parseRecordImages(QStringLiteral("a.jpg, b.png ,,a.jpg")), (QStringList{"a.jpg", "b.png"}));
    EXPECT_EQ(encodeRecordImages({"a.jpg", " b.png ", "a.jpg"}), QStringLiteral("a.jpg,b.png"));
    EXPECT_TRUE(parseRecordImages(QStringLiteral("[]")).isEmpty());
    EXPECT_TRUE(parseRecordImages(QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(parseRecordImages(std::nullopt).isEmpty());
    // An empty list is stored as no value at all, not as an empty text or an empty array.
    EXPECT_EQ(encodeRecordImages({}), std::nullopt);
    // A null fname does not end the search: fileName is tried next. Null and blank elements are
    // skipped without an error.
    EXPECT_EQ(parseRecordImages(QStringLiteral(R"(["a.jpg", {"fname": null, "fileName": "b.jpg"}, null, "  "])")),
              (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(parseRecordImages(QStringLiteral(R"([{"name": " c.jpg "}])")), QStringList{"c.jpg"});
}

TEST(RecordImagesTest, RefusesMalformedValues)
{
    const FailureCode v = FailureCode::validation;
    // Unlike null, a number refuses the whole value.
    expectFailure([] { parseRecordImages(QStringLiteral("[1]")); }, v, "账单图片条目类型无效");
    expectFailure([] { parseRecordImages(QStringLiteral(R"([{"x": "a.jpg"}])")); }, v, "账单图片对象缺少有效文件名");
    expectFailure([] { parseRecordImages(QStringLiteral(R"([{"fname": 5}])")); }, v, "账单图片对象缺少有效文件名");
    expectFailure([] { parseRecordImages(QStringLiteral(R"(["a.jpg")")); }, v, "账单图片字段 JSON 格式损坏");
    // The syntax of the whole text is judged before its elements. The trailing x therefore gives
    // the damaged-JSON message, although the 1 alone would give the element message.
    expectFailure([] { parseRecordImages(QStringLiteral("[1] x")); }, v, "账单图片字段 JSON 格式损坏");
    // Text that does not start with "[" is never read as JSON; the ":" makes it an illegal path.
    expectFailure([] { parseRecordImages(QStringLiteral(R"({"a": 1})")); }, v,
                  QStringLiteral("非法的图片附件路径：{\"a\": 1}"));
}

TEST(RecordImagesTest, AttachmentNameRules)
{
    const FailureCode v = FailureCode::validation;
    struct Case {
        QString name;
        QString message;
    };
    // Each name breaks one rule. The .TMP ending is matched without regard to case, and two dots
    // in a row are refused even with no separator beside them. Path and temporary-file messages
    // repeat the name, while the one for control characters leaves it out.
    const Case cases[] = {
        {"  ", "图片附件文件名不能为空"},
        {QString(181, u'a'), "图片附件文件名过长"},
        {"PHOTO.TMP", "临时文件不能作为正式图片附件：PHOTO.TMP"},
        {".hidden.jpg", "非法的图片附件路径：.hidden.jpg"},
        {"a/b.jpg", "非法的图片附件路径：a/b.jpg"},
        {"a\\b.jpg", "非法的图片附件路径：a\\b.jpg"},
        {"a..b.jpg", "非法的图片附件路径：a..b.jpg"},
        {"c:x.jpg", "非法的图片附件路径：c:x.jpg"},
        {"a\tb.jpg", "图片附件文件名包含非法控制字符"},
        {QStringLiteral("a") + QChar(0x7F) + QStringLiteral(".jpg"), "图片附件文件名包含非法控制字符"},
    };
    for (const auto& c : cases)
        expectFailure([&] { validateAttachmentFileName(c.name); }, v, c.message);
    // 180 characters is the longest name that passes, as 181 is refused above. The function
    // returns the trimmed name, so callers should keep its result and not their input.
    EXPECT_EQ(validateAttachmentFileName(QString(180, u'a')).size(), 180);
    EXPECT_EQ(validateAttachmentFileName(QStringLiteral("  img_ab.jpg ")), QStringLiteral("img_ab.jpg"));
}

TEST(RecordImagesTest, AtMostNineDistinctNames)
{
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("p%1.jpg").arg(i);
    expectFailure([&] { encodeRecordImages(ten); }, FailureCode::validation, "单笔账单最多添加 9 张图片");
    expectFailure([&] { parseRecordImages(ten.join(',')); }, FailureCode::validation, "单笔账单最多添加 9 张图片");
    // The limit counts distinct names. These ten entries repeat p0.jpg and shrink to nine, so they
    // pass where ten different names fail.
    QStringList nine = ten.mid(0, 9);
    nine << QStringLiteral("p0.jpg");
    EXPECT_EQ(parseRecordImages(encodeRecordImages(nine)).size(), 9);
}

TEST(RecordImagesTest, CollectFallsBackToRawPieces)
{
    // The unclosed array and the value with ../evil both fail to parse, so their comma pieces are
    // taken as they stand. The second y.jpg adds nothing, and the null and blank values give no
    // names.
    const QList<std::optional<QString>> values{QStringLiteral("x.jpg,y.jpg"), std::nullopt,
                                               QStringLiteral("[\"x.jpg\""), QStringLiteral("y.jpg, ../evil ,"),
                                               QStringLiteral(" ")};
    EXPECT_EQ(collectReferencedAttachmentNames(values), (QStringList{"x.jpg", "y.jpg", "[\"x.jpg\"", "../evil"}));
}

// What the JSON parser reads from an array of strings: each element
// trimmed, blank ones dropped; none for any other value or bad text.
std::optional<QStringList> stringsTheParserReads(const QString& text)
{
    const auto json = jsontext::tryParse(text);
    if (!json || !json->is_array())
        return std::nullopt;
    QStringList names;
    for (const Json& element : *json) {
        // One element of another kind makes the answer empty as a whole, even a null that
        // parseRecordImages would skip, because such arrays do not belong to the plain form.
        if (!element.is_string())
            return std::nullopt;
        const QString name = jsontext::stringOf(element).trimmed();
        if (!name.isEmpty())
            names << name;
    }
    // Repeats are left in. For the case with a.jpg three times the plain reader must likewise
    // return four names, and parseRecordImages brings them down to two.
    return names;
}

TEST(RecordImagesTest, PlainJsonArraysReadAsTheParserReadsThemAndTheRestGoesToIt)
{
    struct Case {
        QString text;
        bool plain; // read without the parser
        QStringList names; // parseRecordImages, when it succeeds
        QString refusal; // its message otherwise
    };
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("\"p%1.jpg\"").arg(i);
    // These four bytes are one character that takes two UTF-16 units. The plain reader hands such
    // text to the parser, which accepts it.
    const QString surrogatePair = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString corrupt = QStringLiteral("账单图片字段 JSON 格式损坏");
    // Being plain says how the text is read, not that its names are valid: ten names and ../x.jpg
    // are both read plainly and then refused. Space matters by place too. An ideographic space
    // after the closing bracket is trimmed away, but a no-break space inside the array is not JSON
    // whitespace and damages the text.
    const Case cases[] = {
        {R"(["a.jpg","b.jpg"])", true, {"a.jpg", "b.jpg"}, {}},
        {" [ \"a.jpg\" ,\t\"b.jpg\"\r\n] ", true, {"a.jpg", "b.jpg"}, {}},
        {R"(["a.jpg", " a.jpg ", "b.jpg", "a.jpg"])", true, {"a.jpg", "b.jpg"}, {}},
        {R"(["", "   ", "a.jpg"])", true, {"a.jpg"}, {}},
        {"[]", true, {}, {}},
        {"[ \n ]", true, {}, {}},
        {QStringLiteral("[\"图片.jpg\"]"), true, {QStringLiteral("图片.jpg")}, {}},
        {QStringLiteral("[\"a.jpg\"]\u3000"), true, {"a.jpg"}, {}},
        {"[" + ten.join(',') + "]", true, {}, QStringLiteral("单笔账单最多添加 9 张图片")},
        {R"(["a.jpg", "../x.jpg"])", true, {}, QStringLiteral("非法的图片附件路径：../x.jpg")},
        {QStringLiteral("[\"a\x7F.jpg\"]"), true, {}, QStringLiteral("图片附件文件名包含非法控制字符")},
        // Escapes, other elements and bad text: the parser decides.
        {R"(["\u0061.jpg", "b\/c.jpg"])", false, {}, QStringLiteral("非法的图片附件路径：b/c.jpg")},
        {R"(["\u0061.jpg"])", false, {"a.jpg"}, {}},
        {R"(["a\"b.jpg"])", false, {"a\"b.jpg"}, {}},
        {R"(["a\\b.jpg"])", false, {}, QStringLiteral("非法的图片附件路径：a\\b.jpg")},
        {"[\"" + surrogatePair + ".jpg\"]", false, {surrogatePair + ".jpg"}, {}},
        {R"(["a.jpg", null])", false, {"a.jpg"}, {}},
        {R"(["a.jpg", {"fname": "b.jpg"}])", false, {"a.jpg", "b.jpg"}, {}},
        {R"(["a.jpg", 1])", false, {}, QStringLiteral("账单图片条目类型无效")},
        {R"([["a.jpg"]])", false, {}, QStringLiteral("账单图片条目类型无效")},
        {R"(["a.jpg",])", false, {}, corrupt},
        {R"([,"a.jpg"])", false, {}, corrupt},
        {R"(["a.jpg" "b.jpg"])", false, {}, corrupt},
        {R"(["a.jpg"]])", false, {}, corrupt},
        {R"(["a.jpg"] x)", false, {}, corrupt},
        {R"(["a.jpg")", false, {}, corrupt},
        {"[\"a.jpg\n\"]", false, {}, corrupt},
        {QStringLiteral("[\u00A0\"a.jpg\"]"), false, {}, corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // plainJsonImageNames is given trimmed text, while parseRecordImages below gets the
        // original and has to trim for itself.
        const QString trimmed = c.text.trimmed();
        const std::optional<QStringList> plain = plainJsonImageNames(trimmed);
        EXPECT_EQ(plain.has_value(), c.plain);
        // When the plain reader declines there is nothing to compare; the check on
        // parseRecordImages still covers the result.
        if (plain)
            EXPECT_EQ(plain, stringsTheParserReads(trimmed));
        if (c.refusal.isEmpty())
            EXPECT_EQ(parseRecordImages(c.text), c.names);
        else
            expectFailure([&] { parseRecordImages(c.text); }, FailureCode::validation, c.refusal);
    }
}

// The rule collectReferencedAttachmentNames keeps: the names of a value
// that parses, else its raw comma pieces; distinct, in order.
QStringList referencedByTheRule(const QList<std::optional<QString>>& texts)
{
    QStringList names;
    auto add = [&](const QString& name) {
        if (!names.contains(name))
            names << name;
    };
    for (const auto& text : texts) {
        if (!text || text->trimmed().isEmpty())
            continue;
        // The loop's range is evaluated in full before the first name is added. A value that fails
        // on its last name therefore adds none by this path, and its pieces are not mixed with
        // parsed names.
        try {
            for (const QString& name : parseRecordImages(text))
                add(name);
        } catch (const Failure&) {
            for (const QString& piece : text->split(u','))
                if (!piece.trimmed().isEmpty())
                    add(piece.trimmed());
        }
    }
    return names;
}

TEST(RecordImagesTest, CollectedReferencesFollowTheParseOrPiecesRuleForOddValues)
{
    QStringList ten, quotedTen;
    for (int i = 0; i < 10; ++i) {
        ten << QStringLiteral("p%1.jpg").arg(i);
        quotedTen << QStringLiteral("\"p%1.jpg\"").arg(i);
    }
    // The odd rows are those that fail to parse. Ten names break the limit, yet all ten stay
    // referenced as pieces. A failed JSON array is cut at its commas with brackets and quotes left
    // on, so [1, "z.jpg"] gives [1 and "z.jpg"]. In the row with ten quoted names the piece
    // ["p0.jpg" differs from the p0.jpg of the next value, and both are kept.
    const QList<QList<std::optional<QString>>> tables{
        {QStringLiteral(" a.jpg , b.jpg ,, a.jpg "), QStringLiteral("b.jpg,c.jpg")},
        {ten.join(','), QStringLiteral("p3.jpg,q.jpg")},
        {QStringLiteral("a.jpg, ../evil.jpg ,x.TMP"), QStringLiteral("..,\t,")},
        {QStringLiteral("[\"a.jpg\", \"b.jpg\"]"), QStringLiteral("[\"b.jpg\",\"a.jpg\",\"c.jpg\"]")},
        {QStringLiteral("[\"a.jpg\", \"../b.jpg\"]"), QStringLiteral("[\"a.jpg\",]"), QStringLiteral("[1, \"z.jpg\"]")},
        {QStringLiteral("[\"\\u0061.jpg\", null, {\"name\": \"o.jpg\"}]"), QStringLiteral("{\"a\": 1}, b.jpg")},
        {QStringLiteral("[") + quotedTen.join(u',') + QStringLiteral("]"), QStringLiteral("p0.jpg")},
        {std::nullopt, QStringLiteral("   "), QStringLiteral("[]"), QStringLiteral(" [ ] ")},
    };
    for (qsizetype i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(i);
        const QList<std::optional<QString>>& texts = tables[i];
        // Whole lists are compared, so the order of first appearance counts, also across values.
        EXPECT_EQ(collectReferencedAttachmentNames(texts), referencedByTheRule(texts));
    }
    // A written-out expectation backs up the model, which calls parseRecordImages itself and could
    // share a mistake with it.
    EXPECT_EQ(collectReferencedAttachmentNames({QStringLiteral("a.jpg, ../evil.jpg ,x.TMP")}),
              (QStringList{"a.jpg", "../evil.jpg", "x.TMP"}));
}

TEST(BillLocationTest, ReadsAliasesAndCoordinateTexts)
{
    // The name is found under address and trimmed, and a coordinate may be a text or a number.
    auto loc = BillLocationInfo::fromJson(Json::parse(R"({"address":"  人民路 1 号 ","lat":"31.23","lng":121.47})"));
    ASSERT_TRUE(loc.has_value());
    EXPECT_EQ(loc->name(), QStringLiteral("人民路 1 号"));
    EXPECT_EQ(loc->simpleName(), QString());
    EXPECT_DOUBLE_EQ(*loc->latitude(), 31.23);
    EXPECT_DOUBLE_EQ(*loc->longitude(), 121.47);
    EXPECT_EQ(loc->displayLabel(), QStringLiteral("人民路 1 号"));
    EXPECT_EQ(loc->detailAddress(), std::nullopt);

    // A single coordinate in stored data is dropped while the name survives. The constructor is
    // stricter and refuses the same half pair.
    auto lone = BillLocationInfo::fromJson(Json::parse(R"({"name":"店","latitude":30})"));
    ASSERT_TRUE(lone.has_value());
    EXPECT_FALSE(lone->latitude().has_value());
    // With the lone coordinate dropped and no name, nothing is left, so the result is no location
    // instead of an empty one.
    EXPECT_FALSE(BillLocationInfo::fromJson(Json::parse(R"({"latitude":30})")).has_value());
    EXPECT_FALSE(BillLocationInfo::fromJson(Json::parse(R"({"name":"  ","lat":" "})")).has_value());
    EXPECT_FALSE(BillLocationInfo::fromJson(Json()).has_value());
    // Coordinates serve as the label when both names are empty, latitude first and with four
    // decimals.
    EXPECT_EQ(BillLocationInfo(QString(), QString(), 31.5, 121).displayLabel(), QStringLiteral("31.5000, 121.0000"));
}

// A value of the wrong JSON kind is reported as corrupt data, while one of an accepted kind with
// bad content is a validation failure. So true as a latitude is corrupt, but the text north is
// merely invalid.
TEST(BillLocationTest, RefusalsOfStoredLocations)
{
    const FailureCode c = FailureCode::corruptData;
    const FailureCode v = FailureCode::validation;
    expectFailure([] { BillLocationInfo::fromJson(Json::parse("[1]")); }, c, "账单位置信息格式损坏");
    expectFailure([] { BillLocationInfo::fromJson(Json::parse(R"({"name":5})")); }, c, "账单位置信息格式损坏");
    expectFailure([] { BillLocationInfo::fromJson(Json::parse(R"({"lat":true,"lng":1})")); }, c,
                  "账单位置信息格式损坏");
    expectFailure([] { BillLocationInfo::fromJson(Json::parse(R"({"lat":"north","lng":1})")); }, v, "纬度格式无效");
    expectFailure([] { BillLocationInfo::fromJson(Json::parse(R"({"lat":91,"lng":1})")); }, v,
                  "纬度超出有效范围（-90.0..90.0）");
    // A coordinate given as text is held to the same range as a number, and lon is read as another
    // key for longitude.
    expectFailure([] { BillLocationInfo::fromJson(Json::parse(R"({"lat":1,"lon":"-180.5"})")); }, v,
                  "经度超出有效范围（-180.0..180.0）");
    expectFailure(
        [] {
            BillLocationInfo::fromJson(Json::parse(QString(R"({"name":"%1"})").arg(QString(201, u'x')).toStdString()));
        },
        v, "地点名称过长");
    expectFailure([] { BillLocationInfo(QString(), QString(), 1.0, std::nullopt); }, v, "经纬度必须同时填写或同时留空");
    expectFailure([] { BillLocationInfo(QString(), QString(), 95.0, 1.0); }, v, "纬度须在 -90 到 90 之间");
    // NaN compares false with both bounds, so a check that asks only whether the value is below
    // -180 or above 180 would let it through.
    expectFailure([] { BillLocationInfo(QString(), QString(), 1.0, NAN); }, v, "经度须在 -180 到 180 之间");
}

TEST(BillLocationTest, DetailAddressAndStorageUnderLoc)
{
    // The full name counts as a detail address when it says something the short name does not;
    // equal names give none.
    EXPECT_EQ(BillLocationInfo("A 广场", "A 广场").detailAddress(), std::nullopt);
    EXPECT_EQ(BillLocationInfo("人民路 1 号", "A 广场").detailAddress(), QStringLiteral("人民路 1 号"));

    Json extra = Json::parse(R"({"curr":{"sc":"USD"},"loc":{"address":"x","lat":1,"lng":2},"z":1})");
    // The old loc object is replaced as a whole, so address does not linger beside name. The key
    // keeps its place between curr and z, and the coordinates are written as 1.0 and 2.0 although
    // they were integers before.
    writeBillLocation(extra, BillLocationInfo("人民路", "店", 1.0, 2.0));
    EXPECT_EQ(
        extra.dump(),
        R"({"curr":{"sc":"USD"},"loc":{"name":"人民路","simpleName":"店","latitude":1.0,"longitude":2.0},"z":1})");
    EXPECT_EQ(readBillLocation(extra), BillLocationInfo("人民路", "店", 1.0, 2.0));
    // Writing an empty location removes the loc key, so reading it back gives no location.
    writeBillLocation(extra, BillLocationInfo());
    EXPECT_EQ(extra.dump(), R"({"curr":{"sc":"USD"},"z":1})");
    EXPECT_EQ(readBillLocation(extra), std::nullopt);
}

TEST(BillLocationTest, RecordExtraLocation)
{
    RecordExtra extra = RecordExtra::parse(QStringLiteral(R"({"a":1,"loc":{"address":"old","lat":"1","lng":"2"}})"));
    EXPECT_EQ(recordExtraLocation(extra), BillLocationInfo("old", QString(), 1.0, 2.0));
    // This location has no coordinates, and the old ones must not survive from the earlier object.
    // The unrelated key a stays.
    setRecordExtraLocation(extra, BillLocationInfo("新", "店"));
    EXPECT_EQ(extra.encode(), QStringLiteral(R"({"a":1,"loc":{"name":"新","simpleName":"店"}})"));
    setRecordExtraLocation(extra, std::nullopt);
    EXPECT_EQ(extra.encode(), QStringLiteral(R"({"a":1})"));
    EXPECT_EQ(recordExtraLocation(RecordExtra::parse(std::nullopt)), std::nullopt);
    // Parsing accepts a loc of the wrong kind; the failure comes when the location is asked for,
    // so callers must expect it there.
    RecordExtra bad = RecordExtra::parse(QStringLiteral(R"({"loc":"here"})"));
    EXPECT_THROW(recordExtraLocation(bad), Failure);
}

// The link grammar's form encoding against Python's standard library: every
// route the grammar writes equals, byte for byte, what
// urllib.parse.urlencode(..., quote_via=quote_plus) writes for the same
// pairs, parse_qsl reads it back to the values put in, and links Python
// writes parse to the parameters it was given (tests/peers/form_encoding.py).
#include "domain/automation/url_scheme.h"

#include "core/json_text.h"
#include "support/test_support.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::automation;

namespace {

QString upText(const char* s) { return QString::fromUtf8(s); }

// A route's query as pairs (the route is one the grammar wrote).
UrlParameters pairsOfRoute(const QString& route)
{
    UrlParameters out;
    const qsizetype q = route.indexOf(u'?');
    if (q < 0)
        return out;
    // The split comes before decoding, so "%26" or "%3D" inside a value cannot break a pair apart.
    for (const QString& pair : route.mid(q + 1).split(u'&')) {
        const qsizetype eq = pair.indexOf(u'=');
        auto decode = [](QString s) {
            // Plus signs become spaces before percent decoding; in the other order a literal plus,
            // written as "%2B", would also turn into a space.
            s.replace(u'+', u' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(s.toUtf8()));
        };
        out.push_back({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return out;
}

Json pairsJson(const UrlParameters& pairs)
{
    // Pairs go out as an array of two-element arrays, not as an object, which keeps their order
    // and allows a repeated name.
    Json a = Json::array();
    for (const auto& [name, value] : pairs)
        a.push_back(Json::array({jsontext::toStd(name), jsontext::toStd(value)}));
    return a;
}

} // namespace

TEST(UrlSchemePeerTest, RoutesAndLinksAgreeWithPythonsFormEncoding)
{
    // Routes the grammar builds in its own tests and a few more.
    const char* const links[] = {
        "zorvelmoor://newbill?type=%E6%94%AF%E5%87%BA&money=25.5&remark=%E5%8D%88%E9%A5%AD+x",
        "zorvelmoor://newbill?type=2&asset=1&to=2&fee=0.5&feefromtarget=1&exstat=1&tags=x，y&datetime=1700000000",
        "zorvelmoor://newbill?category=餐饮%2F午餐&asset=微信&remark=a%26b%25c%2Bd+e~f.g_h-i&tags=家，出差",
        "zorvelmoor://smartbill?text=%E5%8D%88%E9%A5%AD+35&mode=confirm&app=%E7%9F%AD%E4%BF%A1",
        "zorvelmoor://smartbill?clipboard=1",
        "zorvelmoor://stats?year=2026&month=03",
        "zorvelmoor://stat?year=2026&book=2",
        "zorvelmoor://addbill?showsheet=1&money=%C2%A51%2C234.5&remark=%F0%9F%98%80+%22q%22",
    };
    // Both lists grow in step with links, so one index ties a link to its route text and its
    // pairs. A link without a route ends the test before the indexes can shift.
    QList<UrlParameters> routes;
    QStringList written;
    for (const char* link : links) {
        const auto route = parseUrlScheme(upText(link)).route;
        ASSERT_TRUE(route) << link;
        written << *route;
        routes << pairsOfRoute(*route);
    }

    // 20 parameter sets for links Python writes.
    QList<UrlParameters> sets;
    // The loop below reads exactly 20 entries, so adding or removing a remark means changing its
    // bound too. Many entries hold characters with a meaning in links: "%E5", for one, must arrive
    // as three literal characters, not as one byte.
    const char* const remarks[] = {
        "午饭 x",      "a+b",    "a&b=c",       "100%", "  两边空格  ", "换\n行",
        "😀表情",       "q\"'<>", "斜/杠?问#号", "~-._", "，。！",       "tab\there",
        "é ü",         "1+1=2",  "%E5",         "a;b",  "[x]{y}",       "中文&English+混合 %",
        "back\\slash", "末尾 "};
    for (int i = 0; i < 20; ++i) {
        UrlParameters p{{upText("type"), i % 2 ? upText("收入") : upText("0")},
                        {upText("money"), QString::number(i + 1) + upText(".5")},
                        {upText("remark"), upText(remarks[i])}};
        if (i % 3 == 0)
            p.push_back({upText("tags"), upText("家 庭,出+差")});
        // The capital letter in "Asset" shows that names are lowered when read back. At i = 0 and
        // i = 12 this pair and the tags both appear. They are appended, so the remark stays third,
        // which the lookup by index 2 below needs.
        if (i % 4 == 0)
            p.push_back({upText("Asset"), upText("招行 卡&1")});
        sets << p;
    }

    Json input = Json::object();
    input["encode"] = Json::array();
    for (const auto& r : routes)
        input["encode"].push_back(pairsJson(r));
    input["links"] = Json::array();
    for (const auto& s : sets)
        input["links"].push_back(pairsJson(s));
    test::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/input.json");
    {
        // The inner scope closes the file, and so flushes it, before Python opens the path. The
        // directory object has to live until the process has finished.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(input.dump()));
    }
    QProcess python;
    // ZM_SOURCE_DIR must hold the source root, since the script's path is built from it. The waits
    // below are in milliseconds: 10 s to start and 60 s to finish.
    python.start(QStringLiteral("python3"),
                 {qEnvironmentVariable("ZM_SOURCE_DIR") + QStringLiteral("/tests/peers/form_encoding.py"), path});
    ASSERT_TRUE(python.waitForStarted(10000));
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const Json out = Json::parse(python.readAllStandardOutput().toStdString());

    for (qsizetype i = 0; i < routes.size(); ++i) {
        const QString query = written[i].mid(written[i].indexOf(u'?') + 1);
        if (written[i].indexOf(u'?') < 0)
            continue;
        EXPECT_EQ(query.toStdString(), out["encoded"][size_t(i)].get<std::string>()) << links[i];
        UrlParameters back;
        // Python's decoding is compared with that of pairsOfRoute, so a mistake in the helper
        // shows up here instead of confirming itself.
        for (const auto& pair : out["decoded"][size_t(i)])
            back.push_back({jsontext::fromStd(pair[0]), jsontext::fromStd(pair[1])});
        EXPECT_EQ(back, routes[i]) << links[i];
    }
    ASSERT_EQ(out["links"].size(), size_t(sets.size()));
    for (qsizetype i = 0; i < sets.size(); ++i) {
        const QString link = jsontext::fromStd(out["links"][size_t(i)].get<std::string>());
        UrlParameters expected;
        // Names are expected in lower case, values exactly as they were put in, outer blanks
        // included.
        for (const auto& [name, value] : sets[i])
            expected.push_back({name.toLower(), value});
        EXPECT_EQ(urlSchemeParameters(link), expected) << link.toStdString();
        // And the grammar reads them: a newbill route with the remark trimmed.
        const auto c = parseUrlScheme(link);
        ASSERT_TRUE(c.route) << link.toStdString();
        const QString remark = sets[i][2].second.trimmed();
        const auto routed = pairsOfRoute(*c.route);
        // The remark is looked up by name, so the check does not depend on where the route places
        // it.
        bool found = false;
        for (const auto& [name, value] : routed)
            found = found || (name == u"remark" && value == remark);
        EXPECT_TRUE(found) << c.route->toStdString();
    }
}

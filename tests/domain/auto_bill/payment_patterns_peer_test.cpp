// Every pattern of the payment-text readers, from the source text the code
// holds, run over a corpus by a real ECMAScript engine (Node's V8, through
// tests/peers/ecma_patterns.mjs) and by ours: the first match and every
// group's span must be equal, except where a character outside the BMP
// counts once for us and twice for ECMAScript.
#include "domain/auto_bill/payment_patterns.h"
#include "payment_text_corpus.h"
#include "support/test_support.h"

#include "core/json_text.h"

#include <QFile>
#include <QProcess>

#include <cstdio>

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

namespace {

using Spans = std::vector<std::optional<std::pair<qsizetype, qsizetype>>>;

QStringList peerCorpus()
{
    QStringList texts;
    for (const QStringList& base : {test::paymentSampleTexts(), test::receivedPaymentTexts()}) {
        for (const QString& t : base) {
            texts << t;
            texts << test::dialectVariantsOf(t);
        }
    }
    return texts;
}

bool hasAstralCharacter(const QString& text)
{
    for (QChar c : text) {
        if (c.isHighSurrogate())
            return true;
    }
    return false;
}

std::optional<Spans> ourSpans(const EcmaRegex& re, const QString& text)
{
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Spans spans;
    for (int g = 0; g <= m.lastCapturedIndex(); ++g) {
        if (m.capturedStart(g) < 0)
            spans.push_back(std::nullopt);
        else
            spans.push_back(std::make_pair(m.capturedStart(g), m.capturedEnd(g)));
    }
    return spans;
}

std::optional<Spans> peerSpans(const Json& v)
{
    if (v.is_null())
        return std::nullopt;
    Spans spans;
    for (const auto& s : v) {
        if (s.is_null())
            spans.push_back(std::nullopt);
        else
            spans.push_back(std::make_pair(s[0].get<qsizetype>(), s[1].get<qsizetype>()));
    }
    // Trailing groups that took no part: ours reports up to the last one
    // that did.
    while (!spans.empty() && !spans.back())
        spans.pop_back();
    return spans;
}

} // namespace

TEST(PaymentPatternPeerTest, EveryPatternMatchesWhatAnEcmaScriptEngineMatches)
{
    const QString script = qEnvironmentVariable("ZM_SOURCE_DIR") + QStringLiteral("/tests/peers/ecma_patterns.mjs");
    ASSERT_TRUE(QFile::exists(script)) << script.toStdString();
    const QStringList texts = peerCorpus();
    const auto patterns = paymentTextPatterns();

    Json input = Json::object();
    input["patterns"] = Json::array();
    for (const auto& p : patterns) {
        const EcmaRegex& re = p.pattern();
        QString flags;
        if (re.flags().testFlag(EcmaRegex::Flag::ignoreCase))
            flags += u'i';
        if (re.flags().testFlag(EcmaRegex::Flag::multiline))
            flags += u'm';
        input["patterns"].push_back(Json{{"source", jsontext::toStd(re.source())}, {"flags", jsontext::toStd(flags)}});
    }
    input["texts"] = Json::array();
    for (const auto& t : texts)
        input["texts"].push_back(jsontext::toStd(t));

    test::TempDir dir;
    const QString inputPath = dir.path() + QStringLiteral("/input.json");
    {
        QFile f(inputPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(input.dump()));
    }
    QProcess node;
    node.start(QStringLiteral("node"), {script, inputPath});
    ASSERT_TRUE(node.waitForStarted(10000)) << "node is missing: install Debian's nodejs (scripts/setup does)";
    ASSERT_TRUE(node.waitForFinished(120000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const Json results = Json::parse(node.readAllStandardOutput().toStdString());
    ASSERT_EQ(results.size(), size_t(patterns.size()));

    int compared = 0;
    QStringList astralDifferences;
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        const EcmaRegex& re = patterns[i].pattern();
        ASSERT_TRUE(re.isValid()) << patterns[i].name << ": " << re.errorString().toStdString();
        for (qsizetype j = 0; j < texts.size(); ++j) {
            const auto ours = ourSpans(re, texts[j]);
            const auto theirs = peerSpans(results[size_t(i)][size_t(j)]);
            ++compared;
            if (ours == theirs)
                continue;
            if (hasAstralCharacter(texts[j])) {
                astralDifferences << QStringLiteral("%1 on %2").arg(QString::fromLatin1(patterns[i].name), texts[j]);
                continue;
            }
            ADD_FAILURE() << patterns[i].name << " on «" << texts[j].toStdString() << "»: ours "
                          << (ours ? "match" : "none") << ", the engine's " << (theirs ? "match" : "none");
        }
    }
    EXPECT_GT(compared, 100000);
    // The accepted difference: an emoji is one character for us and two for
    // ECMAScript inside a count ([^\n]{0,6} after a card word, [^\n]{0,40}
    // after a tail).
    const QStringList listed{
        QStringLiteral(
            "bankWordCardTailPattern on 【交通银行】您尾号*😀3301的信用卡于1月9日21:05消费人民币399.00元，当前可用额度18,600.00元。"),
        QStringLiteral(
            "strictVoucherContextPattern on 【某农商银行】您尾号😀4321账户01月20日 16:45 入账工资 6,800.00元，摘要：代发工资。"),
    };
    EXPECT_EQ(astralDifferences, listed);
    std::printf("compared %d pairs over %lld texts\n", compared, qlonglong(texts.size()));
}

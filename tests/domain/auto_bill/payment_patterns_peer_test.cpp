// Every pattern of the payment-text readers, from the source text the code
// holds, run over a corpus by a real ECMAScript engine (Node's V8, through
// tests/peers/ecma_patterns.mjs) and by ours: the first match and every
// group's span must be equal, except where a character outside the BMP
// counts once for us and twice for ECMAScript.
#include "domain/auto_bill/payment_patterns.h"
#include "ecma_peer.h"
#include "payment_text_corpus.h"

#include <cstdio>

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

namespace {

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

} // namespace

TEST(PaymentPatternPeerTest, EveryPatternMatchesWhatAnEcmaScriptEngineMatches)
{
    const QStringList texts = peerCorpus();
    const auto patterns = paymentTextPatterns();
    QList<const EcmaRegex*> compiled;
    for (const auto& p : patterns)
        compiled << &p.pattern();
    const Json results = test::runEcmaPeer(compiled, texts);
    ASSERT_EQ(results.size(), size_t(patterns.size()));

    int compared = 0;
    QStringList astralDifferences;
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        const EcmaRegex& re = patterns[i].pattern();
        ASSERT_TRUE(re.isValid()) << patterns[i].name << ": " << re.errorString().toStdString();
        for (qsizetype j = 0; j < texts.size(); ++j) {
            const auto ours = test::ourEcmaSpans(re, texts[j]);
            const auto theirs = test::peerEcmaSpans(results[size_t(i)][size_t(j)]);
            ++compared;
            if (ours == theirs)
                continue;
            if (test::hasAstralCharacter(texts[j])) {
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

// Every pattern of the payment-text readers, from the source text the code
// holds, run over a corpus by a real ECMAScript engine (Node's V8, through
// tests/peers/ecma_patterns.mjs) and by ours: the first match and every
// group's span must be equal, except where a character outside the BMP
// counts once for us and twice for ECMAScript.
#include "domain/auto_bill/payment_patterns.h"
#include "ecma_peer.h"
#include "payment_text_corpus.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

namespace {

// The units whose case class under ECMAScript's ignore-case matching is not
// PCRE2's (the Kelvin and Angstrom and Ohm signs, the long s, ß and ẞ, a
// Greek letter with iota subscript and its capital) and their partners.
QString foldSubjects()
{
    return QString::fromUtf16(u"kK\u212asS\u017f\u00e5\u00c5\u212b\u03c9\u03a9\u2126\u00df\u1e9e\u03b8\u0398\u03d1"
                              u"\u03f4\u1f80\u1f88\u1fb3\u1fbc");
}

// `text` with its ASCII k and s (either case) written as the Kelvin sign
// and the long s, and its å and Ω as the Angstrom and Ohm signs; empty when
// it holds none of them.
QString foldVariantOf(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c == u'k' || c == u'K')
            c = QChar(0x212a);
        else if (c == u's' || c == u'S')
            c = QChar(0x017f);
        else if (c == QChar(0x00e5) || c == QChar(0x00c5))
            c = QChar(0x212b);
        else if (c == QChar(0x03c9) || c == QChar(0x03a9))
            c = QChar(0x2126);
    }
    return out == text ? QString() : out;
}

QStringList peerCorpus()
{
    QStringList texts;
    for (const QStringList& base : {test::paymentSampleTexts(), test::receivedPaymentTexts()}) {
        for (const QString& t : base) {
            texts << t;
            texts << test::dialectVariantsOf(t);
            if (const QString folded = foldVariantOf(t); !folded.isEmpty())
                texts << folded;
        }
    }
    for (QChar c : foldSubjects())
        texts << QStringLiteral("HKD 12.00 ") + c << QStringLiteral("USD") + c + QStringLiteral("5");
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

// Case-insensitive literals, brackets, ranges and negations over the units
// whose case classes differ between ECMAScript and PCRE2, each run by the
// engine and by ours on every such unit alone and inside a word.
TEST(PaymentPatternPeerTest, CaseInsensitiveMatchingFoldsAsAnEcmaScriptEngineFolds)
{
    QStringList sources;
    for (QChar c : foldSubjects())
        sources << QString(c) << QStringLiteral("[%1]").arg(c) << QStringLiteral("[^%1]").arg(c)
                << QStringLiteral("x%1y").arg(c);
    sources << QStringLiteral("[a-z]+") << QStringLiteral("[^a-z]") << QStringLiteral("[A-Z]")
            << QStringLiteral("[k-s]") << QStringLiteral("[\\w]") << QStringLiteral("[^\\W]")
            << QStringLiteral("[\\Sk]") << QStringLiteral("[^\\Sk]") << QStringLiteral("[\\u00c0-\\u00ff]")
            << QStringLiteral("[^\\u00e0-\\u00ff]") << QStringLiteral("[\\u0391-\\u03c9]")
            << QStringLiteral("[\\u1f00-\\u1fff]") << QStringLiteral("[\\u2100-\\u214f]")
            << QStringLiteral("[^\\u2100-\\u214f]") << QStringLiteral("\\u212a|\\u2126")
            << QStringLiteral("(?:SS|\\u00df)+") << QStringLiteral("strasse");
    std::vector<std::unique_ptr<EcmaRegex>> owned;
    QList<const EcmaRegex*> compiled;
    for (const QString& source : sources) {
        owned.push_back(std::make_unique<EcmaRegex>(source, EcmaRegex::Flag::ignoreCase));
        ASSERT_TRUE(owned.back()->isValid()) << source.toStdString();
        compiled << owned.back().get();
    }
    QStringList texts;
    for (QChar c : foldSubjects())
        texts << QString(c) << QStringLiteral("x%1y").arg(c) << QStringLiteral("stra%1e").arg(c);
    texts << QStringLiteral("STRASSE") << QStringLiteral("stra\u1e9e\u1e9ee");
    const Json results = test::runEcmaPeer(compiled, texts);
    ASSERT_EQ(results.size(), size_t(compiled.size()));
    for (qsizetype i = 0; i < compiled.size(); ++i) {
        for (qsizetype j = 0; j < texts.size(); ++j) {
            const auto ours = test::ourEcmaSpans(*compiled[i], texts[j]);
            const auto theirs = test::peerEcmaSpans(results[size_t(i)][size_t(j)]);
            EXPECT_EQ(ours, theirs) << "/" << sources[i].toStdString() << "/i on «" << texts[j].toStdString() << "» → "
                                    << compiled[i]->translated().toStdString();
        }
    }
}

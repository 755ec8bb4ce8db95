// The bank-card editor's pure rules: the number field's filter, the strict
// meta a save stores and its refusals, the preview meta, the cleaned icon key,
// the logo row's subtitle, the stored colour's reading and the masking state.
#include "features/bank_card/bank_card_form.h"
#include "features/bank_card/bank_card_providers.h"
#include "domain/bank_card/bank_card_rules.h"
#include "features/framework/provider_container.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::bank_card;
namespace {

// A null pointer gives no value while "" or blanks give a present text, so the tables can tell an
// absent field from an empty one.
std::optional<QString> opt(const char* text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

TEST(BankCardFormTest, TheNumberKeepsDigitsSpacesAndHyphensAndTheDraftStoresTheDigits)
{
    // The letters, the dot and the final x go, while separators stay as typed, so "abc1234"
    // becomes "1234" and the hyphen remains.
    const QString typed = filterCardNumberInput(QStringLiteral("6225-8802 abc1234 5678.x"));
    EXPECT_EQ(typed, QStringLiteral("6225-8802 1234 5678"));
    // Grouping ignores the typed separators: the sixteen digits are taken together and then cut
    // into fours.
    EXPECT_EQ(formatCardNumberGrouped(typed), QStringLiteral("6225 8802 1234 5678"));
    BankCardForm form;
    form.name = QStringLiteral(" 招商银行储蓄卡 ");
    form.number = typed;
    const BankCardDraft draft = draftOf(form);
    EXPECT_EQ(draft.cardNo, typed); // the service normalises
    const Json payload = bankCardSavePayload(std::nullopt, draft);
    // The first element is the card id, null for a new card and 7 for an edit. The name is trimmed
    // and the number reduced to digits here, not in the draft.
    EXPECT_TRUE(payload.at(0).is_null());
    EXPECT_EQ(payload.at(2), "招商银行储蓄卡");
    EXPECT_EQ(payload.at(3), "6225880212345678");
    EXPECT_EQ(bankCardSavePayload(7, draft).at(0), 7);
}

TEST(BankCardFormTest, TheStrictMetaRefusesUnusableKeysAndColours)
{
    struct Case {
        const char* color;
        const char* key;
        const char* stored; // null: none
        const char* refusal; // null: accepted
    };
    // A blank key is none, but a bar, an inner space or a tab is refused. The bar separates colour
    // from icon in the stored text, so a key containing it could not be read back. A key without a
    // colour is stored with a leading bar, and the colour is put in upper case.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr},
        {nullptr, "  ", nullptr, nullptr},
        {"#1e88e5", nullptr, "#1E88E5", nullptr},
        {"#1E88E5", " bank_cmb ", "#1E88E5|icon:bank_cmb", nullptr},
        {nullptr, "bank_cmb", "|icon:bank_cmb", nullptr},
        {nullptr, "a|b", nullptr, "卡片图标标识无效"},
        {nullptr, "a b", nullptr, "卡片图标标识无效"},
        {nullptr, "a\tb", nullptr, "卡片图标标识无效"},
        {"#12345", "bank_cmb", nullptr, "卡片颜色格式无效"},
    };
    for (const Case& c : cases) {
        if (c.refusal) {
            // Only the failure matters in this branch, so the result is discarded.
            const Failure f = failureOf([&] { (void)strictCardColorMeta(opt(c.color), opt(c.key)); });
            EXPECT_EQ(f.code(), FailureCode::validation) << c.key;
            EXPECT_EQ(f.message(), QString::fromUtf8(c.refusal)) << c.key;
        } else {
            EXPECT_EQ(strictCardColorMeta(opt(c.color), opt(c.key)), opt(c.stored)) << c.key;
        }
    }
    // 97 characters is one over the longest key; the preview below cuts to 96 instead of refusing.
    EXPECT_FAILURE(strictCardColorMeta(std::nullopt, QString(97, QLatin1Char('k'))), validation, "卡片图标标识无效");
}

TEST(BankCardFormTest, ThePreviewNeverFailsAndCleansTheKey)
{
    EXPECT_EQ(sanitizeIconKeyForPreview(std::nullopt), std::nullopt);
    // The same characters that a save refuses are removed here, so " a|b c " becomes "abc". If
    // nothing usable is left, as with " | " or a bare "text:", there is no key.
    EXPECT_EQ(sanitizeIconKeyForPreview(opt(" a|b c ")), opt("abc"));
    EXPECT_EQ(sanitizeIconKeyForPreview(opt("text:")), std::nullopt);
    EXPECT_EQ(sanitizeIconKeyForPreview(opt(" | ")), std::nullopt);
    EXPECT_EQ(sanitizeIconKeyForPreview(QString(120, QLatin1Char('k')))->size(), 96);

    // A bad colour is dropped without losing the icon, whereas the strict form refuses the pair.
    EXPECT_EQ(previewCardColorMeta(opt("#12345"), opt("bank_cmb")), opt("|icon:bank_cmb"));
    EXPECT_EQ(previewCardColorMeta(opt("#1E88E5"), opt("a|b")), opt("#1E88E5|icon:ab"));
    EXPECT_EQ(previewCardColorMeta(opt(" "), std::nullopt), std::nullopt);
}

TEST(BankCardFormTest, TheLogoSubtitleNamesARecognisedBankAndNothingForTheGenericCard)
{
    // The ending marks a link made from the name, and it may show only when no icon was chosen.
    const QString cmb = bankCardLogoSubtitle(std::nullopt, QStringLiteral("招商银行储蓄卡"), 0);
    EXPECT_TRUE(cmb.endsWith(QStringLiteral("（已按名称自动关联）"))) << cmb.toStdString();
    EXPECT_TRUE(cmb.contains(QStringLiteral("招商"))) << cmb.toStdString();
    EXPECT_EQ(bankCardLogoSubtitle(std::nullopt, QStringLiteral("我的卡"), 0), QString());
    EXPECT_EQ(bankCardLogoSubtitle(std::nullopt, QStringLiteral("我的卡"), 1), QString());
    // A chosen icon wins over the name and is named.
    EXPECT_FALSE(bankCardLogoSubtitle(opt("|icon:credit_card"), QStringLiteral("招商银行储蓄卡"), 0)
                     .endsWith(QStringLiteral("（已按名称自动关联）")));
}

TEST(BankCardProvidersTest, TheStoredColourReadsAsOpaqueOrWithItsAlpha)
{
    struct Case {
        const char* meta;
        std::optional<QRgb> argb;
    };
    // Six digits get full alpha, so "#1E88E5" reads as 0xFF1E88E5. Eight digits carry their alpha
    // first, and the icon part after the bar is ignored.
    const Case cases[] = {
        {nullptr, std::nullopt},          {"#1E88E5", 0xFF1E88E5u}, {"#801E88E5|icon:bank_cmb", 0x801E88E5u},
        {"|icon:bank_cmb", std::nullopt}, {"zzzzzz", std::nullopt}, {"#12345", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QColor> colour = parseCardColorOrNull(opt(c.meta));
        // Must stop the test on a mismatch, since the next lines read the expected value whenever
        // a colour was parsed.
        ASSERT_EQ(colour.has_value(), c.argb.has_value()) << c.meta;
        if (colour)
            EXPECT_EQ(colour->rgba(), *c.argb) << c.meta;
    }
}

TEST(BankCardProvidersTest, TheMaskStateFollowsEachStepAndAReplacementMasksAllAndClearsTheFilter)
{
    fw::ProviderContainer c;
    // The third card is never toggled, so it shows the global default at each step.
    const qint64 a = 1, b = 2, other = 3;
    struct Step {
        const char* what;
        std::function<void()> act;
        bool aMasked, bMasked, otherMasked;
    };
    // The steps build on each other. Toggling A makes it an exception to "masked"; the global
    // toggle then unmasks all three, which shows that A's exception was cleared, as it would
    // otherwise be masked now.
    const Step steps[] = {
        {"start", [] {}, true, true, true},
        {"toggleCard(A)", [&] { BankCardMaskNotifier::toggleCard(c, a); }, false, true, true},
        {"toggleGlobal", [&] { BankCardMaskNotifier::toggleGlobal(c); }, false, false, false},
        {"toggleCard(B)", [&] { BankCardMaskNotifier::toggleCard(c, b); }, false, true, false},
        {"replacement",
         [&] {
             // A filter is set first, so that the reset has something to clear.
             BankCardFilterNotifier::set(c, 1);
             resetBankCardsAfterDatabaseReplace(c);
         },
         true, true, true},
    };
    for (const Step& s : steps) {
        s.act();
        const BankCardMaskState state = BankCardMaskNotifier::state(c);
        EXPECT_EQ(state.isCardMasked(a), s.aMasked) << s.what;
        EXPECT_EQ(state.isCardMasked(b), s.bMasked) << s.what;
        EXPECT_EQ(state.isCardMasked(other), s.otherMasked) << s.what;
    }
    EXPECT_TRUE(BankCardMaskNotifier::state(c).exceptionIds.isEmpty());
    EXPECT_EQ(BankCardFilterNotifier::value(c), std::nullopt);
}

} // namespace
} // namespace zm::test

// The bank icon catalogue: its table, key forms, vector resolution and the
// recognition of reviewed banks and payment platforms in names.
#include "domain/account/bank_icon_catalog.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace zm::account {
namespace {

// The figures and rows here are exact, so any change to the bundled table has to be mirrored in
// this test. The combined list starts and ends with library rows (`bank-icon.` keys), so reviewed
// rows cannot be assumed to come first.
TEST(BankIconCatalog, TableShapeAndOrder)
{
    const BankIconCatalog& c = BankIconCatalog::bundled();
    // The two groups add up to the whole, 19 + 194 = 213, so a row added to either one changes two
    // of these counts. ASSERT ends the test on a mismatch, before first() and last() are called on
    // a list of the wrong size.
    ASSERT_EQ(c.entries().size(), 213);
    ASSERT_EQ(c.reviewedEntries().size(), 19);
    ASSERT_EQ(c.libraryEntries().size(), 194);
    EXPECT_EQ(c.entries().first().key, QStringLiteral("builtin:bank-icon.pbc"));
    EXPECT_EQ(c.entries().first().defaultColorHex, QStringLiteral("#E50619"));
    EXPECT_EQ(c.entries().last().key, QStringLiteral("builtin:bank-icon.mufg"));
    const QStringList reviewedOrder{"boc",  "icbc",  "abc",      "ccb",    "bocom",  "citic", "cmb",
                                    "psbc", "cgb",   "ceb",      "cmbc",   "pingan", "hxb",   "spdb",
                                    "cib",  "bohai", "hengfeng", "czbank", "zabank"};
    QStringList codes;
    // codeFor returns an optional that is dereferenced unchecked, which relies on each reviewed
    // key having the `builtin:bank.<code>` form; `builtin:bank.cmb` gives `cmb`. Comparing whole
    // lists pins the order as well as the membership.
    for (const auto& d : c.reviewedEntries())
        codes.append(*BankIconCatalog::codeFor(d.key));
    EXPECT_EQ(codes, reviewedOrder);

    const BankIconDescriptor& cmb = *c.descriptorFor(QStringLiteral("builtin:bank.cmb"));
    EXPECT_EQ(cmb.assetPath, QStringLiteral("assets/icons/banks/cmb.svg"));
    EXPECT_EQ(cmb.displayName, QStringLiteral("招商银行"));
    EXPECT_EQ(cmb.aliases, (QStringList{QStringLiteral("招行"), QStringLiteral("CMB")}));
    EXPECT_EQ(cmb.reviewedId, QStringLiteral("bank.cmb"));
    EXPECT_EQ(cmb.reviewStatus, QStringLiteral("reviewed"));
    EXPECT_EQ(cmb.defaultColorHex, QStringLiteral("#E50113"));
    EXPECT_EQ(cmb.toString(), QStringLiteral("BankIconDescriptor(builtin:bank.cmb -> assets/icons/banks/cmb.svg)"));

    // A library row differs from a reviewed one in several ways at once: its key prefix is
    // `bank-icon.`, its asset sits in the `library` subfolder, it has no reviewedId, and its
    // status says that only the label's source is known. Here the code itself is also the first
    // alias.
    const BankIconDescriptor& sc = *c.descriptorFor(QStringLiteral("builtin:bank-icon.sc"));
    EXPECT_EQ(sc.aliases,
              (QStringList{QStringLiteral("sc"), QStringLiteral("渣打"), QStringLiteral("Standard Chartered")}));
    EXPECT_EQ(sc.assetPath, QStringLiteral("assets/icons/banks/library/sc.svg"));
    EXPECT_FALSE(sc.reviewedId.has_value());
    EXPECT_EQ(sc.reviewStatus, QStringLiteral("source_label_only"));
    // Two library rows share a display name.
    EXPECT_EQ(c.descriptorFor(QStringLiteral("builtin:bank-icon.jn-bank"))->displayName,
              c.descriptorFor(QStringLiteral("builtin:bank-icon.jnbank"))->displayName);

    // Only upper-case, six-digit colours pass: `#e50619` or a three-digit form would fail. Colours
    // are compared as plain strings in these tests, so one spelling has to hold for the whole
    // table.
    static const QRegularExpression colour(QStringLiteral("^#[0-9A-F]{6}$"));
    for (const auto& d : c.entries())
        EXPECT_TRUE(colour.match(d.defaultColorHex).hasMatch()) << d.key.toStdString();
}

TEST(BankIconCatalog, CodeForAndDescriptorFor)
{
    // codeFor judges the shape of a key, not whether the bank exists: `foo` comes back although it
    // is just a well-formed code. Upper case, an empty code, another prefix, a doubled hyphen and
    // surrounding spaces each give no value, while a single inner hyphen as in `z-bank` is
    // allowed.
    EXPECT_EQ(BankIconCatalog::codeFor(QStringLiteral("builtin:bank.boc")), QStringLiteral("boc"));
    EXPECT_EQ(BankIconCatalog::codeFor(QStringLiteral("builtin:bank-icon.z-bank")), QStringLiteral("z-bank"));
    EXPECT_EQ(BankIconCatalog::codeFor(QStringLiteral("builtin:bank.foo")), QStringLiteral("foo"));
    for (const char* none :
         {"builtin:bank.Boc", "builtin:bank.", "builtin:pay.wechat", "builtin:bank.a--b", " builtin:bank.boc"})
        EXPECT_FALSE(BankIconCatalog::codeFor(QString::fromLatin1(none)).has_value()) << none;

    const BankIconCatalog& c = BankIconCatalog::bundled();
    // Unlike codeFor, the lookup trims the key first. It still respects case, so the upper-case
    // form finds nothing and yields a null pointer.
    ASSERT_NE(c.descriptorFor(QStringLiteral("  builtin:bank.boc ")), nullptr);
    EXPECT_EQ(c.descriptorFor(QStringLiteral("  builtin:bank.boc "))->displayName, QStringLiteral("中国银行"));
    EXPECT_EQ(c.descriptorFor(QStringLiteral("BUILTIN:BANK.BOC")), nullptr);
}

TEST(BankIconCatalog, DuplicateKeysAreRefused)
{
    BankIconDescriptor d{QStringLiteral("builtin:bank.x"), QStringLiteral("a.svg"),  QStringLiteral("X"), {}, {},
                         QStringLiteral("reviewed"),       QStringLiteral("#000000")};
    // The key identifies a row, so the constructor throws when two descriptors carry the same one,
    // even if they are otherwise identical.
    EXPECT_THROW(BankIconCatalog({d, d}), std::logic_error);
}

TEST(BankIconCatalog, DescriptorEqualityIgnoresColour)
{
    // Taken as a copy, so the edits below do not touch the shared bundled table.
    BankIconDescriptor a = *BankIconCatalog::bundled().descriptorFor(QStringLiteral("builtin:bank.boc"));
    BankIconDescriptor b = a;
    b.defaultColorHex = QStringLiteral("#000000");
    EXPECT_EQ(a, b);
    // Equal values must have equal hashes for QSet and QHash to work, so the hash has to leave out
    // the colour just as operator== does.
    EXPECT_EQ(qHash(a), qHash(b));
    b.aliases.append(QStringLiteral("extra"));
    EXPECT_FALSE(a == b);
}

TEST(BankIconCatalog, ExtraVectorIcons)
{
    const auto& specs = extraVectorIconSpecs();
    ASSERT_EQ(specs.size(), 28);
    EXPECT_EQ(specs.first().key, QStringLiteral("builtin:pay.wechat"));
    EXPECT_EQ(specs.last().key, QStringLiteral("builtin:type.other_account"));
    QSet<QString> keys;
    // Both keys of each spec go into one set. A spec whose canonical key equals its key adds one
    // entry, one with a separate short key adds two, giving 34. A duplicate or a clash between
    // specs would lower the total.
    for (const auto& s : specs) {
        keys.insert(s.key);
        keys.insert(s.canonicalKey);
    }
    EXPECT_EQ(keys.size(), 28 + 6); // six short canonical keys
}

TEST(BankIconCatalog, ResolveBundledVectorIcon)
{
    // The short canonical key, the full key and a padded key must all lead to the same icon,
    // reported under the short canonical key.
    for (const char* key : {"wechat_pay", "builtin:pay.wechat", " wechat_pay "}) {
        const auto icon = resolveBundledVectorIcon(QString::fromLatin1(key));
        ASSERT_TRUE(icon.has_value()) << key;
        EXPECT_EQ(icon->assetPath, QStringLiteral("assets/icons/wechat.svg"));
        EXPECT_EQ(icon->canonicalKey, QStringLiteral("wechat_pay"));
        EXPECT_EQ(icon->insetFraction, 0.18);
        EXPECT_EQ(icon->defaultColorHex, QStringLiteral("#07C160"));
    }
    const auto pbc = resolveBundledVectorIcon(QStringLiteral("builtin:bank-icon.pbc"));
    ASSERT_TRUE(pbc.has_value());
    EXPECT_EQ(pbc->assetPath, QStringLiteral("assets/icons/banks/library/pbc.svg"));
    EXPECT_EQ(pbc->canonicalKey, QStringLiteral("builtin:bank-icon.pbc"));
    EXPECT_EQ(pbc->insetFraction, 0.05);
    EXPECT_EQ(pbc->displayName, QStringLiteral("中国人民银行"));
    EXPECT_FALSE(resolveBundledVectorIcon(QString()).has_value());
    EXPECT_FALSE(resolveBundledVectorIcon(QStringLiteral("   ")).has_value());
    // A well-formed bank key is not enough to resolve; the code must also be in the catalogue.
    EXPECT_FALSE(resolveBundledVectorIcon(QStringLiteral("builtin:bank.nope")).has_value());
}

struct MatchCase {
    const char* name;
    int accountType;
    bool memo;
    const char* expectedKey; // nullptr: nothing recognised
};

TEST(BankIconCatalog, MatchReviewedInstitution)
{
    // Short names are ambiguous: 平安 alone matches nothing as an account name, but does with 卡 or
    // 银行 after it, or in a memo. Lower-case `abc` needs a card word, while `ABC` stands by itself.
    // `xicbc` shows that a code inside a longer Latin word does not count. Exclusions win over
    // matches, so 美团月付 gives nothing although 美团 is a platform.
    const MatchCase cases[] = {
        {"招商银行信用卡", 6, false, "builtin:bank.cmb"},
        {"招行", 0, false, "builtin:bank.cmb"},
        {"中信", 0, false, "builtin:bank.citic"},
        {"我的中行卡", 0, false, "builtin:bank.boc"},
        {"平安", 0, false, nullptr},
        {"平安卡", 0, false, "builtin:bank.pingan"},
        {"平安银行", 0, false, "builtin:bank.pingan"},
        {"交通卡", 0, false, nullptr},
        {"交通信用卡", 0, false, "builtin:bank.bocom"},
        {"地铁交通银行卡", 0, false, "builtin:bank.bocom"},
        {"abc", 0, false, nullptr},
        {"ABC", 0, false, "builtin:bank.abc"},
        {"abc卡", 0, false, "builtin:bank.abc"},
        {"za  bank", 0, false, "builtin:bank.zabank"},
        {"icbc", 0, false, "builtin:bank.icbc"},
        {"xicbc", 0, false, nullptr},
        {"  ", 0, false, nullptr},
        {"工商银行", 4, false, nullptr},
        // Exclusions.
        {"蚂蚁借呗", 0, false, nullptr},
        {"美团月付", 0, false, nullptr},
        {"京东E卡", 0, false, nullptr},
        {"京东 e 卡", 0, false, nullptr},
        {"平安保险", 0, false, nullptr},
        {"中信证券", 0, false, nullptr},
        {"招行etf", 0, false, nullptr},
        {"美团", 0, false, "builtin:pay.meituan"},
        // Platforms.
        {"支付宝", 0, false, "alipay"},
        {"微信零钱", 0, false, "wechat_pay"},
        {"Pay Pal", 0, false, "paypal_intl"},
        {"JD白条", 0, false, "baitiao"},
        {"e-CNY钱包", 0, false, "builtin:pay.ecny"},
        {"tiktok钱包", 0, false, "builtin:social.douyin"},
        {"Visa 信用卡", 0, false, "builtin:pay.visa"},
        {"余额宝", 0, false, "builtin:pay.yuebao"},
        {"小红书", 0, false, "builtin:social.xiaohongshu"},
        {"unionpay", 0, false, "unionpay"},
        {"MasterCard", 0, false, "builtin:pay.mastercard"},
        // Memos: banks only, even on a loan-type code.
        {"支付宝", 0, true, nullptr},
        {"工商银行", 4, true, "builtin:bank.icbc"},
        {"平安", 0, true, "builtin:bank.pingan"},
        // Library banks are never recognised.
        {"江苏银行", 0, false, nullptr},
    };
    for (const MatchCase& c : cases) {
        const auto match = matchReviewedInstitution(QString::fromUtf8(c.name), c.accountType, c.memo);
        if (!c.expectedKey) {
            // The key that was wrongly recognised is printed, since the case name alone would not
            // show which rule fired.
            EXPECT_FALSE(match.has_value()) << c.name << " -> " << (match ? match->iconKey.toStdString() : "");
            continue;
        }
        // The match is dereferenced next, so a missing one must end the test here; later cases
        // then do not run.
        ASSERT_TRUE(match.has_value()) << c.name;
        EXPECT_EQ(match->iconKey, QString::fromLatin1(c.expectedKey)) << c.name;
    }
    // The memo argument is left at its default. The colours equal those of the catalogue row and
    // the vector icon checked above.
    EXPECT_EQ(matchReviewedInstitution(QStringLiteral("招行"), 0)->colorHex, QStringLiteral("#E50113"));
    EXPECT_EQ(matchReviewedInstitution(QStringLiteral("微信"), 0)->colorHex, QStringLiteral("#07C160"));
}

} // namespace
} // namespace zm::account

/*
 * Turns the static icon tables into keyed lookups and recognises banks and payment platforms in
 * free text. Bank rows become descriptors owned by one shared catalogue, and extra rows go into a
 * separate index; both are built on first use and only read afterwards. Name matching runs from
 * exclusions through bank names, short fragments and Latin abbreviations to platforms, and the
 * first rule that hits ends the search. A hit is only a code or key, so it is looked up in those
 * tables to get the icon key and colour that are returned.
 */
#include "domain/account/bank_icon_catalog.h"

#include "domain/account/account_overview.h"
#include "domain/account/bank_icon_catalog_data.h"

#include <QRegularExpression>

#include <stdexcept>

namespace zm::account {

namespace {

// Neither prefix begins with the other, because they differ right after "bank" ('.' against '-').
// A key therefore belongs to one family whichever prefix is tested first.
const QString kReviewedPrefix = QStringLiteral("builtin:bank.");
const QString kLibraryPrefix = QStringLiteral("builtin:bank-icon.");

QStringList toStringList(const std::vector<const char*>& words)
{
    QStringList list;
    for (const char* w : words)
        list.append(QString::fromUtf8(w));
    return list;
}

// Derives keys and paths from the row's code. A reviewed row with code "icbc" gets key
// "builtin:bank.icbc", path "assets/icons/banks/icbc.svg" and reviewedId "bank.icbc". A library
// row uses the other prefix and folder and leaves reviewedId unset.
QList<BankIconDescriptor> bundledDescriptors()
{
    QList<BankIconDescriptor> list;
    for (const BankRow& row : bankRows()) {
        const QString code = QString::fromUtf8(row.code);
        BankIconDescriptor d;
        if (row.reviewed) {
            d.key = kReviewedPrefix + code;
            d.assetPath = QStringLiteral("assets/icons/banks/") + code + QStringLiteral(".svg");
            d.reviewedId = QStringLiteral("bank.") + code;
            d.reviewStatus = QString::fromLatin1(kBankReviewStatusReviewed);
        } else {
            d.key = kLibraryPrefix + code;
            d.assetPath = QStringLiteral("assets/icons/banks/library/") + code + QStringLiteral(".svg");
            d.reviewStatus = QString::fromLatin1(kBankReviewStatusLibrary);
        }
        d.displayName = QString::fromUtf8(row.displayName);
        d.aliases = toStringList(row.aliases);
        d.defaultColorHex = QString::fromLatin1(row.colorHex);
        list.append(d);
    }
    return list;
}

struct ExtraIndex {
    QList<ExtraVectorIconSpec> specs;
    // Maps the long and the canonical key to a position in specs. Positions stay right when the
    // struct is moved or the list reallocates.
    QHash<QString, qsizetype> byKey;
};

const ExtraIndex& extraIndex()
{
    static const ExtraIndex index = [] {
        ExtraIndex x;
        for (const ExtraRow& row : extraRows()) {
            x.specs.append(ExtraVectorIconSpec{QString::fromUtf8(row.key), QString::fromUtf8(row.canonicalKey),
                                               QString::fromUtf8(row.assetPath), QString::fromUtf8(row.displayName),
                                               QString::fromLatin1(row.colorHex), row.insetFraction,
                                               toStringList(row.aliases)});
        }
        // Runs once specs is filled. Inserting an existing key replaces its value, so a key shared
        // by two rows finds the later one; a row whose two keys are equal simply stores the same
        // position twice.
        for (qsizetype i = 0; i < x.specs.size(); ++i) {
            x.byKey.insert(x.specs[i].key, i);
            x.byKey.insert(x.specs[i].canonicalKey, i);
        }
        return x;
    }();
    return index;
}

using Words = std::vector<const char16_t*>;

// Plain case-sensitive substring test. An empty word list gives false, so a platform row without
// words relies on its pattern alone.
bool containsAny(const QString& text, const Words& words)
{
    for (const char16_t* w : words) {
        if (text.contains(QString::fromUtf16(w)))
            return true;
    }
    return false;
}

// "(?<![A-Za-z0-9])" + words joined by "\s+" + "(?![A-Za-z0-9])".
QRegularExpression wordPattern(const QString& text, bool caseInsensitive)
{
    // Each piece is escaped and the gaps become \s+, so "ZA Bank" also matches with several spaces
    // but not with none; the joined spelling needs its own row. The guards look only at ASCII
    // letters and digits: "ICBC卡" matches ICBC, "ICBC2" does not.
    QStringList words;
    for (const QString& w : text.split(u' '))
        words.append(QRegularExpression::escape(w));
    return QRegularExpression(
        QStringLiteral("(?<![A-Za-z0-9])") + words.join(QStringLiteral("\\s+")) + QStringLiteral("(?![A-Za-z0-9])"),
        caseInsensitive ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
}

// Unlike wordPattern, this takes regex source and does not escape it. Alternatives must be
// grouped, as in "(douyin|tiktok)", or each guard would bind to just one of them.
QRegularExpression innerPattern(const char* inner)
{
    return QRegularExpression(QStringLiteral("(?<![A-Za-z0-9])") + QLatin1String(inner)
                                  + QStringLiteral("(?![A-Za-z0-9])"),
                              QRegularExpression::CaseInsensitiveOption);
}

// Looks under the reviewed prefix only, so a code present solely as a library icon gives no match.
std::optional<InstitutionAutoMatch> bankMatchFor(const QString& code)
{
    const BankIconDescriptor* d = BankIconCatalog::bundled().descriptorFor(kReviewedPrefix + code);
    if (!d)
        return std::nullopt;
    return InstitutionAutoMatch{d->key, d->defaultColorHex};
}

// Returns the canonical key whichever of the two keys was passed in, so the same icon is reported
// under one key.
std::optional<InstitutionAutoMatch> extraMatchFor(const QString& key)
{
    const ExtraVectorIconSpec* spec = extraVectorIconFor(key);
    if (!spec)
        return std::nullopt;
    return InstitutionAutoMatch{spec->canonicalKey, spec->defaultColorHex};
}

struct BankFragments {
    const char* code;
    Words fragments;
};

struct Abbreviation {
    const char* code;
    QRegularExpression pattern;
    // Set for "abc" alone, whose letters count only in a bank context or when written in capitals.
    bool needsBankContext;
};

struct Platform {
    Words words;
    QRegularExpression pattern;
    // May be a long or a canonical key, since extraVectorIconFor accepts both.
    const char* key;
};

const std::vector<Abbreviation>& abbreviations()
{
    static const std::vector<Abbreviation> list = [] {
        const std::pair<const char*, const char*> rows[] = {
            {"czbank", "CZBANK"}, {"hengfeng", "HFBANK"}, {"zabank", "ZABank"}, {"zabank", "ZA Bank"},
            {"bocom", "BOCOM"},   {"citic", "CITIC"},     {"icbc", "ICBC"},     {"cmbc", "CMBC"},
            {"psbc", "PSBC"},     {"spdb", "SPDB"},       {"bohai", "CBHB"},    {"boc", "BOC"},
            {"ccb", "CCB"},       {"cmb", "CMB"},         {"cgb", "CGB"},       {"ceb", "CEB"},
            {"pingan", "PAB"},    {"hxb", "HXB"},         {"cib", "CIB"},       {"abc", "ABC"},
        };
        std::vector<Abbreviation> v;
        for (const auto& [code, text] : rows)
            v.push_back({code, wordPattern(QLatin1String(text), true), QLatin1String(code) == QLatin1String("abc")});
        return v;
    }();
    return list;
}

// Row order decides when a name fits several platforms: "京东白条" gives baitiao because that row
// comes before the one for 京东.
const std::vector<Platform>& platforms()
{
    static const std::vector<Platform> list{
        {{u"花呗"}, innerPattern("huabei"), "huabei"},
        {{u"白条"}, innerPattern("baitiao"), "baitiao"},
        {{u"余额宝"}, innerPattern("yuebao"), "builtin:pay.yuebao"},
        {{u"微信", u"零钱通"}, innerPattern("wechat"), "wechat_pay"},
        {{u"支付宝"}, innerPattern("alipay"), "alipay"},
        {{u"数字人民币"}, innerPattern("e-?cny"), "builtin:pay.ecny"},
        {{u"云闪付"}, innerPattern("yunshanfu"), "builtin:pay.yunshanfu"},
        {{u"银联"}, innerPattern("union\\s*pay"), "unionpay"},
        {{u"贝宝"}, innerPattern("pay\\s*pal"), "paypal_intl"},
        {{u"京东"}, innerPattern("jd"), "builtin:pay.jd"},
        {{u"美团"}, innerPattern("meituan"), "builtin:pay.meituan"},
        {{}, innerPattern("visa"), "builtin:pay.visa"},
        {{u"万事达"}, innerPattern("master\\s*card"), "builtin:pay.mastercard"},
        {{u"抖音"}, innerPattern("(douyin|tiktok)"), "builtin:social.douyin"},
        {{u"小红书"}, innerPattern("xiaohongshu"), "builtin:social.xiaohongshu"},
    };
    return list;
}

} // namespace

bool BankIconDescriptor::operator==(const BankIconDescriptor& other) const
{
    return key == other.key && assetPath == other.assetPath && displayName == other.displayName
        && reviewedId == other.reviewedId && reviewStatus == other.reviewStatus && aliases == other.aliases;
}

QString BankIconDescriptor::toString() const
{
    return QStringLiteral("BankIconDescriptor(") + key + QStringLiteral(" -> ") + assetPath + u')';
}

// Must cover the same fields as operator==, so that equal descriptors hash alike; a field added to
// one belongs in the other. has_value is mixed in because a missing reviewedId and an empty one
// compare unequal.
size_t qHash(const BankIconDescriptor& d, size_t seed)
{
    return qHashMulti(seed, d.key, d.assetPath, d.displayName, d.reviewedId.value_or(QString()),
                      d.reviewedId.has_value(), d.reviewStatus, qHashRange(d.aliases.cbegin(), d.aliases.cend()));
}

const BankIconCatalog& BankIconCatalog::bundled()
{
    // Initialised once, even with concurrent first calls. A duplicate key in the table makes the
    // first call throw.
    static const BankIconCatalog catalog(bundledDescriptors());
    return catalog;
}

BankIconCatalog::BankIconCatalog(QList<BankIconDescriptor> entries) : m_entries(std::move(entries))
{
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        m_index.insert(m_entries[i].key, i);
    // Inserting a repeated key overwrites its position, so duplicates leave the index smaller than
    // the list: three entries with two sharing a key give an index of two.
    if (m_index.size() < m_entries.size())
        throw std::logic_error("Duplicate built-in bank icon reference");
    // Any status other than the reviewed one lands in the library list. Both lists keep the order
    // of the entries.
    for (const BankIconDescriptor& d : m_entries) {
        if (d.reviewStatus == QLatin1String(kBankReviewStatusReviewed))
            m_reviewed.append(d);
        else
            m_library.append(d);
    }
}

const BankIconDescriptor* BankIconCatalog::descriptorFor(const QString& key) const
{
    const auto it = m_index.constFind(key.trimmed());
    // Points into m_entries, which no method changes after construction.
    return it == m_index.constEnd() ? nullptr : &m_entries[*it];
}

std::optional<QString> BankIconCatalog::codeFor(const QString& key)
{
    QString code;
    if (key.startsWith(kReviewedPrefix))
        code = key.mid(kReviewedPrefix.size());
    else if (key.startsWith(kLibraryPrefix))
        code = key.mid(kLibraryPrefix.size());
    else
        return std::nullopt;
    // Accepts lower-case groups joined by single '_' or '-', such as "ab_c1", and rejects an empty
    // code, "ab--c" and "ab-". \z is used because $ would also match before a final newline. The
    // key is not trimmed here, so a trailing space gives none.
    static const QRegularExpression codePattern(QStringLiteral("^[a-z0-9]+(?:[_-][a-z0-9]+)*\\z"));
    if (!codePattern.match(code).hasMatch())
        return std::nullopt;
    return code;
}

const QList<ExtraVectorIconSpec>& extraVectorIconSpecs() { return extraIndex().specs; }

// Exact lookup without trimming; the pointer refers to the static index and stays valid while the
// program runs.
const ExtraVectorIconSpec* extraVectorIconFor(const QString& key)
{
    const ExtraIndex& x = extraIndex();
    const auto it = x.byKey.constFind(key);
    return it == x.byKey.constEnd() ? nullptr : &x.specs[*it];
}

std::optional<ResolvedVectorIcon> resolveBundledVectorIcon(const QString& key)
{
    const QString k = key.trimmed();
    if (k.isEmpty())
        return std::nullopt;
    // Extra icons are tried first and win if a key is in both tables.
    if (const ExtraVectorIconSpec* spec = extraVectorIconFor(k))
        return ResolvedVectorIcon{spec->assetPath, spec->canonicalKey, spec->defaultColorHex, spec->displayName,
                                  spec->insetFraction};
    // Bank descriptors carry no inset, so they get the same 0.05 that the icon structs use by
    // default.
    if (const BankIconDescriptor* d = BankIconCatalog::bundled().descriptorFor(k))
        return ResolvedVectorIcon{d->assetPath, d->key, d->defaultColorHex, d->displayName, 0.05};
    return std::nullopt;
}

std::optional<InstitutionAutoMatch> matchReviewedInstitution(const QString& rawName, int accountType,
                                                             bool isBankCardMemo)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // Loan accounts are never matched, but a memo skips this test and the product exclusions
    // below, because its text is already a bank name.
    if (!isBankCardMemo && accountType == ledger::kLoanAccountType)
        return std::nullopt;

    // One of these words is enough, even 卡 alone. The flag later admits short fragments and
    // lower-case "abc", and it lifts the insurance and securities exclusion.
    const bool bankContext =
        isBankCardMemo || containsAny(name, {u"银行", u"卡", u"储蓄", u"借记", u"信用", u"贷记", u"存折", u"工资"});

    // Credit products, insurance and securities that mention a bank.
    if (!isBankCardMemo) {
        static const QRegularExpression jdECard(QStringLiteral("京东\\s*e\\s*卡"),
                                                QRegularExpression::CaseInsensitiveOption);
        // These give no match even in a bank context. 美团 is excluded only together with 月付, so 美团
        // alone still reaches the platform table. The e-card pattern is needed because such a name
        // would otherwise match 京东 there.
        if (containsAny(name, {u"先享后付", u"信用购", u"借呗", u"微粒贷", u"金条"})
            || (name.contains(QStringLiteral("美团")) && name.contains(QStringLiteral("月付")))
            || jdECard.match(name).hasMatch() || name.contains(QStringLiteral("朝朝宝")))
            return std::nullopt;
        // Without this, a name holding 招商 and 基金 would be taken for cmb. If it also holds 银行, the
        // bank context lets it through and cmb is the result.
        if (!bankContext
            && (containsAny(name, {u"保险", u"保单", u"车险", u"寿险", u"重疾险", u"医疗险", u"年金"})
                || containsAny(name, {u"证券", u"基金", u"股票", u"定投"})
                || name.toLower().contains(QStringLiteral("etf"))))
            return std::nullopt;
    }

    // Bank names: the first fragment found decides for its bank.
    static const std::vector<BankFragments> bankNames{
        {"psbc", {u"中国邮政储蓄银行", u"邮政储蓄银行", u"邮政储蓄", u"邮政银行", u"邮储银行", u"邮储"}},
        {"spdb", {u"上海浦东发展银行", u"浦东发展银行", u"浦发银行", u"浦发"}},
        {"icbc", {u"中国工商银行", u"工商银行", u"工行"}},
        {"ccb", {u"中国建设银行", u"建设银行", u"建行"}},
        {"abc", {u"中国农业银行", u"农业银行", u"农行"}},
        {"bocom", {u"中国交通银行", u"交通银行", u"交行"}},
        {"cmbc", {u"中国民生银行", u"民生银行", u"民生"}},
        {"ceb", {u"中国光大银行", u"光大银行", u"光大"}},
        {"cgb", {u"广东发展银行", u"广发银行", u"广发"}},
        {"boc", {u"中国银行", u"中行"}},
        {"cmb", {u"招商银行", u"招行", u"招商"}},
        {"citic", {u"中信银行", u"中信"}},
        {"cib", {u"兴业银行", u"兴业"}},
        {"pingan", {u"平安银行", u"平安口袋"}},
        {"hxb", {u"华夏银行", u"华夏"}},
        {"czbank", {u"浙商银行", u"浙商"}},
        {"bohai", {u"渤海银行", u"渤海"}},
        {"hengfeng", {u"恒丰银行", u"恒丰"}},
        {"zabank", {u"众安银行", u"众安"}},
    };
    // Table order decides, not position in the name: "招行转工行" gives icbc because that row comes
    // before cmb. The return also ends the search when the catalogue has no reviewed entry for the
    // code.
    for (const BankFragments& bank : bankNames) {
        if (containsAny(name, bank.fragments))
            return bankMatchFor(QLatin1String(bank.code));
    }

    // Short fragments count only in a bank context.
    if (bankContext) {
        // Keeps 交通 in a travel card from meaning bocom. "交通卡" is skipped, while "交通出行信用卡" still
        // gives bocom because 信用 cancels the exception.
        const bool transitCard = !isBankCardMemo && containsAny(name, {u"交通卡", u"公交", u"地铁", u"出行"})
            && !containsAny(name, {u"银行", u"储蓄", u"借记", u"信用", u"贷记", u"工资"});
        static const std::vector<std::pair<const char16_t*, const char*>> shortFragments{
            {u"工商", "icbc"}, {u"建设", "ccb"},    {u"农业", "abc"},
            {u"邮政", "psbc"}, {u"平安", "pingan"}, {u"交通", "bocom"},
        };
        for (const auto& [fragment, code] : shortFragments) {
            if (QLatin1String(code) == QLatin1String("bocom") && transitCard)
                continue;
            if (name.contains(QString::fromUtf16(fragment)))
                return bankMatchFor(QLatin1String(code));
        }
    }

    // Latin abbreviations as whole words.
    static const QRegularExpression upperAbc = wordPattern(QStringLiteral("ABC"), false);
    // The word guards keep BOC from matching inside BOCOM, so these two do not depend on row
    // order.
    for (const Abbreviation& a : abbreviations()) {
        if (!a.pattern.match(name).hasMatch())
            continue;
        // "abc储蓄卡" passes through its context and "my ABC" through its capitals; "my abc" is
        // passed over and the loop goes on.
        if (a.needsBankContext && !bankContext && !upperAbc.match(name).hasMatch())
            continue;
        return bankMatchFor(QLatin1String(a.code));
    }

    // A memo can yield only a bank, never a payment platform.
    if (isBankCardMemo)
        return std::nullopt;

    for (const Platform& p : platforms()) {
        if (containsAny(name, p.words) || p.pattern.match(name).hasMatch())
            return extraMatchFor(QLatin1String(p.key));
    }
    return std::nullopt;
}

} // namespace zm::account

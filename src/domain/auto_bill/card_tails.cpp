#include "domain/auto_bill/card_tails.h"
#include "domain/auto_bill/payment_patterns.h"

#include "domain/bank_card/bank_card_rules.h"
#include "domain/bank_card/card_tail_text.h"
#include "domain/ledger/account_codes.h"

#include <QHash>
#include <QSet>

#include <map>
#include <vector>

namespace zm::auto_bill {

namespace {

ZM_ECMA_REGEX(transitWordsPattern, uR"re(交通卡|一卡通充值|公交|地铁)re")
ZM_ECMA_REGEX(latinKeywordPattern, uR"re(^[a-z]+$)re")
ZM_ECMA_REGEX(pinganCardWordPattern, uR"re(银行|卡|储蓄|借记|信用|贷记)re")
ZM_ECMA_REGEX(creditCardCuePattern, uR"re(信用卡|贷记卡|掌上生活|买单吧|动卡空间|发现精彩|阳光惠生活|浦大喜奔)re")
ZM_ECMA_REGEX(debitCardCuePattern, uR"re(储蓄卡|借记卡|一卡通|工资卡|活期账户|Ⅰ类户|I类户)re")
ZM_ECMA_REGEX(cardNumberSeparatorsPattern, uR"re([\s\-]+)re")
ZM_ECMA_REGEX(cardNumberMaskPattern, uR"re([*＊])re")

struct BankCodeRow {
    const char* code;
    std::vector<const char16_t*> keywords;
};

// The bank-code table in its deciding order: the first row with a keyword
// in the text wins, not the earliest mention.
const std::vector<BankCodeRow>& bankCodeTable()
{
    static const std::vector<BankCodeRow> rows{
        {"cmb", {u"招商银行", u"招行", u"掌上生活", u"cmb"}},
        {"icbc", {u"工商银行", u"中国工商银行", u"工行", u"工银", u"icbc"}},
        {"ccb", {u"建设银行", u"中国建设银行", u"建行", u"龙卡", u"ccb"}},
        {"abc", {u"农业银行", u"中国农业银行", u"农行", u"农银", u"abc"}},
        {"boc", {u"中国银行", u"中行", u"中银", u"缤纷生活", u"boc"}},
        {"bocom", {u"交通银行", u"交行", u"买单吧", u"沃德", u"bocom"}},
        {"psbc", {u"邮储银行", u"邮政储蓄银行", u"中国邮政储蓄", u"邮储", u"邮政银行", u"psbc"}},
        {"citic", {u"中信银行", u"动卡空间", u"中信", u"citic"}},
        {"ceb", {u"光大银行", u"中国光大银行", u"阳光惠生活", u"光大", u"ceb"}},
        {"spdb", {u"浦发银行", u"上海浦东发展银行", u"浦大喜奔", u"浦发", u"spdb"}},
        {"cmbc", {u"民生银行", u"中国民生银行", u"全民生活", u"民生", u"cmbc"}},
        {"cib", {u"兴业银行", u"好兴动", u"兴业", u"cib"}},
        {"pingan", {u"平安银行", u"平安口袋银行", u"口袋银行", u"平安信用卡", u"平安储蓄", u"pab"}},
        {"cgb", {u"广发银行", u"发现精彩", u"广发卡", u"广发", u"cgb"}},
        {"hxb", {u"华夏银行", u"华彩生活", u"华夏卡", u"华夏", u"hxb"}},
        {"czbank", {u"浙商银行", u"浙商", u"czbank"}},
        {"bohai", {u"渤海银行", u"渤海", u"cbhb"}},
        {"hengfeng", {u"恒丰银行", u"恒丰", u"hfbank"}},
        {"bjbank", {u"北京银行", u"京行", u"掌上京彩"}},
        {"bosc", {u"上海银行", u"上行美好"}},
        {"nbcb", {u"宁波银行", u"宁行"}},
        {"jsbank", {u"江苏银行", u"苏银"}},
        {"njcb", {u"南京银行", u"你好银行"}},
        {"hzbank", {u"杭州银行", u"杭银"}},
        {"hsbank", {u"徽商银行", u"徽行"}},
        {"zabank", {u"众安银行", u"zabank"}},
    };
    return rows;
}

// A Latin keyword as a whole word: no letter or digit on either side.
const EcmaRegex& latinWordPattern(const QString& keyword)
{
    static const std::map<QString, EcmaRegex> patterns = [] {
        std::map<QString, EcmaRegex> map;
        for (const auto& row : bankCodeTable()) {
            for (const char16_t* k : row.keywords) {
                const QString word = QString::fromUtf16(k);
                if (latinKeywordPattern().matchesIn(word))
                    map.emplace(word, EcmaRegex(QStringLiteral("(?<![a-z0-9])%1(?![a-z0-9])").arg(word)));
            }
        }
        return map;
    }();
    return patterns.at(keyword);
}

bool isEligible(const AssetTailCandidate& a)
{
    return a.id > 0 && ledger::accountKindOf(a.type) != ledger::AccountKind::loan && a.status == ledger::kAccountActive
        && a.visibleInBook;
}

// The eligible candidates keyed by id: a later one with the same id takes
// the earlier one's place.
QList<AssetTailCandidate> eligibleAssets(const QList<AssetTailCandidate>& assets)
{
    QList<AssetTailCandidate> out;
    QHash<qint64, qsizetype> at;
    for (const auto& a : assets) {
        if (!isEligible(a))
            continue;
        if (const auto it = at.constFind(a.id); it != at.constEnd())
            out[*it] = a;
        else {
            at.insert(a.id, out.size());
            out << a;
        }
    }
    return out;
}

// Whether a memo's number, without separators and masks, ends in the tail.
bool cardNumberEndsWith(const QString& cardNo, const QString& tail)
{
    const QString clean =
        cardNumberMaskPattern().replaceAll(cardNumberSeparatorsPattern().replaceAll(cardNo, u""), u"");
    return clean.size() >= 4 && clean.right(4) == tail;
}

// Whether an account name names the tail: the digits with no digit or at
// least four digits before them and no digit after, or the name without
// blanks and hyphens ending in them. `tail` is four ASCII digits.
bool nameNamesTail(const QString& name, const QString& tail)
{
    const EcmaRegex pattern(QStringLiteral("(?:(?<!\\d)|\\d{4,})%1(?!\\d)").arg(tail));
    return pattern.matchesIn(name) || cardNumberSeparatorsPattern().replaceAll(name, u"").endsWith(tail);
}

std::optional<CardKind> memoCardKind(const BankCardTailCandidate& card, const AssetTailCandidate& asset)
{
    if (card.cardType == static_cast<qint64>(bank_card::BankCardType::credit))
        return CardKind::credit;
    if (card.cardType == static_cast<qint64>(bank_card::BankCardType::debit))
        return CardKind::debit;
    if (const auto cue = detectCardKindCue(asset.name))
        return cue;
    if (ledger::accountKindOf(asset.type) == ledger::AccountKind::credit)
        return CardKind::credit;
    return std::nullopt;
}

struct TailMatch {
    AssetTailCandidate asset;
    std::optional<QString> bank;
    std::optional<CardKind> kind;
};

QString joinedContext(const QString& hintLine, const std::optional<QString>& sourceApp,
                      const std::optional<QString>& rawText)
{
    QStringList parts;
    for (const QString& p :
         {hintLine, sourceApp.value_or(QString()).trimmed(), rawText.value_or(QString()).trimmed()}) {
        if (!p.isEmpty())
            parts << p;
    }
    return parts.join(u'\n');
}

// The matches narrowed by the text's bank, then by its card kind (a debit
// cue that no match carries falls back to ordinary accounts).
QList<TailMatch> narrowed(QList<TailMatch> matches, const std::optional<QString>& textBank,
                          const std::optional<CardKind>& textKind)
{
    const auto keep = [&](auto&& pred) {
        QList<TailMatch> kept;
        for (const auto& m : matches) {
            if (pred(m))
                kept << m;
        }
        if (!kept.isEmpty())
            matches = kept;
        return !kept.isEmpty();
    };
    if (matches.size() > 1 && textBank)
        keep([&](const TailMatch& m) { return m.bank == textBank; });
    if (matches.size() > 1 && textKind) {
        const bool any = keep([&](const TailMatch& m) { return m.kind == textKind; });
        if (!any && *textKind == CardKind::debit)
            keep([](const TailMatch& m) { return m.asset.type == ledger::kOrdinaryAccountType; });
    }
    return matches;
}

} // namespace

std::optional<QString> detectCanonicalBankCode(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QString s = transitWordsPattern().replaceAll(text.trimmed().toLower(), u" ");
    for (const auto& row : bankCodeTable()) {
        for (const char16_t* k : row.keywords) {
            const QString word = QString::fromUtf16(k);
            const bool hit =
                latinKeywordPattern().matchesIn(word) ? latinWordPattern(word).matchesIn(s) : s.contains(word);
            if (hit)
                return QString::fromLatin1(row.code);
        }
    }
    if (s.contains(u"平安") && pinganCardWordPattern().matchesIn(s))
        return QStringLiteral("pingan");
    return std::nullopt;
}

std::optional<CardKind> detectCardKindCue(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const bool credit = creditCardCuePattern().matchesIn(text);
    const bool debit = debitCardCuePattern().matchesIn(text);
    if (credit == debit)
        return std::nullopt;
    return credit ? CardKind::credit : CardKind::debit;
}

std::optional<qint64>
matchBankCardOrAssetByTail(const QList<AssetTailCandidate>& assets, const QList<BankCardTailCandidate>& cards,
                           const std::optional<QString>& cardTail, const std::optional<QString>& accountHint,
                           const std::optional<QString>& rawText, const std::optional<QString>& sourceApp)
{
    auto tail = bank_card::exactFourDigitTail(cardTail);
    if (!tail)
        tail = extractFourDigitCardTail(accountHint);
    if (!tail)
        tail = extractFourDigitCardTail(rawText);
    if (!tail)
        return std::nullopt;

    const QString hintLine = accountHint.value_or(QString()).trimmed();
    const QString context = joinedContext(hintLine, sourceApp, rawText);
    auto textBank = detectCanonicalBankCode(hintLine);
    if (!textBank)
        textBank = detectCanonicalBankCode(context);
    auto textKind = detectCardKindCue(hintLine);
    if (!textKind)
        textKind = detectCardKindCue(context);

    const QList<AssetTailCandidate> eligible = eligibleAssets(assets);
    if (eligible.isEmpty())
        return std::nullopt;
    QHash<qint64, qsizetype> byId;
    for (qsizetype i = 0; i < eligible.size(); ++i)
        byId.insert(eligible[i].id, i);

    // Matches through memos, in memo order; an account keeps the first
    // known bank and kind of its memos.
    QList<TailMatch> matches;
    QHash<qint64, qsizetype> matchAt;
    for (const auto& card : cards) {
        if (card.cardAssetId < 1 || !byId.contains(card.cardAssetId) || !cardNumberEndsWith(card.cardNo, *tail))
            continue;
        const AssetTailCandidate& asset = eligible[byId.value(card.cardAssetId)];
        const auto cardBank = detectCanonicalBankCode(card.cardName + u' ' + card.remark + u' ' + asset.name);
        if (textBank && cardBank && *textBank != *cardBank)
            continue;
        const auto kind = memoCardKind(card, asset);
        if (const auto it = matchAt.constFind(asset.id); it != matchAt.constEnd()) {
            TailMatch& m = matches[*it];
            if (!m.bank)
                m.bank = cardBank;
            if (!m.kind)
                m.kind = kind;
        } else {
            matchAt.insert(asset.id, matches.size());
            matches << TailMatch{asset, cardBank, kind};
        }
    }
    // Matches through names, for accounts no memo matched.
    for (const auto& asset : eligible) {
        if (matchAt.contains(asset.id) || !nameNamesTail(asset.name, *tail))
            continue;
        const auto nameBank = detectCanonicalBankCode(asset.name);
        if (textBank && nameBank && *textBank != *nameBank)
            continue;
        auto kind = detectCardKindCue(asset.name);
        if (!kind && ledger::accountKindOf(asset.type) == ledger::AccountKind::credit)
            kind = CardKind::credit;
        matchAt.insert(asset.id, matches.size());
        matches << TailMatch{asset, nameBank, kind};
    }
    if (matches.isEmpty())
        return std::nullopt;
    matches = narrowed(matches, textBank, textKind);
    if (matches.size() == 1)
        return matches.first().asset.id;
    return std::nullopt;
}

int countDistinctAssetsWithCardTail(const QList<AssetTailCandidate>& assets, const QList<BankCardTailCandidate>& cards,
                                    const QString& tail)
{
    const auto t = bank_card::exactFourDigitTail(tail);
    if (!t)
        return 0;
    const QList<AssetTailCandidate> eligible = eligibleAssets(assets);
    QSet<qint64> ids;
    QSet<qint64> eligibleIds;
    for (const auto& a : eligible)
        eligibleIds.insert(a.id);
    for (const auto& card : cards) {
        if (card.cardAssetId >= 1 && eligibleIds.contains(card.cardAssetId) && cardNumberEndsWith(card.cardNo, *t))
            ids.insert(card.cardAssetId);
    }
    for (const auto& a : eligible) {
        if (nameNamesTail(a.name, *t))
            ids.insert(a.id);
    }
    return int(ids.size());
}

QList<NamedPaymentPattern> cardTailPatterns()
{
    return {
        {"nonCardFourDigitContextScrub", &bank_card::nonCardFourDigitContextScrub},
        {"labelledCardTailPattern", &bank_card::labelledCardTailPattern},
        {"bracketedCardTailPattern", &bank_card::bracketedCardTailPattern},
        {"bankWordCardTailPattern", &bank_card::bankWordCardTailPattern},
        {"fourDigitsPattern", &bank_card::fourDigitsPattern},
        {"transitWordsPattern", &transitWordsPattern},
        {"latinKeywordPattern", &latinKeywordPattern},
        {"pinganCardWordPattern", &pinganCardWordPattern},
        {"creditCardCuePattern", &creditCardCuePattern},
        {"debitCardCuePattern", &debitCardCuePattern},
        {"cardNumberSeparatorsPattern", &cardNumberSeparatorsPattern},
        {"cardNumberMaskPattern", &cardNumberMaskPattern},
    };
}

} // namespace zm::auto_bill

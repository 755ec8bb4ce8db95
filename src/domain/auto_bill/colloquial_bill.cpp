/*
 * Turns one spoken-style sentence into a bill draft by pattern matching. parseNaturalLanguageBill
 * drives it: time first, then the amount, then direction, accounts and an outside payee, then
 * category, remark and confidence. Spans are offsets into one normalised text, and blanking a span
 * keeps the length, so spans found in one blanked copy hold in the others. Account hits must be
 * sorted by position and free of overlaps before the transfer logic reads them, because it takes
 * the first two as the two ends. No amount means no bill; other gaps leave fields unset or lower
 * the confidence.
 */
#include "domain/auto_bill/colloquial_bill.h"

#include "domain/ledger/ledger_entry.h"

#include <algorithm>
#include <vector>

namespace zm::auto_bill {

namespace {

// These phrases contain a word that the income or transfer cues would also accept, such as 利息, 红包
// or 工资, although the money goes out, so they have to be tested before those cues. The lookahead
// (?!我|自己|本人) leaves out money that comes to the speaker: 「发工资给我」 does not match here and is read
// as income through 工资.
ZM_ECMA_REGEX(
    nlpExpenseOverrideCue,
    uR"re((?:还|付|交|扣|扣收|支付|偿还)[^\n，,。]{0,10}利息|(?:房贷|车贷|贷款|信用卡|分期|借款|花呗|白条|借呗|微粒贷|网贷|透支|逾期)利息|利息(?:支出|扣款|费用)|罚息|(?:垫付|先垫|先付|代付|花了|付了|支付)[^\n，,。]{0,10}报销|(?:发|包|随|送)[^\n，,。]{0,8}红包|给[^\n，,。]{0,8}发(?:工资|薪水|薪资|奖金|红包)|发(?:工资|薪水|薪资|奖金)[^\n，,。]{0,6}给(?!我|自己|本人)|退回[^\n，,。]{0,10}给(?!我|自己|本人))re")
ZM_ECMA_REGEX(
    nlpTransferCue,
    uR"re(转到|转入到|转账到|转存到|转存|还款到|还信用卡|信用卡还款|还花呗|还白条|还[^\n，,。0-9]{1,10}(?:信用卡|贷记卡|花呗|白条)|提现到|提现至|零钱提现|转入余额宝|转入零钱通|充值到)re")
ZM_ECMA_REGEX(
    nlpIncomeCue,
    uR"re(收款(?!方|人|码)|收到|收入|工资|薪水|薪资|奖金|年终奖|入账|到账|退回|退款|返现|报销款|收红包|红包收|利息|分红|赚了|进账|卖了|卖出)re")
ZM_ECMA_REGEX(nlpExpenseVerbCue, uR"re(花了|花费|买了|买|付了|付款|支付|刷了|刷卡|消费|支出|缴费|交了)re")
ZM_ECMA_REGEX(nlpCardTailSpanPattern, uR"re(尾号\s*\d{4})re")
ZM_ECMA_REGEX(nlpCardTailPattern, uR"re(尾号\s*(\d{4})(?!\d))re")
ZM_ECMA_REGEX(nlpNonCardTailPrefix,
              uR"re((?:取餐|取件|提货|核销|排队|叫号|桌|座位|手机|电话|客服|订单|单|流水|凭证)(?:号|码|编号)?\s*$)re")
ZM_ECMA_REGEX(nlpCardSuffixPattern, uR"re(^(?:储蓄卡|信用卡|借记卡|贷记卡|工资卡|银行卡|零钱包|钱包|卡))re")
ZM_ECMA_REGEX(nlpExternalThirdPartyExpenseCue,
              uR"re((?:交|付|缴)(?:房租|水电|电费|水费|燃气|物业|学费|押金|货款|定金)|买[^\s，,。0-9]{1,8})re")
ZM_ECMA_REGEX(nlpPayeePattern, uR"re((?:给|付给|转给|打给|汇给)\s*(?!我|自己|本人)([^\s，,。；;0-9]{1,10}))re")
ZM_ECMA_REGEX(nlpOwnAccountWordPattern,
              uR"re(^(?:信用卡|储蓄卡|借记卡|贷记卡|银行卡|工资卡|花呗|白条|余额宝|零钱通|微信|支付宝|现金|卡|账户))re")
ZM_ECMA_REGEX(nlpSourceMarkerEnd, uR"re((?:从|用|拿|把|将|由|通过)\s*$)re")
ZM_ECMA_REGEX(nlpRepayFromBetween,
              uR"re((?:还款|还账|还|充值|充入|充|转入|存入)[\s,，、；;的]*(?:从|用|拿|由|通过)\s*$)re")
ZM_ECMA_REGEX(nlpTowardsEnd, uR"re((?:给|向|往)\s*$)re")
ZM_ECMA_REGEX(nlpFromBetween, uR"re([\s,，、；;]*(?:从|用|拿|由|通过)\s*$)re")
ZM_ECMA_REGEX(nlpHandOverEnd, uR"re((?:把|将)\s*$)re")
ZM_ECMA_REGEX(
    nlpMoveVerb,
    uR"re((?:转到|转入到|转账到|转存到|转入|转给|转账|转|提现到|提现至|提现|充到|充入|充值|充|存到|存入|存|还给|还))re")
ZM_ECMA_REGEX(
    nlpSourceThenMoveBetween,
    uR"re(^[\s,，、；;：:→\-—]*(?:的|里|里的)?[\s,，、；;]*(?:还|还款|还款到|还给|转到|转入到|转账到|转存到|转入|转出到|转给|转账|转|提现到|提现至|提现|充到|充值到|充值给|划转到)\s*(?:到|至|入|给|进)?\s*$)re")
ZM_ECMA_REGEX(nlpTowardsBetween, uR"re(^[\s,，、；;]*(?:给|向|往)\s*$)re")
ZM_ECMA_REGEX(nlpMoveAfter, uR"re(^\s*(?:充|充值|转|转入|转账|存|存入|还|还款))re")
ZM_ECMA_REGEX(
    nlpMoveBetween,
    uR"re(^[\s,，、；;：:→\-—]*(?:的|里|里的)?[\s,，、；;：:→\-—]*(?:转到|转入到|转账到|转存到|转出到|转入|转出|转给|转账|转存|转|提现到|提现至|提现|充值到|充到|充入|划转到|划转|存到|存入|还款到|还款|还)\s*(?:到|至|入|给|进)?\s*$)re")
ZM_ECMA_REGEX(nlpTransferRemarkNoise,
              uR"re(转账|转入|转出|转存|转给|转|提现|还款|还账|还给|还|充值|充入|充|扣款|扣|把|将|拿|到|至)re")
ZM_ECMA_REGEX(
    nlpFillerPattern,
    uR"re(花了|花费|付了|付款|支付了|支付|刷了|刷卡|消费了|消费|一共|总共|共计|合计|收到了|收到|收款|入账|到账|转到|转入到|转账到|转存到|还款到|提现到|充值到|通过|使用|块钱|元钱|人民币)re")
ZM_ECMA_REGEX(nlpRemarkPunctuation, uR"re([，,。.!！?？;；:：、|()（）\[\]【】\s]+)re")
ZM_ECMA_REGEX(nlpParticleWord, uR"re(^(?:了|的|用|在|给|和|是|钱|去|从)+$)re")
ZM_ECMA_REGEX(nlpParticleEdges, uR"re(^(?:用|在|给|从)+|(?:了|的)+$)re")
ZM_ECMA_REGEX(nlpSalaryWords, uR"re(工资|薪水|薪资|代发)re")
ZM_ECMA_REGEX(nlpBonusWords, uR"re(奖金|年终)re")
ZM_ECMA_REGEX(nlpRedPacketWord, uR"re(红包)re")
ZM_ECMA_REGEX(
    nlpDiningWords,
    uR"re(早饭|早餐|午饭|午餐|中饭|晚饭|晚餐|夜宵|宵夜|包子|煎饼|油条|豆浆|面条|米粉|米线|饺子|外卖|奶茶|咖啡|瑞幸|星巴克|麦当劳|肯德基|火锅|烧烤|吃饭|聚餐|餐)re")
ZM_ECMA_REGEX(nlpTransportWords, uR"re(打车|地铁|公交|滴滴|高铁|火车|动车|机票|飞机|加油|停车|出租|单车|交通)re")
ZM_ECMA_REGEX(nlpSnackWords, uR"re(零食|饮料|薯片|雪糕)re")
ZM_ECMA_REGEX(nlpDailyWords, uR"re(纸巾|洗发|牙膏|日用)re")
ZM_ECMA_REGEX(nlpShoppingWords, uR"re(超市|买菜|菜市场|水果|淘宝|京东|拼多多|衣服|鞋|购物)re")
ZM_ECMA_REGEX(nlpPhoneWords, uR"re(话费|流量|宽带)re")
ZM_ECMA_REGEX(nlpFunWords, uR"re(电影|游戏|KTV|ktv|演唱会|会员)re")
ZM_ECMA_REGEX(nlpMedicalWords, uR"re(医院|药|门诊|挂号|体检)re")
ZM_ECMA_REGEX(nlpSportWords, uR"re(健身|球|游泳|跑步|运动)re")
ZM_ECMA_REGEX(nlpHomeWords, uR"re(房租|水费|电费|燃气|物业|水电)re")
ZM_ECMA_REGEX(nlpGivenRedPacketWords, uR"re(发红包|红包)re")
ZM_ECMA_REGEX(nlpFromCharacter, uR"re(从)re")

// The built-in account words in the order they are sought.
const QStringList& builtInAccountKeywords()
{
    // Built once, on first use. A later word cannot claim text that an earlier one holds, so the
    // order matters: 微信零钱 stands before 微信, and 信用卡 comes near the end so that 「招行信用卡」 goes to 招行
    // together with its card word and not to a bare 信用卡.
    static const QStringList words = [] {
        QStringList list;
        for (const char16_t* w :
             {u"微信零钱", u"零钱通",     u"微信",     u"支付宝",   u"花呗",     u"余额宝",   u"白条",
              u"云闪付",   u"数字人民币", u"现金",     u"招商银行", u"招行",     u"工商银行", u"工行",
              u"建设银行", u"建行",       u"农业银行", u"农行",     u"中国银行", u"中行",     u"交通银行",
              u"交行",     u"邮储银行",   u"邮储",     u"中信银行", u"光大银行", u"浦发银行", u"民生银行",
              u"兴业银行", u"平安银行",   u"广发银行", u"信用卡",   u"储蓄卡",   u"银行卡"})
            list << QString::fromUtf16(w);
        return list;
    }();
    return words;
}

// The words that identify a user account of the keyword's institution.
QStringList keywordAliases(const QString& keyword)
{
    // True when the keyword equals one of the words exactly; a keyword that merely contains one
    // does not count.
    auto is = [&](std::initializer_list<const char16_t*> words) {
        for (const char16_t* w : words) {
            if (keyword == QStringView(w))
                return true;
        }
        return false;
    };
    auto list = [](std::initializer_list<const char16_t*> words) {
        QStringList out;
        for (const char16_t* w : words)
            out << QString::fromUtf16(w);
        return out;
    };
    // The short and the full bank name give the same aliases, so 「招行」 in a sentence finds an
    // account named 招商储蓄卡, and 「招商银行」 finds one named 招行.
    if (is({u"招行", u"招商银行"}))
        return list({u"招商", u"招行"});
    if (is({u"工行", u"工商银行"}))
        return list({u"工商", u"工行"});
    if (is({u"建行", u"建设银行"}))
        return list({u"建设", u"建行"});
    if (is({u"农行", u"农业银行"}))
        return list({u"农业", u"农行"});
    if (is({u"中行", u"中国银行"}))
        return list({u"中国银行", u"中行"});
    if (is({u"交行", u"交通银行"}))
        return list({u"交通银行", u"交行"});
    if (is({u"邮储", u"邮储银行"}))
        return list({u"邮储", u"邮政"});
    // The alias 零钱 also occurs inside 零钱通, which is a different account; keywordHit leaves such
    // names out for this reason.
    if (is({u"微信", u"微信零钱"}))
        return list({u"微信", u"零钱"});
    // A keyword without a group stands for itself, so 支付宝 finds names that contain 支付宝.
    return {keyword};
}

// Trimmed, non-empty, each once, longest first (equal lengths keep their
// order).
QStringList longestFirst(const QStringList& names)
{
    // Longest first lets a full name claim its text before a shorter name inside it can: with
    // accounts 招行信用卡 and 招行, the sentence 「招行信用卡」 goes to the first.
    QStringList sorted;
    sorted.reserve(names.size());
    for (const QString& n : names) {
        QString t = n.trimmed();
        if (!t.isEmpty())
            sorted << std::move(t);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // Equal names have equal lengths: after the stable sort a repeat stands
    // in its length's run, after the first occurrence.
    // Hashes are compared first: a run holds most of a user's names when
    // they are numbered alike.
    QStringList out;
    out.reserve(sorted.size());
    // Runs parallel to `out`: hashes[i] belongs to out[i], so both must grow together.
    std::vector<size_t> hashes;
    hashes.reserve(size_t(sorted.size()));
    qsizetype runStart = 0;
    for (QString& t : sorted) {
        // A new length starts a new run. With 工资卡, 招行, 招行 the run starts at 1 when the first 招行
        // comes up, and the second is compared with index 1 alone.
        if (!out.isEmpty() && out.back().size() != t.size())
            runStart = out.size();
        // Taken before the string is moved into `out`, because `t` must not be read after the
        // move.
        const size_t hash = qHash(t);
        bool repeated = false;
        for (qsizetype i = runStart; i < out.size() && !repeated; ++i)
            repeated = hashes[size_t(i)] == hash && out[i] == t;
        if (!repeated) {
            out << std::move(t);
            hashes.push_back(hash);
        }
    }
    return out;
}

// The first position at or after `from` where `needle` (not empty) stands
// in `text`, or -1. Looks for the needle's first character first: Qt's
// general substring search sets up tables on every call, which costs more
// than the search itself on a short sentence.
qsizetype findFrom(QStringView text, QStringView needle, qsizetype from = 0)
{
    // An empty needle counts as not found here, though containsText accepts it: the search loops
    // step on by the needle's length and would not advance on an empty one.
    if (needle.isEmpty())
        return -1;
    // A plain loop over the units: the library's character search costs
    // more in its call than in its scan of a sentence.
    const char16_t first = needle.front().unicode();
    const char16_t* d = text.utf16();
    // The bound keeps both the single-unit read and the slice inside the text; a needle longer
    // than the text never enters the loop. A negative `from` starts at 0.
    for (qsizetype at = std::max<qsizetype>(from, 0); at + needle.size() <= text.size(); ++at) {
        if (d[at] == first && text.sliced(at, needle.size()) == needle)
            return at;
    }
    return -1;
}

// Whether `needle` stands in `text`; an empty needle always does.
bool containsText(QStringView text, QStringView needle) { return needle.isEmpty() || findFrom(text, needle) >= 0; }

// The distinct characters of a short lower-cased text, sorted: tells in a
// few comparisons whether a name can start anywhere in it, so the names
// that cannot are passed over before they are trimmed or lower-cased.
class TextCharacters {
public:
    // The text must already be lower-cased, since `has` folds its argument but not the stored
    // characters.
    explicit TextCharacters(QStringView lower) : chars_(lower.begin(), lower.end())
    {
        std::sort(chars_.begin(), chars_.end());
        // Sorting comes first because std::unique drops only neighbouring repeats, and the binary
        // search in `has` needs the order.
        chars_.erase(std::unique(chars_.begin(), chars_.end()), chars_.end());
    }
    // True when `c` (or its lower case) occurs in the text.
    bool has(QChar c) const
    {
        if (std::binary_search(chars_.begin(), chars_.end(), c))
            return true;
        // Han ideographs have no case: most names start with one.
        if (isIdeograph(c))
            return false;
        // Reached by characters that may have a case: for a name starting with K, the text holds
        // k, so the first search fails and this one succeeds.
        const QChar lower = c.toLower();
        return lower != c && std::binary_search(chars_.begin(), chars_.end(), lower);
    }
    static bool isIdeograph(QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; }

private:
    // Sorted, without repeats and not changed after construction. Holds UTF-16 units, so a
    // character outside the basic plane is kept as its two halves.
    std::vector<QChar> chars_;
};

// The first non-space character of `name`, or a null character.
QChar firstVisible(QStringView name)
{
    // The ideograph test comes first because it is a cheap range check that spares most names the
    // space lookup. A blank name gives the null character, which findCategoryHint skips.
    for (QChar c : name) {
        if (TextCharacters::isIdeograph(c) || !c.isSpace())
            return c;
    }
    return QChar();
}

// Both spans are end exclusive, so spans that merely touch do not overlap: for [0,2) and [2,4) the
// test 2 < 2 fails.
bool overlaps(qsizetype a, qsizetype b, qsizetype c, qsizetype d) { return a < d && c < b; }

bool overlapsAny(const QList<ColloquialAssetHit>& hits, qsizetype start, qsizetype end)
{
    for (const auto& h : hits) {
        if (overlaps(start, end, h.start, h.end))
            return true;
    }
    return false;
}

// Matches come left to right as UTF-16 offsets into `text`, ready for blankSpans.
QList<TextSpan> matchSpans(const EcmaRegex& pattern, const QString& text)
{
    QList<TextSpan> spans;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        spans.push_back({m.capturedStart(0), m.capturedEnd(0)});
    }
    return spans;
}

// The view is copied into a string of its own, so ^ and $ in the pattern stand for the ends of the
// slice. The patterns for text before, between and after two accounts rely on this.
bool findsIn(const EcmaRegex& pattern, QStringView text) { return pattern.matchesIn(text.toString()); }

// The mention of one built-in keyword occurrence resolved among the user's
// names.
ColloquialAssetHit keywordHit(const QString& keyword, const QString& label, qsizetype start, qsizetype end,
                              const QStringList& names, const QStringList& lowerNames)
{
    // The label is the keyword with any card word that follows it, so 「招行信用卡」 is credit, 「招行储蓄卡」
    // is debit and a bare 「招行」 is neither and filters nothing by kind.
    const bool credit = isCreditLikeLabel(label);
    const bool debit = isDebitLikeLabel(label);
    QStringList words = keywordAliases(keyword);
    words.prepend(keyword);
    // Lower-cased to be compared with `lowerNames`, which must run parallel to `names`.
    for (QString& w : words)
        w = w.toLower();
    QStringList candidates;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        const QString& lower = lowerNames[i];
        // Without this a user's 零钱通 would answer to 微信, whose alias 零钱 it contains.
        if (keyword != u"零钱通" && containsText(name, u"零钱通"))
            continue;
        bool named = false;
        for (const QString& w : words)
            named = named || containsText(lower, w);
        if (!named)
            continue;
        // The two filters differ in strictness. A credit label demands a name that says credit and
        // not debit, while a debit label merely rejects credit names: 「招行储蓄卡」 may still resolve to
        // an account named plain 招行, but 「招行信用卡」 may not.
        if (credit && !(isCreditLikeLabel(name) && !isDebitLikeLabel(name)))
            continue;
        if (debit && isCreditLikeLabel(name))
            continue;
        candidates << name;
    }
    // A name equal to the label, apart from case, settles the matter without ambiguity, however
    // many other accounts fit.
    for (const QString& c : candidates) {
        if (c.compare(label, Qt::CaseInsensitive) == 0 || c.toLower() == label.toLower())
            return {c, start, end, false};
    }
    // None of the user's accounts fits, so the words of the sentence themselves become the name,
    // and the hit is not marked ambiguous.
    if (candidates.isEmpty())
        return {label, start, end, false};
    QStringList chosen = candidates;
    // Names that say debit outright are preferred to those let through for not being credit; if
    // there are none, all candidates stay.
    if (debit) {
        QStringList debitLike;
        for (const QString& c : candidates) {
            if (isDebitLikeLabel(c))
                debitLike << c;
        }
        if (!debitLike.isEmpty())
            chosen = debitLike;
    }
    // Candidates keep the order of `names`, so the front one is the longest. For 「招行」 with
    // accounts 招商储蓄卡 and 招行工资卡, both five characters long, the one listed first is returned and
    // marked ambiguous.
    return {chosen.front(), start, end, chosen.size() >= 2};
}

// The order of the arguments is the direction of the money, not the order in the sentence.
ColloquialTransfer transferOf(const ColloquialAssetHit& from, const ColloquialAssetHit& to)
{
    return {from.name, to.name, from.ambiguous, to.ambiguous};
}

} // namespace

QList<NamedPaymentPattern> colloquialBillPatterns()
{
    // Entries are listed by hand, so a new pattern is not included until it is added here.
    return {
        {"nlpExpenseOverrideCue", nlpExpenseOverrideCue},
        {"nlpTransferCue", nlpTransferCue},
        {"nlpIncomeCue", nlpIncomeCue},
        {"nlpExpenseVerbCue", nlpExpenseVerbCue},
        {"nlpCardTailSpanPattern", nlpCardTailSpanPattern},
        {"nlpCardTailPattern", nlpCardTailPattern},
        {"nlpNonCardTailPrefix", nlpNonCardTailPrefix},
        {"nlpCardSuffixPattern", nlpCardSuffixPattern},
        {"nlpExternalThirdPartyExpenseCue", nlpExternalThirdPartyExpenseCue},
        {"nlpPayeePattern", nlpPayeePattern},
        {"nlpOwnAccountWordPattern", nlpOwnAccountWordPattern},
        {"nlpSourceMarkerEnd", nlpSourceMarkerEnd},
        {"nlpRepayFromBetween", nlpRepayFromBetween},
        {"nlpTowardsEnd", nlpTowardsEnd},
        {"nlpFromBetween", nlpFromBetween},
        {"nlpHandOverEnd", nlpHandOverEnd},
        {"nlpMoveVerb", nlpMoveVerb},
        {"nlpSourceThenMoveBetween", nlpSourceThenMoveBetween},
        {"nlpTowardsBetween", nlpTowardsBetween},
        {"nlpMoveAfter", nlpMoveAfter},
        {"nlpMoveBetween", nlpMoveBetween},
        {"nlpTransferRemarkNoise", nlpTransferRemarkNoise},
        {"nlpFillerPattern", nlpFillerPattern},
        {"nlpRemarkPunctuation", nlpRemarkPunctuation},
        {"nlpParticleWord", nlpParticleWord},
        {"nlpParticleEdges", nlpParticleEdges},
        {"nlpDiningWords", nlpDiningWords},
        {"nlpTransportWords", nlpTransportWords},
        {"nlpShoppingWords", nlpShoppingWords},
        {"nlpFunWords", nlpFunWords},
    };
}

bool isDebitLikeLabel(const QString& label)
{
    // Not the opposite of isCreditLikeLabel: a plain bank name is neither, and a name with words
    // of both kinds is both.
    return containsText(label, u"储蓄") || containsText(label, u"借记") || containsText(label, u"工资卡");
}

bool isCreditLikeLabel(const QString& label)
{
    return containsText(label, u"信用") || containsText(label, u"贷记") || containsText(label, u"花呗")
        || containsText(label, u"白条");
}

qint64 detectNlpDirection(const QString& text)
{
    // 0 is an expense, 1 income and 2 a transfer, and the order of the tests decides mixed
    // sentences. 「还花呗利息」 holds a transfer cue and an income word but stops here as 0; 「工资转到余额宝」 is
    // 2 because transfer is tested before the income word 工资. A sentence without a cue is an
    // expense.
    if (nlpExpenseOverrideCue().matchesIn(text))
        return 0;
    if (nlpTransferCue().matchesIn(text))
        return 2;
    if (nlpIncomeCue().matchesIn(text))
        return 1;
    return 0;
}

QList<ColloquialAssetHit> findAssetHits(const QString& text, const QStringList& assetNames)
{
    // Searching happens in lower case, while names and labels are reported in their own spelling.
    const QString lower = text.toLower();
    const QStringList names = longestFirst(assetNames);
    QStringList lowerNames;
    lowerNames.reserve(names.size());
    for (const QString& name : names)
        lowerNames << name.toLower();
    // Spares a full search for each name whose first character does not occur in the sentence.
    const TextCharacters present(lower);
    QList<ColloquialAssetHit> hits;

    // The user's own names.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        const QString& needle = lowerNames[i];
        if (needle.isEmpty() || !present.has(needle.front()))
            continue;
        const qsizetype n = name.size();
        // Steps past each occurrence whether or not it was taken, so the same account can give
        // several hits. Names come longest first, and a shorter name is refused where a longer one
        // already stands.
        for (qsizetype at = findFrom(lower, needle); at >= 0; at = findFrom(lower, needle, at + n)) {
            if (!overlapsAny(hits, at, at + n))
                hits.push_back({name, at, at + n, false});
        }
    }

    // The built-in wallet and bank words, with a card word after them.
    for (const QString& keyword : builtInAccountKeywords()) {
        // Runs after the user's own names, so a built-in word fills only text that those left
        // free.
        const QString& needle = keyword; // Chinese: lower-casing changes nothing
        if (!present.has(needle.front()))
            continue;
        for (qsizetype at = findFrom(lower, needle); at >= 0; at = findFrom(lower, needle, at + needle.size())) {
            qsizetype end = at + needle.size();
            // The card word joins the span before the overlap test. If it already belongs to a hit
            // on a user's name, the whole mention is dropped and not cut short.
            const auto suffix = nlpCardSuffixPattern().match(text.mid(end));
            if (suffix.hasMatch())
                end += suffix.capturedLength(0);
            if (overlapsAny(hits, at, end))
                continue;
            hits.push_back(keywordHit(keyword, text.mid(at, end - at), at, end, names, lowerNames));
        }
    }

    // One card tail.
    auto it = nlpCardTailPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (overlapsAny(hits, m.capturedStart(0), m.capturedEnd(0)))
            continue;
        // Tests the text that ends right before 尾号: in 「订单尾号1234」 the digits belong to an order,
        // so the search goes on to the next tail.
        if (nlpNonCardTailPrefix().matchesIn(text.left(m.capturedStart(0))))
            continue;
        const QString digits = m.captured(1);
        // An account holds the tail when its name contains the four digits, as in 招行1234.
        QStringList holders;
        for (const QString& name : names) {
            if (name.contains(digits))
                holders << name;
        }
        // One holder gives a certain hit. Several give an empty name marked ambiguous, which
        // parseNaturalLanguageBill later leaves unset while keeping the flag. With none, the tail
        // itself, such as 尾号1234, becomes the name, also marked ambiguous.
        if (holders.size() == 1)
            hits.push_back({holders.front(), m.capturedStart(0), m.capturedEnd(0), false});
        else if (holders.size() > 1)
            hits.push_back({QString(), m.capturedStart(0), m.capturedEnd(0), true});
        else
            hits.push_back({QStringLiteral("尾号") + digits, m.capturedStart(0), m.capturedEnd(0), true});
        // Ends the search after the first tail that produced a hit; tails skipped above do not
        // count.
        break;
    }

    // The three passes append in their own order. Callers treat the front hit as the first account
    // of the sentence, so the hits are put in text order here.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const ColloquialAssetHit& a, const ColloquialAssetHit& b) { return a.start < b.start; });
    return hits;
}

bool hasExternalThirdPartyPayee(const QString& text, const QList<ColloquialAssetHit>& hits)
{
    // Paying a rent or utility bill, or buying a named thing, counts as an outside payee even when
    // no recipient is named.
    if (nlpExternalThirdPartyExpenseCue().matchesIn(text))
        return true;
    auto it = nlpPayeePattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // A recipient that overlaps a known account is the user's own: in 「转给招行」 the match touches
        // the 招行 hit and is passed over.
        if (overlapsAny(hits, m.capturedStart(0), m.capturedEnd(0)))
            continue;
        const QString name = m.captured(1).trimmed();
        // The capture runs on to the next space, digit or punctuation, so 「给房东转」 yields 房东转. That
        // is enough, since only its beginning is checked against the account words.
        if (!name.isEmpty() && !nlpOwnAccountWordPattern().matchesIn(name))
            return true;
    }
    return false;
}

std::optional<ColloquialTransfer> resolveColloquialTransfer(const QString& text, const QList<ColloquialAssetHit>& hits,
                                                            bool directionIsTransfer)
{
    // Both vetoes come before any reading of the wording, so interest paid or money given to
    // someone else does not become a transfer even when two accounts are named.
    if (nlpExpenseOverrideCue().matchesIn(text) || hasExternalThirdPartyPayee(text, hits))
        return std::nullopt;
    // Only the first two hits are compared, and they need different names: the same account
    // mentioned twice is no transfer.
    if (hits.size() >= 2 && hits[0].name != hits[1].name) {
        const ColloquialAssetHit& a = hits[0];
        const ColloquialAssetHit& b = hits[1];
        // The three slices around the two accounts carry the wording that tells the direction.
        // They rely on hits that were found in a text of the same length.
        const QStringView before = QStringView(text).left(a.start);
        const QStringView between = QStringView(text).mid(a.end, std::max<qsizetype>(0, b.start - a.end));
        const QStringView after = QStringView(text).mid(b.end);
        // A marker such as 从 right before the first account fixes it as the source and rules out
        // the reversed reading, which is tried first below. In 「给招行信用卡还款从工资卡」 the text before is
        // 给, so no marker is set, and 还款从 in between makes the second account the source. The 把
        // form joins the later slices with a space, so that their edges cannot fuse into a verb
        // such as 提现.
        const bool sourceMarked = findsIn(nlpSourceMarkerEnd(), before);
        // 「给招行信用卡还款从工资卡」: from the second to the first.
        if (!sourceMarked
            && (findsIn(nlpRepayFromBetween(), between)
                || (findsIn(nlpTowardsEnd(), before) && findsIn(nlpFromBetween(), between))))
            return transferOf(b, a);
        // 「把工资卡的钱转到招行卡」.
        if (findsIn(nlpHandOverEnd(), before) && nlpMoveVerb().matchesIn(between.toString() + u' ' + after.toString()))
            return transferOf(a, b);
        // 「从工资卡转到招行信用卡」, 「工资卡转入余额宝」.
        if ((sourceMarked
             && (findsIn(nlpSourceThenMoveBetween(), between)
                 || (findsIn(nlpTowardsBetween(), between) && findsIn(nlpMoveAfter(), after))))
            || findsIn(nlpMoveBetween(), between))
            return transferOf(a, b);
    }
    // From here the accounts' wording has decided nothing, so only a transfer cue in the sentence
    // justifies going on.
    if (!directionIsTransfer)
        return std::nullopt;
    // A transfer without accounts is still a transfer: the result has a value, with both names
    // unset.
    if (hits.isEmpty())
        return ColloquialTransfer{};

    const auto cue = nlpTransferCue().match(text);
    // Hits before the cue are read as the source and those from it on as the destination. Without
    // a cue in this text the start counts as 0, so every hit lies on the destination side.
    const qsizetype cueStart = cue.hasMatch() ? cue.capturedStart(0) : 0;
    const ColloquialAssetHit* to = nullptr;
    for (const auto& h : hits) {
        // The comparison includes the cue's own start because a cue may contain the account: in
        // 「还信用卡」 the cue starts at 0 and the hit at 1, which makes 信用卡 the destination.
        if (h.start >= cueStart) {
            to = &h;
            break;
        }
    }
    const ColloquialAssetHit* from = nullptr;
    for (const auto& h : hits) {
        if (h.start < cueStart) {
            from = &h;
            break;
        }
    }
    if (!from) {
        if (!to) {
            from = &hits.front();
        } else {
            // With no account before the cue, the source is the first hit that has another name
            // than the destination. In 「还信用卡 用工资卡」, with 工资卡 among the user's accounts, 信用卡 is the
            // destination and 工资卡 the source. With a single account the source stays unset.
            for (const auto& h : hits) {
                if (h.name != to->name) {
                    from = &h;
                    break;
                }
            }
        }
    }
    ColloquialTransfer t;
    if (from) {
        t.fromName = from->name;
        t.fromAmbiguous = from->ambiguous;
    }
    if (to) {
        t.toName = to->name;
        t.toAmbiguous = to->ambiguous;
    }
    return t;
}

std::optional<QString> inferColloquialCategoryKeyword(const QString& text, qint64 type)
{
    // Transfers carry no category from the word rules.
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer)
        return std::nullopt;
    // Holds the pattern's accessor and not the pattern, so a rule costs nothing until it is tried.
    struct Rule {
        const EcmaRegex& (*pattern)();
        const char16_t* name;
    };
    if (ledger::recordTypeOf(type) == ledger::RecordType::income) {
        // The first matching rule wins: a sentence with both 工资 and 奖金 is filed under 工资.
        static const Rule income[] = {
            {nlpSalaryWords, u"工资"}, {nlpBonusWords, u"奖金"}, {nlpRedPacketWord, u"收红包"}};
        for (const auto& r : income) {
            if (r.pattern().matchesIn(text))
                return QString::fromUtf16(r.name);
        }
        return std::nullopt;
    }
    // The order settles sentences that fit several rules: 「超市买零食」 matches both the snack and the
    // shopping words and gives 零食, because the snack rule stands first.
    static const Rule expense[] = {
        {nlpDiningWords, u"餐饮"},   {nlpTransportWords, u"交通"},        {nlpSnackWords, u"零食"},
        {nlpDailyWords, u"日用品"},  {nlpShoppingWords, u"购物"},         {nlpPhoneWords, u"话费"},
        {nlpFunWords, u"娱乐"},      {nlpMedicalWords, u"医疗"},          {nlpSportWords, u"运动"},
        {nlpHomeWords, u"生活居家"}, {nlpGivenRedPacketWords, u"发红包"},
    };
    for (const auto& r : expense) {
        if (r.pattern().matchesIn(text))
            return QString::fromUtf16(r.name);
    }
    return std::nullopt;
}

ColloquialCategoryHint findCategoryHint(const QString& text, const QStringList& categoryNames, qint64 type)
{
    // The longest of the user's names that occurs (the first of equal
    // length), as a search of the names sorted longest first would find.
    const QString lower = text.toLower();
    const TextCharacters present(lower);
    ColloquialCategoryHint best;
    for (const QString& raw : categoryNames) {
        const QChar first = firstVisible(raw);
        // Rejects blank names and names whose first character is absent from the sentence, before
        // any trimming or lower-casing.
        if (first.isNull() || !present.has(first))
            continue;
        const QStringView name = QStringView(raw).trimmed();
        // Because equal lengths are skipped as well, the first of two equally long names stays,
        // and a name that could not win is not searched for.
        if (name.isEmpty() || (best.name && name.size() <= best.name->size()))
            continue;
        // A name already in lower case is searched without making a converted copy.
        const qsizetype at = raw.isLower() ? findFrom(lower, name) : findFrom(lower, name.toString().toLower());
        if (at >= 0)
            best = {name.toString(), at, at + name.size()};
    }
    if (best.name)
        return best;
    // Tried when no category name stands in the sentence itself. The target must be one of the
    // user's categories: 「晚饭」 gives 晚餐 only if the user has 晚餐.
    static const std::pair<const char16_t*, const char16_t*> aliases[] = {
        {u"早饭", u"早餐"}, {u"午饭", u"午餐"}, {u"中饭", u"午餐"}, {u"晚饭", u"晚餐"},
        {u"宵夜", u"夜宵"}, {u"打车", u"打车"}, {u"地铁", u"地铁"}, {u"买菜", u"买菜"},
        {u"水果", u"水果"}, {u"零食", u"零食"}, {u"房租", u"房租"},
    };
    for (const auto& [word, target] : aliases) {
        if (!text.contains(QStringView(word)))
            continue;
        const QString t = QString::fromUtf16(target);
        for (const QString& raw : categoryNames) {
            // The offsets -1 say that there is no span to cut from the remark; the caller tests
            // for start >= 0.
            if (raw.trimmed() == t)
                return {t, -1, -1};
        }
    }
    // The word rules come last. Their result is not checked against the user's categories, and it
    // may hold no name at all.
    return {inferColloquialCategoryKeyword(text, type), -1, -1};
}

QString cleanColloquialRemark(const QString& text)
{
    // Fillers become spaces, not nothing, so the words on either side do not fuse. In the pattern
    // 支付了 stands before 支付, so that no stray 了 is left behind.
    QString t = nlpFillerPattern().replaceAll(text, u" ");
    t = nlpRemarkPunctuation().replaceAll(t, u" ").trimmed();
    QStringList words;
    for (const QString& word : t.split(u' ')) {
        // Drops words made up of particles alone, such as 的 or 用了 left over after blanking.
        if (word.isEmpty() || nlpParticleWord().matchesIn(word))
            continue;
        // Trims particles at the edges and leaves those inside a word: 「在超市买菜了」 becomes 超市买菜.
        const QString kept = nlpParticleEdges().replaceAll(word, u"").trimmed();
        if (!kept.isEmpty())
            words << kept;
    }
    QString out = words.join(u' ');
    // The limit counts UTF-16 units, including the spaces put between words.
    if (out.size() > 60)
        out.truncate(60);
    return out;
}

std::optional<SmartBillParseResult> parseNaturalLanguageBill(const QString& input, qint64 nowMs,
                                                             const QStringList& assetNames,
                                                             const QStringList& categoryNames)
{
    // The sentence on one line.
    QString text = input;
    // Line ends become spaces before any offset is taken; later spans refer to this normalised
    // text and not to `input`.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', u' ');
    text = text.trimmed();
    // The limit of 2000 UTF-16 units applies after trimming, and a text of exactly 2000 is still
    // read.
    if (text.isEmpty() || text.size() > 2000)
        return std::nullopt;

    // Time, then the amount outside time words and card tails.
    const ColloquialTimeResult time = resolveColloquialTime(text, nowMs);
    // Time words and card tails are hidden from the amount search, otherwise the 8 of 「晚上8点」 or
    // the digits of 「尾号1234」 could be taken for the price.
    QList<TextSpan> amountBlanks = time.spans;
    amountBlanks += matchSpans(nlpCardTailSpanPattern(), text);
    const auto amount = findColloquialAmount(blankSpans(text, amountBlanks));
    if (!amount)
        return std::nullopt;
    const TextSpan amountSpan{amount->start, amount->end};

    // Type, accounts and an outside payee.
    qint64 type = detectNlpDirection(text);
    // The amount is blanked so that its digits cannot take part in an account name or a card tail.
    QList<ColloquialAssetHit> hits = findAssetHits(blankSpans(text, {amountSpan}), assetNames);
    // Filled with spaces because the transfer patterns allow white space between their words:
    // 「从工资卡转200到招行」 keeps 转 and 到 apart by blanks alone and still matches. The length is
    // unchanged, so the offsets in `hits` fit this text too.
    const QString clean = blankSpans(text, QList<TextSpan>{amountSpan} + time.spans, u' ');
    const bool payee = hasExternalThirdPartyPayee(clean, hits);
    const auto transfer = payee
        ? std::nullopt
        : resolveColloquialTransfer(clean, hits, ledger::recordTypeOf(type) == ledger::RecordType::transfer);
    // The wording around the accounts outranks the cue words. 「工资卡转入招行200」 is first read as income
    // because of 工资, but with 工资卡 among the user's accounts it becomes a transfer. A transfer cue
    // together with an outside payee becomes an expense.
    if (transfer)
        type = 2;
    else if (ledger::recordTypeOf(type) == ledger::RecordType::transfer && payee)
        type = 0;

    SmartBillParseResult r;
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer) {
        if (transfer) {
            // An empty name stands for a card tail that several accounts share. The field stays
            // unset, and the ambiguity flag is still passed on.
            if (transfer->fromName && !transfer->fromName->isEmpty())
                r.assetName = transfer->fromName;
            if (transfer->toName && !transfer->toName->isEmpty())
                r.toAssetName = transfer->toName;
            r.assetAmbiguous = transfer->fromAmbiguous;
            r.toAssetAmbiguous = transfer->toAmbiguous;
        }
    } else if (!hits.isEmpty()) {
        // For income and expenses the first account in the sentence is the one used.
        if (!hits.front().name.isEmpty())
            r.assetName = hits.front().name;
        r.assetAmbiguous = hits.front().ambiguous;
    }

    // Must follow the final choice of type, which selects the income or the expense rules or none.
    const ColloquialCategoryHint hint = findCategoryHint(blankSpans(text, {amountSpan}), categoryNames, type);
    // With an outside payee only the first account is taken out of the remark, so a later account
    // word stays readable there.
    if (ledger::recordTypeOf(type) != ledger::RecordType::transfer && payee && hits.size() > 1)
        hits = hits.mid(0, 1);

    // The remark: what is left once amount, time, accounts and the day and
    // period words are blanked.
    QList<TextSpan> consumed{amountSpan};
    // All spans collected from here on are offsets into the same `text`, so they can be added in
    // any order and may overlap.
    consumed += time.spans;
    for (const auto& h : hits)
        consumed.push_back({h.start, h.end});
    // Day and period words are blanked even where the time search did not report them among its
    // spans.
    QList<TextSpan> words = matchSpans(colloquialDayWordPattern(), text);
    words += matchSpans(colloquialPeriodWordPattern(), text);
    words += matchSpans(nlpFromCharacter(), text);
    const QList<TextSpan> blanked = consumed + words;
    QString remarkText = blankSpans(text, blanked);
    // Verbs such as 转账 or 还款 say nothing more once the type is a transfer; for other types they
    // stay in the remark.
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer)
        remarkText = nlpTransferRemarkNoise().replaceAll(remarkText, u" ");
    QString remark = cleanColloquialRemark(remarkText);
    const QList<TextSpan> meals = matchSpans(colloquialMealWordPattern(), text);
    // The meal word, and after it the category word, are removed only if some text is left, so
    // neither step can empty the remark.
    if (!meals.isEmpty()) {
        const QString withoutMeal = cleanColloquialRemark(blankSpans(text, blanked + meals));
        if (!withoutMeal.isEmpty())
            remark = withoutMeal;
    }
    // Set only when a category name was found word for word in the sentence; aliases and word
    // rules give -1.
    if (hint.start >= 0) {
        const QString withoutHint =
            cleanColloquialRemark(blankSpans(text, blanked + meals + QList<TextSpan>{{hint.start, hint.end}}));
        if (!withoutHint.isEmpty())
            remark = withoutHint;
    }
    // Last resort: a sentence with nothing left to say takes the category name as its remark.
    if (remark.isEmpty() && hint.name)
        remark = *hint.name;

    // Confidence.
    const bool cue = ledger::recordTypeOf(type) == ledger::RecordType::transfer || nlpTransferCue().matchesIn(text)
        || nlpIncomeCue().matchesIn(text) || nlpExpenseVerbCue().matchesIn(text);
    qint64 strength = amount->strength;
    // Two named ends of a transfer make up for a weak number: strength 1 is raised to 2, and since
    // a transfer also counts as a cue, the confidence becomes high.
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer && r.assetName && r.toAssetName)
        strength = std::max<qint64>(strength, 2);
    const bool account = r.assetName || r.toAssetName;
    const bool category = hint.name.has_value();
    // A cue word helps only a strong amount. A bare number with a cue but no account and no
    // category stays low, and an account or a category lifts it to medium at most.
    if (strength >= 2)
        r.confidence = (cue || account || category) ? SmartBillConfidence::high : SmartBillConfidence::medium;
    else
        r.confidence = (account || category) ? SmartBillConfidence::medium : SmartBillConfidence::low;

    r.type = type;
    r.amount = amount->money;
    r.timeMs = time.timeMs;
    r.categoryName = hint.name;
    r.remark = remark;
    // Keeps the user's own wording with its inner line breaks, unlike the normalised `text`.
    r.rawText = input.trimmed();
    r.source = QStringLiteral("nlp");
    return r;
}

} // namespace zm::auto_bill

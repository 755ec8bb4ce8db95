/*
 * Finds the four-digit card tail in free text by blanking numbers that belong to other things and
 * then trying three patterns in turn.
 */
#include "domain/bank_card/card_tail_text.h"

namespace zm::bank_card {

ZM_ECMA_REGEX(
    nonCardFourDigitContextScrub,
    uR"re((?:取餐|取件|提货|核销|排队|叫号|桌|座位|手机|电话|客服|订单|商户单|交易单|商家订单|流水|凭证|验证|动态|校验)(?:号|码|编号)?(?:\s*(?:尾号|末四位)(?:为|是)?)?\s*[*＊]*\s*\d{4})re")
ZM_ECMA_REGEX(labelledCardTailPattern, uR"re((?:(?:尾号|末四位)(?:为|是)?|账户|卡号)\s*[*＊]*\s*(\d{4})(?!\d))re")
ZM_ECMA_REGEX(bracketedCardTailPattern, uR"re([（(\[【]\s*[*＊]*\s*(\d{4})\s*[)）\]】])re")
ZM_ECMA_REGEX(
    bankWordCardTailPattern,
    uR"re((?:银行|储蓄卡|借记卡|信用卡|贷记卡|银行卡|一卡通|卡(?=[*＊\s]*\d{4}(?!\d)))[^\n\d]{0,6}[*＊]*\s*(\d{4})(?!\d))re")
ZM_ECMA_REGEX(fourDigitsPattern, uR"re(^\d{4}$)re")

std::optional<QString> exactFourDigitTail(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    if (fourDigitsPattern().matchesIn(t))
        return t;
    return std::nullopt;
}

std::optional<QString> extractFourDigitCardTail(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    if (const auto whole = exactFourDigitTail(text))
        return whole;
    // Without this step "手机尾号5678" would be read as a card tail. A space replaces the match so
    // that the text on either side does not join.
    const QString t = nonCardFourDigitContextScrub().replaceAll(text->trimmed(), u" ");
    // Pattern order outranks position in the text: "(5678) 尾号1234" gives 1234.
    for (const EcmaRegex* p : {&labelledCardTailPattern(), &bracketedCardTailPattern(), &bankWordCardTailPattern()}) {
        const auto m = p->match(t);
        if (m.hasMatch())
            return m.captured(1);
    }
    return std::nullopt;
}

} // namespace zm::bank_card

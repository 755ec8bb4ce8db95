/*
 * Works out which currency a payment text names by running a fixed series of regular expressions
 * over the trimmed text and returning the code of the first hit. Blank texts and bare numbers
 * leave early, before a pattern is run. The pattern accessors are shared: the detection walks them
 * as a table of pattern and code, and the engine check receives the same accessors by name. The
 * order of that table is part of the result, because one text can match several patterns.
 */
#include "domain/catalog/currency_text.h"

#include <algorithm>

namespace zm::catalog {

using F = EcmaRegex::Flag;

namespace {

// The currency tests in their fixed order: "HK$" and "JP¥" are met before
// the bare "$" and "¥".
ZM_ECMA_REGEX(hkdCurrencyPattern, uR"re((?:HK\$|HKD|港币|港元))re", F::ignoreCase)
ZM_ECMA_REGEX(usdCurrencyPattern, uR"re((?:US\$|USD|美元))re", F::ignoreCase)
ZM_ECMA_REGEX(bareDollarAmountPattern, uR"re((?<![A-Za-z])\$\s*\d)re")
ZM_ECMA_REGEX(eurCurrencyPattern, uR"re((?:EUR|€|欧元))re", F::ignoreCase)
ZM_ECMA_REGEX(gbpCurrencyPattern, uR"re((?:GBP|£|英镑))re", F::ignoreCase)
ZM_ECMA_REGEX(jpyCurrencyPattern, uR"re((?:JPY|JP¥|日元))re", F::ignoreCase)
ZM_ECMA_REGEX(cnyCurrencyPattern, uR"re((?:人民币|CNY|RMB))re", F::ignoreCase)
ZM_ECMA_REGEX(yuanSignAmountPattern, uR"re([¥￥]\s*[+-]?\s*\d)re")
ZM_ECMA_REGEX(
    yuanUnitAmountPattern,
    uR"re((?:\d(?:\.\d+)?|[零〇一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟])\s*(?:元|块|圆|毛|角)(?![场星洲形度架楼院落色演衣巾毯线笔刷肚豆血]))re")

} // namespace

std::optional<QString> detectExplicitPaymentCurrency(const std::optional<QString>& text)
{
    // The missing text has to be ruled out first, since the second test dereferences it.
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    const QString t = text->trimmed();
    // Every test below needs a letter, a currency sign or a Chinese word: a
    // plain number (digits, signs, separators, blanks) names no currency.
    const bool plainNumber = std::all_of(t.cbegin(), t.cend(), [](QChar c) {
        // "1,234.50" or "-20" ends here with no currency, while one other character, as in "20元",
        // sends the text on to the patterns.
        return (c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'+' || c == u'-' || c.isSpace();
    });
    if (plainNumber)
        return std::nullopt;
    struct Test {
        const EcmaRegex& pattern;
        const char* code;
    };
    // The first hit decides. "JP¥100" also satisfies yuanSignAmountPattern, so moving the CNY rows
    // up would turn yen into yuan; "100 USD, 700元" gives USD for the same reason.
    const Test tests[] = {
        {hkdCurrencyPattern(), "HKD"}, {usdCurrencyPattern(), "USD"},    {bareDollarAmountPattern(), "USD"},
        {eurCurrencyPattern(), "EUR"}, {gbpCurrencyPattern(), "GBP"},    {jpyCurrencyPattern(), "JPY"},
        {cnyCurrencyPattern(), "CNY"}, {yuanSignAmountPattern(), "CNY"}, {yuanUnitAmountPattern(), "CNY"},
    };
    for (const auto& test : tests) {
        if (test.pattern.matchesIn(t))
            return QString::fromLatin1(test.code);
    }
    return std::nullopt;
}

// Hands out the accessors, not the patterns themselves. A pattern added to the table above needs
// an entry here as well, or the check does not see it.
QList<NamedEcmaPattern> explicitCurrencyPatterns()
{
    return {
        {"hkdCurrencyPattern", &hkdCurrencyPattern},           {"usdCurrencyPattern", &usdCurrencyPattern},
        {"bareDollarAmountPattern", &bareDollarAmountPattern}, {"eurCurrencyPattern", &eurCurrencyPattern},
        {"gbpCurrencyPattern", &gbpCurrencyPattern},           {"jpyCurrencyPattern", &jpyCurrencyPattern},
        {"cnyCurrencyPattern", &cnyCurrencyPattern},           {"yuanSignAmountPattern", &yuanSignAmountPattern},
        {"yuanUnitAmountPattern", &yuanUnitAmountPattern},
    };
}

} // namespace zm::catalog

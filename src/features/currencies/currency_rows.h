// What the currencies page shows, as pure rules over the currency rows and
// the online-rate settings: the ordered rows with their texts, the lines of
// the online card, and the message of a manual synchronisation.
#pragma once

#include "data/ledger/ledger_queries.h"
#include "domain/catalog/online_rate_rules.h"

#include <QString>

#include <vector>

namespace zm::currencies {

// One row of the currency card.
struct CurrencyRow {
    QString code;
    QString name;
    QString symbol;
    QString rateToAnchor;
    QString title; // name + "（" + code + "）"
    QString subtitle; // "本位币", or "1 USD = 7.1 CNY" with " · 更新于 yyyy-MM-dd" once refreshed
    QString avatarText; // the first user-perceived character of the symbol
    bool anchor = false;

    bool operator==(const CurrencyRow&) const = default;
};

// The first user-perceived character (grapheme cluster) of `text`; "" for "".
QString firstGrapheme(const QString& text);

// The price shown for a stored rate text: 4 decimals, 8 when 4 show "0";
// "0" for a rate of 0 or less or a text that is not a decimal number.
QString shownPriceOf(const QString& rateToAnchor);

// The rows in page order: CNY first, then the other codes ascending (code
// unit by code unit). Refresh times print in local time.
std::vector<CurrencyRow> currencyRowsOf(const std::vector<db::Currency>& currencies);

// The card's source line: "当前汇率源：自定义（<address>）" or "当前汇率源：默认公共汇率源".
QString sourceLineOf(const catalog::OnlineRateSettings& settings);
// The card's last-sync line: "上次同步：尚未执行在线同步", or the local time
// (yyyy-MM-dd HH:mm) with " · 来源：<label>" when a label is stored.
QString lastSyncLineOf(const catalog::OnlineRateSettings& settings);

// The message after a manual synchronisation; `hasForeign`: a currency
// other than CNY existed.
QString syncMessageOf(const catalog::OnlineRateSyncResult& result, bool hasForeign);

} // namespace zm::currencies

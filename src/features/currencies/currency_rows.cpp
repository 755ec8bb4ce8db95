/*
 * Turns stored currencies, rate settings and sync results into the finished texts of the
 * currencies page. The functions keep no state between calls; currencyRowsOf builds each row with
 * the help of firstGrapheme and shownPriceOf, then sorts the whole list.
 */
#include "features/currencies/currency_rows.h"

#include "core/failure.h"
#include "domain/catalog/currency_catalog.h"
#include "domain/ledger/rate_table.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace zm::currencies {

QString firstGrapheme(const QString& text)
{
    if (text.isEmpty())
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    // A boundary of 0 or less means that the finder found no end, and the whole text is used.
    return end <= 0 ? text : text.left(end);
}

QString shownPriceOf(const QString& rateToAnchor)
{
    try {
        return catalog::displayPriceFromRateToAnchor(rateToAnchor.trimmed());
    } catch (const Failure&) {
        // One unreadable rate shows as "0" in its own row, where an escaping Failure would end
        // currencyRowsOf without a list.
        return QStringLiteral("0");
    }
}

std::vector<CurrencyRow> currencyRowsOf(const std::vector<db::Currency>& currencies)
{
    std::vector<CurrencyRow> rows;
    rows.reserve(currencies.size());
    // A synchronisation gives every rate the same refresh time: its date is
    // formatted once.
    qint64 datedMs = 0;
    QString dateText;
    for (const db::Currency& c : currencies) {
        CurrencyRow row;
        row.code = c.code;
        row.name = c.name;
        row.symbol = c.symbol;
        row.rateToAnchor = c.rateToAnchor;
        row.anchor = c.code == ledger::kAnchorCurrency;
        row.title = c.name + QStringLiteral("（") + c.code + QStringLiteral("）");
        if (row.anchor) {
            row.subtitle = QStringLiteral("本位币");
        } else {
            row.subtitle = QStringLiteral("1 ") + c.code + QStringLiteral(" = ") + shownPriceOf(c.rateToAnchor)
                + QStringLiteral(" CNY");
            if (c.rateRefreshTime >= 1) {
                // datedMs starts at 0 and only times of 1 or more get here, so the first dated row
                // formats its date. Times 500, 500, 900 format twice.
                if (c.rateRefreshTime != datedMs) {
                    datedMs = c.rateRefreshTime;
                    dateText = ui::formatDate(QDateTime::fromMSecsSinceEpoch(datedMs, Qt::LocalTime));
                }
                row.subtitle += QStringLiteral(" · 更新于 ") + dateText;
            }
        }
        row.avatarText = firstGrapheme(c.symbol);
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(), [](const CurrencyRow& a, const CurrencyRow& b) {
        // Two rows with the same anchor flag fall through to the codes, so USD, CNY, EUR becomes
        // CNY, EUR, USD.
        if (a.anchor != b.anchor)
            return a.anchor;
        return a.code < b.code;
    });
    return rows;
}

QString sourceLineOf(const catalog::OnlineRateSettings& settings)
{
    if (settings.hasCustomEndpoint())
        return QStringLiteral("当前汇率源：自定义（") + settings.customEndpointUrl() + QStringLiteral("）");
    return QStringLiteral("当前汇率源：默认公共汇率源");
}

QString lastSyncLineOf(const catalog::OnlineRateSettings& settings)
{
    // A time below 1 stands for no sync yet, and a stored source label is then not shown.
    if (settings.lastSyncedAtMs() < 1)
        return QStringLiteral("上次同步：尚未执行在线同步");
    QString line = QStringLiteral("上次同步：")
        + ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(settings.lastSyncedAtMs(), Qt::LocalTime));
    if (!settings.lastSyncSource().isEmpty())
        line += QStringLiteral(" · 来源：") + settings.lastSyncSource();
    return line;
}

QString syncMessageOf(const catalog::OnlineRateSyncResult& result, bool hasForeign)
{
    // Skipped codes are tested first, so this message wins whatever hasForeign says: 5 updated and
    // 2 skipped give both counts but no source label.
    if (!result.skippedCodes.isEmpty())
        return QStringLiteral("已更新 %1 个币种，%2 个自定义币种保留手动汇率")
            .arg(result.updatedCount)
            .arg(result.skippedCodes.size());
    if (hasForeign)
        return QStringLiteral("已更新 %1 个外币汇率（来源：%2）").arg(result.updatedCount).arg(result.sourceLabel);
    return QStringLiteral("当前暂无已添加的外币币种，请先添加外币后再同步。");
}

} // namespace zm::currencies

// Online exchange rates: the settings document stored under
// "online_rate_settings", the check of a custom source address, the rule of
// the automatic run, and the parser that turns a source's JSON answer into
// rate-to-anchor texts. Pure; no database or network access.
#pragma once

#include "core/decimal.h"

#include <nlohmann/json.hpp>

#include <QMap>
#include <QStringList>
#include <QString>

#include <optional>

namespace zm::catalog {

inline constexpr qint64 kMaxOnlineRateToAnchorUnits = 1000000000;

// The custom address trimmed ("" for none). Longer than 512 characters:
// validation "自定义汇率源地址长度不能超过 512 字符"; not an absolute http or
// https address with a host: validation "自定义汇率源须为有效的 https:// 或
// http:// 地址"; a user name or password in it: validation
// "自定义汇率源地址不能包含用户名或密码".
QString validateCustomRateEndpointUrl(const QString& url);

// The online-rate settings document. Immutable value.
class OnlineRateSettings {
public:
    OnlineRateSettings() = default;
    OnlineRateSettings(bool enabled, bool autoSyncOnLaunch, qint64 syncIntervalHours, QString customEndpointUrl,
                       qint64 lastSyncedAtMs, QString lastSyncSource);

    // None or blank text gives the defaults; anything unreadable (not JSON,
    // not an object, a wrongly typed field, a value `validated` refuses)
    // fails with corruptData "在线汇率设置格式损坏".
    static OnlineRateSettings parse(const std::optional<QString>& text);

    // The six keys in their fixed order.
    nlohmann::ordered_json toJson() const;
    QString encode() const;

    // A copy with trimmed texts. Fails with validation "自动同步间隔须在
    // 1–8760 小时之间", "最近同步时间戳无效", the address messages, or
    // "汇率来源标识过长" (more than 200 characters), in that order.
    OnlineRateSettings validated() const;

    OnlineRateSettings copyWith(std::optional<bool> enabled = std::nullopt,
                                std::optional<bool> autoSyncOnLaunch = std::nullopt,
                                std::optional<QString> customEndpointUrl = std::nullopt,
                                std::optional<qint64> lastSyncedAtMs = std::nullopt,
                                std::optional<QString> lastSyncSource = std::nullopt) const;

    // Whether the automatic run is due at `nowMs`: enabled and allowed, and
    // never synchronised or at least the interval (24 h for 0 or less) since
    // the last time; a clock before the last time gives false.
    bool shouldAutoSync(qint64 nowMs) const;
    bool hasCustomEndpoint() const { return !m_customEndpointUrl.trimmed().isEmpty(); }

    bool enabled() const { return m_enabled; }
    bool autoSyncOnLaunch() const { return m_autoSyncOnLaunch; }
    qint64 syncIntervalHours() const { return m_syncIntervalHours; }
    const QString& customEndpointUrl() const { return m_customEndpointUrl; }
    qint64 lastSyncedAtMs() const { return m_lastSyncedAtMs; }
    const QString& lastSyncSource() const { return m_lastSyncSource; }

    bool operator==(const OnlineRateSettings&) const = default;
    friend size_t qHash(const OnlineRateSettings& s, size_t seed = 0)
    {
        return qHashMulti(seed, s.m_enabled, s.m_autoSyncOnLaunch, s.m_syncIntervalHours, s.m_customEndpointUrl,
                          s.m_lastSyncedAtMs, s.m_lastSyncSource);
    }

private:
    bool m_enabled = false;
    bool m_autoSyncOnLaunch = true;
    qint64 m_syncIntervalHours = 24;
    QString m_customEndpointUrl;
    qint64 m_lastSyncedAtMs = 0;
    QString m_lastSyncSource;
};

// A positive decimal from a JSON number or string: plain decimals exactly,
// scientific notation within magnitudes 10^-18 to 10^12. Fails with
// validation "汇率值须为正十进制数", "汇率值不能为空", "汇率值不能为 NaN 或无穷大",
// "汇率格式无效", "汇率须为正数", "汇率超出合理上限" or "汇率过小，超出精度下限".
DecimalValue parsePositiveOnlineDecimal(const nlohmann::ordered_json& value);

// The rate-to-anchor text of a quote per `perBaseAmount` (1 when none): half
// up at 12 fraction digits, trailing zeros removed. Fails as
// parsePositiveOnlineDecimal, and with validation "基准金额须为正数",
// "汇率过小，四舍五入后为 0" or "汇率超出合理上限" (above 1,000,000,000).
QString convertOnlineQuoteToRateToAnchor(const nlohmann::ordered_json& value,
                                         const std::optional<DecimalValue>& perBaseAmount = std::nullopt);

// The rates of a source's answer.
struct ParsedOnlineRates {
    QString baseCode;
    QMap<QString, QString> rates; // upper-case code -> rate-to-anchor text; never the base
};

// The rates one source gave relative to "CNY", with the label of that source.
struct FetchedExchangeRates {
    QMap<QString, QString> rates; // upper-case code -> rate-to-anchor text; never the base
    QString sourceLabel;
};

// Reads the answer of a rate source relative to `base` (the shapes of the
// latest-rates APIs, the dataset keyed by the lower-case base, nested "data"
// and flat objects of codes). Unusable entries are skipped. Fails with
// validation: "目标本位币代码无效", "汇率响应内容为空", "汇率响应不是合法的
// JSON", "汇率响应须为 JSON 对象", "汇率源返回错误状态", "汇率源返回失败状态",
// "汇率源基准币种不匹配：期望 X，实际为 Y", a bad "amount", or "未从响应中解析到
// 任何有效外币汇率".
ParsedOnlineRates parseOnlineRatesPayload(const QString& text, const QString& base);

// The outcome of one online-rate synchronisation; its JSON text is the
// journal result of the command. Immutable value.
struct OnlineRateSyncResult {
    qint64 updatedCount = 0;
    QStringList updatedCodes; // codes whose rate was replaced, in row order
    QStringList skippedCodes; // foreign codes the source had no usable rate for
    qint64 syncedAtMs = 0;
    QString sourceLabel;

    // {"updatedCount","updatedCodes","skippedCodes","syncedAtMs","sourceLabel"} in this order.
    nlohmann::ordered_json toJson() const;
    QString encode() const;
    // Lenient: missing lists are empty (non-text entries dropped), a missing
    // count is the number of updated codes, a missing time 0, a missing label
    // "". Text that is not a JSON object, or a present value of another type,
    // fails with corruptData "提交结果格式损坏".
    static OnlineRateSyncResult parse(const QString& text);

    bool operator==(const OnlineRateSyncResult&) const = default;
};

} // namespace zm::catalog

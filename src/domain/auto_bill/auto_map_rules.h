#pragma once

// The two JSON documents that automatic bill capture keeps in `auto_map`
// (pending bill drafts and learned keyword rules), the keyword checks, and
// the display names of the source apps.

#include "core/money.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace zm::auto_bill {

// One app that capture can monitor.
struct AutoBillKnownPackage {
    QString package;
    QString displayName;
    bool monitoredByDefault = false;
};

// The 40 known packages, in their fixed order.
const QList<AutoBillKnownPackage>& autoBillKnownPackages();
// The 32 packages monitored by default, in table order.
QStringList defaultAutoBillMonitoredPackages();

// The display name of a source app or channel id: "自动识别" for blank input,
// "快捷指令" for the shortcuts ids, the table's name of a known package
// (exact, case-sensitive), else the trimmed input itself. Never empty.
QString friendlyAutoBillAppName(const std::optional<QString>& packageOrApp);

// An optional id or number of a stored document: a positive JSON integer, or
// a text that reads wholly as one; none for anything else (absent too).
std::optional<qint64> readOptionalPositiveId(const nlohmann::ordered_json* value);

// The trimmed keyword of a rule about to be saved. Throws Failure(validation)
// "匹配关键词须为 1–100 字" for an empty or over-long keyword and
// "该关键词为系统保留标识，请更换关键词" for a reserved key in any letter case.
QString validateAutoMapRuleKey(const QString& key);

// Named changes for AutoBillDraft::copyWith; an unset member keeps the field.
struct AutoBillDraftChanges {
    std::optional<QString> accountHint1{};
    std::optional<QString> accountHint2{};
    std::optional<qint64> assetId{};
    std::optional<QString> captureId{};
    std::optional<QString> categoryHint{};
    std::optional<qint64> categoryId{};
    std::optional<Money> discount{};
    std::optional<Money> money{};
    std::optional<nlohmann::ordered_json> raw{};
    std::optional<QStringList> remark{};
    std::optional<qint64> toAssetId{};
};

// A pending bill draft (one "KEY_DRAFT" row). Amounts are CNY.
struct AutoBillDraft {
    std::optional<qint64> id;
    int billType = 0; // 0 expense, 1 income, 2 transfer
    Money money = Money::zero();
    std::optional<Money> discount;
    qint64 date = 0;
    QString app;
    QStringList remark;
    std::optional<QString> accountHint1;
    std::optional<QString> accountHint2;
    std::optional<QString> categoryHint;
    std::optional<qint64> bookId;
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId;
    std::optional<qint64> toAssetId;
    std::optional<QString> rawText;
    std::optional<QString> fingerprint;
    std::optional<QString> captureId;
    bool isRefund = false;
    nlohmann::ordered_json raw = nlohmann::ordered_json::object(); // every key as read, or extras

    // Reads a stored draft strictly. Throws Failure(corruptData) for blank
    // text, bad JSON, a non-object or a bad amount; the amount parser's
    // validation failures pass through.
    static AutoBillDraft parse(const std::optional<QString>& text, qint64 fallbackDateMs, std::optional<qint64> rowId);
    // The same over the stored UTF-8 bytes (none: a NULL column), without
    // making a QString of them first; reads and fails exactly as parse.
    static AutoBillDraft parseUtf8(std::optional<std::string_view> bytes, qint64 fallbackDateMs,
                                   std::optional<qint64> rowId);
    // The draft a confirmation books, from the stored UTF-8 bytes without
    // building the whole document: every field as parseUtf8 reads it, and
    // `raw` holding only the members those fields are read from (the other
    // members are checked and skipped). A text it cannot read that way (all
    // but a JSON object in valid UTF-8 without a byte order mark, or one of
    // those members holding an object, a nested array or a number that is
    // no 64-bit integer) is read by parseUtf8. Fails exactly as parse.
    static AutoBillDraft parseForBooking(std::optional<std::string_view> bytes, qint64 fallbackDateMs,
                                         std::optional<qint64> rowId);
    // The draft JSON: the extras in their order with the known keys written
    // or removed. Throws Failure(validation, "金额超出可存储范围") for an
    // amount outside the signed 64-bit range.
    QString encode() const;
    // A copy with the given fields replaced; never clears a field.
    AutoBillDraft copyWith(const AutoBillDraftChanges& changes) const;
    // money − discount for an expense or income whose discount is non-zero
    // and not above the money; otherwise money.
    Money netMoney() const;
    // The remark lines trimmed, empty ones dropped, joined with " · ".
    QString primaryRemark() const;
    QString displayApp() const { return friendlyAutoBillAppName(app); }

    bool operator==(const AutoBillDraft&) const = default;
};

// The value of one learned keyword rule.
class AutoMapInfo {
public:
    // Trims the remark (blank means none); copies the extras.
    explicit AutoMapInfo(std::optional<qint64> mapAssetId = std::nullopt,
                         std::optional<qint64> mapCategoryId = std::nullopt,
                         std::optional<qint64> bookId = std::nullopt, std::optional<int> recordType = std::nullopt,
                         std::optional<qint64> toAssetId = std::nullopt,
                         const std::optional<QString>& remark = std::nullopt, bool allowAutoConfirm = true,
                         nlohmann::ordered_json raw = nlohmann::ordered_json::object());

    // Reads a rule leniently; never fails (a broken text gives no targets
    // and allows auto-confirmation).
    static AutoMapInfo parse(const std::optional<QString>& text);
    // Compact JSON text: extras kept in place, aliases removed, the known
    // keys written or removed, "allowAutoConfirm" always written.
    QString encode() const;
    // Any target set, or a non-blank remark.
    bool hasAnyMapping() const;

    std::optional<qint64> mapAssetId() const { return m_mapAssetId; }
    std::optional<qint64> mapCategoryId() const { return m_mapCategoryId; }
    std::optional<qint64> bookId() const { return m_bookId; }
    std::optional<int> recordType() const { return m_recordType; }
    std::optional<qint64> toAssetId() const { return m_toAssetId; }
    const std::optional<QString>& remark() const { return m_remark; }
    bool allowAutoConfirm() const { return m_allowAutoConfirm; }
    const nlohmann::ordered_json& raw() const { return m_raw; }

private:
    std::optional<qint64> m_mapAssetId;
    std::optional<qint64> m_mapCategoryId;
    std::optional<qint64> m_bookId;
    std::optional<int> m_recordType;
    std::optional<qint64> m_toAssetId;
    std::optional<QString> m_remark;
    bool m_allowAutoConfirm = true;
    nlohmann::ordered_json m_raw;
};

// A learned rule as read from its row.
struct AutoMapRule {
    qint64 id = 0;
    QString keyword; // the row key as stored
    AutoMapInfo info;
};

} // namespace zm::auto_bill

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>

namespace zm::settings {

// Which budget the record editor's hint uses. `automatic` is stored as "auto".
enum class RecordBudgetHintMode { automatic, monthly, yearly };
QString recordBudgetHintModeStorageValue(RecordBudgetHintMode mode);

enum class AppThemeModePreference { system, light, dark };
QString appThemeModeStorageValue(AppThemeModePreference mode);
QString appThemeModeLabel(AppThemeModePreference mode);

// One module that can be pinned to the desktop sidebar.
struct SidebarPinnableItem {
    QString route;
    QString title;
    QString shortLabel;
    QString group;
    bool operator==(const SidebarPinnableItem&) const = default;
};

// The 24 pinnable modules, in display order.
const QList<SidebarPinnableItem>& sidebarPinnableItems();
// "/budget", "/reimburse", "/periodic", "/installments", "/debts", plus
// "/automation/auto-bill" on a tablet.
QStringList defaultSidebarPinnedRoutes(bool isTablet);

// The canonical pinnable route of a stored path (leading "/" added, query and
// fragment dropped, legacy alias replaced), or none when it is not pinnable.
std::optional<QString> canonicalizeSidebarPinnedRoute(const std::optional<QString>& text);
// Canonical, pinnable, distinct routes in first-seen order; elements that are
// not texts are skipped. None gives an empty list.
QStringList normalizeSidebarPinnedRoutes(const std::optional<nlohmann::ordered_json>& list);
QStringList normalizeSidebarPinnedRoutes(const QStringList& list);
// The item of a route after canonicalisation, or none.
std::optional<SidebarPinnableItem> sidebarPinnableItemForRoute(const std::optional<QString>& text);

// Six upper-case hex digits from "#abc123"-like text (trimmed, one leading
// "#" allowed). Throws Failure(validation) otherwise.
QString normalizeThemeSeedHex(const QString& text);
// Throws Failure(validation) for anything but 0, 1 or 2.
void validateDefaultRecordType(qint64 type);

class AppSettings;

// Named, optional changes for AppSettings::copyWith; an unset member keeps
// the current field.
struct AppSettingsChanges {
    std::optional<bool> showBalanceChangeRecordOnHome{};
    std::optional<bool> showHomeAssetSummaryBanner{};
    std::optional<bool> showHomeBudgetCard{};
    std::optional<bool> showRecordBudgetHint{};
    std::optional<RecordBudgetHintMode> recordBudgetHintMode{};
    std::optional<qint64> defaultRecordType{};
    std::optional<AppThemeModePreference> themeMode{};
    std::optional<QString> themeSeedHex{};
    std::optional<bool> hideAssetMoney{};
    std::optional<bool> showBadgeDots{};
    std::optional<bool> launchToQuickRecord{};
    std::optional<QStringList> sidebarPinnedRoutes{};
    bool clearSidebarPinnedRoutes = false;

    // The fields in which `next` differs from `base`, each with next's value;
    // pins present in `base` and absent in `next` set clearSidebarPinnedRoutes.
    // base.copyWith(between(base, next)) equals next for valid documents.
    static AppSettingsChanges between(const AppSettings& base, const AppSettings& next);
    // No field is changed.
    bool isEmpty() const;
};

// The application-wide settings document stored under "app_settings".
// Immutable; a default-constructed value holds every default, pins absent.
class AppSettings {
public:
    AppSettings() = default;

    // The shared default value.
    static const AppSettings& defaults();

    // Reads a stored document. None or blank text gives the defaults; any
    // unreadable document throws Failure(corruptData, "应用设置格式损坏").
    static AppSettings parse(const std::optional<QString>& text);

    // The eleven scalar keys in declaration order, then "sidebarPinnedRoutes"
    // only when the pins are present.
    nlohmann::ordered_json toJson() const;
    // Compact JSON text of toJson().
    QString encode() const;

    // A copy with the record type validated, the seed normalised and the
    // pins normalised; throws the validation failures of those rules.
    AppSettings validated() const;
    // A copy with the given fields replaced; a given seed is normalised (may
    // throw), given pins are normalised; clearSidebarPinnedRoutes wins.
    AppSettings copyWith(const AppSettingsChanges& changes) const;

    // themeSeedHex as an opaque ARGB colour.
    quint32 themeSeedArgb32() const;
    // The stored pins when present (even empty), else the default pins.
    QStringList effectiveSidebarPinnedRoutes(bool isTablet) const;

    bool showBalanceChangeRecordOnHome() const { return m_showBalanceChangeRecordOnHome; }
    bool showHomeAssetSummaryBanner() const { return m_showHomeAssetSummaryBanner; }
    bool showHomeBudgetCard() const { return m_showHomeBudgetCard; }
    bool showRecordBudgetHint() const { return m_showRecordBudgetHint; }
    RecordBudgetHintMode recordBudgetHintMode() const { return m_recordBudgetHintMode; }
    qint64 defaultRecordType() const { return m_defaultRecordType; }
    AppThemeModePreference themeMode() const { return m_themeMode; }
    const QString& themeSeedHex() const { return m_themeSeedHex; }
    bool hideAssetMoney() const { return m_hideAssetMoney; }
    bool showBadgeDots() const { return m_showBadgeDots; }
    bool launchToQuickRecord() const { return m_launchToQuickRecord; }
    const std::optional<QStringList>& sidebarPinnedRoutes() const { return m_sidebarPinnedRoutes; }

    bool operator==(const AppSettings& other) const = default;

private:
    bool m_showBalanceChangeRecordOnHome = false;
    bool m_showHomeAssetSummaryBanner = true;
    bool m_showHomeBudgetCard = true;
    bool m_showRecordBudgetHint = true;
    RecordBudgetHintMode m_recordBudgetHintMode = RecordBudgetHintMode::automatic;
    qint64 m_defaultRecordType = 0;
    AppThemeModePreference m_themeMode = AppThemeModePreference::system;
    QString m_themeSeedHex = QStringLiteral("138EAA");
    bool m_hideAssetMoney = false;
    bool m_showBadgeDots = true;
    bool m_launchToQuickRecord = false;
    std::optional<QStringList> m_sidebarPinnedRoutes;
};

size_t qHash(const AppSettings& settings, size_t seed = 0) noexcept;

} // namespace zm::settings

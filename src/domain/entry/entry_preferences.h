#pragma once

// The record-entry preference document ("record_diy_toolbar"): which optional
// aids of the record editor are on, the order of its toolbar pills, the
// picker styles and the default account.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace zm::entry {

// The eleven aids, in their fixed enumeration order. Values up to `currency`
// are the sortable toolbar pills; the rest are fixed switches.
enum class DiyToolbarAction {
    tags,
    images,
    discount,
    location,
    excludeBudget,
    excludeExIn,
    currency,
    templates,
    frequentRemarks,
    keypadMultiplyDivide,
    autoSelectFirstCategory,
};
inline constexpr int kDiyToolbarActionCount = 11;
inline constexpr int kDiyToolbarPillCount = 7;

// All actions in enumeration order.
const QList<DiyToolbarAction>& allDiyToolbarActions();
// The text stored in the document ("exclude_budget").
QString diyToolbarActionKey(DiyToolbarAction action);
// The Chinese label of the preference page ("不计入预算").
QString diyToolbarActionLabel(DiyToolbarAction action);
bool diyToolbarActionDefaultEnabled(DiyToolbarAction action);
bool isSortableToolbarPill(DiyToolbarAction action);
// The action whose key equals `key` exactly, or none.
std::optional<DiyToolbarAction> diyToolbarActionFromKey(const QString& key);

enum class RecordDatePickerStyle { calendar, wheel };
enum class RecordTimePickerStyle { wheel, dial };
QString recordDatePickerStyleKey(RecordDatePickerStyle style);
QString recordTimePickerStyleKey(RecordTimePickerStyle style);
// `wheel` for exactly the text "wheel", `calendar` for any other value.
RecordDatePickerStyle recordDatePickerStyleFromKey(const nlohmann::ordered_json& value);
// `dial` for exactly the text "dial", `wheel` for any other value.
RecordTimePickerStyle recordTimePickerStyleFromKey(const nlohmann::ordered_json& value);

struct DiyToolbarItem {
    DiyToolbarAction action;
    bool enabled;
    bool operator==(const DiyToolbarItem&) const = default;
};

// One account as the default-account rule sees it.
struct DiyAccountRef {
    qint64 id = -1;
    int status = 0; // 0 active, 1 hidden, 2 settled
    int type = 0; // 4 is a debt account
};

class DiyToolbarConfig;

// The two picker styles, written together.
struct RecordPickerStyles {
    RecordDatePickerStyle date = RecordDatePickerStyle::calendar;
    RecordTimePickerStyle time = RecordTimePickerStyle::wheel;
    bool operator==(const RecordPickerStyles&) const = default;
};

// The default account and its switch, written together.
struct DiyDefaultAccount {
    bool autoSelect = false;
    qint64 accountId = -1;
    bool operator==(const DiyDefaultAccount&) const = default;
};

// Named, optional changes for DiyToolbarConfig::copyWith, one member per
// part of the document that a writer owns; an unset member keeps the
// current value.
struct DiyToolbarChanges {
    std::optional<QList<DiyToolbarItem>> items{}; // the aids: order and flags
    std::optional<RecordPickerStyles> pickerStyles{};
    std::optional<DiyDefaultAccount> defaultAccount{};

    // The parts in which `next` differs from `base`, with next's values;
    // base.copyWith(between(base, next)) equals next.
    static DiyToolbarChanges between(const DiyToolbarConfig& base, const DiyToolbarConfig& next);
    // Every part of `config`: copyWith gives `config` whatever it starts from.
    static DiyToolbarChanges allOf(const DiyToolbarConfig& config);
    // No part is changed.
    bool isEmpty() const { return !items && !pickerStyles && !defaultAccount; }
};

class DiyToolbarConfig {
public:
    // Normalises the items (first of each action kept, missing ones appended
    // at their defaults) and stores an account id below 1 as -1.
    DiyToolbarConfig(QList<DiyToolbarItem> items, RecordDatePickerStyle datePickerStyle,
                     RecordTimePickerStyle timePickerStyle, bool autoSelectDefaultAccount, qint64 defaultAccountId);

    // Every action at its default flag, calendar/wheel styles, no default account.
    static DiyToolbarConfig defaults();
    // Reads a stored document; never fails (bad parts fall back to defaults).
    static DiyToolbarConfig decode(const std::optional<QString>& text);

    // {"version":1,"items":[...],"datePickerStyle",...,"defaultAccountId"}.
    nlohmann::ordered_json toJson() const;
    // Compact JSON text of toJson().
    QString encode() const;

    const QList<DiyToolbarItem>& items() const { return m_items; }
    RecordDatePickerStyle datePickerStyle() const { return m_datePickerStyle; }
    RecordTimePickerStyle timePickerStyle() const { return m_timePickerStyle; }
    bool autoSelectDefaultAccount() const { return m_autoSelectDefaultAccount; }
    qint64 defaultAccountId() const { return m_defaultAccountId; }

    bool isEnabled(DiyToolbarAction action) const;
    // A copy with that action's flag replaced; item order kept.
    DiyToolbarConfig setEnabled(DiyToolbarAction action, bool enabled) const;
    // The seven pills in document order.
    QList<DiyToolbarItem> sortableItems() const;
    // The four fixed switches in enumeration order.
    QList<DiyToolbarItem> fixedSwitchItems() const;
    // Moves the pill at `from` to stand at `to` (positions among the pills);
    // the switches follow the pills. Out-of-range positions throw
    // Failure(validation, "工具栏排序位置无效").
    DiyToolbarConfig moveSortableItem(int from, int to) const;
    DiyToolbarConfig copyWithStyles(RecordDatePickerStyle datePickerStyle, RecordTimePickerStyle timePickerStyle) const;
    DiyToolbarConfig copyWithDefaultAccount(bool autoSelectDefaultAccount, qint64 defaultAccountId) const;
    // A copy with the given parts replaced (items normalised as by the
    // constructor, an account id below 1 stored as -1).
    DiyToolbarConfig copyWith(const DiyToolbarChanges& changes) const;
    RecordPickerStyles pickerStyles() const { return {m_datePickerStyle, m_timePickerStyle}; }
    DiyDefaultAccount defaultAccount() const { return {m_autoSelectDefaultAccount, m_defaultAccountId}; }

    bool operator==(const DiyToolbarConfig& other) const = default;

private:
    QList<DiyToolbarItem> m_items;
    RecordDatePickerStyle m_datePickerStyle;
    RecordTimePickerStyle m_timePickerStyle;
    bool m_autoSelectDefaultAccount;
    qint64 m_defaultAccountId;
};

size_t qHash(const DiyToolbarConfig& config, size_t seed = 0) noexcept;

// The account the record editor should preselect in `bookId`, or -1: the
// document's default account when auto-select is on and the account exists,
// is active, is no debt account and is visible in the book (an account
// without bindings is visible in every book).
qint64 resolveEffectiveDefaultAccountId(const QHash<qint64, QSet<qint64>>& bindings,
                                        const QList<DiyAccountRef>& accounts, qint64 bookId,
                                        const DiyToolbarConfig& config);

} // namespace zm::entry

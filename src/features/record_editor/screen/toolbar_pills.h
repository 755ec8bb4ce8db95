// The record editor's pill toolbar: which pills show, in which order, with
// which label, icon and active state. The account pill (not for transfers)
// and the date pill come first; the optional pills follow in the order the
// record-entry preferences store, each shown when switched on or when the
// record carries a value for it.
#pragma once

#include "domain/entry/entry_preferences.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zm::editor {

// What the toolbar reads of the form.
struct ToolbarPillInputs {
    int type = 0;
    QList<entry::DiyToolbarItem> items; // the preference document's items, in stored order
    std::optional<QString> accountName; // the chosen account, none for no account
    QDateTime recordTime;
    QDateTime now;
    QStringList chosenTagNames; // the chosen tags found in the tag list, in its order
    bool hasTagIds = false; // any tag id chosen, listed or not
    int imageCount = 0;
    bool showImages = false;
    QString discountText;
    QString amountCurrencySymbol;
    std::optional<QString> locationLabel; // a set, non-empty place
    bool excludeBudget = false;
    bool excludeExIn = false;
    int currencyCount = 0;
    QString amountCurrency; // A
    QString accountCurrency;
};

struct ToolbarPill {
    QString key; // the control's identity key
    QString label;
    QString icon;
    bool active = false;

    bool operator==(const ToolbarPill&) const = default;
};

// Returns the pills in display order. Never fails.
std::vector<ToolbarPill> toolbarPills(const ToolbarPillInputs& in);

} // namespace zm::editor

// The wish editor's form as a plain value, the one rule that turns it into a
// save (draftOf) and the icon choices with the label the icon tile shows.
// Pure: no Qt Quick, no database.
#pragma once

#include "data/notebook/wish_service.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace zm::notebook {

// The form as the user left it.
struct WishForm {
    std::optional<QString> wishId; // none: a new wish
    QString content;
    QString amountText; // empty at first: the field shows the placeholder "0.00"
    std::optional<QDate> targetDate;
    std::optional<QString> iconKey = QStringLiteral("star");
    std::optional<qint64> loadedSort; // the stored sort of an edited wish
};

// What a save sends: the service's draft and the payload its command id is
// made from: ["new" | "edit", id or null, content as typed, the amount's
// Money JSON, the target in ms, the icon key or null, the sort].
struct WishSaveDraft {
    WishDraft draft;
    nlohmann::ordered_json payload;
};

// The draft of `form`: the amount through parseWishAmount (its Failures
// propagate), sort 0 for a new wish and the loaded sort (0 when none) for an
// edited one, the target the local midnight of the date or 0.
WishSaveDraft draftOf(const WishForm& form);

struct WishIconOption {
    QString key;
    QString label;
};
// The ten choices of the icon picker, in order ("star" first).
const QList<WishIconOption>& wishIconOptions();
// "星标" for none or a blank key, the label of the option whose key is the
// trimmed key, else "默认图标".
QString selectedWishIconLabel(const std::optional<QString>& key);

} // namespace zm::notebook

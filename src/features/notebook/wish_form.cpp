/*
 * Builds the service's draft and the payload beside it from the same form values, and keeps the
 * one table of icon keys and labels. The picker and the icon tile both take their labels from that
 * table.
 */
#include "features/notebook/wish_form.h"

#include "core/json_text.h"
#include "domain/notebook/wish_note_rules.h"

#include <QTimeZone>

namespace zm::notebook {

WishSaveDraft draftOf(const WishForm& form)
{
    WishSaveDraft out;
    out.draft.content = form.content;
    out.draft.value = parseWishAmount(form.amountText);
    out.draft.targetDate = form.targetDate ? form.targetDate->startOfDay(Qt::LocalTime).toMSecsSinceEpoch() : 0;
    out.draft.icon = form.iconKey;
    // Set in both cases, because the payload below dereferences it.
    out.draft.sort = form.wishId ? form.loadedSort.value_or(0) : 0;
    using Json = nlohmann::ordered_json;
    // The command id depends on these entries and their order. A new wish "Tea" without a date
    // gives ["new", null, "Tea", the amount, 0, "star", 0]. Null keeps a missing icon apart from
    // an empty key.
    out.payload = Json::array({form.wishId ? "edit" : "new"});
    out.payload.push_back(form.wishId ? Json(jsontext::toStd(*form.wishId)) : Json(nullptr));
    out.payload.push_back(jsontext::toStd(form.content));
    out.payload.push_back(out.draft.value.toJson());
    out.payload.push_back(out.draft.targetDate);
    out.payload.push_back(form.iconKey ? Json(jsontext::toStd(*form.iconKey)) : Json(nullptr));
    out.payload.push_back(*out.draft.sort);
    return out;
}

const QList<WishIconOption>& wishIconOptions()
{
    // A key added here also needs its icon in wishIconName, which otherwise gives the default one.
    static const QList<WishIconOption> options = {
        {QStringLiteral("star"), QStringLiteral("星标")},    {QStringLiteral("gift"), QStringLiteral("礼盒")},
        {QStringLiteral("digital"), QStringLiteral("数码")}, {QStringLiteral("travel"), QStringLiteral("旅行")},
        {QStringLiteral("clothes"), QStringLiteral("服饰")}, {QStringLiteral("home"), QStringLiteral("家居")},
        {QStringLiteral("book"), QStringLiteral("阅读")},    {QStringLiteral("sport"), QStringLiteral("运动")},
        {QStringLiteral("food"), QStringLiteral("美食")},    {QStringLiteral("saving"), QStringLiteral("储蓄")},
    };
    return options;
}

QString selectedWishIconLabel(const std::optional<QString>& key)
{
    if (!key || key->trimmed().isEmpty())
        return QStringLiteral("星标");
    // " gift " therefore finds the gift label, while a key outside the table falls through to the
    // default label.
    const QString k = key->trimmed();
    for (const WishIconOption& o : wishIconOptions()) {
        if (o.key == k)
            return o.label;
    }
    return QStringLiteral("默认图标");
}

} // namespace zm::notebook

// What one card of the templates page says: its title, the summary line
// (type, book, category and account, or the two sides of a transfer with the
// fee), the detail line (remark under a name, the live tags, the two
// exclusions), the amount with its currency, and the avatar's category. A
// template whose side column is not a JSON object reads as one without side
// data, so one damaged row never hides the list.
#pragma once

#include "data/template/template_remark_service.h"

#include <QHash>
#include <QString>

#include <optional>

namespace zm::templates {

// The rows a card names, by id.
struct TemplateCardMaps {
    QHash<qint64, db::AccountBook> books;
    QHash<qint64, db::RecordCategory> categories;
    QHash<qint64, db::Asset> accounts;
    QHash<QString, db::Tag> tags;
};

struct TemplateCardText {
    QString title;
    QString summary;
    QString detail;
    QString amount;
    // The avatar: the category's name, icon and colour (the parent's colour
    // when its own is blank) and the parent's icon.
    QString categoryName, categoryIcon, parentIcon, color;
};

TemplateCardText templateCardText(const db::RecordTemplate& t, const TemplateCardMaps& maps);

} // namespace zm::templates

/*
 * Adapts the kit's C++ functions to QML. Loose values are converted on the way in, amounts to
 * BigInt, dates to QDateTime and maps to category rows; the free functions do the work, and
 * structured results go back as lists and maps. Many methods share the name of the function they
 * call, so the ui:: prefix is needed: without it, name lookup would stop at the member itself.
 */
#include "ui/kit/kit.h"

#include "core/text_limit.h"

#include "ui/kit/display_format.h"
#include "ui/kit/kit_rules.h"

#include <QDateTime>
#include <QQuickItem>
#include <QVariantMap>

namespace zm::ui {
namespace {

BigInt bigIntOf(const QVariant& v)
{
    // Text is parsed as a BigInt and not through toLongLong, which fails beyond 64 bits.
    if (v.typeId() == QMetaType::QString)
        return parseBigInt(v.toString().trimmed()).value_or(BigInt(0));
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? BigInt(n) : BigInt(0);
}

QDateTime dateTimeOf(const QVariant& v)
{
    // startOfDay gives the first valid moment of the day in local time, which is 00:00 unless a
    // clock change skips it, so the date is kept.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return v.toDateTime();
}

std::vector<CategoryRow> categoryRowsOf(const QVariantList& list)
{
    std::vector<CategoryRow> rows;
    rows.reserve(size_t(list.size()));
    for (const QVariant& item : list) {
        const QVariantMap m = item.toMap();
        CategoryRow r;
        r.id = m.value(QStringLiteral("id")).toLongLong();
        r.name = m.value(QStringLiteral("name")).toString();
        r.iconKey = m.value(QStringLiteral("iconKey")).toString();
        r.type = m.value(QStringLiteral("type")).toLongLong();
        // A row without parentCatId gets -1 and one with a null value gets 0; buildCategoryOptions
        // treats both as top-level.
        r.parentId = m.value(QStringLiteral("parentCatId"), -1).toLongLong();
        r.colorFill = m.value(QStringLiteral("colorFill")).toString();
        r.isHide = m.value(QStringLiteral("isHide")).toBool();
        rows.push_back(r);
    }
    return rows;
}

} // namespace

QString Kit::formatMinor(const QVariant& minor) const { return ui::formatMinor(bigIntOf(minor)); }

QString Kit::formatCurrencyMinor(const QVariant& minor, const QString& symbol) const
{
    return ui::formatCurrencyMinor(bigIntOf(minor), symbol);
}

int Kit::loneSurrogateIndex(const QString& text) const { return int(zm::loneSurrogateIndex(text)); }

QString Kit::markupEscaped(const QString& text) const
{
    QString out = text.toHtmlEscaped();
    // toHtmlEscaped leaves the apostrophe alone, so it is replaced here. This has to come second,
    // or the "&" of the new entity would itself be escaped.
    out.replace(u'\'', QStringLiteral("&#39;"));
    return out;
}

QString Kit::two(int value) const { return ui::two(value); }

QString Kit::formatDate(const QVariant& date) const
{
    const QDateTime dt = dateTimeOf(date);
    // ui::formatDate does not test validity: an invalid date has year, month and day 0 and would
    // read "0-00-00".
    return dt.isValid() ? ui::formatDate(dt) : QString();
}

QString Kit::formatDateTime(const QVariant& dateTime) const
{
    const QDateTime dt = dateTimeOf(dateTime);
    return dt.isValid() ? ui::formatDateTime(dt) : QString();
}

QString Kit::formatDateWithWeekday(const QVariant& date) const
{
    const QDateTime dt = dateTimeOf(date);
    return dt.isValid() ? ui::formatDateWithWeekday(dt.date()) : QString();
}

bool Kit::optionMatches(const QString& label, const QString& subtitle, const QString& searchText,
                        const QString& query) const
{
    return optionMatchesQuery(label, subtitle, searchText, query);
}

QString Kit::multiSelectSummary(const QStringList& matchedLabels, int selectedCount, const QString& placeholder) const
{
    return ui::multiSelectSummary(matchedLabels, selectedCount, placeholder);
}

double Kit::monthDayCellWidth(double gridWidth) const { return ui::monthDayCellWidth(gridWidth); }

double Kit::monthDayEndCellWidth(double gridWidth) const { return ui::monthDayEndCellWidth(gridWidth); }

double Kit::yearGridScrollOffset(int browsingYear) const { return ui::yearGridScrollOffset(browsingYear); }

double Kit::valueTextWidthLimit(double rowWidth, bool hasSwatch) const
{
    return ui::valueTextWidthLimit(rowWidth, hasSwatch);
}

double Kit::fieldShellMinHeight(bool labelShown, bool dense, bool desktop) const
{
    return ui::fieldShellMinHeight(labelShown, dense, desktop);
}

double Kit::fieldShellVerticalPadding(bool labelShown, bool dense, bool desktop) const
{
    return ui::fieldShellVerticalPadding(labelShown, dense, desktop);
}

QString Kit::accountSubtitle(int type, const QString& currency, const QVariant& balanceMinor, bool masked) const
{
    // The balance passes through bigIntOf like the other amounts, so QML can hand it over as text
    // when it exceeds 2^53.
    return ui::accountSubtitle(type, currency, bigIntOf(balanceMinor), masked);
}

bool Kit::showsDefaultBadge(double defaultAccountId, double accountId, int status, int type) const
{
    // Ids arrive as doubles, the number type of JavaScript, which hold integers exactly up to
    // 2^53; the casts make the comparison one of integers.
    return ui::showsDefaultBadge(qint64(defaultAccountId), qint64(accountId), status, type);
}

QString Kit::accountFieldPlaceholder(const QString& noneLabel) const { return ui::accountFieldPlaceholder(noneLabel); }

QVariantList Kit::movedIds(const QVariantList& ids, int from, int to) const
{
    std::vector<qint64> raw;
    // Each entry is converted to a 64-bit integer, so one that is not a number becomes 0 and the
    // result holds integers whatever types came in.
    for (const QVariant& v : ids)
        raw.push_back(v.toLongLong());
    QVariantList out;
    for (qint64 id : ui::movedIds(raw, from, to))
        out.append(id);
    return out;
}

QVariant Kit::buildModalAppBarActions(int actionCount, bool isModal) const
{
    const std::optional<std::vector<AppBarSlot>> places = ui::buildModalAppBarActions(actionCount, isModal);
    // There is no value only for a non-modal bar without actions; a modal bar has at least
    // "close".
    if (!places)
        return QVariant();
    QStringList out;
    for (AppBarSlot place : *places) {
        switch (place) {
        case AppBarSlot::action: out.append(QStringLiteral("action")); break;
        case AppBarSlot::gap: out.append(QStringLiteral("gap")); break;
        case AppBarSlot::close: out.append(QStringLiteral("close")); break;
        }
    }
    return out;
}

QVariantList Kit::categoryOptions(const QVariantList& categories) const
{
    QVariantList out;
    // The options keep the order of buildCategoryOptions, a top category followed by its children.
    // showLeadingInField is the one key not read from the option.
    for (const CategoryOption& o : buildCategoryOptions(categoryRowsOf(categories))) {
        out.append(QVariantMap{{QStringLiteral("value"), o.value},
                               {QStringLiteral("label"), o.label},
                               {QStringLiteral("searchText"), o.searchText},
                               {QStringLiteral("name"), o.name},
                               {QStringLiteral("iconKey"), o.iconKey},
                               {QStringLiteral("parentIconKey"), o.parentIconKey},
                               {QStringLiteral("color"), o.color},
                               {QStringLiteral("type"), o.type},
                               {QStringLiteral("showLeadingInField"), true}});
    }
    return out;
}

QVariantList Kit::nullableCategoryOptions(const QVariantList& categories, const QString& noneLabel) const
{
    // A wrapped nullptr reaches QML as null, whereas a default QVariant would arrive as undefined.
    // It also stays distinct from a numeric id, even 0.
    QVariantList out{QVariantMap{{QStringLiteral("value"), QVariant::fromValue(nullptr)},
                                 {QStringLiteral("label"), noneLabel},
                                 {QStringLiteral("none"), true},
                                 {QStringLiteral("showLeadingInField"), false}}};
    // Given a list, append adds its items one by one and does not nest it as a single entry.
    out.append(categoryOptions(categories));
    return out;
}

QObject* Kit::findInlineStack(QQuickItem* item) const
{
    // The walk starts at `item` itself, so an item that carries the property finds its own
    // controller. A null `item` skips the loop and gives null.
    for (QQuickItem* p = item; p; p = p->parentItem()) {
        const QVariant v = p->property("zorvelInlineStackController");
        if (v.isValid()) {
            // A property that exists but holds no object does not end the search; the walk goes on
            // to the next ancestor.
            if (QObject* controller = v.value<QObject*>())
                return controller;
        }
    }
    return nullptr;
}

} // namespace zm::ui

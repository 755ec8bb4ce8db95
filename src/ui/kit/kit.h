// The kit's formatting and control rules as the QML singleton `Kit`. It holds
// no state; every function forwards to display_format.h and kit_rules.h.
#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QQuickItem>

namespace zm::ui {

class Kit : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Kit)
    QML_SINGLETON

public:
    explicit Kit(QObject* parent = nullptr) : QObject(parent) {}

    // Amounts come as integers or as decimal integer text (for values beyond
    // the 2^53 of JavaScript numbers); anything else counts as 0.
    Q_INVOKABLE QString formatMinor(const QVariant& minor) const;
    Q_INVOKABLE QString formatCurrencyMinor(const QVariant& minor, const QString& symbol = QStringLiteral("¥")) const;
    Q_INVOKABLE QString two(int value) const;
    // `text` with <, >, &, " and ' written as entities: the one way a label
    // that shows markup (Text.StyledText or RichText) takes a text from the
    // data, which then shows literally and fetches nothing.
    Q_INVOKABLE QString markupEscaped(const QString& text) const;
    // Dates as QDate, QDateTime or JavaScript Date; an invalid value gives "".
    Q_INVOKABLE QString formatDate(const QVariant& date) const;
    Q_INVOKABLE QString formatDateTime(const QVariant& dateTime) const;
    Q_INVOKABLE QString formatDateWithWeekday(const QVariant& date) const;

    Q_INVOKABLE bool optionMatches(const QString& label, const QString& subtitle, const QString& searchText,
                                   const QString& query) const;
    Q_INVOKABLE QString multiSelectSummary(const QStringList& matchedLabels, int selectedCount,
                                           const QString& placeholder) const;
    Q_INVOKABLE double monthDayCellWidth(double gridWidth) const;
    Q_INVOKABLE double monthDayEndCellWidth(double gridWidth) const;
    Q_INVOKABLE double yearGridScrollOffset(int browsingYear) const;
    Q_INVOKABLE double valueTextWidthLimit(double rowWidth, bool hasSwatch) const;
    Q_INVOKABLE double fieldShellMinHeight(bool labelShown, bool dense, bool desktop) const;
    Q_INVOKABLE double fieldShellVerticalPadding(bool labelShown, bool dense, bool desktop) const;

    Q_INVOKABLE QString accountSubtitle(int type, const QString& currency, const QVariant& balanceMinor,
                                        bool masked) const;
    Q_INVOKABLE bool showsDefaultBadge(double defaultAccountId, double accountId, int status, int type) const;
    Q_INVOKABLE QString accountFieldPlaceholder(const QString& noneLabel) const;
    // The id list with the entry at `from` moved to `to`.
    Q_INVOKABLE QVariantList movedIds(const QVariantList& ids, int from, int to) const;
    // buildModalAppBarActions as texts ("action", "gap", "close"); null for
    // none.
    Q_INVOKABLE QVariant buildModalAppBarActions(int actionCount, bool isModal) const;

    // Category rows are maps with id, name, iconKey, type, parentCatId,
    // colorFill and isHide; the options are maps with value, label,
    // searchText, name, iconKey, parentIconKey, color, type and
    // showLeadingInField.
    Q_INVOKABLE QVariantList categoryOptions(const QVariantList& categories) const;
    // The same, headed by the no-category option: value null, the label,
    // `none` true and showLeadingInField false.
    Q_INVOKABLE QVariantList nullableCategoryOptions(const QVariantList& categories, const QString& noneLabel) const;

    // The index of the first half of a surrogate pair in `text` that has
    // lost its other half (a length limit cut the pair), -1 when none: a
    // field removes it so that only whole characters are kept.
    Q_INVOKABLE int loneSurrogateIndex(const QString& text) const;

    // The controller of the nearest inline stack modal above `item` (an
    // ancestor whose `zorvelInlineStackController` property is set), or null.
    Q_INVOKABLE QObject* findInlineStack(QQuickItem* item) const;
};

} // namespace zm::ui

/*
 * Turns pending drafts and auto-confirmed bills into the texts and icons their list rows show.
 * Both card builders follow a chain of fallbacks for the title, so a missing remark or category
 * still leaves a readable row. The draft builder looks its category and account up by id and takes
 * the amount's currency from the first source that yields a code; the builder for recent bills
 * works from the names and the symbol already in the bill. No state is carried from one call to
 * the next.
 */
#include "features/capture/auto_bill_cards.h"

#include "domain/auto_bill/payment_notification.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_types.h"

#include <QDateTime>
#include <QStringList>

namespace zm::capture {

namespace {

const QString kSeparator = QStringLiteral(" · ");

QString trimmedOr(const std::optional<QString>& text) { return text ? text->trimmed() : QString(); }

} // namespace

// The code is trimmed and upper-cased before the look-up, so " usd " gives "$", while an unlisted
// "thb" becomes "THB ", its blank keeping code and digits apart.
QString currencySymbolForDraftCode(const QString& code)
{
    static const QHash<QString, QString> symbols{
        {QStringLiteral("USD"), QStringLiteral("$")},   {QStringLiteral("EUR"), QStringLiteral("€")},
        {QStringLiteral("GBP"), QStringLiteral("£")},   {QStringLiteral("HKD"), QStringLiteral("HK$")},
        {QStringLiteral("JPY"), QStringLiteral("JP¥")}, {QStringLiteral("CNY"), QStringLiteral("¥")},
    };
    const QString c = code.trimmed().toUpper();
    if (c.isEmpty())
        return QStringLiteral("¥");
    const auto it = symbols.constFind(c);
    return it != symbols.constEnd() ? *it : c + QLatin1Char(' ');
}

// A source counts only if normalizeCurrency() accepts its text: a "sourceCurrency" it rejects
// falls through to the raw text instead of ending the search.
QString draftCurrencyCode(const auto_bill::AutoBillDraft& draft, const std::optional<QString>& accountCurrency)
{
    const auto source = draft.raw.find("sourceCurrency");
    if (source != draft.raw.end() && source->is_string()) {
        if (const std::optional<QString> code =
                ledger::normalizeCurrency(QString::fromStdString(source->get<std::string>())))
            return *code;
    }
    if (const std::optional<QString> named = auto_bill::detectExplicitPaymentCurrency(draft.rawText)) {
        if (const std::optional<QString> code = ledger::normalizeCurrency(*named))
            return *code;
    }
    if (const std::optional<QString> code = ledger::normalizeCurrency(accountCurrency))
        return *code;
    return QStringLiteral("CNY");
}

std::optional<QString> recordTypeName(int code)
{
    const QMap<ledger::RecordType, QString>& labels = ledger::recordTypeLabels();
    // The cast takes any int; a code without a label is not found in the map, and both card
    // builders then put in a default text of their own.
    const auto it = labels.constFind(ledger::RecordType(code));
    if (it == labels.constEnd())
        return std::nullopt;
    return *it;
}

DraftCard draftCardOf(const auto_bill::AutoBillDraft& draft, const QHash<qint64, db::RecordCategory>& categories,
                      const QHash<qint64, db::Asset>& accounts)
{
    DraftCard card;
    card.draftId = draft.id.value_or(0);
    card.billType = draft.billType;

    // The category and its parent (pointers into the tables: no copies).
    const db::RecordCategory* category = nullptr;
    const db::RecordCategory* parent = nullptr;
    if (draft.categoryId) {
        const auto it = categories.constFind(*draft.categoryId);
        if (it != categories.constEnd()) {
            category = &*it;
            // A parent id of zero or less counts as a category without a parent.
            if (it->parentCatId > 0) {
                const auto p = categories.constFind(it->parentCatId);
                if (p != categories.constEnd())
                    parent = &*p;
            }
        }
    }
    const QString hint = trimmedOr(draft.categoryHint);
    const QString remark = draft.primaryRemark().trimmed();
    // A remark "午饭" under the category "餐饮" gives "餐饮 · 午饭". With a remark but no category the
    // hint stays out of the title; it still becomes the avatar's label.
    if (!remark.isEmpty())
        card.title = category ? category->name + kSeparator + remark : remark;
    else if (category)
        card.title = category->name;
    else if (!hint.isEmpty())
        card.title = hint;
    else
        card.title = recordTypeName(draft.billType).value_or(QStringLiteral("支出"));

    // The account.
    const db::Asset* account = nullptr;
    if (draft.assetId) {
        const auto it = accounts.constFind(*draft.assetId);
        if (it != accounts.constEnd())
            account = &*it;
    }
    // The hint stands in only when no account was found by id. A found account with an empty name
    // goes on to the placeholder, not to the hint.
    QString accountText = account ? account->name : trimmedOr(draft.accountHint1);
    if (accountText.isEmpty())
        accountText = QStringLiteral("待选账户");
    const QString when = QDateTime::fromMSecsSinceEpoch(draft.date).toString(QStringLiteral("MM-dd HH:mm"));
    card.subtitle = QStringList{draft.displayApp(), accountText, when}.join(kSeparator);

    const QString code = draftCurrencyCode(draft, account ? account->currency : std::nullopt);
    card.amountText = currencySymbolForDraftCode(code) + draft.money.decimal();

    if (category) {
        card.icon = category->icon;
        // value_or() replaces a missing colour only: a category whose own colour is an empty text
        // keeps it and does not take the parent's.
        card.color = category->colorFill.value_or(parent ? parent->colorFill.value_or(QString()) : QString());
        card.label = category->name;
    } else {
        card.label = hint;
    }
    if (parent)
        card.parentIcon = parent->icon;
    return card;
}

RecentCard recentCardOf(const auto_bill::RecentAutoConfirmedBill& bill, const QString& timeText)
{
    RecentCard card;
    card.recordId = bill.recordId;
    const QString category = trimmedOr(bill.categoryName);
    if (!bill.remark.trimmed().isEmpty())
        card.title = bill.remark.trimmed();
    else if (!category.isEmpty())
        card.title = category;
    else
        card.title = recordTypeName(bill.recordType).value_or(QStringLiteral("账单"));

    QStringList parts;
    if (!bill.sourceApp.isEmpty())
        parts << auto_bill::friendlyAutoBillAppName(bill.sourceApp);
    const QString from = trimmedOr(bill.assetName);
    // A transfer names both ends and leaves the category out: with only the source "现金" known it
    // reads "现金 → 转入".
    if (bill.recordType == int(ledger::RecordType::transfer)) {
        const QString to = trimmedOr(bill.toAssetName);
        parts << (from.isEmpty() ? QStringLiteral("转出") : from) + QStringLiteral(" → ")
                + (to.isEmpty() ? QStringLiteral("转入") : to);
    } else {
        if (!category.isEmpty())
            parts << category;
        if (!from.isEmpty())
            parts << from;
    }
    parts << timeText;
    card.subtitle = parts.join(kSeparator);
    card.amountText = bill.currencySymbol + bill.money.decimal();
    return card;
}

} // namespace zm::capture

/*
 * Builds the text of a receipt from one record: title, signed amount, labelled detail lines,
 * serial, time, flags and file name. buildReceiptViewModel first fixes the receipt currency, the
 * discount and the currency snapshot in an AmountContext, then lets one of three line builders add
 * the amount details that suit the record type. Lines are appended in display order, so the order
 * of the steps is the order on the receipt. Damaged snapshot, link or location data is caught
 * where it is read, and the rest of the receipt is still built.
 */
#include "domain/ledger/receipt_rules.h"
#include "core/dropped.h"
#include "domain/ledger/rate_table.h"

#include "core/failure.h"
#include "core/money.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/record_types.h"
#include "domain/ledger/record_images.h"

namespace zm::ledger {

namespace {

// A blank code gives an empty string, so callers test for blank or substitute a currency
// themselves.
QString code(const QString& c) { return c.trimmed().toUpper(); }
// "<code> <amount>"; a code outside the money rule is printed as stored.
QString withCode(const QString& c, const BigInt& v) { return c + QLatin1Char(' ') + minorDecimalText(v); }

// The side data the ticket reads, each read on its own so that one damaged
// part leaves only its own lines out.
std::optional<CurrencySnapshot> readSnapshot(const RecordExtra& extra)
{
    try {
        auto s = extra.currency();
        // A snapshot that reads but is not valid is treated as absent and is not counted as
        // dropped; the count covers thrown failures.
        if (s && s->isValid())
            return s;
    } catch (const Failure&) {
        countDropped(DropReason::damagedData);
    }
    return std::nullopt;
}

// The flag selects refunds or reimbursements. Damaged links give none, which the summing function
// turns into 0, so their lines disappear from the receipt.
std::optional<BillLinks> readLinks(const RecordRelations& relations, bool refunds)
{
    try {
        return refunds ? relations.refunds() : relations.reimbursements();
    } catch (const Failure&) {
        return std::nullopt;
    }
}

std::optional<BillLocationInfo> readLocation(const RecordExtra& extra)
{
    try {
        return recordExtraLocation(extra);
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// The special titles for negative amounts apply to expense and income without installment text.
// Other records take the type's label, or a general title when the label is empty.
QString receiptTitle(const ReceiptInputs& in)
{
    const bool generated = in.installment && !in.installment->trimmed().isEmpty();
    if (!generated && in.money < 0) {
        if (in.type == RecordType::expense)
            return QStringLiteral("支出退款");
        if (in.type == RecordType::income)
            return QStringLiteral("收入冲回");
    }
    const QString name = recordTypeLabel(in.type);
    return name.isEmpty() ? QStringLiteral("账单小票") : name + QStringLiteral("小票");
}

// The sign comes from the type as well as the amount, and the caller prints it before the absolute
// value. An expense of -500 is a refund and shows plus; a reimbursable expense shows minus
// whatever its sign. Types not listed, such as transfers and loans, get no sign. Zero counts as
// not negative.
QString amountSign(const ReceiptInputs& in)
{
    const QString plus = QStringLiteral("+");
    const QString minus = QStringLiteral("-");
    const bool negative = in.money < 0;
    switch (in.type) {
    case RecordType::expense:
    case RecordType::fee:
    case RecordType::installmentPrincipal: return negative ? plus : minus;
    case RecordType::income: return negative ? minus : plus;
    case RecordType::reimbursableExpense:
    case RecordType::advanceExpense: return minus;
    case RecordType::balanceAdjustment: return negative ? minus : plus;
    case RecordType::advanceIncome:
    case RecordType::reimbursementReceipt:
    case RecordType::depositInterest: return plus;
    case RecordType::loanInterest:
    case RecordType::reimbursementDifference: return in.subType == RecordSubType::incoming ? plus : minus;
    default: return QString();
    }
}

// The sum of the linked children's amounts in the receipt currency.
BigInt sumLinksInAccountCode(const std::optional<BillLinks>& links, const QString& receiptCurrency)
{
    BigInt sum = 0;
    if (!links)
        return sum;
    // Each link contributes the figure already in the receipt currency: its account amount first,
    // then its base amount. For a CNY receipt, a link with 1400 in a USD account and a CNY base of
    // 10000 adds 10000. When neither currency matches, the plain link amount is added without
    // conversion.
    for (const auto& link : links->links) {
        if (link.accountCurrency && code(*link.accountCurrency) == receiptCurrency && link.accountMinor)
            sum += absOf(*link.accountMinor);
        else if (link.baseCurrency && code(*link.baseCurrency) == receiptCurrency)
            sum += link.baseMinor ? absOf(*link.baseMinor) : absOf(link.amountMinor);
        else
            sum += absOf(link.amountMinor);
    }
    return sum;
}

// Shared by the line builders. It keeps a reference to the inputs, so it must not outlive them.
// `foreign` is set only when a snapshot is present, which is why the builders dereference the
// snapshot after testing that flag alone.
struct AmountContext {
    const ReceiptInputs& in;
    QString r;
    BigInt d;
    std::optional<CurrencySnapshot> snapshot;
    QString sourceCode; // the snapshot's source currency, normalised
    bool foreign = false;
};

void transferLines(const AmountContext& c, std::vector<ReceiptLineItem>& lines)
{
    const ReceiptInputs& in = c.in;
    // The target currency is the explicit one if given, else the snapshot's account currency, else
    // the receipt's own.
    QString t = c.r;
    if (in.toCurrency && !in.toCurrency->trimmed().isEmpty())
        t = code(*in.toCurrency);
    else if (c.snapshot && c.snapshot->accountCurrency && !c.snapshot->accountCurrency->trimmed().isEmpty())
        t = code(*c.snapshot->accountCurrency);
    // Without a snapshot amount, the arrival is the paid amount plus the discount: paying 9000
    // with a discount of 1000 delivers 10000.
    const BigInt arrived =
        (c.snapshot && c.snapshot->accountMinor) ? *c.snapshot->accountMinor : BigInt(absOf(in.money) + c.d);
    if (c.d > 0)
        lines.push_back({QStringLiteral("应付 / 优惠"),
                         minorDecimalText(absOf(in.money) + c.d) + QStringLiteral(" / -") + minorDecimalText(c.d)});
    if (t == c.r) {
        // In one currency the arrival normally equals the headline amount, so the line appears
        // only with a discount or when nothing was paid.
        if (c.d > 0 || in.money == 0)
            lines.push_back({QStringLiteral("实际到账"), withCode(t, absOf(arrived))});
    } else {
        lines.push_back({QStringLiteral("转入到账"), withCode(t, absOf(arrived))});
    }
    if (in.fee && *in.fee > 0) {
        // The side that bears the fee gives the default currency; a stated fee currency overrides
        // it, but the note about the side stays.
        QString f = in.feeFromTarget ? t : c.r;
        if (in.feeCurrency && !in.feeCurrency->trimmed().isEmpty())
            f = code(*in.feeCurrency);
        const QString side = in.feeFromTarget ? QStringLiteral("（转入方承担）") : QStringLiteral("（转出方承担）");
        lines.push_back({QStringLiteral("手续费"), withCode(f, absOf(*in.fee)) + side});
    }
}

void loanLines(const AmountContext& c, std::vector<ReceiptLineItem>& lines)
{
    const ReceiptInputs& in = c.in;
    if (c.d > 0)
        lines.push_back({QStringLiteral("应付 / 优惠"),
                         minorDecimalText(absOf(in.money) + c.d) + QStringLiteral(" / -") + minorDecimalText(c.d)});
    // The principal is shown in the snapshot's source currency, because the headline is in the
    // receipt currency.
    if (c.foreign) {
        const bool repaying = in.type == RecordType::repayment || in.type == RecordType::collection;
        lines.push_back({repaying ? QStringLiteral("冲抵本金") : QStringLiteral("借贷本金"),
                         withCode(c.sourceCode, absOf(c.snapshot->sourceMinor))});
    }
}

void otherLines(const AmountContext& c, std::vector<ReceiptLineItem>& lines)
{
    const ReceiptInputs& in = c.in;
    if (c.d > 0) {
        // Shows whether the snapshot holds a positive discount in the account's currency, which is
        // needed before it can be added to the headline amount.
        const bool noAccountDiscount =
            !c.snapshot || !c.snapshot->discountAccountMinor || *c.snapshot->discountAccountMinor <= 0;
        // The discount is known only in the source currency here, so both figures are printed with
        // that code instead of being mixed with the receipt amount.
        if (c.foreign && noAccountDiscount) {
            lines.push_back({QStringLiteral("原价 / 优惠"),
                             withCode(c.sourceCode, absOf(c.snapshot->sourceMinor)) + QStringLiteral(" / -")
                                 + withCode(c.sourceCode, c.d)});
        } else {
            // The dereference is covered by the branch above: a foreign record gets here only with
            // a positive account discount. With an amount of 8500 and an account discount of 1500,
            // the line shows an original price of 10000.
            const BigInt shown = c.foreign ? *c.snapshot->discountAccountMinor : c.d;
            lines.push_back(
                {QStringLiteral("原价 / 优惠"),
                 minorDecimalText(absOf(in.money) + shown) + QStringLiteral(" / -") + minorDecimalText(shown)});
        }
    }
    if (c.foreign)
        lines.push_back({QStringLiteral("外币原额"), withCode(c.sourceCode, absOf(c.snapshot->sourceMinor))});
    if (in.type != RecordType::expense && in.type != RecordType::income && in.type != RecordType::reimbursableExpense)
        return;
    const BigInt refunded = sumLinksInAccountCode(readLinks(in.relations, true), c.r);
    // Reimbursements are read only for reimbursable expenses; for the other two types they count
    // as 0.
    const BigInt reimbursed = in.type == RecordType::reimbursableExpense
        ? sumLinksInAccountCode(readLinks(in.relations, false), c.r)
        : BigInt(0);
    if (refunded > 0)
        lines.push_back({QStringLiteral("已退款"), withCode(c.r, refunded)});
    if (in.type == RecordType::reimbursableExpense && reimbursed > 0)
        lines.push_back({QStringLiteral("已报销"), withCode(c.r, reimbursed)});
    // With nothing refunded or reimbursed, a net line would only repeat the headline amount.
    if (refunded + reimbursed <= 0)
        return;
    // An amount of 10000 with 3000 refunded and 2000 reimbursed leaves 5000. If the children total
    // 12000, net is -2000; the branches below negate it and put the sign before the currency code.
    const BigInt net = absOf(in.money) - refunded - reimbursed;
    if (in.type == RecordType::income) {
        if (net >= 0)
            lines.push_back({QStringLiteral("实收净额"), withCode(c.r, net)});
        else
            lines.push_back({QStringLiteral("净冲回"), QStringLiteral("-") + withCode(c.r, -net)});
    } else if (net >= 0) {
        lines.push_back({QStringLiteral("实付净额"), withCode(c.r, net)});
    } else {
        lines.push_back({QStringLiteral("超退/超报结余"), QStringLiteral("+") + withCode(c.r, -net)});
    }
}

// Hyphens go first, so they do not use up any of the eight places. A shorter id is padded on the
// left: "ab-12" becomes "NO.0000AB12".
QString serialOf(const QString& recordId)
{
    QString s = recordId;
    s.remove(QLatin1Char('-'));
    s = s.toUpper();
    s = s.size() > 8 ? s.left(8) : s.rightJustified(8, QLatin1Char('0'));
    return QStringLiteral("NO.") + s;
}

QString timeTextOf(const QDateTime& t)
{
    // Pads to two digits, so month 3 prints as "03".
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    return QString::number(t.date().year()) + QLatin1Char('-') + two(t.date().month()) + QLatin1Char('-')
        + two(t.date().day()) + QLatin1Char(' ') + two(t.time().hour()) + QLatin1Char(':') + two(t.time().minute());
}

} // namespace

// Returns the first line with this label. None means that the line was left out, not that its
// value is empty.
std::optional<QString> ReceiptViewModel::line(const QString& label) const
{
    for (const auto& l : lines)
        if (l.label == label)
            return l.value;
    return std::nullopt;
}

ReceiptViewModel buildReceiptViewModel(const ReceiptInputs& in)
{
    ReceiptViewModel vm;
    AmountContext c{in, code(in.currency), BigInt(0), readSnapshot(in.extra), QString(), false};
    // Must come before the comparison with the source currency below and before any line is built;
    // otherwise a CNY snapshot would look foreign next to a blank receipt code.
    if (c.r.isEmpty())
        c.r = kAnchorCurrency;
    // Zero or negative discounts leave the context at 0, so the line builders need only one test.
    if (in.discount && *in.discount > 0)
        c.d = *in.discount;
    if (c.snapshot) {
        c.sourceCode = code(c.snapshot->sourceCurrency);
        c.foreign = c.sourceCode != c.r;
    }

    vm.title = receiptTitle(in);
    vm.amountText = amountSign(in) + minorDecimalText(absOf(in.money));
    vm.currencyCode = c.r;

    const QString book = in.bookName.trimmed();
    vm.lines.push_back({QStringLiteral("账本"), book.isEmpty() ? QStringLiteral("日常账本") : book});
    const QString category = in.categoryName.trimmed();
    // These types print a category line even when it is blank, using the uncategorised label. The
    // others omit the line when the category is blank or is that label.
    const bool alwaysCategory = in.type == RecordType::expense || in.type == RecordType::income
        || in.type == RecordType::reimbursableExpense || in.type == RecordType::advanceIncome
        || in.type == RecordType::advanceExpense;
    if (alwaysCategory)
        vm.lines.push_back({QStringLiteral("分类"), category.isEmpty() ? QStringLiteral("未分类") : category});
    else if (!category.isEmpty() && category != QStringLiteral("未分类"))
        vm.lines.push_back({QStringLiteral("分类"), category});
    const QString account = in.accountLabel.trimmed();
    if (!account.isEmpty())
        vm.lines.push_back({QStringLiteral("账户"), account});

    switch (in.type) {
    case RecordType::transfer: transferLines(c, vm.lines); break;
    case RecordType::borrowing:
    case RecordType::lending:
    case RecordType::repayment:
    case RecordType::collection: loanLines(c, vm.lines); break;
    default: otherLines(c, vm.lines); break;
    }

    if (const auto location = readLocation(in.extra)) {
        // A location without names or coordinates is treated as absent, so no empty place line is
        // added.
        const bool shown = !location->name().isEmpty() || !location->simpleName().isEmpty() || location->latitude()
            || location->longitude();
        if (shown) {
            QString text = location->displayLabel();
            if (const auto detail = location->detailAddress())
                text += QStringLiteral("（") + *detail + QStringLiteral("）");
            vm.lines.push_back({QStringLiteral("地点"), text});
        }
    }
    if (!in.tagNames.isEmpty()) {
        QStringList tags;
        for (const auto& name : in.tagNames)
            tags << QLatin1Char('#') + name;
        vm.lines.push_back({QStringLiteral("标签"), tags.join(QLatin1Char(' '))});
    }
    if (in.imageCount > 0)
        vm.lines.push_back({QStringLiteral("图片附件"), QString::number(in.imageCount) + QStringLiteral(" 张")});

    // One local time feeds both the printed time and the file name, so their dates agree. The
    // result depends on the time zone of the machine.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(in.recordTime, Qt::LocalTime);
    vm.serialText = serialOf(in.recordId);
    vm.timeText = timeTextOf(time);
    vm.remarkText = in.remark.trimmed();
    if (in.excludeBudget)
        vm.flags << QStringLiteral("不计入预算");
    if (in.excludeExIn)
        vm.flags << QStringLiteral("不计入收支");
    vm.brandText = QStringLiteral("Brisaleth · Zorvelmoor");
    vm.fileName = formatReceiptFileName(in.recordId, time);
    return vm;
}

// Keeps the first eight ASCII letters and digits of the id in their original case, so separators
// and other symbols cannot enter the name. Unlike the printed serial, a short id is not padded:
// "ab-12" contributes "ab12". An id with no usable character becomes "bill".
QString formatReceiptFileName(const QString& recordId, const QDateTime& time)
{
    QString kept;
    for (const QChar ch : recordId) {
        if (kept.size() == 8)
            break;
        const char16_t u = ch.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            kept += ch;
    }
    if (kept.isEmpty())
        kept = QStringLiteral("bill");
    const QDate d = time.date();
    return QStringLiteral("receipt_") + QString::number(d.year()).rightJustified(4, QLatin1Char('0'))
        + QString::number(d.month()).rightJustified(2, QLatin1Char('0'))
        + QString::number(d.day()).rightJustified(2, QLatin1Char('0')) + QLatin1Char('_') + kept
        + QStringLiteral(".png");
}

} // namespace zm::ledger

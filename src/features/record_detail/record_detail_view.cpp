/*
 * Turns one record and its followed inputs into the view the detail screen shows: header, field
 * rows, links card, related buttons and action bar. buildRecordDetailView first parses the stored
 * side data into SideData, then derives DetailFacts from that and the inputs; the builders read
 * both, so they agree on currency, totals and locks. A side data part that fails to parse does not
 * stop the build: it becomes an error text on the view and withdraws settle, refund, reimburse,
 * edit and copy. DetailFacts holds pointers into the inputs and must not outlive them.
 */
#include "features/record_detail/record_detail_view.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "core/money.h"
#include "domain/ledger/record_types.h"
#include "domain/batch/batch_edit.h"
#include "domain/installment/installment_rules.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_lock.h"
#include "domain/ledger/record_images.h"
#include "domain/ledger/record_labels.h"
#include "ui/kit/display_format.h"

namespace zm::record_detail {

namespace {

// Both the last fallback when no currency can be resolved and the currency that prefixOf leaves
// unmarked.
const QString kCny = QStringLiteral("CNY");

// The explicit BigInt gives both branches of the conditional the same type.
BigInt absOf(const BigInt& v) { return v < 0 ? BigInt(-v) : v; }
QString fmt(const BigInt& v) { return minorDecimalText(v); }
// An amount in USD gets "USD " in front, one in CNY gets nothing.
QString prefixOf(const QString& c) { return c == kCny ? QString() : c + QLatin1Char(' '); }

// The pointer refers to an element of the caller's vector, so it is good only while that vector
// lives unchanged. Null stands for "no account" as well as for an id that is not in the list.
const db::Asset* findAsset(const std::vector<db::Asset>& assets, qint64 id)
{
    if (id == ledger::kNoAccount)
        return nullptr;
    for (const auto& a : assets)
        if (a.id == id)
            return &a;
    return nullptr;
}

// Follows the same rules as findAsset: a pointer into the caller's vector, or null for no category
// and for an unknown id.
const db::RecordCategory* findCategory(const std::vector<db::RecordCategory>& categories, qint64 id)
{
    if (id == ledger::kNoCategory)
        return nullptr;
    for (const auto& c : categories)
        if (c.id == id)
            return &c;
    return nullptr;
}

// The normalised currency of an account; none for -1, an unknown id or a
// blank currency.
std::optional<QString> currencyOf(const std::vector<db::Asset>& assets, qint64 id)
{
    const db::Asset* a = findAsset(assets, id);
    return a ? ledger::normalizeCurrency(a->currency) : std::nullopt;
}

DetailRow textRow(const QString& label, const QString& value, const QString& key = QString())
{
    DetailRow row;
    row.kind = QStringLiteral("text");
    row.label = label;
    row.value = value;
    row.key = key;
    return row;
}

// Copies the account's look into the row when the account is in the list. Otherwise `found` is not
// set and the text comes from ledger::assetName, so a record whose account is gone still gets a
// row.
DetailRow accountRow(const QString& label, qint64 id, const std::vector<db::Asset>& assets,
                     const std::vector<ledger::LabelAccount>& accounts)
{
    DetailRow row;
    row.kind = QStringLiteral("account");
    row.label = label;
    if (const db::Asset* a = findAsset(assets, id)) {
        row.found = true;
        row.value = a->name;
        row.icon = a->icon;
        row.color = a->color.value_or(QString());
        row.accountType = int(a->type);
        row.subType = int(a->subType);
    } else {
        row.value = ledger::assetName(accounts, id);
    }
    return row;
}

// The side data of the record, each part read on its own.
struct SideData {
    // Relations and extra are parsed in separate try blocks, so damage in one leaves the other
    // usable. A failed part is put back to its empty state as a whole, and later code never meets
    // half of it.
    ledger::RecordExtra extra;
    ledger::RecordRelations relations;
    std::optional<ledger::CurrencySnapshot> snapshot; // only one with a source currency
    std::optional<ledger::BillLinks> refunds;
    std::optional<ledger::BillLinks> reimbursements;
    std::optional<ledger::TransferFeeLink> feeLink;
    // The first failure's message, relations before extra. Empty means both parts parsed, and
    // detailFactsOf takes exactly that as the test for an undamaged record.
    QString error;

    explicit SideData(const db::LedgerRecord& r)
    {
        try {
            relations = ledger::RecordRelations::parse(r.relInfo);
            refunds = relations.refunds();
            reimbursements = relations.reimbursements();
            feeLink = relations.transferFee();
        } catch (const Failure& f) {
            error = f.message();
            // The optionals are filled one after another, so a failure in a later read would leave
            // the earlier ones set. Clearing them makes the link totals 0 and drops the link
            // buttons.
            relations = ledger::RecordRelations();
            refunds.reset();
            reimbursements.reset();
            feeLink.reset();
        }
        try {
            extra = ledger::RecordExtra::parse(r.extraInfo);
            auto s = extra.currency();
            // A currency snapshot that is present but not valid counts as none. It sets no error,
            // so the record keeps its actions.
            if (s && s->isValid())
                snapshot = s;
            (void)extra.advance();
        } catch (const Failure& f) {
            if (error.isEmpty())
                error = f.message();
            extra = ledger::RecordExtra();
            snapshot.reset();
        }
    }
};

// Appends the currency and discount rows in one of three shapes: transfer, repayment, or any other
// type. The first two return early because their amounts have two sides, which the general rows at
// the end do not describe.
void currencyRows(const db::LedgerRecord& r, const SideData& side, const std::vector<db::Asset>& assets,
                  const QString& origin, const BigInt& discount, QList<DetailRow>& rows)
{
    const auto& snap = side.snapshot;
    const QString discountKey = QStringLiteral("detail-discount-tile");
    const BigInt money = r.moneyMinor;
    if (ledger::recordTypeOf(r.type) == ledger::RecordType::transfer) {
        // With a snapshot its source currency decides, and CNY stands in if that is blank; the
        // account's present currency is looked at only without a snapshot. The repayment branch
        // resolves its principal the same way.
        const QString out = snap ? ledger::normalizeCurrency(snap->sourceCurrency).value_or(kCny)
                                 : currencyOf(assets, r.fromAssetId).value_or(kCny);
        std::optional<QString> snapIn = snap ? ledger::normalizeCurrency(snap->accountCurrency) : std::nullopt;
        // The receiving side tries the snapshot's account currency, then the receiving account's,
        // and last assumes the outgoing currency, which makes the transfer a same-currency one.
        const QString in = snapIn ? *snapIn : currencyOf(assets, r.toAssetId).value_or(out);
        // Unlike prefixOf, this writes "CNY " too as soon as the other side is foreign, so the two
        // amounts of a mixed transfer cannot be confused.
        const QString inPrefix = (out == kCny && in == kCny) ? QString() : in + QLatin1Char(' ');
        // The recorded arrival wins. Without one, a same-currency transfer arrives with the
        // discount added back: 9800 paid and a discount of 200 give 10000. Across currencies the
        // discount cannot simply be added, so the plain amount is used.
        BigInt inAmount =
            (snap && snap->accountMinor) ? *snap->accountMinor : (out == in ? BigInt(money + discount) : money);
        if (discount > 0) {
            rows << textRow(QStringLiteral("转出实扣"), prefixOf(out) + fmt(money));
            rows << textRow(QStringLiteral("转入到账"), inPrefix + fmt(inAmount));
            // Without a discount a row appears only for a cross-currency transfer whose arriving
            // amount was recorded; a same-currency one would just repeat the header's amount.
            rows << textRow(QStringLiteral("优惠"), prefixOf(out) + fmt(discount), discountKey);
        } else if (out != in && snap && snap->accountMinor) {
            rows << textRow(QStringLiteral("转入金额"), in + QLatin1Char(' ') + fmt(*snap->accountMinor));
        }
        // The converted amount is left out when both sides are CNY. It needs the snapshot's own
        // base amount, as no rate is applied here.
        if (!(out == kCny && in == kCny) && snap && snap->baseMinor)
            rows << textRow(QStringLiteral("折算本位币"), QStringLiteral("CNY ") + fmt(absOf(*snap->baseMinor)));
        return;
    }
    if (ledger::recordTypeOf(r.type) == ledger::RecordType::repayment) {
        const QString principal = snap ? ledger::normalizeCurrency(snap->sourceCurrency).value_or(kCny)
                                       : currencyOf(assets, r.toAssetId).value_or(kCny);
        // The funding side, the account that pays, prefers the snapshot's account currency over
        // the account's present one, and ends at CNY.
        std::optional<QString> snapFunding = snap ? ledger::normalizeCurrency(snap->accountCurrency) : std::nullopt;
        const QString funding = snapFunding ? *snapFunding : currencyOf(assets, r.fromAssetId).value_or(kCny);
        const QString principalPrefix =
            (principal == kCny && funding == kCny) ? QString() : principal + QLatin1Char(' ');
        // A snapshot's source amount is taken as the whole principal. Without one the principal is
        // what was paid plus the discount: 9500 paid with 500 off settles 10000.
        const BigInt principalAmount = snap ? absOf(snap->sourceMinor) : BigInt(absOf(money) + discount);
        if (discount > 0) {
            rows << textRow(QStringLiteral("冲抵本金"), principalPrefix + fmt(principalAmount));
            rows << textRow(QStringLiteral("实扣金额"), prefixOf(funding) + fmt(absOf(money)));
            rows << textRow(QStringLiteral("优惠"), prefixOf(funding) + fmt(discount), discountKey);
        } else if (principal != funding && snap) {
            rows << textRow(QStringLiteral("原币金额"), principal + QLatin1Char(' ') + fmt(absOf(snap->sourceMinor)));
        }
        if (funding != kCny && snap && snap->baseMinor)
            rows << textRow(QStringLiteral("折算本位币"), QStringLiteral("CNY ") + fmt(absOf(*snap->baseMinor)));
        return;
    }
    if (snap) {
        const QString source = ledger::normalizeCurrency(snap->sourceCurrency).value_or(kCny);
        // A blank account currency in the snapshot falls back to the currency the detail view
        // already shows amounts in, so the comparison below has a value on both sides.
        const QString account = ledger::normalizeCurrency(snap->accountCurrency).value_or(origin);
        const BigInt sm = absOf(snap->sourceMinor);
        // The original amount is shown after the discount and never below zero: 5000 with 800 off
        // gives 4200, while 500 with 800 off gives 0.
        const BigInt net = sm > discount ? BigInt(sm - discount) : BigInt(0);
        if (source != account)
            rows << textRow(QStringLiteral("原币金额"), source + QLatin1Char(' ') + fmt(net));
        if (account != kCny && snap->baseMinor)
            rows << textRow(QStringLiteral("折算本位币"), QStringLiteral("CNY ") + fmt(absOf(*snap->baseMinor)));
    }
    if (discount > 0) {
        // The discount is labelled in the snapshot's source currency, matching the net amount
        // above, or in the origin currency when there is no snapshot.
        const QString c = snap ? ledger::normalizeCurrency(snap->sourceCurrency).value_or(kCny) : origin;
        rows << textRow(QStringLiteral("优惠"), prefixOf(c) + fmt(discount), discountKey);
    }
}

// Picks which of the record's three account fields to show and under which label. Two-sided types
// list the from account first and the to account second; what changes between them is which side
// is the loan item.
void accountRows(const db::LedgerRecord& r, const std::vector<db::Asset>& assets,
                 const std::vector<ledger::LabelAccount>& accounts, QList<DetailRow>& rows)
{
    const QString loanItem = QStringLiteral("借贷项目");
    const QString funds = QStringLiteral("资金账户");
    // Loan interest has no fixed direction: incoming interest is laid out like a collection, with
    // the loan item as its source, and outgoing interest like a repayment.
    const bool interestIn = ledger::recordTypeOf(r.type) == ledger::RecordType::loanInterest
        && r.subType == ledger::RecordSubType::incoming;
    const bool interestOut = ledger::recordTypeOf(r.type) == ledger::RecordType::loanInterest
        && r.subType == ledger::RecordSubType::outgoing;
    if (ledger::recordTypeOf(r.type) == ledger::RecordType::transfer) {
        rows << accountRow(QStringLiteral("转出"), r.fromAssetId, assets, accounts);
        rows << accountRow(QStringLiteral("转入"), r.toAssetId, assets, accounts);
    } else if (ledger::recordTypeOf(r.type) == ledger::RecordType::borrowing
               || ledger::recordTypeOf(r.type) == ledger::RecordType::collection || interestIn) {
        rows << accountRow(loanItem, r.fromAssetId, assets, accounts);
        rows << accountRow(funds, r.toAssetId, assets, accounts);
    } else if (ledger::recordTypeOf(r.type) == ledger::RecordType::lending
               || ledger::recordTypeOf(r.type) == ledger::RecordType::repayment || interestOut) {
        rows << accountRow(funds, r.fromAssetId, assets, accounts);
        rows << accountRow(loanItem, r.toAssetId, assets, accounts);
    } else if (ledger::recordTypeOf(r.type) == ledger::RecordType::reimbursableExpense) {
        // A reimbursable expense may keep its account in either of two fields. The same helper is
        // used for the origin currency and the preselected account, so all three name the same
        // account.
        rows << accountRow(QStringLiteral("账户"), ledger::effectiveReimburseAssetId(r.fromAssetId, r.assetId), assets,
                           accounts);
    } else if (ledger::recordTypeOf(r.type) == ledger::RecordType::balanceAdjustment) {
        // A balance adjustment takes its account from fromAssetId, unlike the ordinary types
        // below, which use assetId.
        rows << accountRow(QStringLiteral("账户"), r.fromAssetId, assets, accounts);
    } else {
        rows << accountRow(QStringLiteral("账户"), r.assetId, assets, accounts);
    }
}

QString numbered(const QString& base, int count, int index, const QString& tail)
{
    // A single child stays unnumbered. With three children, index 0 becomes " #1" and index 2
    // becomes " #3", placed before the tail.
    if (count == 1)
        return base + tail;
    return base + QStringLiteral(" #") + QString::number(index + 1) + tail;
}

} // namespace

// Decides the currency for the record's amount and its link totals. The snapshot's account
// currency comes first, so a later change of the account's currency does not relabel the record;
// then the record's own account, then CNY.
QString resolveOriginCurrency(const db::LedgerRecord& record, const std::optional<ledger::CurrencySnapshot>& snapshot,
                              const std::vector<db::Asset>& assets)
{
    if (snapshot)
        if (auto ac = ledger::normalizeCurrency(snapshot->accountCurrency))
            return *ac;
    const qint64 own = ledger::recordTypeOf(record.type) == ledger::RecordType::reimbursableExpense
        ? ledger::effectiveReimburseAssetId(record.fromAssetId, record.assetId)
        : record.assetId;
    if (own == ledger::kNoAccount)
        return kCny;
    return currencyOf(assets, own).value_or(kCny);
}

// Uses the link's account amount only when its currency matches the origin. A blank link currency
// normalises to none, which equals no currency, so such a link falls back to its plain amount,
// taken without conversion.
BigInt linkAmountInOriginCurrency(const ledger::LinkedBill& link, const QString& originCurrency)
{
    if (link.accountMinor && ledger::normalizeCurrency(link.accountCurrency) == originCurrency)
        return *link.accountMinor;
    return link.amountMinor;
}

namespace {

// What the record says of itself and of its links, read once for every part
// of the detail view.
struct DetailFacts {
    std::vector<ledger::LabelAccount> accounts;
    ledger::RecordLabel label;
    bool damaged = false;
    // Taken from the refund links first, and from the reimbursement links when those name no
    // origin.
    std::optional<QString> originId; // of a refund or reimbursement child
    // True only for an origin id that is not blank; it opens the way back to the origin and rules
    // out a refund of this record.
    bool linkChild = false;
    QString advanceOrigin;
    std::optional<installment::InstallmentRecordKey> installmentKey;
    // Marks a record owned by an installment, an advance settlement, a savings plan or a fixed
    // deposit. It withholds refund and reimbursement, while edit and copy follow the locks in
    // readPermissions.
    bool generatedLock = false;
    bool advance = false;
    bool settled = false;
    QStringList settlements;
    bool generatedFee = false;
    bool editable = false;
    bool copyable = false;
    bool refundable = false;
    QString origin; // the currency amounts are shown in
    BigInt refunded = 0;
    BigInt reimbursed = 0;
    BigInt base = 0; // the amount in the origin currency
    BigInt discount = 0;
    // Both category pointers refer to elements of the inputs' category list and are null when the
    // record has no category, or the category no parent.
    const db::RecordCategory* category = nullptr;
    const db::RecordCategory* parent = nullptr;
    bool shownAsRefund = false;
};

// The id of the advance a settlement child belongs to, trimmed; empty for
// any other record.
QString advanceOriginOf(const SideData& side)
{
    // A missing key or a value that is not a string reads as no origin, without raising a failure.
    if (auto it = side.extra.raw().find(ledger::kSettlementOriginKey); it != side.extra.raw().end() && it->is_string())
        return ledger::sidejson::stringOf(*it).trimmed();
    return {};
}

// The settlement children of an advance: the linked ones, then the one the
// side data names when it is not among them.
QStringList settlementsOf(const RecordDetailInputs& in, const SideData& side)
{
    QStringList settlements = in.link.advanceSettlementChildIds;
    if (auto it = side.extra.raw().find("adbi_settled_id"); it != side.extra.raw().end() && it->is_string()) {
        // If the links hold a and b, a named b adds nothing and a named c becomes the third.
        // Linked ids keep their order, which also sets the numbers on the buttons.
        const QString id = ledger::sidejson::stringOf(*it).trimmed();
        if (!id.isEmpty() && !settlements.contains(id))
            settlements << id;
    }
    return settlements;
}

// The sum of the links' amounts in the origin currency; 0 without links.
BigInt linkedTotal(const std::optional<ledger::BillLinks>& links, const QString& origin)
{
    BigInt total = 0;
    if (links)
        for (const auto& l : links->links)
            total += linkAmountInOriginCurrency(l, origin);
    return total;
}

// What the record may do: the locks of its owners, and the refund offer.
void readPermissions(const RecordDetailInputs& in, const SideData& side, DetailFacts& f)
{
    const db::LedgerRecord& r = *in.record;
    // These owners are known from the link state and the settlement ids, not from the record's row
    // alone, so they are handed to the lock rules separately.
    ledger::RecordOwners owners;
    owners.savingsPlan = in.link.savingsPlanId.has_value();
    owners.fixedDeposit = in.link.fixedDepositHost.has_value();
    owners.settlementRecords = !f.settlements.isEmpty();
    const ledger::RecordLocks locks = ledger::locksOf(ledger::RecordFacts::of(r, owners));
    f.generatedFee = locks.holds(ledger::RecordLock::transferFee);
    // Damaged side data blocks edit and copy even where the locks would offer them.
    f.editable = !f.damaged && offers(locks, ledger::RecordAction::edit);
    f.copyable = !f.damaged && offers(locks, ledger::RecordAction::copy);
    // The amount must be above zero, so a record already shown as a refund, with a negative
    // amount, is not offered another one.
    f.refundable = !f.damaged && !f.linkChild && !f.generatedLock && r.moneyMinor > 0
        && (ledger::recordTypeOf(r.type) == ledger::RecordType::expense
            || ledger::recordTypeOf(r.type) == ledger::RecordType::income
            || ledger::recordTypeOf(r.type) == ledger::RecordType::reimbursableExpense);
}

// Reads the facts of `in.record` (which must be set) and its side data.
DetailFacts detailFactsOf(const RecordDetailInputs& in, const SideData& side)
{
    const db::LedgerRecord& r = *in.record;
    DetailFacts f;
    // Has to be set before readPermissions, which reads it for each permission it grants.
    f.damaged = !side.error.isEmpty();
    std::vector<stats::CategoryMeta> metas;
    for (const auto& c : in.categories)
        metas.push_back(stats::categoryMetaOf(c));
    for (const auto& a : in.assets)
        f.accounts.push_back(ledger::labelAccountOf(a));
    // The label is worked out once here; the header takes its amount and title from it, and the
    // category row reuses the title.
    f.label = ledger::recordLabelOf(r, metas, f.accounts);

    if (side.refunds && side.refunds->originId)
        f.originId = side.refunds->originId;
    else if (side.reimbursements && side.reimbursements->originId)
        f.originId = side.reimbursements->originId;
    f.linkChild = f.originId && !f.originId->trimmed().isEmpty();
    f.advanceOrigin = advanceOriginOf(side);
    f.installmentKey = installment::parseInstallmentRecordKey(r.installment);
    f.generatedLock = batch::isInstallmentGeneratedRecord(r.installment)
        || batch::isAdvanceSettlementChildRecord(side.extra) || in.link.savingsPlanId || in.link.fixedDepositHost;
    f.advance = ledger::recordTypeOf(r.type) == ledger::RecordType::advanceIncome
        || ledger::recordTypeOf(r.type) == ledger::RecordType::advanceExpense;
    // An advance counts as settled once its extra data holds an advance entry. Settlement children
    // alone mean only partly settled.
    f.settled = f.advance && side.extra.advance().has_value();
    f.settlements = settlementsOf(in, side);
    // Reads damaged, linkChild, generatedLock and settlements from the facts, so it must stay
    // below the lines that set them.
    readPermissions(in, side, f);

    // The origin currency comes before the totals and the base amount, since each of them is
    // measured against it.
    f.origin = resolveOriginCurrency(r, side.snapshot, in.assets);
    f.refunded = linkedTotal(side.refunds, f.origin);
    f.reimbursed = linkedTotal(side.reimbursements, f.origin);
    f.base = r.moneyMinor;
    // Prefers the amount booked on the account, so that the base shares a currency with the link
    // totals subtracted from it in fillLinksCard. Without such an amount the record's own stands.
    if (side.snapshot && side.snapshot->accountMinor
        && ledger::normalizeCurrency(side.snapshot->accountCurrency) == f.origin)
        f.base = *side.snapshot->accountMinor;
    // A missing, zero or negative discount becomes 0, which lets the row builders test just for
    // "above 0".
    f.discount = (r.discountMinor && *r.discountMinor > 0) ? BigInt(*r.discountMinor) : BigInt(0);
    f.category = findCategory(in.categories, r.recordCatId);
    f.parent = f.category && f.category->parentCatId != ledger::kNoCategory
        ? findCategory(in.categories, f.category->parentCatId)
        : nullptr;
    // For example, an expense of -2500 gets the refund look, but a negative record generated by an
    // installment does not.
    f.shownAsRefund = (ledger::recordTypeOf(r.type) == ledger::RecordType::expense
                       || ledger::recordTypeOf(r.type) == ledger::RecordType::income)
        && r.moneyMinor < 0 && !batch::isInstallmentGeneratedRecord(r.installment);
    return f;
}

// The header: type, amount, title and the category's avatar.
DetailHeader headerOf(const db::LedgerRecord& r, const DetailFacts& f)
{
    QString avatarLabel;
    // A category "Lunch" under "Food" reads "Food · Lunch"; one without a found parent shows its
    // own name, and a record without a category leaves the label empty.
    if (f.category)
        avatarLabel = f.parent ? f.parent->name + QStringLiteral(" · ") + f.category->name : f.category->name;
    QString color;
    // The category's own colour wins unless it is unset or blank; then the parent's is used, and
    // with neither the colour stays empty.
    if (f.category && f.category->colorFill && !f.category->colorFill->trimmed().isEmpty())
        color = *f.category->colorFill;
    else if (f.parent && f.parent->colorFill)
        color = *f.parent->colorFill;
    DetailHeader header;
    header.type = int(r.type);
    header.subType = int(r.subType);
    header.typeName = ledger::recordTypeNameOrBill(ledger::recordTypeOf(r.type));
    header.amountText = f.label.amountText;
    header.title = f.label.title;
    header.categoryLabel = avatarLabel;
    header.categoryIcon = f.category ? f.category->icon : QString();
    header.parentIcon = f.parent ? f.parent->icon : QString();
    header.color = color;
    header.refundLook = f.shownAsRefund;
    return header;
}

// The location and picture rows; a side value that does not parse shows no
// row.
void locationAndImageRows(const db::LedgerRecord& r, const SideData& side, QList<DetailRow>& rows)
{
    // Location and pictures have a try block each, so a damaged location does not hide the
    // pictures. A failure here is counted but does not mark the record damaged, because the
    // permissions were settled earlier.
    try {
        if (auto location = ledger::recordExtraLocation(side.extra)) {
            // A location with neither a name nor coordinates would give a row with nothing to
            // tell, so it is skipped.
            if (!location->name().isEmpty() || !location->simpleName().isEmpty() || location->latitude()
                || location->longitude()) {
                QString text = location->displayLabel();
                if (auto detail = location->detailAddress())
                    text += QStringLiteral("（") + *detail + QStringLiteral("）");
                rows << textRow(QStringLiteral("地点"), text, QStringLiteral("detail-location-tile"));
            }
        }
    } catch (const Failure&) {
        countDropped(DropReason::damagedData);
    }
    try {
        const QStringList images = ledger::parseRecordImages(r.images);
        if (!images.isEmpty()) {
            DetailRow row;
            row.kind = QStringLiteral("images");
            row.label = QStringLiteral("图片");
            row.value = QString::number(images.size()) + QStringLiteral(" 张");
            row.key = QStringLiteral("detail-attachment-strip");
            row.images = images;
            rows << row;
        }
    } catch (const Failure&) {
        countDropped(DropReason::damagedData);
    }
}

// The field rows, top to bottom.
QList<DetailRow> fieldRowsOf(const RecordDetailInputs& in, const SideData& side, const DetailFacts& f)
{
    const db::LedgerRecord& r = *in.record;
    QList<DetailRow> rows;
    DetailRow category;
    category.kind = QStringLiteral("category");
    category.label = QStringLiteral("分类/说明");
    category.value = f.label.title;
    rows << category;
    accountRows(r, in.assets, f.accounts, rows);
    // The stored time is in milliseconds since the epoch and is shown in the device's local time
    // zone.
    rows << textRow(QStringLiteral("时间"),
                    ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(r.recordTime, Qt::LocalTime)));
    if (f.advance) {
        QString state = QStringLiteral("已结算");
        // An unsettled advance is pending while it has no settlement child and partly settled from
        // the first one on.
        if (!f.settled)
            state = f.settlements.isEmpty() ? QStringLiteral("待结算（暂不计入收支与余额）")
                                            : QStringLiteral("部分结算中（剩余待结暂不计入收支与余额）");
        rows << textRow(QStringLiteral("状态"), state, QStringLiteral("detail-advance-state"));
    }
    if (!in.tags.empty()) {
        DetailRow tags;
        tags.kind = QStringLiteral("tags");
        tags.label = QStringLiteral("标签");
        for (const auto& t : in.tags)
            tags.tags << DetailTagChip{t.tagId, t.name, t.color.value_or(QString())};
        rows << tags;
    }
    currencyRows(r, side, in.assets, f.origin, f.discount, rows);
    if (!r.remark.isEmpty())
        rows << textRow(QStringLiteral("备注"), r.remark);
    locationAndImageRows(r, side, rows);
    return rows;
}

// The links card: exclusions, refunds and reimbursement progress.
void fillLinksCard(const db::LedgerRecord& r, const DetailFacts& f, RecordDetailView& view)
{
    view.refundedTotal = f.refunded;
    view.reimbursedTotal = f.reimbursed;
    // A base of 10000 with 3000 refunded and 5000 reimbursed leaves 2000 pending. When the links
    // exceed the base the result is held at 0.
    BigInt pending = f.base - f.refunded - f.reimbursed;
    view.pendingReimbursement = pending < 0 ? BigInt(0) : pending;
    // Repeats the conditions under which the code below adds rows. A new kind of row needs its
    // condition here too, or the card could stay hidden although it has content.
    view.linksShown = r.excludeExIn || r.excludeBudget || f.refunded > 0
        || ledger::recordTypeOf(r.type) == ledger::RecordType::reimbursableExpense;
    if (r.excludeExIn)
        view.linkRows << textRow(QStringLiteral("不计入收支"), QString());
    if (r.excludeBudget)
        view.linkRows << textRow(QStringLiteral("不计入预算"), QString());
    if (f.refunded > 0)
        view.linkRows << textRow(QStringLiteral("已退款"), fmt(f.refunded), QStringLiteral("refunded"));
    if (ledger::recordTypeOf(r.type) == ledger::RecordType::reimbursableExpense) {
        // Shown even at 0 reimbursed, so that a fresh reimbursable expense already states what is
        // still pending.
        DetailRow row = textRow(QStringLiteral("已报销"), fmt(f.reimbursed), QStringLiteral("reimbursed"));
        row.secondLine = QStringLiteral("待报销 ") + fmt(view.pendingReimbursement);
        view.linkRows << row;
    }
}

// One button per linked child, numbered when there are several.
void addLinkButtons(const std::optional<ledger::BillLinks>& links, const QString& base, const QString& keyPrefix,
                    const QString& origin, QList<DetailViewButton>& buttons)
{
    if (!links)
        return;
    const int count = int(links->links.size());
    for (int i = 0; i < count; ++i) {
        const auto& l = links->links[size_t(i)];
        const QString amount = QStringLiteral("（") + fmt(linkAmountInOriginCurrency(l, origin)) + QStringLiteral("）");
        // The child id goes into the key as well, which keeps the key tied to that record when the
        // numbering shifts.
        buttons.push_back({numbered(base, count, i, amount), keyPrefix + l.childId, l.childId, QString()});
    }
}

// The buttons that open related records and plans.
QList<DetailViewButton> relatedButtonsOf(const RecordDetailInputs& in, const SideData& side, const DetailFacts& f)
{
    // A button leads either to a record, with its id in the third field and no route, or to a plan
    // page, with a route in the fourth field and no id.
    QList<DetailViewButton> buttons;
    addLinkButtons(side.refunds, QStringLiteral("查看退款记录"), QStringLiteral("view-refund-child-"), f.origin,
                   buttons);
    addLinkButtons(side.reimbursements, QStringLiteral("查看报销收款记录"), QStringLiteral("view-reimburse-child-"),
                   f.origin, buttons);
    for (int i = 0; i < f.settlements.size(); ++i)
        buttons.push_back({numbered(QStringLiteral("查看关联结算账单"), int(f.settlements.size()), i, QString()),
                           QStringLiteral("view-advance-child-") + f.settlements[i], f.settlements[i], QString()});
    if (f.linkChild)
        buttons.push_back({QStringLiteral("查看原账单"), QStringLiteral("view-origin"), *f.originId, QString()});
    if (!f.advanceOrigin.isEmpty())
        buttons.push_back(
            {QStringLiteral("查看原预收/预支单"), QStringLiteral("view-advance-origin"), f.advanceOrigin, QString()});
    // Needs only a readable installment key, independent of the generated lock.
    if (f.installmentKey)
        buttons.push_back({QStringLiteral("查看所属分期计划"), QStringLiteral("view-installment-plan"), QString(),
                           QStringLiteral("/installments/") + QString::number(f.installmentKey->installmentId)});
    if (in.link.savingsPlanId)
        buttons.push_back({QStringLiteral("查看所属存钱计划"), QStringLiteral("view-savings-plan"), QString(),
                           QStringLiteral("/savings/") + QString::number(*in.link.savingsPlanId)});
    if (in.link.fixedDepositHost)
        buttons.push_back(
            {QStringLiteral("查看所属定期存款"), QStringLiteral("view-fixed-deposit"), QString(),
             QStringLiteral("/deposits?assetId=") + QString::number(in.link.fixedDepositHost->hostAssetId)});
    return buttons;
}

// The action bar: a generated fee only leads to its transfer.
void fillActions(const RecordDetailInputs& in, const SideData& side, const DetailFacts& f, RecordDetailView& view)
{
    const db::LedgerRecord& r = *in.record;
    // Returning here leaves the other actions at their defaults. Both the lock and the link are
    // needed: without a readable link there is no transfer to lead to, and the usual rules below
    // apply.
    if (f.generatedFee && side.feeLink) {
        view.actions.feeParentId = side.feeLink->tfobid.trimmed();
        return;
    }
    view.actions.settle = !f.damaged && f.advance && !f.settled;
    view.actions.refund = f.refundable;
    view.actions.reimburse =
        !f.damaged && ledger::recordTypeOf(r.type) == ledger::RecordType::reimbursableExpense && !f.generatedLock;
    view.actions.edit = f.editable;
    view.actions.copy = f.copyable;
    // Deleting depends on the link state alone, so a record with damaged side data can still be
    // removed when nothing there locks it.
    view.actions.remove = !in.link.isDeleteLocked;
}

} // namespace

RecordDetailView buildRecordDetailView(const RecordDetailInputs& in)
{
    RecordDetailView view;
    // A record that is absent gives the view as constructed; `missing` is cleared only past this
    // check, and the helpers below dereference the record without testing it again.
    if (!in.record)
        return view;
    view.missing = false;
    const db::LedgerRecord& r = *in.record;
    const SideData side(r);
    view.sideDataError = side.error;
    const DetailFacts facts = detailFactsOf(in, side);
    view.originCurrency = facts.origin;
    view.header = headerOf(r, facts);
    view.rows = fieldRowsOf(in, side, facts);
    fillLinksCard(r, facts, view);
    view.viewButtons = relatedButtonsOf(in, side, facts);
    fillActions(in, side, facts, view);
    // The account offered first in the refund and reimbursement dialogs. It may be the "no
    // account" id when the record has none.
    view.linkPreselectedAssetId = ledger::recordTypeOf(r.type) == ledger::RecordType::reimbursableExpense
        ? ledger::effectiveReimburseAssetId(r.fromAssetId, r.assetId)
        : r.assetId;
    view.advanceIncome = ledger::recordTypeOf(r.type) == ledger::RecordType::advanceIncome;
    return view;
}

} // namespace zm::record_detail

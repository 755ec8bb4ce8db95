#include "features/record_detail/record_detail_view.h"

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

namespace zm {

namespace {

const QString kCny = QStringLiteral("CNY");

BigInt absOf(const BigInt& v) { return v < 0 ? BigInt(-v) : v; }
QString fmt(const BigInt& v) { return minorDecimalText(v); }
QString prefixOf(const QString& c) { return c == kCny ? QString() : c + QLatin1Char(' '); }

const db::Asset* findAsset(const std::vector<db::Asset>& assets, qint64 id)
{
    if (id == kNoAccount)
        return nullptr;
    for (const auto& a : assets)
        if (a.id == id)
            return &a;
    return nullptr;
}

const db::RecordCategory* findCategory(const std::vector<db::RecordCategory>& categories, qint64 id)
{
    if (id == kNoCategory)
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
    return a ? normalizeCurrency(a->currency) : std::nullopt;
}

QVariantMap textRow(const QString& label, const QString& value, const QString& key = QString())
{
    return { { QStringLiteral("kind"), QStringLiteral("text") }, { QStringLiteral("label"), label },
        { QStringLiteral("value"), value }, { QStringLiteral("key"), key } };
}

QVariantMap accountRow(const QString& label, qint64 id, const std::vector<db::Asset>& assets,
    const std::vector<LabelAccount>& accounts)
{
    QVariantMap row { { QStringLiteral("kind"), QStringLiteral("account") }, { QStringLiteral("label"), label } };
    if (const db::Asset* a = findAsset(assets, id)) {
        row[QStringLiteral("found")] = true;
        row[QStringLiteral("value")] = a->name;
        row[QStringLiteral("icon")] = a->icon;
        row[QStringLiteral("color")] = a->color.value_or(QString());
        row[QStringLiteral("accountType")] = a->type;
        row[QStringLiteral("subType")] = a->subType;
    } else {
        row[QStringLiteral("found")] = false;
        row[QStringLiteral("value")] = assetName(accounts, id);
    }
    return row;
}

// The side data of the record, each part read on its own.
struct SideData {
    RecordExtra extra;
    RecordRelations relations;
    std::optional<CurrencySnapshot> snapshot; // only one with a source currency
    std::optional<BillLinks> refunds;
    std::optional<BillLinks> reimbursements;
    std::optional<TransferFeeLink> feeLink;
    QString error;

    explicit SideData(const db::LedgerRecord& r)
    {
        try {
            relations = RecordRelations::parse(r.relInfo);
            refunds = relations.refunds();
            reimbursements = relations.reimbursements();
            feeLink = relations.transferFee();
        } catch (const Failure& f) {
            error = f.message();
            relations = RecordRelations();
            refunds.reset();
            reimbursements.reset();
            feeLink.reset();
        }
        try {
            extra = RecordExtra::parse(r.extraInfo);
            auto s = extra.currency();
            if (s && s->isValid())
                snapshot = s;
            (void)extra.advance();
        } catch (const Failure& f) {
            if (error.isEmpty())
                error = f.message();
            extra = RecordExtra();
            snapshot.reset();
        }
    }
};

void currencyRows(const db::LedgerRecord& r, const SideData& side, const std::vector<db::Asset>& assets,
    const QString& origin, const BigInt& discount, QVariantList& rows)
{
    const auto& snap = side.snapshot;
    const QString discountKey = QStringLiteral("detail-discount-tile");
    const BigInt money = r.moneyMinor;
    if (recordTypeOf(r.type) == RecordType::transfer) {
        const QString out = snap ? normalizeCurrency(snap->sc).value_or(kCny) : currencyOf(assets, r.fromAssetId).value_or(kCny);
        std::optional<QString> snapIn = snap ? normalizeCurrency(snap->ac) : std::nullopt;
        const QString in = snapIn ? *snapIn : currencyOf(assets, r.toAssetId).value_or(out);
        const QString inPrefix = (out == kCny && in == kCny) ? QString() : in + QLatin1Char(' ');
        BigInt inAmount = (snap && snap->am) ? *snap->am : (out == in ? BigInt(money + discount) : money);
        if (discount > 0) {
            rows << textRow(QStringLiteral("转出实扣"), prefixOf(out) + fmt(money));
            rows << textRow(QStringLiteral("转入到账"), inPrefix + fmt(inAmount));
            rows << textRow(QStringLiteral("优惠"), prefixOf(out) + fmt(discount), discountKey);
        } else if (out != in && snap && snap->am) {
            rows << textRow(QStringLiteral("转入金额"), in + QLatin1Char(' ') + fmt(*snap->am));
        }
        if (!(out == kCny && in == kCny) && snap && snap->bm)
            rows << textRow(QStringLiteral("折算本位币"), QStringLiteral("CNY ") + fmt(absOf(*snap->bm)));
        return;
    }
    if (recordTypeOf(r.type) == RecordType::repayment) {
        const QString principal = snap ? normalizeCurrency(snap->sc).value_or(kCny) : currencyOf(assets, r.toAssetId).value_or(kCny);
        std::optional<QString> snapFunding = snap ? normalizeCurrency(snap->ac) : std::nullopt;
        const QString funding = snapFunding ? *snapFunding : currencyOf(assets, r.fromAssetId).value_or(kCny);
        const QString principalPrefix = (principal == kCny && funding == kCny) ? QString() : principal + QLatin1Char(' ');
        const BigInt principalAmount = snap ? absOf(snap->sm) : BigInt(absOf(money) + discount);
        if (discount > 0) {
            rows << textRow(QStringLiteral("冲抵本金"), principalPrefix + fmt(principalAmount));
            rows << textRow(QStringLiteral("实扣金额"), prefixOf(funding) + fmt(absOf(money)));
            rows << textRow(QStringLiteral("优惠"), prefixOf(funding) + fmt(discount), discountKey);
        } else if (principal != funding && snap) {
            rows << textRow(QStringLiteral("原币金额"), principal + QLatin1Char(' ') + fmt(absOf(snap->sm)));
        }
        if (funding != kCny && snap && snap->bm)
            rows << textRow(QStringLiteral("折算本位币"), QStringLiteral("CNY ") + fmt(absOf(*snap->bm)));
        return;
    }
    if (snap) {
        const QString source = normalizeCurrency(snap->sc).value_or(kCny);
        const QString account = normalizeCurrency(snap->ac).value_or(origin);
        const BigInt sm = absOf(snap->sm);
        const BigInt net = sm > discount ? BigInt(sm - discount) : BigInt(0);
        if (source != account)
            rows << textRow(QStringLiteral("原币金额"), source + QLatin1Char(' ') + fmt(net));
        if (account != kCny && snap->bm)
            rows << textRow(QStringLiteral("折算本位币"), QStringLiteral("CNY ") + fmt(absOf(*snap->bm)));
    }
    if (discount > 0) {
        const QString c = snap ? normalizeCurrency(snap->sc).value_or(kCny) : origin;
        rows << textRow(QStringLiteral("优惠"), prefixOf(c) + fmt(discount), discountKey);
    }
}

void accountRows(const db::LedgerRecord& r, const std::vector<db::Asset>& assets,
    const std::vector<LabelAccount>& accounts, QVariantList& rows)
{
    const QString loanItem = QStringLiteral("借贷项目");
    const QString funds = QStringLiteral("资金账户");
    const bool interestIn = recordTypeOf(r.type) == RecordType::loanInterest && r.subType == RecordSubType::incoming;
    const bool interestOut = recordTypeOf(r.type) == RecordType::loanInterest && r.subType == RecordSubType::outgoing;
    if (recordTypeOf(r.type) == RecordType::transfer) {
        rows << accountRow(QStringLiteral("转出"), r.fromAssetId, assets, accounts);
        rows << accountRow(QStringLiteral("转入"), r.toAssetId, assets, accounts);
    } else if (recordTypeOf(r.type) == RecordType::borrowing || recordTypeOf(r.type) == RecordType::collection || interestIn) {
        rows << accountRow(loanItem, r.fromAssetId, assets, accounts);
        rows << accountRow(funds, r.toAssetId, assets, accounts);
    } else if (recordTypeOf(r.type) == RecordType::lending || recordTypeOf(r.type) == RecordType::repayment || interestOut) {
        rows << accountRow(funds, r.fromAssetId, assets, accounts);
        rows << accountRow(loanItem, r.toAssetId, assets, accounts);
    } else if (recordTypeOf(r.type) == RecordType::reimbursableExpense) {
        rows << accountRow(QStringLiteral("账户"), effectiveReimburseAssetId(r.fromAssetId, r.assetId), assets, accounts);
    } else if (recordTypeOf(r.type) == RecordType::balanceAdjustment) {
        rows << accountRow(QStringLiteral("账户"), r.fromAssetId, assets, accounts);
    } else {
        rows << accountRow(QStringLiteral("账户"), r.assetId, assets, accounts);
    }
}

QString numbered(const QString& base, int count, int index, const QString& tail)
{
    if (count == 1)
        return base + tail;
    return base + QStringLiteral(" #") + QString::number(index + 1) + tail;
}

} // namespace

QString resolveOriginCurrency(const db::LedgerRecord& record, const std::optional<CurrencySnapshot>& snapshot,
    const std::vector<db::Asset>& assets)
{
    if (snapshot)
        if (auto ac = normalizeCurrency(snapshot->ac))
            return *ac;
    const qint64 own = recordTypeOf(record.type) == RecordType::reimbursableExpense
        ? effectiveReimburseAssetId(record.fromAssetId, record.assetId) : record.assetId;
    if (own == kNoAccount)
        return kCny;
    return currencyOf(assets, own).value_or(kCny);
}

BigInt linkAmountInOriginCurrency(const LinkedBill& link, const QString& originCurrency)
{
    if (link.am && normalizeCurrency(link.ac) == originCurrency)
        return *link.am;
    return link.lbm;
}

RecordDetailView buildRecordDetailView(const RecordDetailInputs& in)
{
    RecordDetailView view;
    if (!in.record)
        return view;
    view.missing = false;
    const db::LedgerRecord& r = *in.record;
    const SideData side(r);
    view.sideDataError = side.error;
    const bool damaged = !side.error.isEmpty();

    std::vector<CategoryMeta> metas;
    for (const auto& c : in.categories)
        metas.push_back(categoryMetaOf(c));
    std::vector<LabelAccount> accounts;
    for (const auto& a : in.assets)
        accounts.push_back(labelAccountOf(a));
    const RecordLabel label = recordLabelOf(r, metas, accounts);

    // Facts of the record.
    std::optional<QString> originId;
    if (side.refunds && side.refunds->originId)
        originId = side.refunds->originId;
    else if (side.reimbursements && side.reimbursements->originId)
        originId = side.reimbursements->originId;
    const bool linkChild = originId && !originId->trimmed().isEmpty();
    QString advanceOrigin;
    if (auto it = side.extra.raw().find(kSettlementOriginKey); it != side.extra.raw().end() && it->is_string())
        advanceOrigin = sidejson::stringOf(*it).trimmed();
    const auto installmentKey = parseInstallmentRecordKey(r.installment);
    const bool generatedLock = isInstallmentGeneratedRecord(r.installment) || isAdvanceSettlementChildRecord(side.extra)
        || in.link.savingsPlanId || in.link.fixedDepositHost;
    const bool advance = recordTypeOf(r.type) == RecordType::advanceIncome || recordTypeOf(r.type) == RecordType::advanceExpense;
    const bool settled = advance && side.extra.advance().has_value();
    QStringList settlements = in.link.advanceSettlementChildIds;
    if (auto it = side.extra.raw().find("adbi_settled_id"); it != side.extra.raw().end() && it->is_string()) {
        const QString id = sidejson::stringOf(*it).trimmed();
        if (!id.isEmpty() && !settlements.contains(id))
            settlements << id;
    }
    RecordOwners owners;
    owners.savingsPlan = in.link.savingsPlanId.has_value();
    owners.fixedDeposit = in.link.fixedDepositHost.has_value();
    owners.settlementRecords = !settlements.isEmpty();
    const RecordLocks locks = locksOf(RecordFacts::of(r, owners));
    const bool generatedFee = locks.holds(RecordLock::transferFee);
    const bool editable = !damaged && offers(locks, RecordAction::edit);
    const bool copyable = !damaged && offers(locks, RecordAction::copy);
    const bool refundable = !damaged && !linkChild && !generatedLock && r.moneyMinor > 0
        && (recordTypeOf(r.type) == RecordType::expense || recordTypeOf(r.type) == RecordType::income || recordTypeOf(r.type) == RecordType::reimbursableExpense);
    const QString origin = resolveOriginCurrency(r, side.snapshot, in.assets);
    view.originCurrency = origin;
    BigInt refunded = 0;
    if (side.refunds)
        for (const auto& l : side.refunds->links)
            refunded += linkAmountInOriginCurrency(l, origin);
    BigInt reimbursed = 0;
    if (side.reimbursements)
        for (const auto& l : side.reimbursements->links)
            reimbursed += linkAmountInOriginCurrency(l, origin);
    BigInt base = r.moneyMinor;
    if (side.snapshot && side.snapshot->am && normalizeCurrency(side.snapshot->ac) == origin)
        base = *side.snapshot->am;
    const BigInt discount = (r.discountMinor && *r.discountMinor > 0) ? BigInt(*r.discountMinor) : BigInt(0);
    const db::RecordCategory* category = findCategory(in.categories, r.recordCatId);
    const db::RecordCategory* parent = category && category->parentCatId != kNoCategory
        ? findCategory(in.categories, category->parentCatId) : nullptr;
    const bool shownAsRefund = (recordTypeOf(r.type) == RecordType::expense || recordTypeOf(r.type) == RecordType::income) && r.moneyMinor < 0
        && !isInstallmentGeneratedRecord(r.installment);

    // Header.
    QString avatarLabel;
    if (category)
        avatarLabel = parent ? parent->name + QStringLiteral(" · ") + category->name : category->name;
    QString color;
    if (category && category->colorFill && !category->colorFill->trimmed().isEmpty())
        color = *category->colorFill;
    else if (parent && parent->colorFill)
        color = *parent->colorFill;
    view.header = {
        { QStringLiteral("type"), r.type },
        { QStringLiteral("subType"), r.subType },
        { QStringLiteral("typeName"), recordTypeNameOrBill(recordTypeOf(r.type)) },
        { QStringLiteral("amountText"), label.amountText },
        { QStringLiteral("title"), label.title },
        { QStringLiteral("categoryLabel"), avatarLabel },
        { QStringLiteral("categoryIcon"), category ? category->icon : QString() },
        { QStringLiteral("parentIcon"), parent ? parent->icon : QString() },
        { QStringLiteral("color"), color },
        { QStringLiteral("refundLook"), shownAsRefund },
    };

    // Field rows.
    view.rows << QVariantMap { { QStringLiteral("kind"), QStringLiteral("category") },
        { QStringLiteral("label"), QStringLiteral("分类/说明") }, { QStringLiteral("value"), label.title } };
    accountRows(r, in.assets, accounts, view.rows);
    view.rows << textRow(QStringLiteral("时间"),
        ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(r.recordTime, Qt::LocalTime)));
    if (advance) {
        QString state = QStringLiteral("已结算");
        if (!settled)
            state = settlements.isEmpty() ? QStringLiteral("待结算（暂不计入收支与余额）")
                                          : QStringLiteral("部分结算中（剩余待结暂不计入收支与余额）");
        view.rows << textRow(QStringLiteral("状态"), state, QStringLiteral("detail-advance-state"));
    }
    if (!in.tags.empty()) {
        QVariantList chips;
        for (const auto& t : in.tags)
            chips << QVariantMap { { QStringLiteral("id"), t.tagId }, { QStringLiteral("name"), t.name },
                { QStringLiteral("color"), t.color.value_or(QString()) } };
        view.rows << QVariantMap { { QStringLiteral("kind"), QStringLiteral("tags") },
            { QStringLiteral("label"), QStringLiteral("标签") }, { QStringLiteral("tags"), chips } };
    }
    currencyRows(r, side, in.assets, origin, discount, view.rows);
    if (!r.remark.isEmpty())
        view.rows << textRow(QStringLiteral("备注"), r.remark);
    try {
        if (auto location = recordExtraLocation(side.extra)) {
            if (!location->name().isEmpty() || !location->simpleName().isEmpty() || location->latitude()
                || location->longitude()) {
                QString text = location->displayLabel();
                if (auto detail = location->detailAddress())
                    text += QStringLiteral("（") + *detail + QStringLiteral("）");
                view.rows << textRow(QStringLiteral("地点"), text, QStringLiteral("detail-location-tile"));
            }
        }
    } catch (const Failure&) {
    }
    try {
        const QStringList images = parseRecordImages(r.images);
        if (!images.isEmpty())
            view.rows << QVariantMap { { QStringLiteral("kind"), QStringLiteral("images") },
                { QStringLiteral("label"), QStringLiteral("图片") },
                { QStringLiteral("value"), QString::number(images.size()) + QStringLiteral(" 张") },
                { QStringLiteral("key"), QStringLiteral("detail-attachment-strip") },
                { QStringLiteral("images"), images } };
    } catch (const Failure&) {
    }

    // Links card.
    view.refundedTotal = refunded;
    view.reimbursedTotal = reimbursed;
    BigInt pending = base - refunded - reimbursed;
    view.pendingReimbursement = pending < 0 ? BigInt(0) : pending;
    view.linksShown = r.excludeExIn || r.excludeBudget || refunded > 0 || recordTypeOf(r.type) == RecordType::reimbursableExpense;
    if (r.excludeExIn)
        view.linkRows << textRow(QStringLiteral("不计入收支"), QString());
    if (r.excludeBudget)
        view.linkRows << textRow(QStringLiteral("不计入预算"), QString());
    if (refunded > 0)
        view.linkRows << textRow(QStringLiteral("已退款"), fmt(refunded), QStringLiteral("refunded"));
    if (recordTypeOf(r.type) == RecordType::reimbursableExpense) {
        QVariantMap row = textRow(QStringLiteral("已报销"), fmt(reimbursed), QStringLiteral("reimbursed"));
        row[QStringLiteral("secondLine")] = QStringLiteral("待报销 ") + fmt(view.pendingReimbursement);
        view.linkRows << row;
    }

    // Related records.
    auto linkButtons = [&](const std::optional<BillLinks>& links, const QString& base, const QString& keyPrefix) {
        if (!links)
            return;
        const int count = int(links->links.size());
        for (int i = 0; i < count; ++i) {
            const auto& l = links->links[size_t(i)];
            const QString amount = QStringLiteral("（") + fmt(linkAmountInOriginCurrency(l, origin)) + QStringLiteral("）");
            view.viewButtons.push_back({ numbered(base, count, i, amount), keyPrefix + l.lbid, l.lbid, QString() });
        }
    };
    linkButtons(side.refunds, QStringLiteral("查看退款记录"), QStringLiteral("view-refund-child-"));
    linkButtons(side.reimbursements, QStringLiteral("查看报销收款记录"), QStringLiteral("view-reimburse-child-"));
    for (int i = 0; i < settlements.size(); ++i)
        view.viewButtons.push_back({ numbered(QStringLiteral("查看关联结算账单"), int(settlements.size()), i, QString()),
            QStringLiteral("view-advance-child-") + settlements[i], settlements[i], QString() });
    if (linkChild)
        view.viewButtons.push_back({ QStringLiteral("查看原账单"), QStringLiteral("view-origin"), *originId, QString() });
    if (!advanceOrigin.isEmpty())
        view.viewButtons.push_back({ QStringLiteral("查看原预收/预支单"), QStringLiteral("view-advance-origin"), advanceOrigin, QString() });
    if (installmentKey)
        view.viewButtons.push_back({ QStringLiteral("查看所属分期计划"), QStringLiteral("view-installment-plan"), QString(),
            QStringLiteral("/installments/") + QString::number(installmentKey->installmentId) });
    if (in.link.savingsPlanId)
        view.viewButtons.push_back({ QStringLiteral("查看所属存钱计划"), QStringLiteral("view-savings-plan"), QString(),
            QStringLiteral("/savings/") + QString::number(*in.link.savingsPlanId) });
    if (in.link.fixedDepositHost)
        view.viewButtons.push_back({ QStringLiteral("查看所属定期存款"), QStringLiteral("view-fixed-deposit"), QString(),
            QStringLiteral("/deposits?assetId=") + QString::number(in.link.fixedDepositHost->hostAssetId) });

    // Actions.
    if (generatedFee && side.feeLink) {
        view.actions.feeParentId = side.feeLink->tfobid.trimmed();
    } else {
        view.actions.settle = !damaged && advance && !settled;
        view.actions.refund = refundable;
        view.actions.reimburse = !damaged && recordTypeOf(r.type) == RecordType::reimbursableExpense && !generatedLock;
        view.actions.edit = editable;
        view.actions.copy = copyable;
        view.actions.remove = !in.link.isDeleteLocked;
    }
    view.linkPreselectedAssetId = recordTypeOf(r.type) == RecordType::reimbursableExpense
        ? effectiveReimburseAssetId(r.fromAssetId, r.assetId) : r.assetId;
    view.advanceIncome = recordTypeOf(r.type) == RecordType::advanceIncome;
    return view;
}

QVariantMap RecordDetailView::toVariant() const
{
    QVariantList buttons;
    for (const auto& b : viewButtons)
        buttons << QVariantMap { { QStringLiteral("text"), b.text }, { QStringLiteral("key"), b.key },
            { QStringLiteral("recordId"), b.recordId }, { QStringLiteral("route"), b.route } };
    return {
        { QStringLiteral("missing"), missing },
        { QStringLiteral("sideDataError"), sideDataError },
        { QStringLiteral("header"), header },
        { QStringLiteral("rows"), rows },
        { QStringLiteral("linksShown"), linksShown },
        { QStringLiteral("linkRows"), linkRows },
        { QStringLiteral("viewButtons"), buttons },
        { QStringLiteral("feeParentId"), actions.feeParentId },
        { QStringLiteral("canSettle"), actions.settle },
        { QStringLiteral("canRefund"), actions.refund },
        { QStringLiteral("canReimburse"), actions.reimburse },
        { QStringLiteral("canEdit"), actions.edit },
        { QStringLiteral("canCopy"), actions.copy },
        { QStringLiteral("canDelete"), actions.remove },
        { QStringLiteral("advanceIncome"), advanceIncome },
    };
}

} // namespace zm

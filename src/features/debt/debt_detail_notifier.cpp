#include "features/debt/debt_detail_notifier.h"
#include "features/framework/backup_sync.h"

#include "core/failure.h"
#include "domain/debt/debt_amount.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_types.h"
#include "ui/kit/amount_text.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QUuid>

#include <utility>

namespace zm::debt {

namespace {

Json moneyJson(const Money& m) { return m.toJson(); }

std::optional<ledger::CurrencySnapshot> validDebtSnapshot(const db::LedgerRecord& r)
{
    try {
        auto s = ledger::RecordExtra::parse(r.extraInfo).currency();
        if (s && s->isValid())
            return s;
    } catch (const Failure&) {}
    return std::nullopt;
}

// The record's funding account: the target for 5, 8 and incoming interest,
// else the source; -1 when that is the loan itself.
qint64 fundingIdOf(const db::LedgerRecord& r, qint64 loanId)
{
    const ledger::RecordType t = ledger::recordTypeOf(r.type);
    const bool toSide = t == ledger::RecordType::borrowing || t == ledger::RecordType::collection
        || (t == ledger::RecordType::loanInterest && r.subType == ledger::RecordSubType::incoming);
    const qint64 id = toSide ? r.toAssetId : r.fromAssetId;
    return id == loanId ? ledger::kNoAccount : id;
}

QString localDayText(qint64 ms) { return ui::formatDate(QDateTime::fromMSecsSinceEpoch(ms).date()); }

} // namespace

QString debtRecordTypeLabel(qint64 type, qint64 subType)
{
    const ledger::RecordType t = ledger::recordTypeOf(type);
    if (!ledger::isKnownRecordType(t))
        return QStringLiteral("流水");
    return ledger::recordTypeDisplayLabel(t, subType);
}

DebtDetailNotifier::DebtDetailNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

DebtDetailNotifier::~DebtDetailNotifier() { m_action.ownerGone(); }

void DebtDetailNotifier::setDebtId(int id)
{
    if (m_debtId == id)
        return;
    m_debtId = id;
    emit changed();
}

void DebtDetailNotifier::setGrouped(bool grouped)
{
    if (m_grouped == grouped)
        return;
    m_grouped = grouped;
    rebuild();
}

void DebtDetailNotifier::followInputs()
{
    inputs().follow(debtDetailViewProvider(m_debtId));
    inputs().follow(debtFundingAccountsProvider);
    inputs().follow(booksProvider);
    inputs().follow(rateTableProvider);
}

void DebtDetailNotifier::inputsChanged()
{
    m_error = inputs().errorMessage();
    const auto snapshot =
        container() ? container()->snapshot(debtDetailViewProvider(m_debtId), false) : fw::ProviderSnapshot();
    m_loading = !snapshot.hasValue && m_error.isEmpty();
    m_view = inputs().valueOf(debtDetailViewProvider(m_debtId)).value_or(std::nullopt);
    m_funding = inputs().valueOf(debtFundingAccountsProvider).value_or(std::vector<db::Asset>());
    m_books = inputs().valueOf(booksProvider).value_or(std::vector<db::AccountBook>());
    rebuild();
}

QString DebtDetailNotifier::loanCurrency() const
{
    return m_view ? ledger::normalizeCurrency(m_view->asset.currency).value_or(ledger::kAnchorCurrency)
                  : ledger::kAnchorCurrency;
}

DebtDetailNotifier::RowContext DebtDetailNotifier::rowContext() const
{
    RowContext context;
    if (!m_view)
        return context;
    context.loanId = m_view->asset.id;
    context.loanCurrency = loanCurrency();
    context.mask = inputs().amountMask().value_or(account::AmountMask());
    context.accountNames = m_view->accountNames;
    context.accountCurrencies = m_view->accountCurrencies;
    context.bookNames = m_view->bookNames;
    return context;
}

QVariantMap DebtDetailNotifier::recordMap(const db::LedgerRecord& r, const RowContext& context) const
{
    const qint64 loanId = context.loanId;
    const QString& loan = context.loanCurrency;
    const qint64 funding = fundingIdOf(r, loanId);
    const bool hidden = context.mask.hidesAny({loanId, funding});
    QStringList parts{localDayText(r.recordTime)};
    if (funding == ledger::kNoAccount)
        parts << QStringLiteral("无关联账户");
    else
        parts << context.accountNames.value(funding, QStringLiteral("账户#%1").arg(funding));
    parts << context.bookNames.value(r.accountBookId, QStringLiteral("账本"));
    if (!r.remark.isEmpty())
        parts << r.remark;
    const auto snapshot = validDebtSnapshot(r);
    BigInt amount = r.moneyMinor;
    if (snapshot && ledger::normalizeCurrency(snapshot->sourceCurrency).value_or(QString()) == loan)
        amount = snapshot->sourceMinor;
    QString discountLine;
    if (r.type == ledger::recordTypeCode(ledger::RecordType::repayment) && r.discountMinor && *r.discountMinor > 0) {
        if (hidden) {
            discountLine = QStringLiteral("优惠 ") + ui::maskedText() + QStringLiteral(" · 实扣 ") + ui::maskedText();
        } else {
            const BigInt paid = snapshot && snapshot->accountMinor ? *snapshot->accountMinor : BigInt(r.moneyMinor);
            QString c = snapshot && ledger::normalizeCurrency(snapshot->accountCurrency)
                ? *ledger::normalizeCurrency(snapshot->accountCurrency)
                : funding == ledger::kNoAccount ? loan
                                                : context.accountCurrencies.value(funding, ledger::kAnchorCurrency);
            const QString prefix = c != loan ? c + QLatin1Char(' ') : QString();
            discountLine = QStringLiteral("优惠 ") + prefix + ui::formatMinor(*r.discountMinor)
                + QStringLiteral(" · 实扣 ") + prefix + ui::formatMinor(paid);
        }
    }
    return QVariantMap{{QStringLiteral("id"), r.recordId},
                       {QStringLiteral("label"), debtRecordTypeLabel(r.type, r.subType)},
                       {QStringLiteral("subtitle"), parts.join(QStringLiteral(" · "))},
                       {QStringLiteral("discountLine"), discountLine},
                       {QStringLiteral("amount"), ui::amountText(amount, hidden)}};
}

void DebtDetailNotifier::rebuild()
{
    m_summary.clear();
    if (m_view) {
        const db::Asset& a = m_view->asset;
        const DebtDetailMetrics& m = m_view->metrics;
        const bool borrowed = a.subType == ledger::kLoanSubTypeBorrowed;
        const bool hidden = inputs().amountMask().value_or(account::AmountMask()).hides(a.id);
        QVariantList pills{borrowed ? QStringLiteral("借入（应付）") : QStringLiteral("借出（应收）")};
        QString dates;
        if (m.loanInfo.startDate > 0) {
            dates = QStringLiteral("借款日期：") + localDayText(m.loanInfo.startDate);
            if (m.loanInfo.endDate >= 1)
                dates += QStringLiteral(" · 到期日期：") + localDayText(m.loanInfo.endDate);
        }
        m_summary = QVariantMap{
            {QStringLiteral("name"), a.name},
            {QStringLiteral("borrowed"), borrowed},
            {QStringLiteral("settled"), a.status == ledger::kAccountSettled},
            {QStringLiteral("currency"), a.currency ? QVariant(*a.currency) : QVariant()},
            {QStringLiteral("counted"), m.counted},
            {QStringLiteral("remaining"), ui::amountText(m.remainingMinor, hidden)},
            {QStringLiteral("progress"), ui::amountText(m.progressText, hidden)},
            {QStringLiteral("permille"), hidden ? 0 : m.progressPermille},
            {QStringLiteral("total"), ui::amountText(m.totalPrincipalMinor, hidden)},
            {QStringLiteral("repaid"), ui::amountText(m.repaidMinor, hidden)},
            {QStringLiteral("interest"), ui::amountText(m.totalInterestMinor, hidden)},
            {QStringLiteral("dates"), dates},
            {QStringLiteral("remark"), a.remark.value_or(QString())},
        };
    }
    rebuildRecords();
    emit changed();
}

void DebtDetailNotifier::rebuildRecords()
{
    m_records.clear();
    m_groups.clear();
    RowContext context = rowContext();
    if (!(context == m_rowContext)) {
        m_madeRows.clear();
        m_rowContext = std::move(context);
    }
    if (!m_view) {
        m_madeRows.clear();
        return;
    }
    QHash<QString, MadeRow> made;
    made.reserve(qsizetype(m_view->records.size()));
    QHash<QString, int> groupIndex;
    std::vector<std::pair<QString, QVariantList>> groups;
    for (const db::LedgerRecord& r : std::as_const(m_view->records)) {
        const auto earlier = m_madeRows.constFind(r.recordId);
        const bool unchanged = earlier != m_madeRows.cend() && (earlier->record == &r || *earlier->record == r);
        QVariantMap map = unchanged ? earlier->map : recordMap(r, m_rowContext);
        const QString label = map.value(QStringLiteral("label")).toString();
        int group = groupIndex.value(label, -1);
        if (group < 0) {
            group = int(groups.size());
            groupIndex.insert(label, group);
            groups.emplace_back(label, QVariantList());
        }
        groups[size_t(group)].second << map;
        m_records << map;
        made.insert(r.recordId, MadeRow{&r, std::move(map)});
    }
    m_madeRows = std::move(made);
    m_madeFrom = m_view->records;
    for (auto& [label, list] : groups) {
        const QString title = label + QStringLiteral(" (%1)").arg(list.size());
        m_groups << QVariantMap{{QStringLiteral("label"), label},
                                {QStringLiteral("records"), std::move(list)},
                                {QStringLiteral("title"), title}};
    }
}

QVariantList DebtDetailNotifier::fundingOptions(qint64 keepId) const
{
    QVariantList out{QVariantMap{{QStringLiteral("value"), -1},
                                 {QStringLiteral("label"), QStringLiteral("不关联资金账户")},
                                 {QStringLiteral("tileKey"), QStringLiteral("debt_funding_option_none")}}};
    const bool listed =
        std::any_of(m_funding.begin(), m_funding.end(), [&](const db::Asset& a) { return a.id == keepId; });
    if (keepId != ledger::kNoAccount && !listed && m_view)
        out << QVariantMap{
            {QStringLiteral("value"), keepId},
            {QStringLiteral("label"), m_view->accountNames.value(keepId, QStringLiteral("账户#%1").arg(keepId))}};
    for (const db::Asset& a : m_funding)
        out << QVariantMap{{QStringLiteral("value"), a.id},
                           {QStringLiteral("label"), a.name},
                           {QStringLiteral("tileKey"), QStringLiteral("debt_funding_option_%1").arg(a.id)}};
    return out;
}

QVariantMap DebtDetailNotifier::repaySetup(bool interestOnly) const
{
    if (!m_view)
        return {};
    const bool borrowed = m_view->asset.subType == ledger::kLoanSubTypeBorrowed;
    const QString loan = loanCurrency();
    qint64 book = inputs().currentBookId().value_or(ledger::kDefaultBookId);
    const auto& bound = m_view->boundBookIds;
    if (!bound.empty() && std::find(bound.begin(), bound.end(), book) == bound.end())
        book = bound.front();
    QVariantList books;
    for (const db::AccountBook& b : m_books)
        books << QVariantMap{{QStringLiteral("value"), b.id}, {QStringLiteral("label"), b.name}};
    if (!m_books.empty() && std::none_of(m_books.begin(), m_books.end(), [&](const auto& b) { return b.id == book; }))
        book = m_books.front().id;
    const QString interestKind = borrowed ? QStringLiteral("利息支出 (") : QStringLiteral("利息收入 (");
    return QVariantMap{
        {QStringLiteral("title"),
         interestOnly   ? QStringLiteral("记录纯利息")
             : borrowed ? QStringLiteral("记录还款")
                        : QStringLiteral("记录收款")},
        {QStringLiteral("borrowed"), borrowed},
        {QStringLiteral("interestOnly"), interestOnly},
        {QStringLiteral("loanCurrency"), loan},
        {QStringLiteral("principalLabel"),
         (borrowed ? QStringLiteral("归还本金 (") : QStringLiteral("收回本金 (")) + loan + QStringLiteral(")")},
        {QStringLiteral("interestLabel"),
         interestKind + loan + (interestOnly ? QString() : QStringLiteral("，可选")) + QStringLiteral(")")},
        {QStringLiteral("addLabel"),
         (borrowed ? QStringLiteral("追加借入本金 (") : QStringLiteral("追加借出本金 (")) + loan + QStringLiteral(")")},
        {QStringLiteral("addTitle"), borrowed ? QStringLiteral("追加借入") : QStringLiteral("追加借出")},
        {QStringLiteral("initialPrincipal"), ui::formatMinor(m_view->metrics.remainingMinor)},
        {QStringLiteral("books"), books},
        {QStringLiteral("initialBookId"), book},
        {QStringLiteral("funding"), fundingOptions(ledger::kNoAccount)},
    };
}

QVariantMap DebtDetailNotifier::addPrincipalSetup() const { return repaySetup(false); }

QVariantMap debtOverRepaymentQuestion(bool borrowed, const QString& loanCurrency, const BigInt& principalMinor,
                                      const BigInt& remainingMinor)
{
    const BigInt remaining = remainingMinor < 0 ? BigInt(0) : remainingMinor;
    if (principalMinor <= remaining)
        return {};
    const QString sign = debtMoneySign(loanCurrency);
    const QString typed = ui::formatCurrencyMinor(principalMinor, sign);
    const QString owed = ui::formatCurrencyMinor(remaining, sign);
    const QString excess = ui::formatCurrencyMinor(principalMinor - remaining, sign);
    const QString kind = borrowed ? QStringLiteral("归还本金") : QStringLiteral("收回本金");
    return QVariantMap{
        {QStringLiteral("title"), borrowed ? QStringLiteral("还款超过剩余本金") : QStringLiteral("收款超过剩余本金")},
        {QStringLiteral("message"),
         kind + QLatin1Char(' ') + typed + QStringLiteral(" 超过剩余本金 ") + owed + QStringLiteral("，多出的 ")
             + excess + QStringLiteral(" 也会记入，借贷将标记为已结清。确定保存吗？")},
    };
}

QVariantMap DebtDetailNotifier::overRepaymentQuestion(const QString& principalText) const
{
    if (!m_view)
        return {};
    const QString loan = loanCurrency();
    try {
        const Money principal = parseDebtAmount(principalText, loan);
        return debtOverRepaymentQuestion(m_view->asset.subType == ledger::kLoanSubTypeBorrowed, loan, principal.units(),
                                         m_view->metrics.remainingMinor);
    } catch (const Failure&) {
        return {};
    }
}

const db::LedgerRecord* DebtDetailNotifier::findRecord(const QString& id) const
{
    if (!m_view)
        return nullptr;
    for (const db::LedgerRecord& r : std::as_const(m_view->records)) {
        if (r.recordId == id)
            return &r;
    }
    return nullptr;
}

QVariantMap DebtDetailNotifier::editRecordSetup(const QString& recordId) const
{
    const db::LedgerRecord* r = findRecord(recordId);
    if (!r)
        return {};
    const QString loan = loanCurrency();
    const qint64 funding = fundingIdOf(*r, m_view->asset.id);
    const auto snapshot = validDebtSnapshot(*r);
    const BigInt amount = snapshot && ledger::normalizeCurrency(snapshot->sourceCurrency).value_or(QString()) == loan
        ? snapshot->sourceMinor
        : BigInt(r->moneyMinor);
    QString discount;
    if (r->discountMinor && *r->discountMinor > 0)
        discount = ui::formatMinor(*r->discountMinor);
    else if (snapshot && snapshot->discountAccountMinor && *snapshot->discountAccountMinor > 0)
        discount = ui::formatMinor(*snapshot->discountAccountMinor);
    return QVariantMap{
        {QStringLiteral("title"), QStringLiteral("编辑") + debtRecordTypeLabel(r->type, r->subType)},
        {QStringLiteral("loanCurrency"), loan},
        {QStringLiteral("amount"), ui::formatMinor(amount)},
        {QStringLiteral("discount"), discount},
        {QStringLiteral("remark"), r->remark},
        {QStringLiteral("fundingId"), funding},
        {QStringLiteral("funding"), fundingOptions(funding)},
        {QStringLiteral("discountAllowed"),
         m_view->asset.subType == ledger::kLoanSubTypeBorrowed
             && r->type == ledger::recordTypeCode(ledger::RecordType::repayment)},
    };
}

QString DebtDetailNotifier::fundingCurrencyOf(int fundingId) const
{
    if (fundingId == ledger::kNoAccount)
        return loanCurrency();
    for (const db::Asset& a : m_funding) {
        if (a.id == fundingId)
            return ledger::normalizeCurrency(a.currency).value_or(ledger::kAnchorCurrency);
    }
    return m_view ? m_view->accountCurrencies.value(fundingId, ledger::kAnchorCurrency) : ledger::kAnchorCurrency;
}

QVariantMap DebtDetailNotifier::discountPreview(const QString& discountText, const QString& principalText,
                                                int fundingId) const
{
    const auto rates = inputs().valueOf(rateTableProvider);
    const auto preview = buildRepayDiscountPreview(loanCurrency(), discountText, fundingCurrencyOf(fundingId),
                                                   principalText, rates ? &*rates : nullptr);
    if (!preview)
        return {};
    return QVariantMap{{QStringLiteral("text"), preview->text}, {QStringLiteral("isError"), preview->isError}};
}

QCoro::Task<bool> DebtDetailNotifier::runDialog(std::function<QCoro::Task<>(std::shared_ptr<DebtService>)> write)
{
    fw::ProviderContainer* c = container();
    std::function<QCoro::Task<>()> body = [this, c, write]() -> QCoro::Task<> {
        if (!c)
            throw Failure(FailureCode::cancelled, QStringLiteral("操作未完成，请重试。"));
        std::shared_ptr<DebtService> service = co_await m_action.step(c->read(debtServiceProvider));
        co_await m_action.step(write(service));
        emit dialogFinished(true, QString());
    };
    // The dialog shows the refusal; the page keeps no message of it.
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        m_action.clearError();
        emit dialogFinished(false, failureMessageOf(e));
    };
    const bool ok = co_await m_action.run(std::move(body), std::move(failed));
    co_return ok;
}

QCoro::Task<bool> DebtDetailNotifier::submitRepayAsync(DebtRepayForm v)
{
    const qint64 loanId = m_debtId;
    const QString loan = loanCurrency();
    const bool interestOnly = v.interestOnly;
    const qint64 fundingId = v.fundingId;
    const QString fundingCurrency = fundingCurrencyOf(int(fundingId));
    std::function<QCoro::Task<>(std::shared_ptr<DebtService>)> write =
        [this, v, loanId, loan, interestOnly, fundingId,
         fundingCurrency](std::shared_ptr<DebtService> s) -> QCoro::Task<> {
        DebtRepayment r;
        r.debtId = loanId;
        r.principal = interestOnly ? Money::zero(loan) : parseDebtAmount(v.principal, loan);
        r.interest = parseDebtAmount(v.interest, loan);
        if (v.hasDiscount) {
            const Money d = parseDebtAmount(v.discount, fundingCurrency);
            if (!d.isZero())
                r.discount = d;
        }
        r.bookId = v.bookId;
        r.fundingAccountId = fundingId;
        r.excludeInterestFromBudget = v.excludeBudget;
        r.recordTimeMs = qint64(v.dateMs);
        r.remark = v.remark;
        const Json payload =
            Json::array({"repay-dialog", loanId, moneyJson(r.principal), moneyJson(r.interest),
                         r.discount ? moneyJson(*r.discount) : Json(), r.recordTimeMs, r.bookId, r.fundingAccountId,
                         r.excludeInterestFromBudget, r.remark.toStdString(), fw::freshUuid().toStdString()});
        const QString id = m_commandIds.forPayload(payload);
        co_await s->recordRepayment(id, r);
    };
    const bool ok = co_await runDialog(std::move(write));
    co_return ok;
}

QCoro::Task<bool> DebtDetailNotifier::submitAddPrincipalAsync(DebtPrincipalForm v)
{
    const qint64 loanId = m_debtId;
    const QString loan = loanCurrency();
    std::function<QCoro::Task<>(std::shared_ptr<DebtService>)> write =
        [this, v, loanId, loan](std::shared_ptr<DebtService> s) -> QCoro::Task<> {
        DebtPrincipalAddition a;
        a.debtId = loanId;
        a.amount = parseDebtAmount(v.amount, loan);
        a.bookId = v.bookId;
        a.fundingAccountId = v.fundingId;
        a.recordTimeMs = qint64(v.dateMs);
        a.remark = v.remark;
        const Json payload = Json::array({"add-principal", loanId, moneyJson(a.amount), a.recordTimeMs, a.bookId,
                                          a.fundingAccountId, a.remark.toStdString(), fw::freshUuid().toStdString()});
        const QString id = m_commandIds.forPayload(payload);
        co_await s->addPrincipal(id, a);
    };
    const bool ok = co_await runDialog(std::move(write));
    co_return ok;
}

QCoro::Task<bool> DebtDetailNotifier::submitEditRecordAsync(DebtRecordEditForm v)
{
    const QString loan = loanCurrency();
    const qint64 fundingId = v.fundingId;
    const QString fundingCurrency = fundingCurrencyOf(int(fundingId));
    std::function<QCoro::Task<>(std::shared_ptr<DebtService>)> write =
        [this, v, loan, fundingId, fundingCurrency](std::shared_ptr<DebtService> s) -> QCoro::Task<> {
        DebtRecordEdit e;
        e.recordId = v.recordId;
        e.amount = parseDebtAmount(v.amount, loan);
        if (v.hasDiscount) {
            const Money d = parseDebtAmount(v.discount, fundingCurrency);
            if (!d.isZero())
                e.discount = d;
        }
        e.fundingAccountId = fundingId;
        e.remark = v.remark;
        const Json payload = Json::array({"edit-rec", e.recordId.toStdString(), moneyJson(e.amount),
                                          e.discount ? moneyJson(*e.discount) : Json(), e.fundingAccountId,
                                          e.remark.toStdString(), fw::freshUuid().toStdString()});
        const QString id = m_commandIds.forPayload(payload);
        co_await s->updateDebtRecord(id, e);
    };
    const bool ok = co_await runDialog(std::move(write));
    co_return ok;
}

void DebtDetailNotifier::submitRepay(const DebtRepayForm& form) { submitRepayAsync(form); }
void DebtDetailNotifier::submitAddPrincipal(const DebtPrincipalForm& form) { submitAddPrincipalAsync(form); }
void DebtDetailNotifier::submitEditRecord(const DebtRecordEditForm& form) { submitEditRecordAsync(form); }

QCoro::Task<> DebtDetailNotifier::runScreenWrite(ScreenWrite write, std::function<void()> done)
{
    fw::ProviderContainer* c = container();
    std::function<QCoro::Task<>()> body = [this, c, write, done]() -> QCoro::Task<> {
        if (!c)
            co_return;
        std::shared_ptr<DebtService> s = co_await m_action.step(c->read(debtServiceProvider));
        co_await m_action.step(write(s));
        if (done)
            done();
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit this->failed(failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(failed));
}

QCoro::Task<> DebtDetailNotifier::deleteRecordAsync(QString recordId)
{
    ScreenWrite write = [this, recordId](std::shared_ptr<DebtService> s) -> QCoro::Task<> {
        const QString id = m_commandIds.forPayload(Json::array({"del-rec", recordId.toStdString()}));
        co_await s->deleteDebtRecord(id, recordId);
    };
    std::function<void()> done;
    co_await runScreenWrite(std::move(write), std::move(done));
}

QCoro::Task<> DebtDetailNotifier::recalibrateAsync()
{
    const qint64 loanId = m_debtId;
    ScreenWrite write = [this, loanId](std::shared_ptr<DebtService> s) -> QCoro::Task<> {
        const QString id = m_commandIds.forPayload(Json::array({"recal", loanId, fw::freshUuid().toStdString()}));
        co_await s->recalibrateDebt(id, loanId);
    };
    std::function<void()> done = [this] { emit message(QStringLiteral("余额校准完成")); };
    co_await runScreenWrite(std::move(write), std::move(done));
}

QCoro::Task<> DebtDetailNotifier::settleAsync()
{
    const qint64 loanId = m_debtId;
    ScreenWrite write = [this, loanId](std::shared_ptr<DebtService> s) -> QCoro::Task<> {
        const QString id = m_commandIds.forPayload(Json::array({"settle", loanId, fw::freshUuid().toStdString()}));
        co_await s->settleDebt(id, loanId);
    };
    std::function<void()> done = [this] { emit message(QStringLiteral("已标记为已结清")); };
    co_await runScreenWrite(std::move(write), std::move(done));
}

QCoro::Task<> DebtDetailNotifier::reopenAsync()
{
    const qint64 loanId = m_debtId;
    ScreenWrite write = [this, loanId](std::shared_ptr<DebtService> s) -> QCoro::Task<> {
        const QString id = m_commandIds.forPayload(Json::array({"reopen", loanId, fw::freshUuid().toStdString()}));
        co_await s->reopenDebt(id, loanId);
    };
    std::function<void()> done = [this] { emit message(QStringLiteral("已恢复借贷状态")); };
    co_await runScreenWrite(std::move(write), std::move(done));
}

QCoro::Task<> DebtDetailNotifier::deleteDebtAsync()
{
    const qint64 loanId = m_debtId;
    ScreenWrite write = [this, loanId](std::shared_ptr<DebtService> s) -> QCoro::Task<> {
        const QString id = m_commandIds.forPayload(Json::array({"delete-debt", loanId}));
        co_await s->deleteDebt(id, loanId);
    };
    std::function<void()> done = [this] { emit deleted(); };
    co_await runScreenWrite(std::move(write), std::move(done));
}

void DebtDetailNotifier::deleteRecord(const QString& recordId) { deleteRecordAsync(recordId); }
void DebtDetailNotifier::recalibrate() { recalibrateAsync(); }
void DebtDetailNotifier::settle() { settleAsync(); }
void DebtDetailNotifier::reopen() { reopenAsync(); }
void DebtDetailNotifier::deleteDebt() { deleteDebtAsync(); }

} // namespace zm::debt

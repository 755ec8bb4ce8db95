/*
 * Turns the live view of one loan into the summary, record rows and dialog setups of its detail
 * page, and passes the page's writes to DebtService. followInputs registers the sources,
 * inputsChanged copies their values into members, and rebuild derives the shown state and signals
 * what differs. A write is a coroutine handed to runDialog or runScreenWrite; both run it through
 * the shared m_action and report the outcome by signals. No write changes the held view itself:
 * new values come in through the followed inputs.
 */
#include "features/debt/debt_detail_notifier.h"
#include "core/dropped.h"
#include "features/backup/backup_public.h"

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

// Damaged extra info makes the parse throw. That is counted and then treated like a record without
// a snapshot, so one bad record loses its currency details and the rest of the list still builds.
// A snapshot that parses but is not valid also gives nullopt, uncounted. The callers then use the
// record's moneyMinor.
std::optional<ledger::CurrencySnapshot> validDebtSnapshot(const db::LedgerRecord& r)
{
    try {
        auto s = ledger::RecordExtra::parse(r.extraInfo).currency();
        if (s && s->isValid())
            return s;
    } catch (const Failure&) {
        countDropped(DropReason::damagedData);
    }
    return std::nullopt;
}

// The record's funding account: the target for 5, 8 and incoming interest,
// else the source; -1 when that is the loan itself.
qint64 fundingIdOf(const db::LedgerRecord& r, qint64 loanId)
{
    // With loan 12, a repayment from account 3 reads the source and gives 3, and a collection into
    // account 3 reads the target and gives 3 as well. A repayment whose source is 12 itself gives
    // kNoAccount.
    const ledger::RecordType t = ledger::recordTypeOf(r.type);
    const bool toSide = t == ledger::RecordType::borrowing || t == ledger::RecordType::collection
        || (t == ledger::RecordType::loanInterest && r.subType == ledger::RecordSubType::incoming);
    const qint64 id = toSide ? r.toAssetId : r.fromAssetId;
    return id == loanId ? ledger::kNoAccount : id;
}

// The day is taken in the local time zone: 16:30 UTC already belongs to the next day at UTC+8.
QString localDayText(qint64 ms) { return ui::formatDate(QDateTime::fromMSecsSinceEpoch(ms).date()); }

} // namespace

QString debtRecordTypeLabel(qint64 type, qint64 subType)
{
    const ledger::RecordType t = ledger::recordTypeOf(type);
    // A type code outside the known ones still gets a label. rebuildRecords groups by label, so
    // records of all unknown types end up in one group.
    if (!ledger::isKnownRecordType(t))
        return QStringLiteral("流水");
    return ledger::recordTypeDisplayLabel(t, subType);
}

DebtDetailNotifier::DebtDetailNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

// The bodies and failure handlers given to m_action capture this, so the action is told of the
// owner's end while the members still exist.
DebtDetailNotifier::~DebtDetailNotifier() { m_action.ownerGone(); }

void DebtDetailNotifier::setDebtId(int id)
{
    if (m_debtId == id)
        return;
    m_debtId = id;
    emit debtIdChanged();
}

void DebtDetailNotifier::setGrouped(bool grouped)
{
    if (m_grouped == grouped)
        return;
    m_grouped = grouped;
    emit groupedChanged();
    rebuild();
}

void DebtDetailNotifier::followInputs()
{
    // The view provider is chosen by the id held at this moment, so the id has to be set before
    // the inputs are followed.
    inputs().follow(debtDetailViewProvider(m_debtId));
    inputs().follow(debtFundingAccountsProvider);
    inputs().follow(booksProvider);
    inputs().follow(rateTableProvider);
}

void DebtDetailNotifier::inputsChanged()
{
    const QString error = inputs().errorMessage();
    const auto snapshot =
        container() ? container()->snapshot(debtDetailViewProvider(m_debtId), false) : fw::ProviderSnapshot();
    // Loading means neither a value nor an error so far. An error therefore ends the loading state
    // even if no value ever came.
    const bool loading = !snapshot.hasValue && error.isEmpty();
    // Read before m_view is replaced below. The old state is compared with the new one, so a loan
    // that disappears emits statusChanged even when the error and loading flags stay the same.
    const bool wasMissing = missing();
    // The value is itself optional. No value yet and a value that says there is no such loan both
    // leave m_view empty; m_loading tells them apart.
    m_view = inputs().valueOf(debtDetailViewProvider(m_debtId)).value_or(std::nullopt);
    if (error != m_error || loading != m_loading || wasMissing != (!loading && !m_view)) {
        m_error = error;
        m_loading = loading;
        emit statusChanged();
    }
    m_funding = inputs().valueOf(debtFundingAccountsProvider).value_or(std::vector<db::Asset>());
    m_books = inputs().valueOf(booksProvider).value_or(std::vector<db::AccountBook>());
    rebuild();
}

// The currency in which the dialogs' principal and interest are read and labelled. The anchor
// currency stands in when there is no view or the stored code does not normalize.
QString DebtDetailNotifier::loanCurrency() const
{
    return m_view ? ledger::normalizeCurrency(m_view->asset.currency).value_or(ledger::kAnchorCurrency)
                  : ledger::kAnchorCurrency;
}

// Collects everything that recordRow uses apart from the record itself. rebuildRecords compares
// contexts to decide whether rows made earlier may be kept, so a new input of recordRow has to be
// added here too; read from elsewhere, it would leave old rows on the page after it changed.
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

DebtRecordRow DebtDetailNotifier::recordRow(const db::LedgerRecord& r, const RowContext& context) const
{
    const qint64 loanId = context.loanId;
    const QString& loan = context.loanCurrency;
    const qint64 funding = fundingIdOf(r, loanId);
    // Masking either the loan or the funding account hides the amounts, since the same sum
    // concerns both.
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
    // The snapshot's source amount wins if it is in the loan's currency. For a USD loan with
    // moneyMinor 71000, a USD snapshot of 10000 shows 10000, while a EUR snapshot or none shows
    // 71000.
    BigInt amount = r.moneyMinor;
    if (snapshot && ledger::normalizeCurrency(snapshot->sourceCurrency).value_or(QString()) == loan)
        amount = snapshot->sourceMinor;
    QString discountLine;
    if (r.type == ledger::recordTypeCode(ledger::RecordType::repayment) && r.discountMinor && *r.discountMinor > 0) {
        if (hidden) {
            discountLine = QStringLiteral("优惠 ") + ui::maskedText() + QStringLiteral(" · 实扣 ") + ui::maskedText();
        } else {
            const BigInt paid = snapshot && snapshot->accountMinor ? *snapshot->accountMinor : BigInt(r.moneyMinor);
            // The discount and the sum paid are in the funding side's currency: the snapshot's
            // account currency if it normalizes, the loan's without a funding account, else the
            // currency known for that account. The code is printed only where it differs from the
            // loan's, so a CNY payment on a USD loan is marked and a USD one is not.
            QString c = snapshot && ledger::normalizeCurrency(snapshot->accountCurrency)
                ? *ledger::normalizeCurrency(snapshot->accountCurrency)
                : funding == ledger::kNoAccount ? loan
                                                : context.accountCurrencies.value(funding, ledger::kAnchorCurrency);
            const QString prefix = c != loan ? c + QLatin1Char(' ') : QString();
            discountLine = QStringLiteral("优惠 ") + prefix + ui::formatMinor(*r.discountMinor)
                + QStringLiteral(" · 实扣 ") + prefix + ui::formatMinor(paid);
        }
    }
    DebtRecordRow out;
    out.id = r.recordId;
    out.label = debtRecordTypeLabel(r.type, r.subType);
    out.subtitle = parts.join(QStringLiteral(" · "));
    out.discountLine = discountLine;
    out.amount = ui::amountText(amount, hidden);
    return out;
}

// Rebuilds the summary and the rows; emits the signal of each that changed.
void DebtDetailNotifier::rebuild()
{
    DebtDetailSummary summary;
    if (m_view) {
        const db::Asset& a = m_view->asset;
        const DebtDetailMetrics& m = m_view->metrics;
        const bool borrowed = a.subType == ledger::kLoanSubTypeBorrowed;
        const bool hidden = inputs().amountMask().value_or(account::AmountMask()).hides(a.id);
        QString dates;
        if (m.loanInfo.startDate > 0) {
            dates = QStringLiteral("借款日期：") + localDayText(m.loanInfo.startDate);
            // The due date is looked at only when there is a start date; a loan with just an end
            // date shows neither.
            if (m.loanInfo.endDate >= 1)
                dates += QStringLiteral(" · 到期日期：") + localDayText(m.loanInfo.endDate);
        }
        summary.valid = true;
        summary.name = a.name;
        summary.borrowed = borrowed;
        summary.settled = a.status == ledger::kAccountSettled;
        summary.currency = a.currency.value_or(QString());
        summary.counted = m.counted;
        summary.remaining = ui::amountText(m.remainingMinor, hidden);
        summary.progress = ui::amountText(m.progressText, hidden);
        // The permille is a number that cannot be masked like the texts, so a hidden loan reports
        // 0 and its progress does not show through.
        summary.permille = hidden ? 0 : int(m.progressPermille);
        summary.total = ui::amountText(m.totalPrincipalMinor, hidden);
        summary.repaid = ui::amountText(m.repaidMinor, hidden);
        summary.interest = ui::amountText(m.totalInterestMinor, hidden);
        summary.dates = dates;
        summary.remark = a.remark.value_or(QString());
    }
    if (summary != m_summary) {
        m_summary = std::move(summary);
        emit summaryChanged();
    }
    // rebuildRecords refills both members, so the earlier lists are held here for comparison. One
    // signal covers the two, as they are always rebuilt together.
    const QList<DebtRecordRow> records = m_records;
    const QList<DebtRecordGroup> groups = m_groups;
    rebuildRecords();
    if (records != m_records || groups != m_groups)
        emit recordsChanged();
}

// Fills the flat list and the groups in one pass over the records, making a row anew only if its
// record or the shared context changed. It emits nothing; rebuild compares the result and signals.
void DebtDetailNotifier::rebuildRecords()
{
    m_records.clear();
    m_groups.clear();
    RowContext context = rowContext();
    // A different context, such as a switched amount mask or a renamed account, can change any
    // row, so all rows made earlier are dropped.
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
    QList<DebtRecordGroup> groups;
    for (const db::LedgerRecord& r : std::as_const(m_view->records)) {
        const auto earlier = m_madeRows.constFind(r.recordId);
        // The same address is a quick proof that the record is unchanged; otherwise the contents
        // are compared, so a reloaded but equal record also keeps its row.
        const bool unchanged = earlier != m_madeRows.cend() && (earlier->record == &r || *earlier->record == r);
        DebtRecordRow row = unchanged ? earlier->row : recordRow(r, m_rowContext);
        // Groups appear in the order in which their labels first occur, and records keep their
        // order inside them. Labels X, Y, X give group X with two rows and then Y with one.
        int group = groupIndex.value(row.label, -1);
        if (group < 0) {
            group = int(groups.size());
            groupIndex.insert(row.label, group);
            DebtRecordGroup added;
            added.label = row.label;
            groups << added;
        }
        groups[group].records << row;
        m_records << row;
        made.insert(r.recordId, MadeRow{&r, std::move(row)});
    }
    // Only records of this pass are in the new map, so rows of deleted records are forgotten with
    // the old one.
    m_madeRows = std::move(made);
    // The made rows hold pointers to records of this list, so the list is kept beside them. It is
    // replaced after the loop because the loop still compares against the earlier records.
    m_madeFrom = m_view->records;
    // The title carries the number of records, which is known only once the loop is done.
    for (DebtRecordGroup& g : groups)
        g.title = g.label + QStringLiteral(" (%1)").arg(g.records.size());
    m_groups = std::move(groups);
}

QList<ui::OptionValue> DebtDetailNotifier::fundingOptions(qint64 keepId) const
{
    const auto option = [](qint64 value, const QString& label, const QString& tileKey) {
        ui::OptionValue o;
        o.value = int(value);
        o.label = label;
        o.tileKey = tileKey;
        return o;
    };
    QList<ui::OptionValue> out{
        option(ledger::kNoAccount, QStringLiteral("不关联资金账户"), QStringLiteral("debt_funding_option_none"))};
    const bool listed =
        std::any_of(m_funding.begin(), m_funding.end(), [&](const db::Asset& a) { return a.id == keepId; });
    // An edited record may use an account that is not among the funding choices. It is added under
    // its known name, so that the dialog can show the current choice; the listed test prevents a
    // second entry for the same account.
    if (keepId != ledger::kNoAccount && !listed && m_view)
        out << option(keepId, m_view->accountNames.value(keepId, QStringLiteral("账户#%1").arg(keepId)), QString());
    for (const db::Asset& a : m_funding)
        out << option(a.id, a.name, QStringLiteral("debt_funding_option_%1").arg(a.id));
    return out;
}

DebtMoneySetup DebtDetailNotifier::repaySetup(bool interestOnly) const
{
    if (!m_view)
        return {};
    const bool borrowed = m_view->asset.subType == ledger::kLoanSubTypeBorrowed;
    const QString loan = loanCurrency();
    // The preselected book is the current one, unless the loan is bound to books and this is not
    // among them; then the first bound book is taken. A choice absent from the loaded books gives
    // way to the first of those. With current book 2, bound books 4 and 7 and loaded books 2 and
    // 4, the result is 4.
    qint64 book = inputs().currentBookId().value_or(ledger::kDefaultBookId);
    const auto& bound = m_view->boundBookIds;
    if (!bound.empty() && std::find(bound.begin(), bound.end(), book) == bound.end())
        book = bound.front();
    QList<ui::OptionValue> books;
    for (const db::AccountBook& b : m_books) {
        ui::OptionValue o;
        o.value = int(b.id);
        o.label = b.name;
        books << o;
    }
    if (!m_books.empty() && std::none_of(m_books.begin(), m_books.end(), [&](const auto& b) { return b.id == book; }))
        book = m_books.front().id;
    const QString interestKind = borrowed ? QStringLiteral("利息支出 (") : QStringLiteral("利息收入 (");
    DebtMoneySetup out;
    out.title = interestOnly ? QStringLiteral("记录纯利息")
        : borrowed           ? QStringLiteral("记录还款")
                             : QStringLiteral("记录收款");
    out.borrowed = borrowed;
    out.interestOnly = interestOnly;
    out.loanCurrency = loan;
    out.principalLabel =
        (borrowed ? QStringLiteral("归还本金 (") : QStringLiteral("收回本金 (")) + loan + QStringLiteral(")");
    out.interestLabel =
        interestKind + loan + (interestOnly ? QString() : QStringLiteral("，可选")) + QStringLiteral(")");
    out.addLabel =
        (borrowed ? QStringLiteral("追加借入本金 (") : QStringLiteral("追加借出本金 (")) + loan + QStringLiteral(")");
    out.addTitle = borrowed ? QStringLiteral("追加借入") : QStringLiteral("追加借出");
    out.initialPrincipal = ui::formatMinor(m_view->metrics.remainingMinor);
    out.books = books;
    out.initialBookId = int(book);
    out.funding = fundingOptions(ledger::kNoAccount);
    return out;
}

// The setup carries the labels of both dialogs, so the one for adding principal is the plain
// repayment setup.
DebtMoneySetup DebtDetailNotifier::addPrincipalSetup() const { return repaySetup(false); }

DebtQuestion debtOverRepaymentQuestion(bool borrowed, const QString& loanCurrency, const BigInt& principalMinor,
                                       const BigInt& remainingMinor)
{
    // A negative remainder counts as 0, so the excess never exceeds the typed sum. Against 10000
    // remaining, 12000 asks about an excess of 2000 and 10000 asks nothing; against -500, a
    // payment of 300 has an excess of 300, not 800.
    const BigInt remaining = remainingMinor < 0 ? BigInt(0) : remainingMinor;
    if (principalMinor <= remaining)
        return {};
    const QString sign = debtMoneySign(loanCurrency);
    const QString typed = ui::formatCurrencyMinor(principalMinor, sign);
    const QString owed = ui::formatCurrencyMinor(remaining, sign);
    const QString excess = ui::formatCurrencyMinor(principalMinor - remaining, sign);
    const QString kind = borrowed ? QStringLiteral("归还本金") : QStringLiteral("收回本金");
    DebtQuestion out;
    out.title = borrowed ? QStringLiteral("还款超过剩余本金") : QStringLiteral("收款超过剩余本金");
    out.message = kind + QLatin1Char(' ') + typed + QStringLiteral(" 超过剩余本金 ") + owed
        + QStringLiteral("，多出的 ") + excess + QStringLiteral(" 也会记入，借贷将标记为已结清。确定保存吗？");
    return out;
}

DebtQuestion DebtDetailNotifier::overRepaymentQuestion(const QString& principalText) const
{
    if (!m_view)
        return {};
    const QString loan = loanCurrency();
    try {
        const Money principal = parseDebtAmount(principalText, loan);
        return debtOverRepaymentQuestion(m_view->asset.subType == ledger::kLoanSubTypeBorrowed, loan, principal.units(),
                                         m_view->metrics.remainingMinor);
    } catch (const Failure&) {
        // Text that does not parse raises no question here. submitRepayAsync parses it again, and
        // that failure reaches the dialog as its message.
        return {};
    }
}

// The pointer leads into the held view and is good only until inputsChanged replaces that view, so
// callers use it at once and do not store it.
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

DebtRecordSetup DebtDetailNotifier::editRecordSetup(const QString& recordId) const
{
    const db::LedgerRecord* r = findRecord(recordId);
    if (!r)
        return {};
    const QString loan = loanCurrency();
    const qint64 funding = fundingIdOf(*r, m_view->asset.id);
    const auto snapshot = validDebtSnapshot(*r);
    // The same choice as in recordRow, so the dialog opens with the amount that the row shows.
    const BigInt amount = snapshot && ledger::normalizeCurrency(snapshot->sourceCurrency).value_or(QString()) == loan
        ? snapshot->sourceMinor
        : BigInt(r->moneyMinor);
    QString discount;
    // The discount stored on the record comes first and the snapshot's is the fallback. If neither
    // is above 0, the field starts empty.
    if (r->discountMinor && *r->discountMinor > 0)
        discount = ui::formatMinor(*r->discountMinor);
    else if (snapshot && snapshot->discountAccountMinor && *snapshot->discountAccountMinor > 0)
        discount = ui::formatMinor(*snapshot->discountAccountMinor);
    DebtRecordSetup out;
    out.title = QStringLiteral("编辑") + debtRecordTypeLabel(r->type, r->subType);
    out.loanCurrency = loan;
    out.amount = ui::formatMinor(amount);
    out.discount = discount;
    out.remark = r->remark;
    out.fundingId = int(funding);
    out.funding = fundingOptions(funding);
    out.discountAllowed = m_view->asset.subType == ledger::kLoanSubTypeBorrowed
        && r->type == ledger::recordTypeCode(ledger::RecordType::repayment);
    return out;
}

// Gives the currency in which a discount is typed. discountPreview and the submit methods all ask
// here, so the preview and the saved value read the text alike. An account that is no longer a
// funding choice is looked up in the view's own currencies.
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

DebtDiscountLine DebtDetailNotifier::discountPreview(const QString& discountText, const QString& principalText,
                                                     int fundingId) const
{
    const auto rates = inputs().valueOf(rateTableProvider);
    // Rates that have not arrived are passed as null, and the preview is still asked for. The
    // pointer leads to the local copy and serves this call only.
    const auto preview = buildRepayDiscountPreview(loanCurrency(), discountText, fundingCurrencyOf(fundingId),
                                                   principalText, rates ? &*rates : nullptr);
    if (!preview)
        return {};
    DebtDiscountLine out;
    out.shown = true;
    out.text = preview->text;
    out.isError = preview->isError;
    return out;
}

QCoro::Task<bool> DebtDetailNotifier::runDialog(std::function<QCoro::Task<>(std::shared_ptr<DebtService>)> write)
{
    fw::ProviderContainer* c = container();
    // The captures of a coroutine lambda live in the function object and not in the coroutine's
    // frame, so body holds its own copy of write instead of a reference.
    std::function<QCoro::Task<>()> body = [this, c, write]() -> QCoro::Task<> {
        // Without a container there is no service to ask. Throwing sends this through the failure
        // handler, so the waiting dialog still gets its dialogFinished.
        if (!c)
            throw Failure(FailureCode::cancelled, QStringLiteral("操作未完成，请重试。"));
        std::shared_ptr<DebtService> service = co_await m_action.step(c->read(debtServiceProvider));
        co_await m_action.step(write(service));
        // Reached only if both steps above finished without throwing, so success is reported after
        // the write and not at its start.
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

// The form is taken by value because the coroutine outlives the call that started it. Loan,
// currency and funding account are fixed before the first wait, so a later change of the page's
// inputs cannot redirect a write under way.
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
        // An interest-only entry has a principal of zero in the loan's currency, whatever text the
        // principal field still holds.
        r.principal = interestOnly ? Money::zero(loan) : parseDebtAmount(v.principal, loan);
        r.interest = parseDebtAmount(v.interest, loan);
        if (v.hasDiscount) {
            const Money d = parseDebtAmount(v.discount, fundingCurrency);
            // A typed discount of zero is the same as none: the field stays unset and the payload
            // carries null.
            if (!d.isZero())
                r.discount = d;
        }
        r.bookId = v.bookId;
        r.fundingAccountId = fundingId;
        r.excludeInterestFromBudget = v.excludeBudget;
        r.recordTimeMs = qint64(v.dateMs);
        r.remark = v.remark;
        // The fresh UUID makes each submission's payload distinct, so two repayments with
        // identical entries on the same day remain two commands. The amounts are parsed before
        // this point; text that fails to parse ends the write before an id is requested.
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
        // Parsed inside the write, which runs within runDialog's body. A Failure thrown here
        // reaches its handler and the dialog; thrown before runDialog, it would bypass both.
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
            // The discount is read in the currency of the account chosen in the form, which may
            // differ from the one the record had before.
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

// These wrappers drop the returned task. A QCoro task starts at once and runs on without its
// handle, and the outcome reaches QML through signals.
void DebtDetailNotifier::submitRepay(const DebtRepayForm& form) { submitRepayAsync(form); }
void DebtDetailNotifier::submitAddPrincipal(const DebtPrincipalForm& form) { submitAddPrincipalAsync(form); }
void DebtDetailNotifier::submitEditRecord(const DebtRecordEditForm& form) { submitEditRecordAsync(form); }

// The counterpart of runDialog for actions on the page itself: a failure is emitted as a message
// through failed, m_action's error is not cleared here, and done runs only after a write that
// succeeded.
QCoro::Task<> DebtDetailNotifier::runScreenWrite(ScreenWrite write, std::function<void()> done)
{
    fw::ProviderContainer* c = container();
    std::function<QCoro::Task<>()> body = [this, c, write, done]() -> QCoro::Task<> {
        // Unlike in runDialog no dialog is waiting for an answer, so a missing container ends the
        // action silently.
        if (!c)
            co_return;
        std::shared_ptr<DebtService> s = co_await m_action.step(c->read(debtServiceProvider));
        co_await m_action.step(write(s));
        if (done)
            done();
    };
    // The handler has the same name as the signal, so this-> is needed to reach the signal.
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit this->failed(failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(failed));
}

QCoro::Task<> DebtDetailNotifier::deleteRecordAsync(QString recordId)
{
    ScreenWrite write = [this, recordId](std::shared_ptr<DebtService> s) -> QCoro::Task<> {
        // No UUID here: deleting the same record twice builds the same payload, unlike the
        // submissions above.
        const QString id = m_commandIds.forPayload(Json::array({"del-rec", recordId.toStdString()}));
        co_await s->deleteDebtRecord(id, recordId);
    };
    // An empty done means that a successful deletion emits no message of its own.
    std::function<void()> done;
    co_await runScreenWrite(std::move(write), std::move(done));
}

QCoro::Task<> DebtDetailNotifier::recalibrateAsync()
{
    // The id is captured now, so the write stays with this loan even if setDebtId changes the
    // page's id while the service is awaited.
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
        // As with a record's deletion the payload has no UUID, so repeated requests for one loan
        // build equal payloads.
        const QString id = m_commandIds.forPayload(Json::array({"delete-debt", loanId}));
        co_await s->deleteDebt(id, loanId);
    };
    // deleted is emitted only once the service has finished; after a failure the page gets failed
    // instead.
    std::function<void()> done = [this] { emit deleted(); };
    co_await runScreenWrite(std::move(write), std::move(done));
}

void DebtDetailNotifier::deleteRecord(const QString& recordId) { deleteRecordAsync(recordId); }
void DebtDetailNotifier::recalibrate() { recalibrateAsync(); }
void DebtDetailNotifier::settle() { settleAsync(); }
void DebtDetailNotifier::reopen() { reopenAsync(); }
void DebtDetailNotifier::deleteDebt() { deleteDebtAsync(); }

} // namespace zm::debt

/*
 * Turns a set of bill ids into a form setup, previews a typed amount against it and writes the
 * receipt through the ledger service. New ids, a new mode and a changed view lead to
 * inputsChanged, which fills m_rows and m_setup once, from the first view that holds a wanted
 * pending bill. From then on preview and submission work on these copies, so the amounts stay
 * those the form opened with. A submission runs inside m_action, whose busy state and error text
 * the screen reads, and success is told by submitted.
 */
#include "features/reimburse/reimburse_sheet_notifier.h"

#include "core/failure.h"
#include "data/ledger/ledger_service.h"
#include "features/framework/account_picker_entry.h"
#include "ui/kit/display_format.h"

#include <QSet>

namespace zm::reimburse {

ReimburseSheetNotifier::ReimburseSheetNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit actionChanged(); })
{}

void ReimburseSheetNotifier::followInputs() { inputs().follow(reimburseViewProvider); }

void ReimburseSheetNotifier::setBillIds(const QStringList& ids)
{
    // Once the setup is ready, new ids are dropped without a signal, so an open form cannot change
    // its bills.
    if (ids == m_billIds || m_setup.ready)
        return;
    m_billIds = ids;
    emit setupChanged();
    // The view may already have a value and send no further change, so the build is tried here as
    // well.
    inputsChanged();
}

void ReimburseSheetNotifier::setBatch(bool batch)
{
    // The mode shapes the title, the summary and the initial amount, so it must be set before ids
    // and view have both arrived.
    if (batch == m_batch || m_setup.ready)
        return;
    m_batch = batch;
    emit setupChanged();
    inputsChanged();
}

// Takes the bills from the first view that holds them; later views change
// nothing of an open form.
void ReimburseSheetNotifier::inputsChanged()
{
    if (m_setup.ready || m_billIds.isEmpty())
        return;
    const std::optional<ReimburseViewData> view = inputs().valueOf(reimburseViewProvider);
    if (!view)
        return;
    // The rows keep the view's order, not that of the ids, and repeated ids count once. An id that
    // is not pending is left out: three ids with one settled give a count of 2.
    const QSet<QString> wanted(m_billIds.begin(), m_billIds.end());
    std::vector<ReimburseBillRowView> rows;
    for (const ReimburseBillRowView& row : view->rows->pendingRows) {
        if (wanted.contains(row.item.recordId()))
            rows.push_back(row);
    }
    // The form stays not ready, and the next change of the view tries again.
    if (rows.empty())
        return;
    QSet<qint64> books;
    BigInt total = 0;
    for (const ReimburseBillRowView& row : rows) {
        books.insert(row.item.accountBookId());
        total += row.item.pendingMinor();
    }
    // The first bill gives currency and symbol for the whole form, and the total adds minor units
    // without conversion, so a batch must hold one currency.
    const ReimburseBillRowView& first = rows.front();
    const std::vector<db::Asset> offered =
        assetsForCurrencyAndBooks(view->accounts, view->assetBooks, first.item.currencyCode(), books);
    ReimburseSheetSetup setup;
    setup.ready = true;
    setup.symbol = first.currencySymbol;
    setup.count = int(rows.size());
    for (const db::Asset& a : offered)
        setup.accounts << accountPickerEntry(a);
    // Picked from the offered accounts alone, so the proposal is in the list, or -1 when the list
    // is empty.
    setup.proposedAssetId = pickDefaultReceivingAssetId(offered);
    if (m_batch) {
        setup.title = QStringLiteral("合并报销（%1 笔）").arg(rows.size());
        setup.summary = QStringLiteral("按各笔剩余待报金额全额结清，合计入账 ") + setup.symbol + ui::formatMinor(total);
    } else {
        setup.title = QStringLiteral("登记报销款");
        setup.summary =
            first.title + QStringLiteral(" · 待报 ") + setup.symbol + ui::formatMinor(first.item.pendingMinor());
        if (first.item.isPartial())
            setup.summary += QStringLiteral("（原垫付 ") + setup.symbol + ui::formatMinor(first.item.advanceMinor())
                + QStringLiteral("）");
        setup.initialAmount = minorDecimalText(first.item.pendingMinor());
    }
    // Both members are set before the signal, so a handler that calls preview at once finds its
    // bill.
    m_rows = std::move(rows);
    m_setup = setup;
    emit setupChanged();
}

ReimbursePreviewLine ReimburseSheetNotifier::preview(const QString& amountText) const
{
    ReimbursePreviewLine line;
    if (m_batch || m_rows.empty())
        return line;
    const std::optional<Money> amount = tryParsePositiveAmount(amountText);
    if (!amount)
        return line;
    const ReimburseBillItem& item = m_rows.front().item;
    const ReimburseAmountPreview p =
        computeReimbursePreview(item.reimbursedMinor(), m_setup.symbol, amount->units(), item.advanceMinor());
    line.text = p.text;
    line.full = p.kind == ReimbursePreviewKind::full;
    line.overage = p.kind == ReimbursePreviewKind::overage;
    return line;
}

void ReimburseSheetNotifier::submit(const QString& amountText, qint64 assetId, const QDateTime& date,
                                    const QString& remark)
{
    submitAsync(amountText, assetId, date, remark);
}

// The arguments are taken by value because the caller's references may be gone after the first
// suspension.
QCoro::Task<> ReimburseSheetNotifier::submitAsync(QString amountText, qint64 assetId, QDateTime date, QString remark)
{
    // A second tap while a write runs does nothing, and the front() calls below rely on m_rows not
    // being empty.
    if (m_rows.empty() || m_action.busy())
        co_return;
    if (!m_batch) {
        // A refused amount writes nothing and never shows the form as busy.
        try {
            // Used as a check only; the draft is made from the text again.
            parsePositiveAmount(amountText);
        } catch (const Failure&) {
            m_action.setError(failureMessageOf(std::current_exception()));
            co_return;
        }
    }
    fw::ProviderContainer* c = container();
    const QDateTime now = m_clock();
    const QDate day = date.isValid() ? date.date() : now.date();
    std::function<QCoro::Task<>()> body = [this, c, amountText, assetId, day, remark, now]() -> QCoro::Task<> {
        // Thrown inside the body so that it ends as the action's error, like a refusal by the
        // ledger.
        if (!c)
            throw Failure(FailureCode::cancelled, QStringLiteral("操作未完成，请重试。"));
        std::shared_ptr<ledger::LedgerService> ledger = co_await m_action.step(c->read(ledgerServiceProvider));
        QString message;
        if (m_batch) {
            BatchReimburseForm form;
            for (const ReimburseBillRowView& row : m_rows)
                form.rows.push_back({row.item.recordId(), row.item.pendingMinor()});
            form.currencyCode = m_rows.front().item.currencyCode();
            form.assetId = assetId;
            form.date = day;
            form.remark = remark;
            const ReimburseSubmission<ledger::ReimbursementBatchDraft> s = draftOf(form, now);
            const QString id = m_commandIds.forPayload(s.payload);
            QCoro::Task<QStringList> write = ledger->addReimbursementsBatch(id, s.draft);
            co_await m_action.step(std::move(write));
            // Summed over the same fixed rows as the summary, so both show one total.
            BigInt total = 0;
            for (const ReimburseBillRowView& row : m_rows)
                total += row.item.pendingMinor();
            message =
                QStringLiteral("已合并报销 %1 笔，共 ").arg(m_rows.size()) + m_setup.symbol + ui::formatMinor(total);
        } else {
            const SingleReimburseForm form{m_rows.front().item.recordId(), amountText, assetId, day, remark};
            const ReimburseSubmission<ledger::ChildRecordDraft> s = draftOf(form, now);
            const QString id = m_commandIds.forPayload(s.payload);
            QCoro::Task<QString> write = ledger->addReimbursement(id, form.billId, s.draft);
            co_await m_action.step(std::move(write));
            message = QStringLiteral("已登记报销收款");
        }
        // Reached only after the write has returned; an exception above skips it.
        emit submitted(message);
    };
    co_await m_action.run(std::move(body));
}

} // namespace zm::reimburse

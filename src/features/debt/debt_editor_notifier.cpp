/*
 * Feeds the loan editor its choices and starting values, and writes the finished form as a new or
 * an edited loan. Input changes arrive in inputsChanged, which rebuilds the book, currency and
 * funding options and, for an existing loan, fills the initial form once. Saving turns the page's
 * values into a DebtForm, lets draftOf judge it and passes the resulting draft or edit to
 * DebtService. The funding rows kept from the last input change serve both the currency lookup and
 * the save. A negative loan id means a new loan throughout.
 */
#include "features/debt/debt_editor_notifier.h"
#include "features/backup/backup_public.h"

#include "core/failure.h"
#include "features/debt/debt_form.h"

#include <QPointer>

namespace zm::debt {

namespace {

// The page's form as the form.
DebtForm debtFormOf(const DebtEditorFormValue& v)
{
    DebtForm f;
    f.subType = v.subType;
    f.name = v.name;
    f.principalText = v.principal;
    f.currency = v.currency;
    f.fundingId = v.fundingId;
    f.fundingAmountText = v.fundingAmount;
    for (int id : v.bookIds)
        f.bookIds << id;
    // A negative start keeps DebtForm's own default; 0 is a real date (the epoch) and is copied.
    if (v.startMs >= 0)
        f.startMs = qint64(v.startMs);
    // Any negative end collapses to -1, so -5 and -1 both mean no end date.
    f.endMs = v.endMs >= 0 ? qint64(v.endMs) : -1;
    f.counted = v.counted;
    f.remark = v.remark;
    return f;
}

} // namespace

DebtEditorNotifier::DebtEditorNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

DebtEditorNotifier::~DebtEditorNotifier() { m_action.ownerGone(); }

void DebtEditorNotifier::setDebtId(int id)
{
    if (m_debtId == id)
        return;
    m_debtId = id;
    emit debtIdChanged();
}

void DebtEditorNotifier::followInputs()
{
    inputs().follow(booksProvider);
    inputs().follow(currenciesProvider);
    inputs().follow(debtFundingAccountsProvider);
    // A new loan has no stored row or bound books to follow.
    if (m_debtId >= 0) {
        inputs().follow(debtAssetStreamProvider(m_debtId));
        inputs().follow(debtBoundBookIdsProvider(m_debtId));
    }
}

void DebtEditorNotifier::inputsChanged()
{
    const auto option = [](const QVariant& value, const QString& label, const QString& tileKey) {
        ui::OptionValue o;
        o.value = value;
        o.label = label;
        o.tileKey = tileKey;
        return o;
    };
    const qint64 currentBook = inputs().currentBookId().value_or(ledger::kDefaultBookId);
    QList<ui::OptionValue> books, currencies, funding;
    for (const db::AccountBook& b : inputs().valueOf(booksProvider).value_or(std::vector<db::AccountBook>()))
        books << option(int(b.id), b.name, QStringLiteral("debt_book_chip_%1").arg(b.id));
    for (const db::Currency& c : inputs().valueOf(currenciesProvider).value_or(std::vector<db::Currency>())) {
        const QString code = ledger::normalizeCurrency(c.code).value_or(QString());
        // Codes that don't normalize are dropped, and so is the anchor currency.
        if (!code.isEmpty() && code != ledger::kAnchorCurrency)
            currencies << option(code, c.name + QStringLiteral(" (") + code + QStringLiteral(")"), QString());
    }
    // Replaced on every run, outside the comparison below: an account whose currency alone changed
    // gives equal options, yet the lookup and the save must see the new row.
    m_fundingRows = inputs().valueOf(debtFundingAccountsProvider).value_or(std::vector<db::Asset>());
    for (const db::Asset& a : m_fundingRows)
        funding << option(int(a.id), a.name, QStringLiteral("debt_funding_option_%1").arg(a.id));
    if (currentBook != m_currentBook || books != m_books || currencies != m_currencies || funding != m_funding) {
        m_currentBook = currentBook;
        m_books = std::move(books);
        m_currencies = std::move(currencies);
        m_funding = std::move(funding);
        emit optionsChanged();
    }
    m_loadError = inputs().errorMessage();
    if (m_debtId < 0) {
        m_loading = !inputs().valueOf(booksProvider) && m_loadError.isEmpty();
    } else if (m_loading) {
        const auto asset = inputs().valueOf(debtAssetStreamProvider(m_debtId));
        const auto books = inputs().valueOf(debtBoundBookIdsProvider(m_debtId));
        if (asset && books) {
            m_loading = false;
            // Two levels of optional: the outer one says the stream has delivered, the inner one
            // whether the loan exists.
            if (!*asset) {
                m_loadError = QStringLiteral("借贷项目不存在或已删除");
            } else {
                try {
                    const db::Asset& a = **asset;
                    const LoanInfo info = LoanInfo::parse(a.loanInfo);
                    DebtEditorFormValue initial;
                    for (qint64 id : *books)
                        initial.bookIds << int(id);
                    // A loan bound to no book starts with the current book, which was refreshed
                    // above.
                    if (initial.bookIds.isEmpty())
                        initial.bookIds << int(m_currentBook);
                    initial.subType = int(a.subType);
                    initial.name = a.name;
                    initial.remark = a.remark.value_or(QString());
                    initial.currency = a.currency.value_or(QString());
                    // A stored 0 reads as counted, any other value as not counted.
                    initial.counted = a.isEffectiveAsset == 0;
                    if (info.startDate > 0)
                        initial.startMs = double(info.startDate);
                    if (info.endDate >= 1)
                        initial.endMs = double(info.endDate);
                    m_initial = initial;
                    emit initialChanged();
                } catch (const Failure&) {
                    m_loadError = failureMessageOf(std::current_exception());
                }
            }
        }
    }
    emit statusChanged();
}

QString DebtEditorNotifier::fundingCurrencyOf(int fundingId) const
{
    // The qualifier is needed: the member of the same name hides the free function.
    return debt::fundingCurrencyOf(fundingId, m_fundingRows);
}

QCoro::Task<bool> DebtEditorNotifier::saveAsync(DebtEditorFormValue v)
{
    fw::ProviderContainer* c = container();
    // Judged before the first suspension, so the write uses the funding rows as they were when the
    // user saved.
    const DebtFormOutcome outcome = draftOf(debtFormOf(v), m_debtId, m_fundingRows);
    std::function<QCoro::Task<>()> body = [this, c, outcome]() -> QCoro::Task<> {
        // Thrown inside the body so that a refused form takes the same path through m_action as a
        // failed write.
        if (outcome.kind == DebtFormOutcome::Kind::refused)
            throw Failure(outcome.code, outcome.message);
        if (!c)
            throw Failure(FailureCode::cancelled, QStringLiteral("操作未完成，请重试。"));
        std::shared_ptr<DebtService> s = co_await m_action.step(c->read(debtServiceProvider));
        const QString id = m_commandIds.forPayload(outcome.payload);
        if (outcome.kind == DebtFormOutcome::Kind::edit)
            co_await m_action.step(s->updateDebt(id, outcome.edit));
        else
            co_await m_action.step(s->createDebt(id, outcome.draft));
        emit saved();
    };
    const bool ok = co_await m_action.run(std::move(body));
    co_return ok;
}

// The returned task is dropped; the coroutine holds its own copy of the form, so it doesn't depend
// on the caller's reference after suspending.
void DebtEditorNotifier::save(const DebtEditorFormValue& values) { saveAsync(values); }

} // namespace zm::debt

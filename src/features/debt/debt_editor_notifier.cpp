#include "features/debt/debt_editor_notifier.h"
#include "features/framework/backup_sync.h"

#include "core/failure.h"
#include "domain/debt/debt_amount.h"

#include <QPointer>

namespace zm::debt {

namespace {

QList<qint64> sortedIdsOf(const QVariantList& list)
{
    QList<qint64> ids;
    for (const QVariant& v : list) {
        if (!ids.contains(v.toLongLong()))
            ids << v.toLongLong();
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

Json idsJson(const QList<qint64>& ids)
{
    Json out = Json::array();
    for (qint64 id : ids)
        out.push_back(id);
    return out;
}

} // namespace

DebtEditorNotifier::DebtEditorNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

DebtEditorNotifier::~DebtEditorNotifier() { m_action.ownerGone(); }

void DebtEditorNotifier::setDebtId(int id)
{
    if (m_debtId == id)
        return;
    m_debtId = id;
    emit changed();
}

void DebtEditorNotifier::followInputs()
{
    inputs().follow(booksProvider);
    inputs().follow(currenciesProvider);
    inputs().follow(debtFundingAccountsProvider);
    if (m_debtId >= 0) {
        inputs().follow(debtAssetStreamProvider(m_debtId));
        inputs().follow(debtBoundBookIdsProvider(m_debtId));
    }
}

void DebtEditorNotifier::inputsChanged()
{
    m_currentBook = inputs().currentBookId().value_or(ledger::kDefaultBookId);
    m_books.clear();
    for (const db::AccountBook& b : inputs().valueOf(booksProvider).value_or(std::vector<db::AccountBook>()))
        m_books << QVariantMap{{QStringLiteral("value"), b.id},
                               {QStringLiteral("label"), b.name},
                               {QStringLiteral("tileKey"), QStringLiteral("debt_book_chip_%1").arg(b.id)}};
    m_currencies.clear();
    for (const db::Currency& c : inputs().valueOf(currenciesProvider).value_or(std::vector<db::Currency>())) {
        const QString code = ledger::normalizeCurrency(c.code).value_or(QString());
        if (!code.isEmpty() && code != ledger::kAnchorCurrency)
            m_currencies << QVariantMap{
                {QStringLiteral("value"), code},
                {QStringLiteral("label"), c.name + QStringLiteral(" (") + code + QStringLiteral(")")}};
    }
    m_fundingRows = inputs().valueOf(debtFundingAccountsProvider).value_or(std::vector<db::Asset>());
    m_funding.clear();
    for (const db::Asset& a : m_fundingRows)
        m_funding << QVariantMap{
            {QStringLiteral("id"), a.id},
            {QStringLiteral("value"), a.id},
            {QStringLiteral("name"), a.name},
            {QStringLiteral("label"), a.name},
            {QStringLiteral("tileKey"), QStringLiteral("debt_funding_option_%1").arg(a.id)},
            {QStringLiteral("currency"), ledger::normalizeCurrency(a.currency).value_or(ledger::kAnchorCurrency)}};
    m_loadError = inputs().errorMessage();
    if (m_debtId < 0) {
        m_loading = !inputs().valueOf(booksProvider) && m_loadError.isEmpty();
    } else if (m_loading) {
        const auto asset = inputs().valueOf(debtAssetStreamProvider(m_debtId));
        const auto books = inputs().valueOf(debtBoundBookIdsProvider(m_debtId));
        if (asset && books) {
            m_loading = false;
            if (!*asset) {
                m_loadError = QStringLiteral("借贷项目不存在或已删除");
            } else {
                try {
                    const db::Asset& a = **asset;
                    const LoanInfo info = LoanInfo::parse(a.loanInfo);
                    QVariantList bookIds;
                    for (qint64 id : *books)
                        bookIds << id;
                    if (bookIds.isEmpty())
                        bookIds << m_currentBook;
                    m_initial = QVariantMap{{QStringLiteral("subType"), a.subType},
                                            {QStringLiteral("name"), a.name},
                                            {QStringLiteral("remark"), a.remark.value_or(QString())},
                                            {QStringLiteral("currency"), a.currency.value_or(QString())},
                                            {QStringLiteral("counted"), a.isEffectiveAsset == 0},
                                            {QStringLiteral("bookIds"), bookIds}};
                    if (info.startDate > 0)
                        m_initial.insert(QStringLiteral("startMs"), info.startDate);
                    if (info.endDate >= 1)
                        m_initial.insert(QStringLiteral("endMs"), info.endDate);
                    emit initialChanged();
                } catch (...) {
                    m_loadError = failureMessageOf(std::current_exception());
                }
            }
        }
    }
    emit changed();
}

QString DebtEditorNotifier::fundingCurrencyOf(int fundingId) const
{
    for (const db::Asset& a : m_fundingRows) {
        if (a.id == fundingId)
            return ledger::normalizeCurrency(a.currency).value_or(ledger::kAnchorCurrency);
    }
    return ledger::kAnchorCurrency;
}

QCoro::Task<bool> DebtEditorNotifier::saveAsync(QVariantMap v)
{
    fw::ProviderContainer* c = container();
    const qint64 debtId = m_debtId;
    std::function<QCoro::Task<>()> body = [this, c, v, debtId]() -> QCoro::Task<> {
        const QList<qint64> books = sortedIdsOf(v.value(QStringLiteral("bookIds")).toList());
        if (books.isEmpty())
            throwValidation(QStringLiteral("请至少选择一个关联账本"));
        if (!v.contains(QStringLiteral("startMs")) || v.value(QStringLiteral("startMs")).isNull())
            throwValidation(QStringLiteral("请选择借款日期"));
        const qint64 start = v.value(QStringLiteral("startMs")).toLongLong();
        const qint64 end = v.value(QStringLiteral("endMs"), -1).toLongLong();
        const QString name = v.value(QStringLiteral("name")).toString();
        const QString remark = v.value(QStringLiteral("remark")).toString();
        const bool counted = v.value(QStringLiteral("counted"), true).toBool();
        if (!c)
            throw Failure(FailureCode::cancelled, QStringLiteral("操作未完成，请重试。"));
        std::shared_ptr<DebtService> s = co_await m_action.step(c->read(debtServiceProvider));
        if (debtId >= 0) {
            DebtEdit e{debtId, name, start, end, counted, remark, books};
            const QString id = m_commandIds.forPayload(Json::array(
                {"edit-debt", debtId, name.toStdString(), start, end, counted, remark.toStdString(), idsJson(books)}));
            co_await m_action.step(s->updateDebt(id, e));
        } else {
            DebtDraft d;
            d.subType = v.value(QStringLiteral("subType")).toLongLong() == ledger::kLoanSubTypeBorrowed
                ? ledger::kLoanSubTypeBorrowed
                : ledger::kLoanSubTypeLent;
            d.name = name;
            const QString chosen = v.value(QStringLiteral("currency")).toString();
            if (!chosen.isEmpty())
                d.currency = chosen;
            const QString loan = ledger::normalizeCurrency(d.currency).value_or(ledger::kAnchorCurrency);
            d.principal = parseDebtAmount(v.value(QStringLiteral("principal")).toString(), loan);
            d.bookId = books.front();
            d.bookIds = books;
            d.startDateMs = start;
            d.endDateMs = end;
            d.fundingAccountId = v.value(QStringLiteral("fundingId"), -1).toLongLong();
            const QString fundingCurrency = fundingCurrencyOf(int(d.fundingAccountId));
            const QString amountText = v.value(QStringLiteral("fundingAmount")).toString();
            // The amount of a hidden field never counts, whatever it still holds.
            if (debtFundingAmountApplies(d.fundingAccountId != ledger::kNoAccount, fundingCurrency, loan)
                && !amountText.trimmed().isEmpty())
                d.fundingAmount = parseDebtAmount(amountText, fundingCurrency);
            d.counted = counted;
            d.remark = remark;
            const Json payload =
                Json::array({"create-debt", d.subType, name.toStdString(), d.principal.toJson(), idsJson(books), start,
                             end, d.fundingAccountId, d.fundingAmount ? d.fundingAmount->toJson() : Json(), counted,
                             d.currency ? Json(d.currency->toStdString()) : Json(), remark.toStdString()});
            const QString id = m_commandIds.forPayload(payload);
            co_await m_action.step(s->createDebt(id, d));
        }
        co_await m_action.step(syncDesktopWidgetsBestEffort(c));
        emit saved();
    };
    const bool ok = co_await m_action.run(std::move(body));
    co_return ok;
}

void DebtEditorNotifier::save(const QVariantMap& values) { saveAsync(values); }

} // namespace zm::debt

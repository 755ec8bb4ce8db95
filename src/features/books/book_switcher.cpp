/*
 * Runs a book switch in two steps: load reads the books and hands them out through loaded, then
 * choose stores the pick or dismissed ends without one. The busy flag spans both steps, so a
 * finished load leaves it set until choose, dismissed or a failure clears it. The awaits go
 * through m_action, which the destructor tells that its owner is gone.
 */
#include "features/books/book_switcher.h"

#include "core/failure.h"
#include "data/ledger/ledger_queries.h"
#include "data/settings/settings_service.h"
#include "features/framework/app_providers.h"
#include "features/backup/backup_public.h"
#include "features/budget/budget_public.h"
#include "features/framework/provider_container.h"

namespace zm::books {

BookSwitcherModel::BookSwitcherModel(QObject* parent) : fw::ScreenViewModel(parent) {}

BookSwitcherModel::~BookSwitcherModel() { m_action.ownerGone(); }

void BookSwitcherModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void BookSwitcherModel::load()
{
    // Also refuses a second load while the list of the first is still open.
    if (m_busy || !container())
        return;
    setBusy(true);
    loadAsync();
}

QCoro::Task<> BookSwitcherModel::loadAsync()
{
    fw::ProviderContainer* c = container();
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        std::shared_ptr<ledger::LedgerQueries> queries = co_await m_action.step(c->read(queriesProvider));
        const ledger::LedgerQueries::Books books = co_await m_action.step(queries->getBooks());
        const qint64 currentId = co_await m_action.step(queries->getCurrentBookId());
        QVariantList rows;
        for (const db::AccountBook& b : books)
            rows.append(QVariantMap{{QStringLiteral("value"), b.id},
                                    {QStringLiteral("label"), b.name},
                                    {QStringLiteral("tileKey"), QStringLiteral("book-option-%1").arg(b.id)}});
        emit loaded(rows, currentId);
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        setBusy(false);
        // Written with this-> because the bare name would mean the handler being declared here,
        // not the signal.
        emit this->failed(failureMessageOf(e));
    };
    co_await m_action.launch(std::move(body), std::move(failed));
}

void BookSwitcherModel::choose(qint64 bookId)
{
    if (!container()) {
        setBusy(false);
        return;
    }
    // Busy is not tested here, since it is normally still set from load.
    setBusy(true);
    chooseAsync(bookId);
}

QCoro::Task<> BookSwitcherModel::chooseAsync(qint64 bookId)
{
    fw::ProviderContainer* c = container();
    std::function<QCoro::Task<>()> body = [this, c, bookId]() -> QCoro::Task<> {
        std::shared_ptr<settings::SettingsService> settings =
            co_await m_action.step(c->read(appSettingsServiceProvider));
        // Stored before the offsets are reset: a failing write skips the lines below, so both
        // periods stay where they were.
        co_await m_action.step(settings->setExistingCurrentBookId(bookId));
        // Only reached while the caller is still there.
        c->setState(periodOffsetProvider, qint64(0));
        c->setState(budget::budgetOffsetProvider, qint64(0));
        setBusy(false);
        emit switched(bookId);
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        setBusy(false);
        emit this->failed(failureMessageOf(e));
    };
    co_await m_action.launch(std::move(body), std::move(failed));
}

void BookSwitcherModel::dismissed() { setBusy(false); }

} // namespace zm::books

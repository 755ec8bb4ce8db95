/*
 * Runs coroutine bodies for an owner and keeps two facts about them: whether an action is busy,
 * and the message of the last failure. Both run and launch end in runBody, a static coroutine that
 * can outlast the owner and so touches `self` only after checking its Liveness. Changes made here
 * reach the owner through announce, and holdWhileBusy keeps the settledness count in step with the
 * busy flag.
 */
#include "features/framework/async_action.h"

#include "core/failure.h"
#include "features/framework/settledness.h"

namespace zm::fw {

Liveness::operator bool() const { return !m_alive.expired(); }

AsyncAction::AsyncAction(std::function<void()> changed) : m_changed(std::move(changed)) {}

AsyncAction::~AsyncAction() = default; // m_alive goes: every Liveness turns false

void AsyncAction::announce()
{
    if (m_changed)
        m_changed();
}

void AsyncAction::holdWhileBusy()
{
    if (!m_busy) {
        m_busyHold.release();
    } else if (!m_busyHold.held()) {
        // With no current probe nothing is held; the next call made while busy tries again.
        if (Settledness* probe = Settledness::current())
            m_busyHold = PendingHold(probe->count(SettleSource::action));
    }
}

void AsyncAction::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    holdWhileBusy();
    announce();
}

void AsyncAction::setError(const QString& message)
{
    if (m_error == message)
        return;
    m_error = message;
    announce();
}

QCoro::Task<bool> AsyncAction::run(std::function<QCoro::Task<>()> body, FailureHandler failed)
{
    // A refused call leaves the running action's flags and error as they are. The lambda captures
    // nothing, so its coroutine does not depend on the temporary closure.
    if (m_busy)
        return []() -> QCoro::Task<bool> { co_return false; }();
    m_busy = true;
    holdWhileBusy();
    // Reset before the body starts, or a keepBusy() from an earlier action would leave this one
    // busy at its end.
    m_keepBusy = false;
    m_error.clear();
    announce();
    return runBody(this, liveness(), true, std::move(body), std::move(failed));
}

QCoro::Task<bool> AsyncAction::run(std::function<QCoro::Task<>()> body)
{
    return run(std::move(body), FailureHandler());
}

QCoro::Task<bool> AsyncAction::launch(std::function<QCoro::Task<>()> body)
{
    return launch(std::move(body), FailureHandler());
}

QCoro::Task<bool> AsyncAction::launch(std::function<QCoro::Task<>()> body, FailureHandler failed)
{
    return runBody(this, liveness(), false, std::move(body), std::move(failed));
}

QCoro::Task<bool> AsyncAction::runBody(AsyncAction* self, Liveness alive, bool asAction,
                                       std::function<QCoro::Task<>()> body, FailureHandler failed)
{
    std::exception_ptr failure;
    try {
        co_await body();
    } catch (const OwnerGone&) {
        co_return false;
    } catch (...) {
        // Kept: whatever an action's body threw is its failure, shown as the
        // error message and handed to `failed` (nothing is dropped).
        failure = std::current_exception();
    }
    // The owner may have gone even though the body ended normally, so `self` is not read before
    // this test.
    if (!alive)
        co_return false;
    bool announce = false;
    if (asAction && !self->m_keepBusy && self->m_busy) {
        self->m_busy = false;
        self->holdWhileBusy();
        announce = true;
    }
    if (failure) {
        self->m_error = failureMessageOf(failure);
        announce = true;
    }
    if (announce)
        self->announce();
    // `failed` lives in this coroutine's own frame, so nothing of `self` is read once announce has
    // returned.
    if (failure && failed)
        failed(failure);
    co_return !failure;
}

} // namespace zm::fw

// AsyncAction: what a view model needs around the work it starts and does not
// wait for (reads, saves, watches): whether it still lives when the work
// ends, whether an action runs (busy) and the message of the last failure.
//
// The owner holds one as its LAST member, so that it is destroyed first and
// every pending step ends before any other member goes:
//
//     QCoro::Task<> Model::saveAsync()
//     {
//         std::function<QCoro::Task<>()> save = [this]() -> QCoro::Task<> {
//             const QString id = co_await m_action.step(service.save(...));
//             emit saved(id);           // only reached while the model lives
//         };
//         co_await m_action.run(std::move(save)); // named first: see below
//     }
//
// GCC 12 destroys a temporary inside a co_await expression twice: name the
// body (and any service object) before the co_await.
//
// While busy() holds, the action counts as pending work of the application's
// settledness probe (Settledness::current(), source `action`).
//
// A step whose owner went meanwhile throws `OwnerGone`: the body unwinds
// without touching the owner and `run`/`launch` end quietly. Bodies let
// failures propagate to `run`, which turns them into the error message (or
// hands them to the given handler); a body that catches everything must
// rethrow `OwnerGone`.
#pragma once

#include "core/pending_count.h"
#include "core/failure.h"
#include "data/db/awaited_error.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace zm::fw {

// Thrown by AsyncAction::step when the owner was destroyed while the step
// waited.
struct OwnerGone {};

// Whether an owner still lives; cheap to copy into callbacks.
class Liveness {
public:
    Liveness() = default;
    explicit operator bool() const;

private:
    friend class AsyncAction;
    explicit Liveness(std::weak_ptr<const bool> alive) : m_alive(std::move(alive)) {}
    std::weak_ptr<const bool> m_alive;
};

class AsyncAction {
public:
    // `changed` runs after busy() or errorMessage() changed (the owner
    // announces its properties there); never after the owner went.
    explicit AsyncAction(std::function<void()> changed = {});
    ~AsyncAction();
    AsyncAction(const AsyncAction&) = delete;
    AsyncAction& operator=(const AsyncAction&) = delete;

    bool busy() const { return m_busy; }
    const QString& errorMessage() const { return m_error; }
    bool hasError() const { return !m_error.isEmpty(); }
    // Set by hand for work outside `run` (a refusal before anything starts).
    void setBusy(bool busy);
    void setError(const QString& message);
    void clearError() { setError(QString()); }
    // The same without telling the owner, for an owner that announces a
    // larger change of its own right after.
    void markBusy(bool busy)
    {
        m_busy = busy;
        holdWhileBusy();
    }
    void markError(const QString& message) { m_error = message; }

    // `task` awaited for its effect only: answers whether it succeeded (its
    // Failure is dropped; any other error passes on); throws OwnerGone when the owner went meanwhile.
    template <typename T>
    QCoro::Task<bool> attempt(QCoro::Task<T> task) const
    {
        return attemptWhile(liveness(), std::move(task));
    }

    Liveness liveness() const { return Liveness(m_alive); }
    // The owner is going now (first thing in a destructor that may resume
    // pending work): every Liveness turns false at once.
    void ownerGone() { m_alive.reset(); }

    // `f` wrapped so that it runs only while the owner lives (watch and
    // signal callbacks).
    template <typename F>
    auto guard(F f) const
    {
        return [alive = liveness(), f = std::move(f)](auto&&... args) {
            if (alive)
                f(std::forward<decltype(args)>(args)...);
        };
    }

    // Awaits `task` and answers its result; throws OwnerGone instead when
    // the owner was destroyed meanwhile (also when the task failed then).
    template <typename T>
    QCoro::Task<T> step(QCoro::Task<T> task) const
    {
        return stepWhile(liveness(), std::move(task));
    }

    using FailureHandler = std::function<void(std::exception_ptr)>;

    // Runs `body` as the action. Answers false at once while another action
    // runs. Otherwise busy() holds and the error message is cleared while the
    // body runs. At the end busy clears (unless the body cleared it itself or
    // called `keepBusy()`) and a failure the body threw becomes errorMessage()
    // (failureMessageOf); the owner is told once, then `failed` runs with the
    // failure (for the owner's own signals). Answers whether the body ended
    // without a failure while the owner lives.
    QCoro::Task<bool> run(std::function<QCoro::Task<>()> body, FailureHandler failed);
    // (No default argument: GCC 12 destroys a braced default inside a
    // co_await expression twice.)
    QCoro::Task<bool> run(std::function<QCoro::Task<>()> body);
    // Runs `body` beside any action: no busy flag, no error clearing; a
    // failure becomes the error message as with `run`.
    QCoro::Task<bool> launch(std::function<QCoro::Task<>()> body, FailureHandler failed);
    QCoro::Task<bool> launch(std::function<QCoro::Task<>()> body);
    // The running action's body leaves busy set when it ends (a follow-up
    // outside the action clears it with setBusy(false)).
    void keepBusy() { m_keepBusy = true; }

private:
    template <typename T>
    static QCoro::Task<T> stepWhile(Liveness alive, QCoro::Task<T> task)
    {
        if constexpr (std::is_void_v<T>) {
            const std::exception_ptr failure = co_await db::awaitedErrorOf(std::move(task));
            if (!alive)
                throw OwnerGone{};
            if (failure)
                std::rethrow_exception(failure);
        } else {
            std::optional<T> value;
            const std::exception_ptr failure = co_await db::awaitedErrorOf(std::move(task), value);
            if (!alive)
                throw OwnerGone{};
            if (failure)
                std::rethrow_exception(failure);
            co_return std::move(*value);
        }
    }
    template <typename T>
    static QCoro::Task<bool> attemptWhile(Liveness alive, QCoro::Task<T> task)
    {
        bool ok = true;
        try {
            co_await std::move(task);
        } catch (const Failure&) {
            // Dropped as attempt() promises: the caller asked only whether
            // the task succeeded.
            ok = false;
        }
        if (!alive)
            throw OwnerGone{};
        co_return ok;
    }
    static QCoro::Task<bool> runBody(AsyncAction* self, Liveness alive, bool asAction,
                                     std::function<QCoro::Task<>()> body, FailureHandler failed);
    void announce();
    // Holds the probe's action count exactly while busy() holds.
    void holdWhileBusy();

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::function<void()> m_changed;
    bool m_busy = false;
    bool m_keepBusy = false;
    QString m_error;
    PendingHold m_busyHold;
};

} // namespace zm::fw

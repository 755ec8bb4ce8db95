/*
 * Runs AsyncAction against steps that stay open until the test ends them, so its state can be
 * checked before, during and after a wait. A body started by run() waits through step() on a Gate,
 * and Gate::open() resumes it on the spot. The Owner holds the action and counts its
 * announcements. Between them the tests follow the busy flag, the message a failure leaves, and a
 * body whose action is destroyed while it waits.
 */
#include "features/framework/async_action.h"

#include "core/failure.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <utility>

namespace zm::fw {
namespace {

// A step that ends when the test opens it.
class Gate {
public:
    // Never ready, so each await suspends and leaves its handle in the gate. There is room for one
    // handle: a second wait before open() would overwrite the first, which would then never
    // resume.
    struct Opened {
        Gate* gate;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { gate->m_waiting = waiting; }
        void await_resume() const {}
    };
    // The failure is thrown after the gate opens, so it reaches the action from a resumed step and
    // not from the call itself. The coroutine uses the gate through this, so the gate must outlive
    // the task.
    QCoro::Task<int> wait(int value, bool fail = false)
    {
        Opened opened{this};
        co_await opened;
        if (fail)
            throw Failure(FailureCode::validation, QStringLiteral("余额不足"));
        co_return value;
    }
    void open()
    {
        // The handle is taken out before it is resumed. A second open() then does nothing, and a
        // body that waits on the gate again while it is being resumed keeps its new handle.
        if (auto waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

private:
    std::coroutine_handle<> m_waiting;
};

// The callback captures this, so an Owner must stay where it was made. The action sits behind a
// pointer so that a test can destroy it alone and still read the counters.
struct Owner {
    int announced = 0;
    int reached = 0;
    std::unique_ptr<AsyncAction> action = std::make_unique<AsyncAction>([this] { ++announced; });
};

TEST(AsyncAction, RunIsBusyUntilTheBodyEndsAndRefusesASecondRun)
{
    Gate gate;
    Owner owner;
    auto first =
        owner.action->run([&]() -> QCoro::Task<> { owner.reached = co_await owner.action->step(gate.wait(7)); });
    EXPECT_TRUE(owner.action->busy());
    // The refused run answers false at once, while the first still waits, and announces nothing:
    // the count at the end is 2.
    EXPECT_FALSE(test::await(owner.action->run([]() -> QCoro::Task<> { co_return; })));
    gate.open();
    EXPECT_TRUE(test::await(std::move(first)));
    EXPECT_EQ(owner.reached, 7);
    EXPECT_FALSE(owner.action->busy());
    EXPECT_FALSE(owner.action->hasError());
    EXPECT_EQ(owner.announced, 2); // busy on, busy off
}

TEST(AsyncAction, AFailureBecomesTheMessageBeforeTheHandlerRuns)
{
    Gate gate;
    Owner owner;
    auto plain = owner.action->run([&]() -> QCoro::Task<> { co_await owner.action->step(gate.wait(1, true)); });
    gate.open();
    EXPECT_FALSE(test::await(std::move(plain)));
    EXPECT_EQ(owner.action->errorMessage(), QStringLiteral("余额不足"));
    EXPECT_FALSE(owner.action->busy());

    QString handled;
    auto withHandler = owner.action->run([&]() -> QCoro::Task<> { co_await owner.action->step(gate.wait(1, true)); },
                                         [&](std::exception_ptr e) { handled = failureMessageOf(e); });
    EXPECT_TRUE(owner.action->errorMessage().isEmpty()); // a new run clears the old message
    gate.open();
    EXPECT_FALSE(test::await(std::move(withHandler)));
    EXPECT_EQ(handled, QStringLiteral("余额不足"));
    EXPECT_EQ(owner.action->errorMessage(), QStringLiteral("余额不足"));
}

TEST(AsyncAction, AStepWhoseOwnerWentEndsTheBodyWithoutTouchingIt)
{
    // The late step ends once with a value and once with an exception; neither may reach the body
    // or the handler.
    for (const bool fail : {false, true}) {
        Gate gate;
        Owner owner;
        bool handlerRan = false;
        auto task = owner.action->run(
            [&]() -> QCoro::Task<> {
                // Going on after the step would leave 9 and then -1 in reached, so a final 0 shows
                // that the body stopped at the wait.
                owner.reached = co_await owner.action->step(gate.wait(9, fail));
                owner.reached = -1;
            },
            [&](std::exception_ptr) { handlerRan = true; });
        const auto guarded = owner.action->guard([&](int v) { owner.reached = v; });
        // Taken while the action exists, because it is asked again after the reset, when there is
        // no action left to ask.
        const Liveness alive = owner.action->liveness();
        EXPECT_TRUE(alive);
        owner.action.reset(); // the owner goes while the step waits
        EXPECT_FALSE(alive);
        // The guarded callback outlives the action and must then do nothing: 5 in reached would
        // show that it ran.
        guarded(5);
        gate.open();
        EXPECT_FALSE(test::await(std::move(task)));
        EXPECT_EQ(owner.reached, 0) << "fail=" << fail;
        EXPECT_FALSE(handlerRan);
    }
}

TEST(AsyncAction, LaunchRunsBesideABusyActionAndKeepBusyHoldsTheFlag)
{
    Gate gate;
    Owner owner;
    auto action = owner.action->run([&]() -> QCoro::Task<> {
        co_await owner.action->step(gate.wait(1));
        // Success would normally clear the flag when the body ends; after this call it stays on
        // until setBusy(false).
        owner.action->keepBusy();
    });
    // A second run() would be refused here, as the gate still holds the first; launch() runs its
    // body all the same and answers true.
    EXPECT_TRUE(test::await(owner.action->launch([&]() -> QCoro::Task<> {
        owner.reached = 3;
        co_return;
    })));
    EXPECT_EQ(owner.reached, 3);
    gate.open();
    EXPECT_TRUE(test::await(std::move(action)));
    EXPECT_TRUE(owner.action->busy());
    owner.action->setBusy(false);
    EXPECT_FALSE(owner.action->busy());
}

} // namespace
} // namespace zm::fw

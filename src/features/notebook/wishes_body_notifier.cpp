/*
 * Shows open and realized wishes as two card models with their totals, and runs the card actions.
 * inputsChanged turns the followed lists into cards, judging every deadline by one reading of the
 * clock. Realize, reopen and delete each hand runWrite a different call; it reads the service,
 * awaits the write and reports the outcome through message. The actions do not touch the card
 * models themselves: new cards come only from the followed lists.
 */
#include "features/notebook/wishes_body_notifier.h"

#include "core/failure.h"
#include "features/framework/command_ids.h"
#include "features/notebook/notebook_providers.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QPointer>

namespace zm::notebook {

namespace {

// The day is taken in local time, so one stored instant can show as different dates in different
// time zones.
QString dateOf(qint64 ms) { return ui::formatDate(QDateTime::fromMSecsSinceEpoch(ms).date()); }

QString yuan(const BigInt& minor) { return QStringLiteral("¥") + ui::formatMinor(minor); }

// The parameters are taken by value so that the coroutine frame owns them: the service and the
// strings stay alive until the write ends, even after the lambda that started it has returned.
QCoro::Task<> setRealized(std::shared_ptr<WishService> service, QString commandId, QString id, bool realized)
{
    co_await service->setWishRealized(commandId, id, realized);
}

QCoro::Task<> removeWish(std::shared_ptr<WishService> service, QString commandId, QString id)
{
    co_await service->deleteWish(commandId, id);
}

} // namespace

WishesBodyNotifier::WishesBodyNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_open(new WishCardModel(this)), m_realized(new WishCardModel(this))
{
    // One write can affect both lists and the summary, and each pass of inputsChanged rebuilds the
    // cards of both lists, so the changes are gathered.
    coalesceInputChanges();
}

WishesBodyNotifier::~WishesBodyNotifier() { m_action.ownerGone(); }

void WishesBodyNotifier::followInputs()
{
    inputs().follow(unrealizedWishesProvider);
    inputs().follow(realizedWishesProvider);
    inputs().follow(wishSummaryProvider);
}

qint64 WishesBodyNotifier::nowMs() const
{
    // Deadlines are measured by the database's clock; the system clock stands in while there is no
    // database.
    const DatabasePtr database = inputs().database();
    return database ? database->clock() : QDateTime::currentMSecsSinceEpoch();
}

WishCard WishesBodyNotifier::cardOf(const db::Wish& wish, qint64 nowMs)
{
    WishCard c;
    c.id = wish.id;
    c.content = wish.content;
    c.iconName = wishIconName(wish.icon.value_or(QString()));
    c.realized = wish.isRealized;
    c.amountText = yuan(BigInt(wish.valueMinor));
    // A realized wish whose realization date is 0 falls back to its creation date, so the card
    // does not show the epoch day.
    c.dateText = wish.isRealized && wish.realizedDate > 0 ? QStringLiteral("实现于 ") + dateOf(wish.realizedDate)
                                                          : QStringLiteral("创建于 ") + dateOf(wish.createDate);
    // A target date is shown only while the wish is open, and 0 means that none was set.
    if (!wish.isRealized && wish.targetDate > 0)
        c.targetText = QStringLiteral("目标 ") + dateOf(wish.targetDate);
    const WishDeadlineInfo deadline = evaluateWishDeadline(wish.isRealized, nowMs, wish.targetDate);
    c.deadline = deadline.status;
    c.deadlineText = deadline.label().value_or(QString());
    return c;
}

void WishesBodyNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    // Read once for both lists, so that two wishes with the same target cannot get different
    // deadline states within one pass.
    const qint64 now = nowMs();
    const auto cards = [now](const QList<db::Wish>& wishes) {
        QList<WishCard> out;
        out.reserve(wishes.size());
        for (const db::Wish& w : wishes)
            out << cardOf(w, now);
        return out;
    };
    const std::optional<QList<db::Wish>> open = inputs().valueOf(unrealizedWishesProvider);
    const std::optional<QList<db::Wish>> realized = inputs().valueOf(realizedWishesProvider);
    // Each list is filled as soon as it has a value, without waiting for the other; one without a
    // value keeps its former cards.
    if (open)
        m_open->setCards(cards(*open));
    if (realized)
        m_realized->setCards(cards(*realized));
    if (const std::optional<WishSummary> summary = inputs().valueOf(wishSummaryProvider);
        summary && *summary != m_summary) {
        m_summary = *summary;
        emit summaryChanged();
    }
    // Only the list on show decides whether the tab is loading. With the realized wishes selected
    // and just the open ones delivered, loading stays true until the realized list or an error
    // arrives.
    const bool shownLoaded = m_showRealized ? realized.has_value() : open.has_value();
    const QString error = inputs().errorMessage();
    const bool loading = !shownLoaded && error.isEmpty();
    if (loading != m_loading || error != m_error) {
        m_loading = loading;
        m_error = error;
        emit listStateChanged();
    }
}

void WishesBodyNotifier::setShowRealized(bool realized)
{
    if (realized == m_showRealized)
        return;
    m_showRealized = realized;
    emit showRealizedChanged();
    // Switching changes no provider, so the loading state, which depends on the list on show, has
    // to be worked out again here.
    inputsChanged();
}

QString WishesBodyNotifier::unrealizedCountText() const
{
    return QStringLiteral("待实现（%1 项）").arg(m_summary.unrealizedCount);
}

QString WishesBodyNotifier::unrealizedTotalText() const { return yuan(m_summary.unrealizedTotalMinor); }

QString WishesBodyNotifier::realizedCountText() const
{
    return QStringLiteral("已实现（%1 项）").arg(m_summary.realizedCount);
}

QString WishesBodyNotifier::realizedTotalText() const { return yuan(m_summary.realizedTotalMinor); }

QString WishesBodyNotifier::deletePrompt(const QString& wishId) const
{
    // The page knows only the id, so both models are searched, open wishes first. An id found in
    // neither leaves the quotation marks empty.
    std::optional<WishCard> card = m_open->cardById(wishId);
    if (!card)
        card = m_realized->cardById(wishId);
    return QStringLiteral("删除「") + (card ? card->content : QString()) + QStringLiteral("」后不可恢复。");
}

// Shared path of the three card actions. The service is read first and then passed to write, whose
// task is awaited before done is sent; a failure in either step skips done and sends its own text
// instead. Both arguments are copied into the body, which may still run after the caller's have
// gone.
QCoro::Task<bool> WishesBodyNotifier::runWrite(std::function<QCoro::Task<>(std::shared_ptr<WishService>)> write,
                                               QString done)
{
    // A QPointer, because the container may be destroyed before the body runs; it reads as null
    // then.
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c, write, done]() -> QCoro::Task<> {
        if (!c)
            co_return;
        std::shared_ptr<WishService> service = co_await m_action.step(c->read(wishServiceProvider));
        co_await m_action.step(write(service));
        emit message(done);
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    const bool ok = co_await m_action.launch(std::move(body), std::move(failed));
    co_return ok;
}

void WishesBodyNotifier::realize(const QString& wishId) { realizeAsync(wishId); }

// The id is taken by value: realize drops the task and returns, after which the reference it was
// given may no longer be valid.
QCoro::Task<bool> WishesBodyNotifier::realizeAsync(QString wishId)
{
    // Made once per call, outside the lambda, so two presses are two separate commands.
    const QString commandId = fw::freshUuid();
    std::function<QCoro::Task<>(std::shared_ptr<WishService>)> write = [commandId,
                                                                        wishId](std::shared_ptr<WishService> s) {
        return setRealized(std::move(s), commandId, wishId, true);
    };
    const bool ok = co_await runWrite(std::move(write), QStringLiteral("已标记心愿为已实现"));
    co_return ok;
}

void WishesBodyNotifier::reopen(const QString& wishId) { reopenAsync(wishId); }

// Takes the same path as realizeAsync with the flag turned to false.
QCoro::Task<bool> WishesBodyNotifier::reopenAsync(QString wishId)
{
    const QString commandId = fw::freshUuid();
    std::function<QCoro::Task<>(std::shared_ptr<WishService>)> write = [commandId,
                                                                        wishId](std::shared_ptr<WishService> s) {
        return setRealized(std::move(s), commandId, wishId, false);
    };
    const bool ok = co_await runWrite(std::move(write), QStringLiteral("已移回待实现"));
    co_return ok;
}

void WishesBodyNotifier::deleteWish(const QString& wishId) { deleteWishAsync(wishId); }

// Deletes at once. deletePrompt only supplies the wording, so the question has to be put to the
// user before this call.
QCoro::Task<bool> WishesBodyNotifier::deleteWishAsync(QString wishId)
{
    const QString commandId = fw::freshUuid();
    std::function<QCoro::Task<>(std::shared_ptr<WishService>)> write =
        [commandId, wishId](std::shared_ptr<WishService> s) { return removeWish(std::move(s), commandId, wishId); };
    const bool ok = co_await runWrite(std::move(write), QStringLiteral("心愿已删除"));
    co_return ok;
}

} // namespace zm::notebook

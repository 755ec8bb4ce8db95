/*
 * Carries one wish form from loading to the write that ends it. The first inputsChanged that finds
 * a database starts the load, so wishId has to be set before then; the setters then change m_form,
 * and a save works on a copy of it. Save and delete share m_action, whose busy state keeps them
 * from overlapping and whose error takes precedence over a load error. A successful write emits
 * closed.
 */
#include "features/notebook/wish_editor_notifier.h"

#include "core/failure.h"
#include "features/notebook/notebook_providers.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QPointer>

namespace zm::notebook {

WishEditorNotifier::WishEditorNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

WishEditorNotifier::~WishEditorNotifier() { m_action.ownerGone(); }

void WishEditorNotifier::setWishId(const QString& id)
{
    // An empty id is stored as none, so editing(), load and draftOf can all tell a new wish by the
    // missing value.
    const std::optional<QString> next = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    if (next == m_form.wishId)
        return;
    m_form.wishId = next;
    emit stateChanged();
}

void WishEditorNotifier::setContent(const QString& text)
{
    if (text == m_form.content)
        return;
    m_form.content = text;
    emit formChanged();
}

void WishEditorNotifier::setAmountText(const QString& text)
{
    if (text == m_form.amountText)
        return;
    m_form.amountText = text;
    emit formChanged();
}

QString WishEditorNotifier::targetDateText() const
{
    return m_form.targetDate ? ui::formatDate(*m_form.targetDate) : QString();
}

QString WishEditorNotifier::iconName() const { return wishIconName(m_form.iconKey.value_or(QString())); }

QList<WishIconChoice> WishEditorNotifier::iconChoices() const
{
    QList<WishIconChoice> out;
    for (const WishIconOption& o : wishIconOptions())
        out << WishIconChoice{o.key, o.label, wishIconName(o.key)};
    return out;
}

void WishEditorNotifier::pickTargetDay(int year, int month, int day)
{
    // A day that does not exist, such as 2025, 2, 30, leaves the earlier date in place.
    const QDate date(year, month, day);
    if (!date.isValid())
        return;
    m_form.targetDate = date;
    emit formChanged();
}

void WishEditorNotifier::clearTargetDate()
{
    if (!m_form.targetDate)
        return;
    m_form.targetDate.reset();
    emit formChanged();
}

double WishEditorNotifier::targetPickerInitial() const
{
    const QDate day = m_form.targetDate.value_or(inputs().localDate());
    // A QML number is a double, which holds epoch milliseconds of this size exactly.
    return double(day.startOfDay(Qt::LocalTime).toMSecsSinceEpoch());
}

void WishEditorNotifier::pickIcon(const QString& key)
{
    if (m_form.iconKey == key)
        return;
    m_form.iconKey = key;
    emit formChanged();
}

void WishEditorNotifier::inputsChanged()
{
    // Inputs can change many times, but a second load would overwrite what the user has typed. The
    // flag is set before the call so that a change arriving during the load finds it set.
    if (!m_loadStarted && inputs().database()) {
        m_loadStarted = true;
        load();
    }
}

QCoro::Task<> WishEditorNotifier::load()
{
    // Taken before the first co_await: the editor may be destroyed while the load is suspended,
    // and after each resume this is checked before a member is touched.
    const fw::Liveness alive = m_action.liveness();
    QPointer<fw::ProviderContainer> c = container();
    if (m_form.wishId && c) {
        try {
            const QString id = *m_form.wishId;
            std::shared_ptr<WishService> service = co_await c->read(wishServiceProvider);
            const std::optional<db::Wish> wish = co_await service->getWish(id);
            if (!alive)
                co_return;
            // Thrown into the catch below, so a wish that is gone shows as the load error and the
            // form keeps its initial values.
            if (!wish)
                throw Failure(FailureCode::conflict, QStringLiteral("心愿不存在或已删除"));
            m_form.content = wish->content;
            m_form.amountText = ui::formatMinor(BigInt(wish->valueMinor));
            // The editor has no field for the sort; it is kept so that draftOf can send it back
            // and an edit does not move the wish.
            m_form.loadedSort = wish->sort;
            m_form.iconKey = wish->icon;
            // A stored value below 1 means no target date, matching the 0 that draftOf writes for
            // none.
            m_form.targetDate = wish->targetDate >= 1
                ? std::optional<QDate>(QDateTime::fromMSecsSinceEpoch(wish->targetDate).date())
                : std::nullopt;
            emit formChanged();
        } catch (const Failure&) {
            if (!alive)
                co_return;
            m_loadError = failureMessageOf(std::current_exception());
        }
    }
    // Reached for a new wish too, which has nothing to read.
    m_loading = false;
    emit stateChanged();
}

void WishEditorNotifier::save() { saveAsync(); }

QCoro::Task<bool> WishEditorNotifier::saveAsync()
{
    if (saving())
        co_return false;
    QPointer<fw::ProviderContainer> c = container();
    // A load error left standing would show again after this attempt, since error() falls back to
    // it.
    m_loadError.clear();
    // The body works on this copy, so typing while the write runs changes neither the draft nor
    // the command id.
    const WishForm form = m_form;
    std::function<QCoro::Task<>()> body = [this, c, form]() -> QCoro::Task<> {
        // A throw, not a plain return, so that the run counts as failed and the page stays open.
        if (!c)
            throw Failure(FailureCode::cancelled, QStringLiteral("操作未完成，请重试。"));
        // Built inside the body so that an amount that cannot be parsed becomes the action's
        // error, just like a failed write.
        const WishSaveDraft d = draftOf(form);
        m_lastCommandId = m_commandIds.forPayload(d.payload);
        const QString commandId = m_lastCommandId;
        std::shared_ptr<WishService> s = co_await m_action.step(c->read(wishServiceProvider));
        if (form.wishId)
            co_await m_action.step(s->updateWish(commandId, *form.wishId, d.draft));
        else
            co_await m_action.step(s->createWish(commandId, d.draft));
    };
    const bool ok = co_await m_action.run(std::move(body));
    if (ok)
        emit closed(); // after the busy flag cleared: the page may be left now
    co_return ok;
}

void WishEditorNotifier::deleteCurrent() { deleteCurrentAsync(); }

QCoro::Task<bool> WishEditorNotifier::deleteCurrentAsync()
{
    // A new wish has no stored row to delete.
    if (saving() || !m_form.wishId)
        co_return false;
    QPointer<fw::ProviderContainer> c = container();
    m_loadError.clear();
    const QString id = *m_form.wishId;
    const QString commandId = fw::freshUuid();
    std::function<QCoro::Task<>()> body = [this, c, id, commandId]() -> QCoro::Task<> {
        if (!c)
            throw Failure(FailureCode::cancelled, QStringLiteral("操作未完成，请重试。"));
        std::shared_ptr<WishService> s = co_await m_action.step(c->read(wishServiceProvider));
        co_await m_action.step(s->deleteWish(commandId, id));
    };
    const bool ok = co_await m_action.run(std::move(body));
    if (ok)
        emit closed(); // after the busy flag cleared: the page may be left now
    co_return ok;
}

} // namespace zm::notebook

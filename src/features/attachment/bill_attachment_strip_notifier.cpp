/*
 * Shows the pictures of one bill and turns adding or removing one into a complete new list. The
 * list shown comes from the followed record or from the names set from outside, and refreshShown
 * is the one place that changes it. An edit leaves the shown list alone: it is either handed out
 * as changeRequested or written through the service, and shows once the new list comes back in.
 * Picking and writing run through m_action, whose busy state turns away further edits, while pins
 * on draft pictures are kept in step with the names set from outside.
 */
#include "features/attachment/bill_attachment_strip_notifier.h"

#include "core/carried_error.h"
#include "core/dropped.h"
#include "core/failure.h"
#include "core/json_text.h"
#include "data/files/file_access.h"
#include "domain/ledger/record_images.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"

namespace zm::attachment {

namespace {

const QString kRecordMember = QStringLiteral("billAttachmentStripRecord");
const QString kTooManyImages = QStringLiteral("单笔账单最多添加 9 张图片");
const QString kAlreadyShown = QStringLiteral("该图片已在当前账单中");

Json jsonList(const QStringList& names)
{
    Json list = Json::array();
    for (const QString& n : names)
        list.push_back(jsontext::toStd(n));
    return list;
}

// The record's stored names; none for a record that is gone or whose list
// does not parse.
QStringList storedNamesOf(const std::optional<db::LedgerRecord>& record)
{
    if (!record)
        return {};
    try {
        return ledger::parseRecordImages(record->images);
    } catch (const Failure&) {
        return {};
    }
}

// Deletes a picture stored for a strip that went meanwhile, unless
// something refers to it; its failure is dropped.
QCoro::Task<> dropLeftover(std::shared_ptr<BillAttachmentService> service, QString name)
{
    try {
        co_await service->deleteUnreferencedAttachmentFiles({name});
    } catch (const Failure&) {
        // Left for the orphan-image cleanup.
        countDropped(DropReason::backgroundChore);
    }
}

} // namespace

BillAttachmentStripNotifier::BillAttachmentStripNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit shownChanged(); })
{}

BillAttachmentStripNotifier::~BillAttachmentStripNotifier()
{
    // Comes first, so that a pick still waiting on the service finds its liveness token false when
    // it resumes and stays away from this object.
    m_action.ownerGone();
    // Pins are taken through static calls on the service and would outlast this object, so each
    // one still held is given back here.
    for (const QString& name : std::as_const(m_pinned))
        BillAttachmentService::unpinDraftAttachment(name);
    m_pinned.clear();
}

void BillAttachmentStripNotifier::setRecordId(const QString& id)
{
    if (id == m_recordId)
        return;
    m_recordId = id;
    // The new record has to be followed before inputsChanged() asks for its value.
    followRecord();
    emit configChanged();
    inputsChanged();
}

void BillAttachmentStripNotifier::setImages(const QStringList& names)
{
    if (names == m_images)
        return;
    m_images = names;
    // Reads m_images, so it has to run after the assignment.
    syncDraftPins();
    emit configChanged();
    refreshShown();
}

void BillAttachmentStripNotifier::setDelegated(bool on)
{
    if (on == m_delegated)
        return;
    m_delegated = on;
    followRecord();
    // Names are pinned only while delegated, so the switch takes or gives up the pins of m_images.
    syncDraftPins();
    emit configChanged();
    inputsChanged();
}

void BillAttachmentStripNotifier::setReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    m_readOnly = on;
    emit configChanged();
    // Sent although the list is the same, because canAdd() depends on m_readOnly too.
    emit shownChanged();
}

void BillAttachmentStripNotifier::setPinDraft(bool on)
{
    if (on == m_pinDraft)
        return;
    m_pinDraft = on;
    syncDraftPins();
    emit configChanged();
}

QString BillAttachmentStripNotifier::headerText() const
{
    return QStringLiteral("图片附件（%1/%2）").arg(m_shown.size()).arg(ledger::kMaxRecordImages);
}

bool BillAttachmentStripNotifier::canAdd() const { return !m_readOnly && m_shown.size() < ledger::kMaxRecordImages; }

void BillAttachmentStripNotifier::followInputs()
{
    if (followsRecord())
        inputs().followMember(kRecordMember, recordProvider(m_recordId));
}

void BillAttachmentStripNotifier::followRecord()
{
    // Without a container the setter only keeps the id, and followInputs() is what follows it.
    if (container() && followsRecord())
        inputs().followMember(kRecordMember, recordProvider(m_recordId));
}

void BillAttachmentStripNotifier::inputsChanged()
{
    if (followsRecord() && container()) {
        // The outer optional is empty while the record has no value to give, the inner one when
        // the record is gone. Both show as an empty list.
        const std::optional<std::optional<db::LedgerRecord>> record = inputs().valueOf(recordProvider(m_recordId));
        m_stored = record ? storedNamesOf(*record) : QStringList();
    } else {
        m_stored.clear();
    }
    refreshShown();
}

void BillAttachmentStripNotifier::refreshShown()
{
    const QStringList shown = followsRecord() ? m_stored : m_images;
    // A record can change in fields other than its pictures; comparing first spares QML a rebuild
    // of the same list.
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

void BillAttachmentStripNotifier::syncDraftPins()
{
    // With pinning off or the strip not delegated the wanted set is empty, so the loop below
    // releases every pin. Going from [a, b] to [b, c] unpins a, leaves b untouched and pins c. As
    // a set, it pins a repeated name once, matching the single unpin later.
    const QSet<QString> wanted =
        m_pinDraft && m_delegated ? QSet<QString>(m_images.begin(), m_images.end()) : QSet<QString>();
    for (auto it = m_pinned.begin(); it != m_pinned.end();) {
        if (wanted.contains(*it)) {
            ++it;
            continue;
        }
        BillAttachmentService::unpinDraftAttachment(*it);
        it = m_pinned.erase(it);
    }
    for (const QString& name : wanted) {
        if (m_pinned.contains(name))
            continue;
        BillAttachmentService::pinDraftAttachment(name);
        m_pinned.insert(name);
    }
}

// The task is let go: it runs at once up to its first suspension, and a failed pick is reported
// through message.
void BillAttachmentStripNotifier::pickAndAdd() { pickAndAddTask(); }

QCoro::Task<> BillAttachmentStripNotifier::pickAndAddTask()
{
    fw::ProviderContainer* c = container();
    if (m_readOnly || m_action.busy() || !c)
        co_return;
    if (m_shown.size() >= ledger::kMaxRecordImages) {
        emit message(kTooManyImages);
        co_return;
    }
    // Copied along with the liveness token, because the strip may be destroyed during the pick and
    // its members can't be read after that.
    const bool delegated = m_delegated;
    const fw::Liveness alive = m_action.liveness();
    // Carries the name out of the body, since run() itself only tells whether it succeeded. It
    // stays empty unless the body reaches its end.
    auto picked = std::make_shared<QString>();
    std::function<QCoro::Task<>()> body = [this, c, delegated, alive, picked]() -> QCoro::Task<> {
        std::shared_ptr<BillAttachmentService> service = co_await m_action.step(c->read(billAttachmentServiceProvider));
        std::shared_ptr<files::FileAccess> files = co_await m_action.step(c->read(attachmentFileAccessProvider));
        if (!files)
            throw Failure(FailureCode::permissionDenied, QStringLiteral("无法读取所选文件"));
        // Awaited without a step: a picture stored after the strip went is
        // deleted again when the editor held the list.
        QCoro::Task<QString> pick = service->pickAndSaveImage(*files);
        const QString name = co_await std::move(pick);
        if (!alive) {
            if (delegated)
                co_await dropLeftover(service, name);
            throw fw::OwnerGone{};
        }
        *picked = name;
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        // Closing the picker without a choice is no error to report, so it ends without a message.
        if (const std::optional<Failure> f = errorAs<Failure>(e); f && f->code() == FailureCode::cancelled)
            return;
        emit message(failureMessageOf(e));
    };
    const bool ok = co_await m_action.run(std::move(body), std::move(failed));
    if (!ok || picked->isEmpty())
        co_return;
    // m_shown is read again here: the list may have changed during the pick, and the new name is
    // checked against and added to the current one.
    if (m_shown.contains(*picked)) {
        emit message(kAlreadyShown);
        co_return;
    }
    applyUpdatedList(m_shown, m_shown + QStringList{*picked});
}

void BillAttachmentStripNotifier::removeImage(const QString& name)
{
    if (m_readOnly || m_action.busy() || !m_shown.contains(name))
        return;
    QStringList after = m_shown;
    // Takes out every occurrence, should the name be listed twice.
    after.removeAll(name);
    applyUpdatedList(m_shown, after);
}

void BillAttachmentStripNotifier::applyUpdatedList(const QStringList& before, const QStringList& after)
{
    // The delegated strip only asks. Removing a from [a, b] emits changeRequested([b]), and [a, b]
    // stays on show until the list itself is replaced. Otherwise the record is written, and
    // without a record id nothing happens.
    if (m_delegated) {
        emit changeRequested(after);
        return;
    }
    if (!m_recordId.isEmpty())
        writeList(before, after);
}

// Both lists are taken by value: the caller passes references, one of them to m_shown, which can
// change while this coroutine is suspended.
QCoro::Task<> BillAttachmentStripNotifier::writeList(QStringList before, QStringList after)
{
    fw::ProviderContainer* c = container();
    if (!c)
        co_return;
    // Kept for the whole write, so that a strip switched to another record meanwhile still writes
    // to the one that was edited.
    const QString recordId = m_recordId;
    // The list before the edit is part of the payload so that edits ending in the same list
    // differ: [a] to [a, b] is not the same command as [a, b, c] to [a, b].
    const QString commandId = m_ids.forPayload(
        Json::array({"strip-set-images", jsontext::toStd(recordId), jsonList(before), jsonList(after)}));
    std::function<QCoro::Task<>()> body = [this, c, recordId, after, commandId]() -> QCoro::Task<> {
        std::shared_ptr<BillAttachmentService> service = co_await m_action.step(c->read(billAttachmentServiceProvider));
        co_await m_action.step(service->setRecordImages(commandId, recordId, after));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(failed));
}

} // namespace zm::attachment

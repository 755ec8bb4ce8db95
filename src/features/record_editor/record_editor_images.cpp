// The record editor's images (staged, pinned and released), the work that
// follows a successful save (images, remark usage, desktop widgets) and the
// smart quick prefill.
#include "features/record_editor/record_editor_notifier.h"
#include "core/dropped.h"
#include "features/record_editor/record_editor_support.h"

#include "core/failure.h"
#include "data/template/template_remark_service.h"
#include "domain/catalog/currency_catalog.h"

namespace zm::editor {

using namespace detail;

namespace {

// The text spells out the limit as a number while addImage() tests ledger::kMaxRecordImages, so
// the two have to be changed together.
const QString kTooManyImages = QStringLiteral("单笔账单最多添加 9 张图片");
const QString kImageAlreadyAdded = QStringLiteral("该图片已在当前账单中");

// Deletes the names that nothing refers to; failures are dropped (the orphan
// scan finds what stays behind). `pending` counts the deletions under way.
QCoro::Task<> deleteUnreferenced(attachment::BillAttachmentService service, QStringList names,
                                 std::shared_ptr<int> pending)
{
    try {
        co_await service.deleteUnreferencedAttachmentFiles(names);
    } catch (const Failure&) {
        countDropped(DropReason::backgroundChore);
    }
    // Reached after a success and after a dropped Failure alike. The counter is shared, so it can
    // still be written when the notifier that started the task is already gone.
    --*pending;
}

} // namespace

// ---- images ---------------------------------------------------------------------

attachment::BillAttachmentService& RecordEditorNotifier::attachments()
{
    // Built on first use and then kept, so the directory known at that moment stays in force until
    // setAttachmentDirectory() drops the service.
    if (!m_attachments) {
        // The lambda captures this local copy instead of the notifier, so the provider stays
        // usable independently of the notifier's lifetime.
        const QString directory = m_attachmentDirectory;
        attachment::BillAttachmentService::DirectoryProvider provider = directory.isEmpty()
            ? attachment::BillAttachmentService::DirectoryProvider(
                attachment::BillAttachmentService::defaultAttachmentsDirectory)
            : attachment::BillAttachmentService::DirectoryProvider([directory] { return directory; });
        m_attachments = std::make_unique<attachment::BillAttachmentService>(m_db, std::move(provider));
    }
    return *m_attachments;
}

void RecordEditorNotifier::setAttachmentDirectory(const QString& directory)
{
    // Resetting the service makes the next attachments() call build one for the new directory; an
    // empty string leads back to the default directory.
    m_attachmentDirectory = directory;
    m_attachments.reset();
}

// Gives the names held by the opened record, not those now on the form. A new record has no
// m_existing, and an image field that cannot be parsed counts as no images.
QStringList RecordEditorNotifier::storedImages() const
{
    if (!m_existing)
        return {};
    try {
        return ledger::parseRecordImages(m_existing->images);
    } catch (const Failure&) {
        return {};
    }
}

// Walks m_images rather than the set, so the result keeps the order of the form; images that were
// already part of the record are left out.
QStringList RecordEditorNotifier::stagedImages() const
{
    QStringList out;
    for (const QString& name : m_images) {
        if (m_sessionStagedImages.contains(name))
            out.append(name);
    }
    return out;
}

void RecordEditorNotifier::deleteInBackground(QStringList names)
{
    if (names.isEmpty() || !m_db)
        return;
    // Counted before the task starts, because the coroutine begins running inside the call and may
    // count down before it returns. The service is passed by value, so the task does not depend on
    // m_attachments staying in place.
    ++*m_imageWork;
    deleteUnreferenced(attachments(), std::move(names), m_imageWork);
}

// Replaces the list and compares old and new to keep pins and staging in step. With a stored, b
// staged and [a, b] shown, setting [b, c] pins and stages c, keeps b, and merely takes a off the
// form, since the stored record still refers to it.
void RecordEditorNotifier::setImages(const QStringList& names)
{
    const QSet<QString> before(m_images.begin(), m_images.end());
    const QSet<QString> after(names.begin(), names.end());
    const QStringList storedList = storedImages();
    const QSet<QString> stored(storedList.begin(), storedList.end());
    for (const QString& name : names) {
        // A stored name that was taken off the form and is added again belongs to the record, so
        // it must not become staged: staged names are offered for deletion when the editor closes
        // unsaved.
        if (before.contains(name) || stored.contains(name) || m_sessionStagedImages.contains(name))
            continue;
        m_sessionStagedImages.insert(name);
        attachment::BillAttachmentService::pinDraftAttachment(name);
    }
    // Names of this session dropped again: nothing else may know them.
    QStringList released;
    for (const QString& name : m_images) {
        // remove() both tests whether the name was staged in this session and forgets it. The test
        // for names still wanted has to come first, or a kept image would lose its staging.
        if (after.contains(name) || !m_sessionStagedImages.remove(name))
            continue;
        attachment::BillAttachmentService::unpinDraftAttachment(name);
        released.append(name);
    }
    // Listeners learn of the new list before the deletion of the released files begins.
    m_images = names;
    notify();
    deleteInBackground(released);
}

void RecordEditorNotifier::addImage(const QString& name)
{
    if (m_action.busy() || name.trimmed().isEmpty())
        return;
    // Tested before the limit, so adding a duplicate to a full list reports the duplicate and not
    // the limit.
    if (m_images.contains(name)) {
        emit imageMessage(kImageAlreadyAdded);
        return;
    }
    if (m_images.size() >= ledger::kMaxRecordImages) {
        emit imageMessage(kTooManyImages);
        return;
    }
    // The change is made on a copy because setImages() needs the old m_images to find out what was
    // added or released.
    QStringList next = m_images;
    next.append(name);
    // Set before setImages(), whose notification then covers the opened image section as well.
    m_showImages = true;
    setImages(next);
}

void RecordEditorNotifier::removeImage(const QString& name)
{
    if (m_action.busy() || !m_images.contains(name))
        return;
    QStringList next = m_images;
    next.removeAll(name);
    setImages(next);
}

void RecordEditorNotifier::cleanupSessionStagedImages()
{
    if (m_sessionStagedImages.isEmpty())
        return;
    QStringList names;
    for (const QString& name : std::as_const(m_sessionStagedImages)) {
        attachment::BillAttachmentService::unpinDraftAttachment(name);
        names.append(name);
    }
    // Emptied before the deletion is requested, so that a second call finds nothing to do. The
    // names were copied to a list first for this reason.
    m_sessionStagedImages.clear();
    deleteInBackground(names);
}

// ---- after a successful save ------------------------------------------------------

QCoro::Task<> RecordEditorNotifier::afterSaved(std::shared_ptr<db::AppDatabase> database, QString savedId,
                                               int generation, entry::DiyToolbarConfig config,
                                               QStringList droppedImages)
{
    // Each step below is best effort: its failure is dropped.
    // The record now holds its staged images: they need no pin any more.
    for (const QString& name : std::as_const(m_sessionStagedImages))
        attachment::BillAttachmentService::unpinDraftAttachment(name);
    // Done before the first co_await: if the editor is closed while a later step is waiting, the
    // destructor finds no staged names and leaves the saved images alone.
    m_sessionStagedImages.clear();

    // Images the record no longer refers to go when nothing else does.
    if (!droppedImages.isEmpty()) {
        // The deletion runs on a copy held by this coroutine, so replacing m_attachments during
        // the wait does not affect it.
        attachment::BillAttachmentService service = attachments();
        co_await m_action.attempt(service.deleteUnreferencedAttachmentFiles(droppedImages));
    }

    // The remark's use feeds the frequent remarks of its category (their
    // lists watch the remark table and follow by themselves).
    const QString remark = m_remark.trimmed();
    if (config.isEnabled(entry::DiyToolbarAction::frequentRemarks)
        && ledger::recordTypeOf(m_type) != ledger::RecordType::transfer && !remark.isEmpty()) {
        const qint64 category = m_categoryId.value_or(-1);
        // The generation and the saved id are part of the payload, so the same remark used for two
        // different records gives two different payloads. A missing category is written as -1.
        Json payload =
            Json::array({"editor-remark-usage", generation, savedId.toStdString(), category, remark.toStdString()});
        const QString commandId = m_remarkUsageCommandIds.forPayload(payload);
        templates::TemplateRemarkService remarks(database);
        co_await m_action.attempt(remarks.recordRemarkUsage(commandId, remark, category));
    }

    if (m_widgetSync) {
        // A coroutine lambda reads its captures from the function object, so a copy has to live in
        // this frame until the await ends, even if m_widgetSync is replaced meanwhile.
        WidgetSnapshotSync sync = m_widgetSync;
        co_await m_action.attempt(sync());
    }
}

// ---- smart quick prefill ---------------------------------------------------------

void RecordEditorNotifier::applySmartQuickPrefill(const quick_entry::SmartQuickPrefillValue& value)
{
    try {
        applySmartQuickPrefill(value.result());
    } catch (const Failure&) {
        m_action.markError(failureMessageOf(std::current_exception()));
        notify();
    }
}

// Picks the accounts and tells, as the second value, whether one of them came from the result
// rather than from the default. An id of -1 stands for no account.
std::pair<FormAccounts, bool> RecordEditorNotifier::smartPrefillAccounts(const entry::SmartQuickPrefillResult& r,
                                                                         std::optional<qint64> book,
                                                                         const entry::DiyToolbarConfig& config) const
{
    const bool transfer = ledger::recordTypeOf(r.type()) == ledger::RecordType::transfer;
    // Accounts: the result's when usable in the book, else the default.
    const qint64 d = effectiveDefaultAccountId(m_catalog.bindings, m_catalog.accounts, book, config);
    const qint64 own = r.assetId().value_or(-1);
    FormAccounts accounts;
    bool given = false;
    if (transfer) {
        const qint64 to = r.toAssetId().value_or(-1);
        const bool toUsable = selectable(to, book);
        accounts.toAssetId = toUsable ? to : -1;
        // Both sides of a transfer must differ. A result of 5 to 5 with default 7 becomes 7 to 5;
        // with default 5 the source stays empty, as -1 to 5.
        if (selectable(own, book) && own != accounts.toAssetId) {
            accounts.fromAssetId = own;
            given = true;
        } else {
            accounts.fromAssetId = d == -1 || d == accounts.toAssetId ? -1 : d;
            given = toUsable;
        }
    } else if (selectable(own, book)) {
        accounts.assetId = own;
        given = true;
    } else {
        accounts.assetId = d;
    }
    return {accounts, given};
}

void RecordEditorNotifier::applySmartQuickPrefill(const entry::SmartQuickPrefillResult& r)
{
    if (!smartPrefillAvailable() || !isEditorRecordType(r.type()))
        return;
    const entry::DiyToolbarConfig config = entryConfig();
    const std::optional<qint64> book = reconcileBook();
    // The catalog holds the categories of one book. When that is not the book the bill goes to, no
    // category is picked at all.
    const bool categoriesOfBook = book && m_catalog.categoriesBookId == book;
    const bool transfer = ledger::recordTypeOf(r.type()) == ledger::RecordType::transfer;

    // Category: the named one when the book has it for the record's kind,
    // else the first top-level one of the kind, whatever the configuration.
    std::optional<qint64> category;
    std::optional<qint64> parent;
    bool chosen = false;
    if (!transfer && categoriesOfBook) {
        const int kind = *categoryTypeForRecordType(r.type());
        const db::RecordCategory* c = r.categoryId() ? findCategory(*r.categoryId()) : nullptr;
        if (c && c->type == kind) {
            category = c->id;
            // A top-level category acts as its own parent, here as in the other places that set
            // m_parentCategoryId.
            parent = c->parentCatId != -1 ? c->parentCatId : c->id;
            chosen = true;
        } else {
            category = firstTopCategoryForType(r.type());
            parent = category;
        }
    }

    // The lookups are finished before the first member changes, so a Failure thrown by them leaves
    // the form as it was.
    const auto [accounts, given] = smartPrefillAccounts(r, book, config);

    m_type = r.type();
    m_typeFixed = true;
    m_categoryId = category;
    m_parentCategoryId = parent;
    m_categoryChosen = chosen;
    // Reads m_type and m_categoryId, so it has to follow their assignment.
    syncExcludeBudgetForCategory();
    m_accounts = accounts;
    m_accountsGiven = given;
    setAmountTextAtEnd(r.amount().decimal());
    m_sourceCurrency = transfer ? std::nullopt : ledger::normalizeCurrency(r.currency());
    const bool discounted = r.hasDiscount() && ledger::allowsDiscount(ledger::recordTypeOf(r.type()));
    m_discountText = discounted ? r.discount()->decimal() : QString();
    m_remark = r.remark();
    m_recordTime = QDateTime::fromMSecsSinceEpoch(r.recordTime());
    m_bottomPanelMode = BottomPanelMode::customKeypad;
    m_targetAmountLoaded = false;
    // Must be cleared before autoConvert(), which returns early while the converted amount counts
    // as entered by hand.
    m_targetAmountManual = false;
    m_savedAgainBanner = false;
    m_action.markError(QString());
    autoConvert();
    notify();
    emit focusAmountRequested();
}

} // namespace zm::editor

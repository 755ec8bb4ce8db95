/*
 * Turns one ledger record and its catalog rows into the text of a receipt and saves the painted
 * ticket as a PNG. Provider changes and a new record id both pass through readInputs and then
 * rebuild, which replaces the shared model and signals only a real difference. A save renders the
 * image first, then suspends inside PanelChooser until the QML page answers the save panel through
 * one of the saveFile methods. Destruction ends the action before the panel, because ending the
 * panel resumes a waiting save at once.
 */
#include "features/record_detail/record_receipt_notifier.h"

#include "core/dropped.h"
#include "platform/file_access.h"

#include "core/failure.h"
#include "data/catalog/catalog_queries.h"
#include "data/ledger/ledger_queries.h"
#include "domain/ledger/record_types.h"
#include "domain/stats/category_stats.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_images.h"
#include "domain/ledger/record_labels.h"
#include "features/framework/app_scope.h"
#include "features/record_detail/receipt_painter.h"
#include "features/record_detail/record_detail_providers.h"

#include <QDir>

#include <coroutine>
#include <utility>

namespace zm::record_detail {

namespace {

// Damaged text yields an empty extra, so the receipt is still built, without what that text would
// have supplied.
ledger::RecordExtra extraOrEmpty(const std::optional<QString>& text)
{
    try {
        return ledger::RecordExtra::parse(text);
    } catch (const Failure&) {
        return ledger::RecordExtra();
    }
}

ledger::RecordRelations relationsOrEmpty(const std::optional<QString>& text)
{
    try {
        return ledger::RecordRelations::parse(text);
    } catch (const Failure&) {
        return ledger::RecordRelations();
    }
}

// Returns a snapshot only when it is present and valid. One that is absent or invalid gives
// nullopt quietly, while one that fails to read is also counted as dropped data; callers then fall
// back to account currencies.
std::optional<ledger::CurrencySnapshot> snapshotOf(const ledger::RecordExtra& extra)
{
    try {
        auto s = extra.currency();
        if (s && s->isValid())
            return s;
    } catch (const Failure&) {
        countDropped(DropReason::damagedData);
    }
    return std::nullopt;
}

// The currency of an account candidate: none for -1, an unknown id or a blank
// currency.
std::optional<QString> accountCurrency(const std::vector<db::Asset>& assets, qint64 id)
{
    if (id == ledger::kNoAccount)
        return std::nullopt;
    for (const auto& a : assets)
        if (a.id == id)
            return ledger::normalizeCurrency(a.currency);
    return std::nullopt;
}

// The receipt currency of a record: candidates by type, the first that gives
// a code; "CNY" when none does.
QString resolveReceiptCurrency(const db::LedgerRecord& r, const std::vector<db::Asset>& assets,
                               const ledger::RecordExtra& extra)
{
    // Each code is normalized on its own, so a snapshot with only one usable currency still
    // contributes that one.
    const auto snap = snapshotOf(extra);
    const std::optional<QString> source = snap ? ledger::normalizeCurrency(snap->sourceCurrency) : std::nullopt;
    const std::optional<QString> account = snap ? ledger::normalizeCurrency(snap->accountCurrency) : std::nullopt;
    auto acc = [&](qint64 id) { return accountCurrency(assets, id); };
    // Some records carry their account in fromAssetId and others in assetId; the from side wins
    // when both are set.
    const qint64 fromOrOwn = r.fromAssetId == ledger::kNoAccount ? r.assetId : r.fromAssetId;
    std::vector<std::optional<QString>> candidates;
    // The order in each list is the rule, since the first usable code wins. For a transfer whose
    // snapshot has source USD and account CNY, the result is USD; without a snapshot it is the
    // currency of the from account.
    switch (ledger::recordTypeOf(r.type)) {
    case ledger::RecordType::transfer: candidates = {source, acc(r.fromAssetId), account}; break;
    case ledger::RecordType::reimbursableExpense: candidates = {account, acc(fromOrOwn), source}; break;
    case ledger::RecordType::balanceAdjustment: candidates = {account, source, acc(fromOrOwn)}; break;
    case ledger::RecordType::borrowing:
    case ledger::RecordType::collection: candidates = {account, acc(r.toAssetId), source, acc(r.fromAssetId)}; break;
    case ledger::RecordType::lending:
    case ledger::RecordType::repayment: candidates = {account, acc(r.fromAssetId), source, acc(r.toAssetId)}; break;
    case ledger::RecordType::loanInterest: {
        // Outgoing interest looks at the from account first, other interest at the to account
        // first, and each takes the opposite side when its own is unset. With subType outgoing, no
        // from account and toAssetId 7, account 7 is used.
        qint64 one = r.subType != ledger::RecordSubType::outgoing
            ? (r.toAssetId == ledger::kNoAccount ? r.fromAssetId : r.toAssetId)
            : (r.fromAssetId == ledger::kNoAccount ? r.toAssetId : r.fromAssetId);
        if (one == ledger::kNoAccount)
            one = r.assetId;
        candidates = {account, source, acc(one)};
        break;
    }
    default: candidates = {account, acc(r.assetId), source}; break;
    }
    for (const auto& c : candidates)
        if (c && !c->isEmpty())
            return *c;
    return QStringLiteral("CNY");
}

// Builds the account line of the ticket. Two-sided types join both names with an arrow, show the
// single name when one side is unset, and use the record's own account when both are. Other types
// name one account.
QString receiptAssetLabel(const db::LedgerRecord& r, const std::vector<db::Asset>& assets)
{
    auto name = [&](qint64 id) -> QString {
        if (id == ledger::kNoAccount)
            return QString();
        for (const auto& a : assets)
            if (a.id == id)
                return a.name;
        // An id that is set but not in the list gets a visible placeholder, not an empty name, so
        // a transfer from a deleted account still shows both sides of the arrow.
        return QStringLiteral("已删除账户");
    };
    switch (ledger::recordTypeOf(r.type)) {
    case ledger::RecordType::transfer:
    case ledger::RecordType::borrowing:
    case ledger::RecordType::lending:
    case ledger::RecordType::repayment:
    case ledger::RecordType::collection:
    case ledger::RecordType::loanInterest: {
        const QString from = name(r.fromAssetId);
        const QString to = name(r.toAssetId);
        if (!from.isEmpty() && !to.isEmpty())
            return from + QStringLiteral(" → ") + to;
        if (!from.isEmpty() || !to.isEmpty())
            return from.isEmpty() ? to : from;
        return name(r.assetId);
    }
    case ledger::RecordType::reimbursableExpense:
    case ledger::RecordType::balanceAdjustment:
        return name(r.fromAssetId == ledger::kNoAccount ? r.assetId : r.fromAssetId);
    default: return name(r.assetId);
    }
}

} // namespace

// Extra, relations and images are parsed separately, so damage in one does not blank the others.
ledger::ReceiptInputs receiptInputsOf(const db::LedgerRecord& r, const std::vector<db::AccountBook>& books,
                                      const std::vector<db::RecordCategory>& categories,
                                      const std::vector<db::Asset>& assets, const std::vector<db::Tag>& tags,
                                      const std::optional<db::LedgerRecord>& feeRecord)
{
    ledger::ReceiptInputs in;
    // This name stays when no book matches the record, which includes the time before the books
    // have been read.
    in.bookName = QStringLiteral("日常账本");
    for (const auto& b : books)
        if (b.id == r.accountBookId)
            in.bookName = b.name;
    in.extra = extraOrEmpty(r.extraInfo);
    in.relations = relationsOrEmpty(r.relInfo);
    try {
        in.imageCount = int(ledger::parseRecordImages(r.images).size());
    } catch (const Failure&) {
        in.imageCount = 0;
    }
    in.currency = resolveReceiptCurrency(r, assets, in.extra);
    if (ledger::recordTypeOf(r.type) == ledger::RecordType::transfer) {
        // For a transfer, the snapshot's source currency leads for the amount and its account
        // currency for the target. Without the latter, the target account's currency is used, then
        // the currency already chosen for the amount.
        const auto snap = snapshotOf(in.extra);
        std::optional<QString> to = snap ? ledger::normalizeCurrency(snap->accountCurrency) : std::nullopt;
        if (!to)
            to = accountCurrency(assets, r.toAssetId);
        in.toCurrency = to ? *to : ledger::normalizeCurrency(in.currency).value_or(QStringLiteral("CNY"));
        std::optional<ledger::TransferFeeLink> link;
        try {
            link = in.relations.transferFee();
        } catch (const Failure&) {
            countDropped(DropReason::damagedData);
        }
        // The fee amount needs both the link in the relations and the fee record itself. With the
        // link alone, only the side that pays the fee is set. The fee's currency is resolved from
        // its own record and may differ from the transfer's.
        if (link) {
            in.feeFromTarget = link->feeFromTarget;
            if (feeRecord) {
                in.fee = BigInt(feeRecord->moneyMinor);
                in.feeCurrency = resolveReceiptCurrency(*feeRecord, assets, extraOrEmpty(feeRecord->extraInfo));
            }
        }
    }
    std::vector<stats::CategoryMeta> metas;
    for (const auto& c : categories)
        metas.push_back(stats::categoryMetaOf(c));
    in.categoryName = ledger::categoryName(metas, r.recordCatId);
    in.accountLabel = receiptAssetLabel(r, assets);
    for (const auto& t : tags)
        in.tagNames << t.name;
    in.type = ledger::recordTypeOf(r.type);
    in.subType = r.subType;
    in.money = r.moneyMinor;
    // Tests presence, not value, so a stored discount of 0 is passed on as 0.
    if (r.discountMinor)
        in.discount = BigInt(*r.discountMinor);
    in.recordId = r.recordId;
    in.recordTime = r.recordTime;
    in.remark = r.remark;
    in.installment = r.installment;
    in.excludeBudget = r.excludeBudget;
    in.excludeExIn = r.excludeExIn;
    return in;
}

// The receipt's save panel as the chooser of its FileAccess: asks the QML
// page to show the panel and waits for its answer. The wait always ends:
// with the panel's answer (on the next loop turn), with a failure when the
// panel cannot be shown, and with a dismissal when the notifier goes away
// (then at once). It offers no other dialog.
class RecordReceiptNotifier::PanelChooser : public files::FileChooser {
public:
    enum class Answer { none, chosen, cancelled, unavailable };

    explicit PanelChooser(RecordReceiptNotifier* owner) : m_owner(owner) {}

    // Clears the previous answer, asks the page, then suspends until answer or ownerGone supplies
    // a result. A dismissed panel returns nullopt; a panel that could not be shown throws.
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString fileName,
                                                           std::optional<files::FileTypeGroup>) override
    {
        m_answer = Answer::none;
        m_target = QUrl();
        // Must be set before the signal: a handler may answer while emit is still running, and
        // answer ignores anything that arrives when no question is open.
        m_asking = true;
        if (m_owner)
            emit m_owner->saveFileRequested(fileName,
                                            QUrl::fromLocalFile(QDir(defaultSaveFolder()).filePath(fileName)));
        AnswerWait wait{this};
        const Answer answer = co_await wait;
        switch (answer) {
        case Answer::chosen: co_return localSaveTarget(m_target);
        case Answer::unavailable:
            throw Failure(FailureCode::storageUnavailable, saveFailedMessage(QStringLiteral("无法打开保存对话框")));
        default: co_return std::nullopt;
        }
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        co_return std::nullopt;
    }

    // The panel's answer to the open question; nothing when none is open.
    void answer(Answer answer, const QUrl& target = QUrl())
    {
        // The first answer wins. If the panel reports a chosen file and the closing dialog then
        // reports a cancel, the cancel is ignored.
        if (!m_asking)
            return;
        m_asking = false;
        m_answer = answer;
        m_target = target;
        if (!m_waiting)
            return; // answered before the save began to wait
        // Resumed on the next loop turn, not inside the QML handler.
        QMetaObject::invokeMethod(
            m_owner,
            [this] {
                // The handle is cleared before resuming, so it is resumed once: if ownerGone took
                // it first, this call finds null. Clearing it afterwards could also erase the
                // handle of a new question asked by the resumed code.
                if (std::coroutine_handle<> h = std::exchange(m_waiting, nullptr))
                    h.resume();
            },
            Qt::QueuedConnection);
    }

    // The owner is going: a save still waiting (or about to be resumed)
    // ends now as cancelled.
    void ownerGone()
    {
        m_owner = nullptr;
        m_asking = false;
        if (std::coroutine_handle<> h = std::exchange(m_waiting, nullptr)) {
            // Overrides a file already chosen whose queued resume has not run yet, so that save
            // also ends as cancelled.
            m_answer = Answer::cancelled;
            h.resume();
        }
    }

private:
    struct AnswerWait {
        PanelChooser* panel;
        // False only while the question is open; an answer given during the signal lets the
        // coroutine continue without suspending.
        bool await_ready() const noexcept { return !panel->m_asking; }
        void await_suspend(std::coroutine_handle<> h) noexcept { panel->m_waiting = h; }
        Answer await_resume() const noexcept { return panel->m_answer; }
    };

    // Not owned; ownerGone sets it to null when the notifier is destroyed.
    RecordReceiptNotifier* m_owner;
    bool m_asking = false;
    Answer m_answer = Answer::none;
    QUrl m_target;
    // Set only while a save is suspended; a null handle tells answer that there is nothing to
    // resume.
    std::coroutine_handle<> m_waiting;
};

// The panel has to exist before the FileAccess that uses it; the declaration order of the two
// members ensures this.
RecordReceiptNotifier::RecordReceiptNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_panel(std::make_shared<PanelChooser>(this)),
      m_files(std::make_shared<files::FileAccess>(m_panel))
{}

// A save already under way keeps the FileAccess it started with, since saveAsync holds its own
// pointer.
void RecordReceiptNotifier::setFileAccess(std::shared_ptr<files::FileAccess> files) { m_files = std::move(files); }

RecordReceiptNotifier::~RecordReceiptNotifier()
{
    m_action.ownerGone(); // a save the panel resumes below touches nothing of this object
    m_panel->ownerGone();
}

void RecordReceiptNotifier::followInputs()
{
    inputs().follow(assetsProvider);
    inputs().follow(booksProvider);
    followRecord();
}

void RecordReceiptNotifier::followRecord()
{
    if (m_recordId.isEmpty())
        return;
    inputs().followMember(QStringLiteral("record"), recordProvider(m_recordId));
    inputs().followMember(QStringLiteral("recordTags"), recordTagsProvider(m_recordId));
    inputs().followMember(QStringLiteral("feeChild"), feeChildProvider(m_recordId));
}

void RecordReceiptNotifier::inputsChanged()
{
    readInputs();
    rebuild();
}

void RecordReceiptNotifier::readInputs()
{
    // The app-wide lists keep their last value while they reload.
    if (auto assets = inputs().valueOf(assetsProvider))
        m_assets = std::move(*assets);
    if (auto books = inputs().valueOf(booksProvider))
        m_books = std::move(*books);
    // Everything tied to one record is cleared before the early returns below, so nothing of the
    // previous record can remain on the ticket.
    m_record.reset();
    m_recordKnown = false;
    m_feeRecord.reset();
    m_categories.clear();
    m_tags.clear();
    if (!inputs().database() || m_recordId.isEmpty())
        return;
    const fw::Provider<std::optional<db::LedgerRecord>> record = recordProvider(m_recordId);
    // The outer optional says whether the provider has a value, the inner one whether the row
    // exists. An outer value with an empty inner one means the record is known to be gone.
    if (std::optional<std::optional<db::LedgerRecord>> value = inputs().valueOf(record)) {
        m_record = std::move(*value);
        m_recordKnown = true;
    } else if (fw::ProviderContainer* c = container()) {
        // A record that cannot be read shows the record at hand, or none.
        m_recordKnown = c->snapshot(record, false).status == fw::ProviderStatus::error;
    }
    if (auto tags = inputs().valueOf(recordTagsProvider(m_recordId)))
        m_tags = std::move(*tags);
    if (auto fee = inputs().valueOf(feeChildProvider(m_recordId)))
        m_feeRecord = std::move(*fee);
    const std::optional<db::LedgerRecord>& shown = m_record ? m_record : m_recordAtHand;
    // The categories depend on the book, which is known only from the record, so they are followed
    // here and not in followRecord.
    const qint64 book = shown ? shown->accountBookId : -1;
    if (book == -1)
        return;
    const fw::Provider<std::vector<db::RecordCategory>> categories = categoriesProvider(book);
    inputs().followMember(QStringLiteral("categories"), categories);
    if (auto rows = inputs().valueOf(categories))
        m_categories = std::move(*rows);
}

// Reads and rebuilds at once, so the ticket does not keep showing the former record until a
// provider reports.
void RecordReceiptNotifier::setRecordId(const QString& id)
{
    if (id == m_recordId)
        return;
    m_recordId = id;
    emit recordIdChanged();
    setFeedback(QString(), false);
    followRecord();
    readInputs();
    rebuild();
}

void RecordReceiptNotifier::setFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    emit fontChanged();
    // The model's content does not depend on the font, so rebuild would find no difference and
    // stay silent; the signal is sent here for the painted ticket.
    emit modelChanged();
}

QString RecordReceiptNotifier::status() const
{
    if (m_model)
        return QStringLiteral("ready");
    return m_recordKnown ? QStringLiteral("missing") : QStringLiteral("loading");
}

void RecordReceiptNotifier::rebuild()
{
    const std::optional<db::LedgerRecord>& shown = m_record ? m_record : m_recordAtHand;
    std::optional<ledger::ReceiptViewModel> model;
    if (shown)
        model = ledger::buildReceiptViewModel(
            receiptInputsOf(*shown, m_books, m_categories, m_assets, m_tags, m_feeRecord));
    const QString next = model ? QStringLiteral("ready")
        : m_recordKnown        ? QStringLiteral("missing")
                               : QStringLiteral("loading");
    // The status is compared too, because going from loading to missing leaves the model empty
    // both times and would otherwise go unannounced.
    if (model == m_model && next == m_shownStatus)
        return;
    m_model = std::move(model);
    m_ticket = m_model ? receiptTicketOf(*m_model) : ReceiptTicket{};
    m_shownStatus = next;
    emit modelChanged();
}

ReceiptTicket receiptTicketOf(const ledger::ReceiptViewModel& model)
{
    ReceiptTicket t;
    t.title = model.title;
    t.amountText = model.amountText;
    t.fileName = model.fileName;
    t.serialText = model.serialText;
    return t;
}

void RecordReceiptNotifier::announceBusy()
{
    // Compares with the last announced value, so repeated callbacks from the action do not emit
    // twice for the same state.
    if (m_action.busy() == m_shownBusy)
        return;
    m_shownBusy = m_action.busy();
    emit busyChanged();
}

void RecordReceiptNotifier::setFeedback(const QString& text, bool error)
{
    if (text == m_feedback && error == m_feedbackIsError)
        return;
    m_feedback = text;
    m_feedbackIsError = error;
    emit feedbackChanged();
}

// The returned task is dropped on purpose: a QCoro task starts immediately and runs on without its
// handle.
void RecordReceiptNotifier::save(qreal ticketWidth) { saveAsync(ticketWidth); }

void RecordReceiptNotifier::saveFileChosen(const QUrl& target)
{
    m_panel->answer(PanelChooser::Answer::chosen, target);
}

void RecordReceiptNotifier::saveFileCancelled() { m_panel->answer(PanelChooser::Answer::cancelled); }

void RecordReceiptNotifier::saveFileUnavailable()
{
    qWarning("the save panel could not be shown");
    m_panel->answer(PanelChooser::Answer::unavailable);
}

QCoro::Task<> RecordReceiptNotifier::saveAsync(qreal ticketWidth)
{
    // A second save during a running one is ignored and leaves its feedback untouched.
    if (m_action.busy())
        co_return;
    // The outcome is the feedback line, never the action's error.
    std::function<QCoro::Task<>()> save = [this, ticketWidth]() -> QCoro::Task<> {
        setFeedback(QString(), false);
        try {
            if (!m_model || ticketWidth <= 0)
                throw Failure(FailureCode::storageUnavailable, QStringLiteral("小票画布尚未就绪，请稍后重试"));
            // Copied because the inputs can change and replace m_model while the panel is open;
            // the image, the file name and the message then still belong together.
            const ledger::ReceiptViewModel model = *m_model;
            // Rendered before the panel opens, at scale 2.0: a ticket 360 units wide becomes an
            // image 720 pixels wide.
            const QByteArray bytes = encodeReceiptPng(renderReceiptImage(model, ticketWidth, m_font, 2.0));
            // The local pointer keeps the FileAccess alive across the wait, even if the notifier
            // is destroyed or given another one.
            const std::shared_ptr<files::FileAccess> files = m_files;
            co_await m_action.step(files->saveBytes(model.fileName, bytes));
            setFeedback(QStringLiteral("小票图片已保存：") + model.fileName, false);
        } catch (const Failure& f) {
            // A cancelled save is not an error; the feedback stays empty as cleared at the start.
            if (f.code() != FailureCode::cancelled)
                setFeedback(f.message(), true);
        } catch (const fw::OwnerGone&) {
            // Passed on without feedback, since the notifier is being destroyed and its members
            // must not be touched.
            throw;
        }
    };
    // The closure is moved into the action because the coroutine reads its captures from it after
    // each suspension.
    co_await m_action.run(std::move(save));
}

} // namespace zm::record_detail

/*
 * Drives the confirm panel: it follows the live lists, fills the form once from the draft, takes
 * edits and books through a single action. setDraftId and each input change lead to inputsChanged,
 * which looks for the draft and then announces formChanged; the getters compute their answers anew
 * from the form and lists(). While the action runs, edits are ignored and input changes are only
 * marked stale, to be caught up when it ends without a booking. After a booking the panel no
 * longer follows its inputs.
 */
#include "features/capture/confirm_draft_notifier.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "features/framework/account_picker_entry.h"
#include "features/framework/app_providers.h"
#include "features/capture/capture_public.h"
#include "ui/kit/kit_rules.h"

#include <QPointer>

namespace zm::capture {

namespace {
// One fixed key for the followed category list, whichever book it belongs to.
const QString kBookCategories = QStringLiteral("confirmDraftCategories");
} // namespace

ConfirmDraftNotifier::ConfirmDraftNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] {
          emit busyChanged();
          // Catches up on inputs that arrived during a failed attempt. After a booking m_booked is
          // already set, so the draft leaving the pending list does not disturb the panel.
          if (!busy() && m_formStale && !m_booked) {
              m_formStale = false;
              followBookCategories();
              emit formChanged();
          }
      })
{}

// The action's callbacks and body capture this, so the action is told before the members go.
ConfirmDraftNotifier::~ConfirmDraftNotifier() { m_action.ownerGone(); }

void ConfirmDraftNotifier::setDraftId(qint64 id)
{
    if (id == m_draftId)
        return;
    m_draftId = id;
    // Forgetting the old draft is what lets inputsChanged search again and refill the form.
    m_draft.reset();
    inputsChanged();
}

// The categories are absent here because their provider depends on the draft's effective book;
// followBookCategories adds them once that is known.
void ConfirmDraftNotifier::followInputs()
{
    inputs().follow(capture::autoBillDraftsProvider);
    inputs().follow(currentBookIdProvider);
    inputs().follow(booksProvider);
    inputs().follow(assetsProvider);
    inputs().follow(assetBooksProvider);
    inputs().follow(diyToolbarConfigProvider);
}

ConfirmDraftLists ConfirmDraftNotifier::lists() const
{
    ConfirmDraftLists l;
    l.currentBookId = inputs().valueOf(currentBookIdProvider).value_or(1);
    // Left as none while loading, because effectiveBookId treats an unloaded list differently from
    // one that lacks the book.
    l.books = inputs().valueOf(booksProvider);
    l.accounts = inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>());
    l.assetBooks = inputs().valueOf(assetBooksProvider).value_or(std::vector<db::AssetBook>());
    // Must come after the books and the current book are filled in, since effectiveBookId reads
    // both from l.
    if (m_draft) {
        const qint64 book = effectiveBookId(*m_draft, l);
        l.categories = inputs().valueOf(categoriesProvider(book)).value_or(std::vector<db::RecordCategory>());
    }
    return l;
}

void ConfirmDraftNotifier::followBookCategories()
{
    if (!m_draft || !container())
        return;
    const qint64 book = effectiveBookId(*m_draft, lists());
    // The effective book can move when the current book changes or the books finish loading, so
    // this is checked on each input change but follows anew only for a different book.
    if (m_followedBook == book)
        return;
    m_followedBook = book;
    inputs().followMember(kBookCategories, categoriesProvider(book));
}

void ConfirmDraftNotifier::inputsChanged()
{
    // The draft is copied once. Later lists do not overwrite the user's edits, and the panel keeps
    // its draft even when it disappears from the list.
    if (!m_draft && m_draftId > 0) {
        for (const auto_bill::AutoBillDraft& d :
             inputs().valueOf(capture::autoBillDraftsProvider).value_or(QList<auto_bill::AutoBillDraft>())) {
            if (d.id == m_draftId) {
                m_draft = d;
                m_form = ConfirmDraftForm::of(d);
            }
        }
    }
    // The draft may be taken above even now, but following and announcing wait, so the panel does
    // not shift during a running confirm.
    if (busy() || m_booked) {
        m_formStale = true;
        return;
    }
    followBookCategories();
    emit formChanged();
}

bool ConfirmDraftNotifier::showDiscount() const
{
    // A draft that came with a discount keeps the field visible after the user empties it.
    return (m_draft && m_draft->discount.has_value()) || !m_form.discountText.trimmed().isEmpty();
}

QString ConfirmDraftNotifier::amountLabelText() const
{
    if (!m_draft)
        return amountLabel(QStringLiteral("CNY"));
    // No account currency is passed, so the label depends on the draft alone and does not change
    // with the chosen account.
    return amountLabel(labelCurrency(*m_draft, std::nullopt));
}

QString ConfirmDraftNotifier::discountLabelText() const
{
    if (!m_draft)
        return discountLabel(QStringLiteral("CNY"));
    return discountLabel(labelCurrency(*m_draft, std::nullopt));
}

QList<ui::OptionValue> ConfirmDraftNotifier::categoryOptions() const
{
    const std::vector<db::RecordCategory> choices = categoryChoices(lists().categories, m_form.recordType);
    std::vector<ui::CategoryRow> rows;
    for (const db::RecordCategory& c : choices)
        rows.push_back({c.id, c.name, c.icon, c.type, c.parentCatId, c.colorFill.value_or(QString()), c.isHide});
    QList<ui::OptionValue> out;
    for (const ui::CategoryOption& o : ui::buildCategoryOptions(rows))
        out.append(ui::OptionValue{QVariant::fromValue(o.value), o.label, QString(),
                                   QStringLiteral("confirm_draft_category_") + QString::number(o.value)});
    return out;
}

qint64 ConfirmDraftNotifier::shownCategoryId() const
{
    if (!m_draft)
        return -1;
    // Shows the effective category, which may be the first choice rather than the stored one; -1
    // means there is none.
    return effectiveSelections(m_form, *m_draft, lists()).categoryId.value_or(-1);
}

QList<ui::AccountPickerEntry> ConfirmDraftNotifier::accountEntries() const
{
    QList<ui::AccountPickerEntry> out;
    if (!m_draft)
        return out;
    const ConfirmDraftLists l = lists();
    for (const db::Asset& a : fundingAccounts(l, effectiveBookId(*m_draft, l)))
        out.append(accountPickerEntry(a));
    return out;
}

qint64 ConfirmDraftNotifier::shownAssetId() const
{
    return m_draft ? effectiveSelections(m_form, *m_draft, lists()).assetId.value_or(-1) : -1;
}

qint64 ConfirmDraftNotifier::shownToAssetId() const
{
    return m_draft ? effectiveSelections(m_form, *m_draft, lists()).toAssetId.value_or(-1) : -1;
}

qint64 ConfirmDraftNotifier::defaultAccountId() const
{
    const std::optional<entry::DiyToolbarConfig> config = inputs().valueOf(diyToolbarConfigProvider);
    // Until the configuration loads, its defaults decide; -1 means no account is to be
    // preselected.
    const entry::DiyToolbarConfig c = config.value_or(entry::DiyToolbarConfig::defaults());
    return c.autoSelectDefaultAccount() ? c.defaultAccount().accountId : -1;
}

void ConfirmDraftNotifier::setAmountText(const QString& text)
{
    // Edits are dropped during a confirm, so after a failure the form still holds what was sent.
    // The comparison keeps a field that writes back its own text from causing another round of
    // signals. The other text setters follow the same rule.
    if (busy() || text == m_form.amountText)
        return;
    m_form.amountText = text;
    emit formChanged();
}

void ConfirmDraftNotifier::setDiscountText(const QString& text)
{
    if (busy() || text == m_form.discountText)
        return;
    m_form.discountText = text;
    emit formChanged();
}

void ConfirmDraftNotifier::setRemarkText(const QString& text)
{
    if (busy() || text == m_form.remarkText)
        return;
    m_form.remarkText = text;
    emit formChanged();
}

void ConfirmDraftNotifier::setRuleKeywordText(const QString& text)
{
    if (busy() || text == m_form.ruleKeywordText)
        return;
    m_form.ruleKeywordText = text;
    emit formChanged();
}

void ConfirmDraftNotifier::chooseType(int type)
{
    if (busy() || !ledger::isBasicRecordType(ledger::recordTypeOf(type)) || type == m_form.recordType)
        return;
    // The stored category and accounts stay: switching from expense to income shows an income
    // category, and switching back shows the earlier expense choice again.
    m_form.recordType = type;
    emit formChanged();
}

void ConfirmDraftNotifier::chooseCategory(qint64 id)
{
    if (busy())
        return;
    // Zero or a negative id clears the choice, after which effectiveSelections shows the first
    // category. A cleared account, by contrast, stays none.
    m_form.categoryId = id > 0 ? std::optional(id) : std::nullopt;
    emit formChanged();
}

void ConfirmDraftNotifier::chooseAccount(qint64 id)
{
    if (busy())
        return;
    m_form.assetId = id > 0 ? std::optional(id) : std::nullopt;
    emit formChanged();
}

void ConfirmDraftNotifier::chooseToAccount(qint64 id)
{
    if (busy())
        return;
    m_form.toAssetId = id > 0 ? std::optional(id) : std::nullopt;
    emit formChanged();
}

void ConfirmDraftNotifier::setLearn(bool on)
{
    if (busy())
        return;
    m_form.setLearnRule(on);
    // Announced for the keyword too, which ticking the box may have filled.
    emit formChanged();
}

void ConfirmDraftNotifier::confirm() { confirmAsync(); }

QCoro::Task<> ConfirmDraftNotifier::confirmAsync()
{
    if (!m_draft || busy())
        co_return;
    // A refusal ends here, before the action starts, so busy does not change and nothing is sent.
    const std::variant<ConfirmDraftCall, QString> result = draftOf(m_form, *m_draft, lists());
    if (const QString* refusal = std::get_if<QString>(&result)) {
        m_error = *refusal;
        emit formChanged();
        co_return;
    }
    const ConfirmDraftCall call = std::get<ConfirmDraftCall>(result);
    // The id is asked for by payload, so it is tied to the form's content and not just to the
    // press.
    const QString commandId = m_commandIds.forPayload(call.payload);
    QPointer<fw::ProviderContainer> c = container();
    if (!m_error.isEmpty()) {
        m_error.clear();
        emit formChanged();
    }
    // The captures live in the function object, not in the coroutine's frame, so the object is
    // moved into run and has to last until the body finishes. The container is held weakly and
    // checked when the body starts; if it is gone, the Failure reaches the handler below.
    std::function<QCoro::Task<>()> body = [this, c, call, commandId]() -> QCoro::Task<> {
        if (!c)
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("操作未完成，请重试。"));
        // The shared pointer keeps this service alive through the call even if
        // resetAutoBillAfterReplace drops the provider's value meanwhile.
        const capture::AutoBillServicePtr service = co_await m_action.step(c->read(capture::autoBillServiceProvider));
        co_await m_action.step(service->drafts().confirmDraft(commandId, call.draftId, call.overrides));
        // The host's capture learns the new rule; nobody waits for it.
        if (call.overrides.learnRule)
            [](capture::AutoBillServicePtr s) -> QCoro::Task<> {
                // The service comes in as a parameter, not a capture: parameters are copied into
                // the coroutine's frame and so outlive the temporary lambda.
                try {
                    co_await s->configuration().syncNativeConfig();
                } catch (const Failure&) {
                    // The host learns the rule at its next configuration sync.
                    countDropped(DropReason::backgroundChore);
                }
            }(service);
        // Reached only when confirmDraft did not throw. It is set before finished is emitted and
        // before the action ends, so both already see the panel as booked.
        m_booked = true;
        emit finished(true);
    };
    // m_booked stays false on this path, so the user can correct the form and confirm again.
    std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr e) {
        m_error = failureMessageOf(e);
        emit formChanged();
    };
    co_await m_action.run(std::move(body), std::move(failed));
}

} // namespace zm::capture

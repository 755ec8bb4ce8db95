/*
 * Drives the rule editor: provider values and the user's edits meet in m_form, and the getters
 * work out what to show from the effective selections. inputsChanged fills the form once, when the
 * rule first turns up in the rule list, and keeps the category subscription on the rule's
 * effective book. The field setters do nothing while a save is running. Saving turns the form into
 * a call with draftOf, runs it through m_action and ends in finished(true) or in an error text
 * beside the untouched form.
 */
#include "features/capture/rule_editor_notifier.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "features/framework/account_picker_entry.h"
#include "features/framework/app_providers.h"
#include "features/capture/capture_public.h"
#include "ui/kit/kit_rules.h"

#include <QPointer>

namespace zm::capture {

namespace {
// The one key under which followBookCategories follows the categories of whichever book is
// effective.
const QString kRuleBookCategories = QStringLiteral("ruleEditorCategories");
} // namespace

RuleEditorNotifier::RuleEditorNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit busyChanged(); })
{}

// The save's body and failure handler hold a plain `this`, so the action has to be told before the
// object goes.
RuleEditorNotifier::~RuleEditorNotifier() { m_action.ownerGone(); }

void RuleEditorNotifier::setRuleId(qint64 id)
{
    if (id == m_ruleId)
        return;
    m_ruleId = id;
    m_rule.reset();
    // The form returns to a new rule's fields at once, so nothing of the previous rule stays while
    // the new one is looked up.
    m_form = RuleEditorForm::of(std::nullopt);
    // Called directly because the rule list may already be loaded, in which case no change would
    // come to trigger the lookup.
    inputsChanged();
}

void RuleEditorNotifier::setStandIns(const RuleEditorStandIns& lists)
{
    if (lists == m_standIns)
        return;
    m_standIns = lists;
    emit formChanged();
}

void RuleEditorNotifier::followInputs()
{
    // Categories are missing from this list because their provider depends on the book, which is
    // known only from these values; followBookCategories adds them.
    inputs().follow(capture::autoMapRulesProvider);
    inputs().follow(currentBookIdProvider);
    inputs().follow(booksProvider);
    inputs().follow(assetsProvider);
    inputs().follow(assetBooksProvider);
    inputs().follow(diyToolbarConfigProvider);
}

RuleEditorLists RuleEditorNotifier::lists() const
{
    RuleEditorLists l;
    l.currentBookId = inputs().valueOf(currentBookIdProvider).value_or(1);
    l.books = inputs().valueOf(booksProvider);
    l.accounts = inputs().valueOf(assetsProvider);
    l.assetBooks = inputs().valueOf(assetBooksProvider).value_or(std::vector<db::AssetBook>());
    // Read after the current book and the books, because ruleEffectiveBookId needs both from `l`
    // to choose which book's categories to ask for.
    l.categories = inputs().valueOf(categoriesProvider(ruleEffectiveBookId(m_rule, l)));
    l.openerCategories = m_standIns.categories;
    l.openerAccounts = m_standIns.accounts;
    return l;
}

void RuleEditorNotifier::followBookCategories()
{
    if (!container())
        return;
    const qint64 book = ruleEffectiveBookId(m_rule, lists());
    if (m_followedBook == book)
        return;
    // Noted before following, so if following leads back into inputsChanged, the nested call stops
    // at the check above.
    m_followedBook = book;
    inputs().followMember(kRuleBookCategories, categoriesProvider(book));
}

void RuleEditorNotifier::inputsChanged()
{
    // Once m_rule is set, later changes of the rule list no longer touch the form, so a refresh
    // cannot overwrite what the user has typed. While the id is not in the list, each change of
    // the inputs tries again.
    if (m_ruleId > 0 && !m_rule) {
        for (const auto_bill::AutoMapRule& r :
             inputs().valueOf(capture::autoMapRulesProvider).value_or(QList<auto_bill::AutoMapRule>())) {
            if (r.id == m_ruleId) {
                m_rule = r;
                m_form = RuleEditorForm::of(r);
            }
        }
    }
    // Comes after the lookup because the rule just found may belong to another book.
    followBookCategories();
    emit formChanged();
}

QString RuleEditorNotifier::title() const
{
    return m_ruleId > 0 ? QStringLiteral("编辑映射规则") : QStringLiteral("新增映射规则");
}

QList<ui::OptionValue> RuleEditorNotifier::categoryOptions() const
{
    std::vector<ui::CategoryRow> rows;
    for (const db::RecordCategory& c : effective().categoryChoices)
        rows.push_back({c.id, c.name, c.icon, c.type, c.parentCatId, c.colorFill.value_or(QString()), c.isHide});
    // The entry for no category carries -1, the value shownCategoryId gives when nothing is
    // selected, and chooseCategory turns it back into none. The three must agree.
    QList<ui::OptionValue> out{ui::OptionValue{QVariant::fromValue(qint64(-1)), QStringLiteral("不指定分类"), QString(),
                                               QStringLiteral("auto_bill_rule_category_none")}};
    for (const ui::CategoryOption& o : ui::buildCategoryOptions(rows))
        out.append(ui::OptionValue{QVariant::fromValue(o.value), o.label, QString(),
                                   QStringLiteral("auto_bill_rule_category_") + QString::number(o.value)});
    return out;
}

qint64 RuleEditorNotifier::shownCategoryId() const { return effective().categoryId.value_or(-1); }

QList<ui::AccountPickerEntry> RuleEditorNotifier::accountEntries() const
{
    QList<ui::AccountPickerEntry> out;
    for (const db::Asset& a : effective().accounts)
        out.append(accountPickerEntry(a));
    return out;
}

qint64 RuleEditorNotifier::shownAssetId() const { return effective().assetId.value_or(-1); }

qint64 RuleEditorNotifier::shownToAssetId() const { return effective().toAssetId.value_or(-1); }

qint64 RuleEditorNotifier::defaultAccountId() const
{
    const entry::DiyToolbarConfig c =
        inputs().valueOf(diyToolbarConfigProvider).value_or(entry::DiyToolbarConfig::defaults());
    // Answers -1 when automatic selection of the default account is off, whatever account is
    // configured.
    return c.autoSelectDefaultAccount() ? c.defaultAccount().accountId : -1;
}

void RuleEditorNotifier::setKeywordText(const QString& text)
{
    // Text equal to the stored text is ignored, so a field that writes back what it was just given
    // sets off no further formChanged.
    if (busy() || text == m_form.keywordText)
        return;
    m_form.keywordText = text;
    emit formChanged();
}

void RuleEditorNotifier::setRemarkText(const QString& text)
{
    if (busy() || text == m_form.remarkText)
        return;
    m_form.remarkText = text;
    emit formChanged();
}

void RuleEditorNotifier::chooseType(int type)
{
    if (busy() || !ledger::isBasicRecordType(ledger::recordTypeOf(type)) || type == m_form.recordType)
        return;
    // The chosen category and accounts stay in the form; which of them count for the new type is
    // decided when the effective values are worked out.
    m_form.recordType = type;
    emit formChanged();
}

void RuleEditorNotifier::chooseCategory(qint64 id)
{
    if (busy())
        return;
    m_form.categoryId = id > 0 ? std::optional(id) : std::nullopt;
    emit formChanged();
}

void RuleEditorNotifier::chooseAccount(qint64 id)
{
    if (busy())
        return;
    m_form.assetId = id > 0 ? std::optional(id) : std::nullopt;
    emit formChanged();
}

void RuleEditorNotifier::chooseToAccount(qint64 id)
{
    if (busy())
        return;
    m_form.toAssetId = id > 0 ? std::optional(id) : std::nullopt;
    emit formChanged();
}

void RuleEditorNotifier::setAllowAutoConfirm(bool on)
{
    if (busy() || on == m_form.allowAutoConfirm)
        return;
    m_form.allowAutoConfirm = on;
    emit formChanged();
}

// The returned task is dropped without cancelling the work; the outcome reaches the screen through
// finished and formChanged.
void RuleEditorNotifier::save() { saveAsync(); }

QCoro::Task<> RuleEditorNotifier::saveAsync()
{
    // Saving before the inputs have loaded could drop selections, because ids missing from the
    // lists count as none.
    if (busy() || !loaded())
        co_return;
    if (!m_error.isEmpty()) {
        m_error.clear();
        emit formChanged();
    }
    const std::variant<RuleSaveCall, QString> result = draftOf(m_form, m_rule, lists());
    if (const QString* refusal = std::get_if<QString>(&result)) {
        m_error = *refusal;
        emit formChanged();
        co_return;
    }
    // The call and its command id are copied into the body, so an edit to the form cannot alter a
    // save already under way.
    const RuleSaveCall call = std::get<RuleSaveCall>(result);
    const QString commandId = m_commandIds.forPayload(call.payload);
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c, call, commandId]() -> QCoro::Task<> {
        // The QPointer turns null if the container is destroyed first, and the save then ends in a
        // Failure instead of using a dead pointer.
        if (!c)
            throw Failure(FailureCode::storageUnavailable, kGenericErrorMessage);
        const capture::AutoBillServicePtr service = co_await m_action.step(c->read(capture::autoBillServiceProvider));
        co_await m_action.step(service->configuration().saveRule(commandId, call.ruleId, call.keyword, call.info));
        // The host's capture gets the new rule list; nobody waits for it.
        [](capture::AutoBillServicePtr s) -> QCoro::Task<> {
            // The service comes in as a parameter and not as a capture: parameters live in the
            // coroutine's own frame, while captures would die with the temporary lambda at its
            // first suspension. The chore does not use `this` either, so it can outlive the
            // editor.
            try {
                co_await s->configuration().syncNativeConfig();
            } catch (const Failure&) {
                // The host learns the rules at its next configuration sync.
                countDropped(DropReason::backgroundChore);
            }
        }(service);
        // Reached only when saveRule did not throw. It does not wait for the configuration sync,
        // so listeners cannot take it as a sign that the host has the new rules.
        emit finished(true);
    };
    std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr e) {
        // m_form is left as it was, so the user can correct it or save again.
        m_error = failureMessageOf(e);
        emit formChanged();
    };
    co_await m_action.run(std::move(body), std::move(failed));
}

} // namespace zm::capture

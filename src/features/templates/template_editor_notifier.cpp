/*
 * Drives the template editing page: it keeps one form, gathers the live rows around it and derives
 * what each field offers and shows. Rows arrive through inputsChanged, which copies them into
 * members and starts load once a database is there. Edits come in through the setters and choose
 * methods. Both paths end in announce, which compares a fresh snapshot with the last one and
 * signals just the groups that differ. Categories and remarks depend on the form itself, so
 * followKeyedInputs has to run after a change of book, category or loading state and before
 * announce. saveAsync turns the form into a draft and runs inside m_action, whose busy state
 * blocks the choose methods and a second save.
 */
#include "features/templates/template_editor_notifier.h"

#include "core/failure.h"
#include "domain/ledger/ledger_entry.h"
#include "features/framework/account_picker_entry.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"
#include "features/templates/templates_public.h"

#include <QPointer>

namespace zm::templates {

namespace {

// These names stay the same whichever book or category is followed, so each kind of row has one
// slot in inputs() rather than one per key.
const QString kEditorCategoriesMember = QStringLiteral("categories");
const QString kEditorRemarksMember = QStringLiteral("remarks");

ui::OptionValue plainOption(const QVariant& value, const QString& label, const QString& key = {})
{
    return ui::OptionValue{.value = value, .label = label, .subtitle = {}, .tileKey = key};
}

} // namespace

TemplateEditorNotifier::TemplateEditorNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

// Coroutines that are still suspended hold a liveness taken from m_action; telling the action here
// lets them see that the editor is gone before they touch its members.
TemplateEditorNotifier::~TemplateEditorNotifier() { m_action.ownerGone(); }

bool TemplateEditorNotifier::transfer() const
{
    return ledger::recordTypeOf(m_form.type) == ledger::RecordType::transfer;
}

// ---- what changed ----------------------------------------------------------------------------

TemplateEditorNotifier::Shown TemplateEditorNotifier::shownNow() const
{
    // Takes in every derived value that the signals cover, computed from the current members. A
    // new property needs an entry here too, or a change to it alone would not be announced.
    Shown now;
    // The title and the editing flag have no entry of their own, since both follow from the
    // template id.
    now.progress = {QString::number(m_templateId), loading() ? QStringLiteral("1") : QString(),
                    saving() ? QStringLiteral("1") : QString(), error()};
    now.form = m_form;
    now.books = bookOptions();
    now.categories = categoryOptions();
    now.currencies = currencyOptions();
    now.tags = tagOptions();
    now.accounts = accountEntries();
    now.fromAccounts = fromAccountEntries();
    now.toAccounts = toAccountEntries();
    now.chips = remarkChips();
    now.ids = {shownBookId(),      shownCategoryId(), shownAssetId(),
               shownFromAssetId(), shownToAssetId(),  showCurrencySelect() ? 1 : 0};
    now.codes = {shownCurrency(), currencySelectValue()};
    return now;
}

// Callers need not know which properties they touched: the comparison finds out. A new account,
// for example, changes the form and may also change the shown currency, which then sends both
// formChanged and optionsChanged. Without a difference nothing is emitted.
void TemplateEditorNotifier::announce()
{
    const Shown now = shownNow();
    const bool first = !m_shown;
    const Shown before = first ? Shown{} : *m_shown;
    // Stored before the first emit, so a slot that edits the form and comes back into announce is
    // compared with this state and not with the older one.
    m_shown = now;
    if (first || now.progress != before.progress)
        emit progressChanged();
    if (first || now.form != before.form)
        emit formChanged();
    if (first || now.books != before.books || now.categories != before.categories || now.currencies != before.currencies
        || now.tags != before.tags || now.accounts != before.accounts || now.fromAccounts != before.fromAccounts
        || now.toAccounts != before.toAccounts || now.chips != before.chips || now.ids != before.ids
        || now.codes != before.codes)
        emit optionsChanged();
}

// The field is a reference into m_form. The early return also ends the loop in which a text input
// writes back the value it has just been given.
void TemplateEditorNotifier::setText(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    followKeyedInputs();
    announce();
}

void TemplateEditorNotifier::setFlag(bool& field, bool value)
{
    if (field == value)
        return;
    field = value;
    announce();
}

// ---- inputs and loading ------------------------------------------------------------------------

void TemplateEditorNotifier::followInputs()
{
    inputs().follow(booksProvider);
    inputs().follow(currentBookIdProvider);
    inputs().follow(assetsProvider);
    inputs().follow(activeTagsProvider);
    inputs().follow(currenciesProvider);
}

std::optional<qint64> TemplateEditorNotifier::currentBookId() const { return m_currentBookId; }

// Follows the rows whose provider depends on the form: categories by book, remarks by category.
// Rows that are not there yet leave the members as they are, and the method runs again from
// inputsChanged.
void TemplateEditorNotifier::followKeyedInputs()
{
    if (!container())
        return;
    // No book counts while loading, because the form may still be replaced by the stored template
    // and the categories of the wrong book would be requested.
    const std::optional<qint64> book =
        m_loading ? std::nullopt : shownTemplateBook(m_form.bookId, m_books, m_currentBookId);
    if (book) {
        const fw::Provider<std::vector<db::RecordCategory>> categories = categoriesProvider(*book);
        inputs().followMember(kEditorCategoriesMember, categories);
        if (auto rows = inputs().valueOf(categories)) {
            m_categories = std::move(*rows);
            // Remembers whose categories these are. After a switch from book 1 to book 2,
            // m_categories still holds the rows of book 1 until those of book 2 arrive, and
            // categoryOptions uses this id to hold them back.
            m_categoriesBookId = book;
        }
    }
    const fw::Provider<std::vector<db::Remark>> remarks =
        remarksForCategoryProvider(m_form.categoryId.value_or(ledger::kNoCategory));
    inputs().followMember(kEditorRemarksMember, remarks);
    if (auto rows = inputs().valueOf(remarks))
        m_remarks = std::move(*rows);
}

// Each member is replaced only when its provider has a value, so an input that has none at the
// moment leaves the last known rows on the page.
void TemplateEditorNotifier::inputsChanged()
{
    if (auto books = inputs().valueOf(booksProvider))
        m_books = std::move(*books);
    if (auto current = inputs().valueOf(currentBookIdProvider))
        m_currentBookId = *current;
    if (auto accounts = inputs().valueOf(assetsProvider))
        m_accounts = std::move(*accounts);
    if (auto tags = inputs().valueOf(activeTagsProvider))
        m_tags = std::move(*tags);
    if (auto currencies = inputs().valueOf(currenciesProvider))
        m_currencies = std::move(*currencies);
    if (!m_loadStarted && inputs().database()) {
        // Set before the call, since load runs synchronously up to its first suspension and
        // inputsChanged can run again while it waits.
        m_loadStarted = true;
        load();
    }
    followKeyedInputs();
    announce();
}

// Fills the form once. The presets go in before the first wait; when editing, the stored row then
// replaces the whole form, presets included. After each co_await the liveness is checked before a
// member is used, because the page may have closed in the meantime.
QCoro::Task<> TemplateEditorNotifier::load()
{
    const fw::Liveness alive = m_action.liveness();
    QPointer<fw::ProviderContainer> c = container();
    m_form.type = m_presetType >= 0 ? m_presetType : 0;
    if (m_presetBookId >= 0)
        m_form.bookId = m_presetBookId;
    try {
        const qint64 current = co_await c->read(currentBookIdProvider);
        if (!alive)
            co_return;
        m_currentBookId = current;
        if (editing()) {
            std::shared_ptr<TemplateRemarkService> service = co_await c->read(templateRemarkServiceProvider);
            if (!alive)
                co_return;
            const std::optional<db::RecordTemplate> row = co_await service->getTemplate(m_templateId);
            if (!alive)
                co_return;
            if (row)
                m_form = formOfTemplate(*row);
            else
                m_loadError = QStringLiteral("账单模板不存在或已删除");
        }
        // Reached by a new template without a preset book, and also when the template to edit was
        // not found.
        if (!m_form.bookId)
            m_form.bookId = current;
    } catch (const Failure&) {
        if (!alive)
            co_return;
        m_loadError = failureMessageOf(std::current_exception());
    }
    // Has to come before followKeyedInputs, which follows no categories as long as m_loading is
    // true. A failed load gets here as well, so the page leaves its loading state and shows the
    // error.
    m_loading = false;
    followKeyedInputs();
    announce();
}

// ---- choices ------------------------------------------------------------------------------------

void TemplateEditorNotifier::chooseType(int type)
{
    // Choosing the current type again returns here and so keeps the category; only a real change
    // clears it.
    if (saving() || type == m_form.type)
        return;
    m_form.type = type;
    m_form.categoryId.reset();
    followKeyedInputs();
    announce();
}

void TemplateEditorNotifier::chooseBook(int bookId)
{
    if (saving() || m_form.bookId == bookId)
        return;
    m_form.bookId = bookId;
    m_form.categoryId.reset();
    followKeyedInputs();
    announce();
}

void TemplateEditorNotifier::chooseCategory(int categoryId)
{
    if (saving())
        return;
    // The remarks are keyed by category, so the new key must be followed before announcing.
    // Without a category the key is ledger::kNoCategory.
    m_form.categoryId = categoryId < 0 ? std::nullopt : std::optional<qint64>(categoryId);
    followKeyedInputs();
    announce();
}

void TemplateEditorNotifier::chooseAccount(int assetId)
{
    if (saving())
        return;
    // The picker's -1 becomes ledger::kNoAccount, the value that shownAccount and the currency
    // lookup test for. No followed rows depend on an account, so announcing is enough.
    m_form.assetId = assetId < 0 ? ledger::kNoAccount : assetId;
    announce();
}

void TemplateEditorNotifier::chooseFromAccount(int assetId)
{
    if (saving())
        return;
    m_form.fromAssetId = assetId < 0 ? ledger::kNoAccount : assetId;
    announce();
}

void TemplateEditorNotifier::chooseToAccount(int assetId)
{
    if (saving())
        return;
    m_form.toAssetId = assetId < 0 ? ledger::kNoAccount : assetId;
    announce();
}

void TemplateEditorNotifier::chooseCurrency(const QString& code)
{
    if (saving())
        return;
    // An empty code removes the override, after which the shown currency comes from the account
    // again.
    m_form.sourceCurrency = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    announce();
}

void TemplateEditorNotifier::chooseTags(const QStringList& ids)
{
    if (saving())
        return;
    m_form.tagIds = ids;
    announce();
}

// ---- what the fields show ----------------------------------------------------------------------

QList<ui::OptionValue> TemplateEditorNotifier::bookOptions() const
{
    QList<ui::OptionValue> out;
    for (const db::AccountBook& b : m_books)
        out << plainOption(b.id, b.name, QStringLiteral("template_book_") + QString::number(b.id));
    return out;
}

int TemplateEditorNotifier::shownBookId() const
{
    return int(shownTemplateBook(m_form.bookId, m_books, m_currentBookId).value_or(-1));
}

QList<ui::OptionValue> TemplateEditorNotifier::categoryOptions() const
{
    const std::optional<qint64> book = shownTemplateBook(m_form.bookId, m_books, m_currentBookId);
    // While the rows belong to another book, an empty list is passed on, which leaves just the
    // entry for no category.
    const bool ours = book && m_categoriesBookId == book;
    static const std::vector<db::RecordCategory> none;
    return templateCategoryOptions(ours ? m_categories : none, m_form.type, m_form.categoryId);
}

// Looks the chosen id up in the options actually offered, so the select never gets a value it has
// no entry for. The form keeps its category meanwhile, and the id shows again once the rows
// arrive.
int TemplateEditorNotifier::shownCategoryId() const
{
    if (!m_form.categoryId)
        return -1;
    for (const ui::OptionValue& o : categoryOptions()) {
        if (o.value.toLongLong() == *m_form.categoryId)
            return int(*m_form.categoryId);
    }
    return -1;
}

std::vector<db::Asset> TemplateEditorNotifier::offeredAccounts() const
{
    return selectableTemplateAccounts(m_accounts);
}

// Uses the same pickerAssetsFor call as shownAccount, so an id reported as selected is in this
// list. Change both together.
QList<ui::AccountPickerEntry> TemplateEditorNotifier::entriesOf(qint64 chosenId) const
{
    QList<ui::AccountPickerEntry> out;
    for (const db::Asset& a : pickerAssetsFor(offeredAccounts(), m_accounts, chosenId))
        out << accountPickerEntry(a);
    return out;
}

int TemplateEditorNotifier::shownAccount(qint64 chosenId) const
{
    if (chosenId == ledger::kNoAccount)
        return -1;
    for (const db::Asset& a : pickerAssetsFor(offeredAccounts(), m_accounts, chosenId)) {
        if (a.id == chosenId)
            return int(chosenId);
    }
    return -1;
}

QList<ui::OptionValue> TemplateEditorNotifier::currencyOptions() const
{
    QList<ui::OptionValue> out;
    for (const QString& code : sortedTemplateCurrencies(m_currencies))
        out << plainOption(code, code, QStringLiteral("template_currency_") + code);
    return out;
}

// A transfer takes its currency from the source account, and with fewer than two currencies there
// is nothing to choose.
bool TemplateEditorNotifier::showCurrencySelect() const { return !transfer() && m_currencies.size() >= 2; }

QString TemplateEditorNotifier::shownCurrency() const { return shownTemplateCurrency(m_form, m_accounts); }

QString TemplateEditorNotifier::currencySelectValue() const
{
    const QStringList codes = sortedTemplateCurrencies(m_currencies);
    const QString shown = shownCurrency();
    // With CNY and USD on offer and EUR shown, the select falls back to CNY, the first code. With
    // no currencies loaded, the shown code is returned as it is.
    if (codes.contains(shown) || codes.isEmpty())
        return shown;
    return codes.front();
}

QList<ui::OptionValue> TemplateEditorNotifier::tagOptions() const
{
    QList<ui::OptionValue> out;
    for (const db::Tag& t : m_tags) {
        if (t.parent == 1)
            continue;
        out << plainOption(t.tagId, QStringLiteral("#") + t.name, QStringLiteral("template_tag_") + t.tagId);
    }
    return out;
}

QList<TemplateRemarkChip> TemplateEditorNotifier::remarkChips() const
{
    QList<TemplateRemarkChip> out;
    if (transfer())
        return out;
    // Both sides are trimmed for the comparison, while the chip keeps its stored text. The rows
    // are already distinct after trimming, so at most one chip is checked.
    const QString current = m_form.remark.trimmed();
    for (const db::Remark& r : templateRemarkChips(m_remarks))
        out << TemplateRemarkChip{.id = r.id, .text = r.content, .checked = r.content.trimmed() == current};
    return out;
}

// ---- saving ----------------------------------------------------------------------------------------

void TemplateEditorNotifier::save() { saveAsync(); }

// Resolves to true only after a completed save; save starts it and drops the result, as `saved`
// and `error` carry the outcome to the page.
QCoro::Task<bool> TemplateEditorNotifier::saveAsync()
{
    // Saving during the load would send the defaults in place of the stored template being edited.
    if (saving() || m_loading)
        co_return false;
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        if (!c)
            throw Failure(FailureCode::cancelled, kGenericErrorMessage);
        m_loadError.clear();
        // The form can lack a book when the load failed before setting one; the current book is
        // then read again.
        std::optional<qint64> book = m_form.bookId;
        if (!book)
            book = co_await m_action.step(c->read(currentBookIdProvider));
        const TemplateDraft draft = draftOf(m_form, *book);
        const std::optional<qint64> id = editing() ? std::optional<qint64>(m_templateId) : std::nullopt;
        // The id is derived from the template id and the draft together, so changing a field
        // before a retry makes it a different command. It is fixed before the service is awaited.
        m_lastCommandId = m_commandIds.forPayload(templateEditorPayload(id, draft));
        std::shared_ptr<TemplateRemarkService> s = co_await m_action.step(c->read(templateRemarkServiceProvider));
        m_savedId = co_await m_action.step(s->saveTemplate(m_lastCommandId, id, draft));
    };
    const bool ok = co_await m_action.run(std::move(body));
    // After the action ends, so the page may close (it refuses while saving).
    if (ok)
        emit saved(int(m_savedId));
    co_return ok;
}

} // namespace zm::templates

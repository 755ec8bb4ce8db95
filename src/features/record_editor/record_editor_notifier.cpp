/*
 * Holds the state of the record form and applies the user's edits to it. start() accepts a
 * database once, puts the opening parameters into the form and launches load(), which reads the
 * catalog and lets afterCatalog() fill the form from a record, a copy, a template or the defaults.
 * Edits that affect the amount, accounts or currency then share one path: change the members, give
 * up a converted amount that no longer fits, run autoConvert() and notify(). Account id -1 stands
 * for no account, and m_action carries the busy state and the error text.
 */
#include "features/record_editor/record_editor_notifier.h"
#include "core/dropped.h"
#include "domain/settings/app_settings.h"
#include "features/framework/account_picker_entry.h"
#include "features/record_editor/record_editor_support.h"

#include "core/failure.h"
#include "data/db/preferences.h"
#include "data/ledger/ledger_queries.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/ledger_service.h"
#include "data/ledger/record_facts.h"
#include "data/template/template_form_read.h"
#include "data/template/template_remark_service.h"
#include "domain/catalog/currency_catalog.h"
#include "domain/entry/keypad.h"
#include "features/framework/app_scope.h"
#include "features/backup/backup_public.h"
#include "features/framework/screen_inputs.h"
#include "ui/kit/display_format.h"

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <cmath>

namespace zm::editor {

using namespace detail;

namespace {

// Doubles as a marker: discountSummaryError() recognises the error by comparing the summary with
// this text.
const QString kDiscountAboveTransfer = QStringLiteral("优惠金额不能大于转账金额");

// Reads the value through its text, so numbers and strings are both accepted. Text that is not a
// whole number, such as "12.5" or an empty string, gives no value instead of 0.
std::optional<qint64> parseInt(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// The first key with a non-null value wins, even if its text is empty: with recordId "" and id "7"
// the result is the empty text, not "7".
std::optional<QString> textArg(const QVariantMap& args, std::initializer_list<const char*> keys)
{
    for (const char* k : keys) {
        const auto it = args.constFind(QLatin1String(k));
        if (it != args.constEnd() && it->isValid() && !it->isNull())
            return it->toString();
    }
    return std::nullopt;
}

// Unlike textArg(), a value that does not parse is passed over: initialType "x" together with type
// "1" gives 1.
std::optional<qint64> intArg(const QVariantMap& args, std::initializer_list<const char*> keys)
{
    for (const char* k : keys) {
        const auto it = args.constFind(QLatin1String(k));
        if (it != args.constEnd())
            if (const auto n = parseInt(*it))
                return n;
    }
    return std::nullopt;
}

// Accepts the text or number 1 and a real boolean true. The boolean needs its own test because its
// text is "true"; the string "true" does not switch the flag on.
bool flagArg(const QVariantMap& args, const char* key)
{
    const auto it = args.constFind(QLatin1String(key));
    return it != args.constEnd()
        && (it->toString().trimmed() == QLatin1String("1") || (it->typeId() == QMetaType::Bool && it->toBool()));
}

} // namespace

// ---- parameters ----------------------------------------------------------------

RecordEditorParams RecordEditorParams::fromRouteArgs(const QVariantMap& args)
{
    RecordEditorParams p;
    p.recordId = textArg(args, {"recordId", "id"});
    // A blank id is dropped because the mere presence of recordId makes the editor open in edit
    // mode. A blank copy id can stay, since copying() tests for it.
    if (p.recordId && p.recordId->trimmed().isEmpty())
        p.recordId.reset();
    p.copyFromRecordId = textArg(args, {"copyFromRecordId", "copyFrom"});
    if (const auto t = intArg(args, {"initialType", "type"}))
        p.initialType = int(*t);
    p.initialCategoryId = intArg(args, {"initialCategoryId", "cat", "category"});
    p.templateId = intArg(args, {"templateId"});
    p.initialAssetId = intArg(args, {"initialAssetId", "asset", "assetId"});
    p.initialFromAssetId = intArg(args, {"initialFromAssetId", "from"});
    p.initialToAssetId = intArg(args, {"initialToAssetId", "to"});
    p.initialAmount = textArg(args, {"initialAmount", "amount", "money"});
    p.initialToAmount = textArg(args, {"initialToAmount", "toAmount"});
    p.initialDiscount = textArg(args, {"initialDiscount", "discount"});
    p.initialSourceCurrency = textArg(args, {"initialSourceCurrency", "sc"});
    p.initialFee = textArg(args, {"initialFee", "fee"});
    // Either spelling can switch the flag on; a 0 under one key does not cancel a 1 under the
    // other. The other flags read from two keys work the same way.
    p.initialFeeFromTarget = flagArg(args, "feefromtarget") || flagArg(args, "initialFeeFromTarget");
    if (const auto tags = textArg(args, {"initialTagIds", "tags"})) {
        // Blank pieces are skipped and the rest trimmed, so "3, ,7" gives the tags 3 and 7.
        for (const QString& t : tags->split(QLatin1Char(','))) {
            if (!t.trimmed().isEmpty())
                p.initialTagIds.append(t.trimmed());
        }
    }
    p.initialExcludeBudget = flagArg(args, "exbudget") || flagArg(args, "initialExcludeBudget");
    p.initialExcludeExIn = flagArg(args, "exstat") || flagArg(args, "initialExcludeExIn");
    p.initialRemark = textArg(args, {"initialRemark", "remark", "note"});
    p.initialTimeMs = intArg(args, {"initialTimeMs", "time"});
    return p;
}

// ---- catalog -------------------------------------------------------------------

EditorCatalog editorCatalogOf(ledger::FormCatalogRead read)
{
    EditorCatalog out;
    // Taken first, while the picker is still whole; the lines below move its books, tags and
    // currencies out.
    out.bindings = read.picker.bookSets();
    out.books = std::move(read.picker.books);
    out.currentBookId = read.currentBookId;
    out.appSettingsText = std::move(read.appSettingsText);
    out.entryConfigText = std::move(read.entryConfigText);
    for (const db::Asset& asset : read.picker.accounts) {
        EditorAccount a;
        a.id = asset.id;
        a.name = asset.name;
        a.status = asset.status;
        a.type = asset.type;
        // Codes are normalised once here, so that the source and target currencies of the form can
        // later be compared as plain text. An account without a currency passes an empty code.
        a.currency = normalizedOrAnchor(asset.currency.value_or(QString()));
        a.sort = asset.sort;
        a.balanceMinor = asset.balanceMinor;
        a.icon = asset.icon;
        a.color = asset.color.value_or(QString());
        out.accounts.push_back(std::move(a));
    }
    out.categoriesBookId = read.categoriesBookId;
    out.categories = std::move(read.categories);
    out.tags = std::move(read.picker.tags);
    out.currencies = std::move(read.picker.currencies);
    out.record = std::move(read.record);
    out.recordTagIds = std::move(read.recordTagIds);
    out.feeRecord = std::move(read.feeRecord);
    out.recordOwners = read.recordOwners;
    return out;
}

// ---- the model -----------------------------------------------------------------

RecordEditorNotifier::RecordEditorNotifier(QObject* parent)
    : QObject(parent), m_recordTime(QDateTime::currentDateTime())
{}

// The members are still alive in the destructor's body, which the cleanup needs to reach the
// service. The deletion it starts may outlast this object, since the task holds its own service
// and counter.
RecordEditorNotifier::~RecordEditorNotifier()
{
    // Images staged and never saved: released, and deleted when nothing
    // refers to them (the orphan scan catches what a failure leaves).
    cleanupSessionStagedImages();
}

void RecordEditorNotifier::setParamsMap(const QVariantMap& map)
{
    // The parameters are put into the form by start(), so a map that arrives later is ignored.
    if (m_started)
        return;
    m_paramsMap = map;
    m_params = RecordEditorParams::fromRouteArgs(map);
    emit paramsChanged();
}

void RecordEditorNotifier::componentComplete()
{
    // start() can also be called directly with a database; in that case there is nothing left to
    // request.
    if (m_started)
        return;
    fw::ScreenInputs::withDatabase(this, m_action.guard([this](std::shared_ptr<db::AppDatabase> database) {
        start(std::move(database), m_params);
    }),
                                   m_action.guard([this](const QString& message) {
                                       // Without a database load() is not launched, so the loading
                                       // state has to end here for the error to take its place.
                                       m_loading = false;
                                       m_action.markError(message);
                                       notify();
                                   }));
}

void RecordEditorNotifier::setConfirmHandler(std::function<QCoro::Task<bool>(QString, QString)> handler)
{
    m_confirm = std::move(handler);
}

void RecordEditorNotifier::start(std::shared_ptr<db::AppDatabase> database, RecordEditorParams params)
{
    if (m_started)
        return;
    // Set before anything else, so that later calls of start(), setParamsMap() and
    // componentComplete() are turned away.
    m_started = true;
    m_db = std::move(database);
    m_params = std::move(params);
    // Applied before the notification, so the views can show the opening values while the catalog
    // is still being read.
    applyOpeningSteps();
    notify();
    m_action.launch([this] { return load(); });
}

// An edit wins when both ids are given. load() relies on this when it trims the copy id without
// testing it again.
bool RecordEditorNotifier::copying() const { return !m_params.recordId && !isBlank(m_params.copyFromRecordId); }

// Fills the form from the parameters alone, as no catalog is available yet. Whatever depends on
// stored settings, categories or account currencies is settled later in openNewRecord().
void RecordEditorNotifier::applyOpeningSteps()
{
    const RecordEditorParams& p = m_params;
    const bool edit = p.recordId.has_value();
    // The type: the stored default arrives with the load; until then expense.
    m_type = p.initialType.value_or(int(ledger::recordTypeCode(ledger::RecordType::expense)));
    if (!isEditorRecordType(m_type))
        m_type = ledger::recordTypeCode(ledger::RecordType::expense);
    m_categoryId = p.initialCategoryId;
    m_accounts = {p.initialAssetId.value_or(-1), p.initialFromAssetId.value_or(-1), p.initialToAssetId.value_or(-1)};
    // A transfer opened with just one plain account uses it as the source: asset 4 turns the
    // accounts from 4, -1, -1 into -1, 4, -1.
    if (!edit && ledger::recordTypeOf(m_type) == ledger::RecordType::transfer && !p.initialFromAssetId
        && p.initialAssetId) {
        m_accounts.fromAssetId = *p.initialAssetId;
        m_accounts.assetId = -1;
    }
    m_accountsGiven = p.initialAssetId || p.initialFromAssetId || p.initialToAssetId;
    if (p.initialAmount)
        setAmountTextAtEnd(*p.initialAmount);
    // These parameters apply to new and copied records only; when a record is edited they are
    // ignored.
    if (!edit) {
        if (!isBlank(p.initialDiscount))
            m_discountText = p.initialDiscount->trimmed();
        if (ledger::recordTypeOf(m_type) != ledger::RecordType::transfer && !isBlank(p.initialSourceCurrency))
            m_sourceCurrency = ledger::normalizeCurrency(*p.initialSourceCurrency);
        if (!isBlank(p.initialFee))
            m_feeText = p.initialFee->trimmed();
        m_feeFromTarget = p.initialFeeFromTarget;
        for (const QString& t : p.initialTagIds)
            m_tagIds.insert(t);
        // Only a set flag counts as an explicit choice. Otherwise the category's own default may
        // still decide through syncExcludeBudgetForCategory().
        if (p.initialExcludeBudget) {
            m_excludeBudget = true;
            m_excludeBudgetExplicit = true;
        }
        m_excludeExIn = p.initialExcludeExIn;
        if (p.initialTimeMs)
            m_recordTime = QDateTime::fromMSecsSinceEpoch(*p.initialTimeMs);
    }
    if (p.initialRemark)
        m_remark = *p.initialRemark;
}

QCoro::Task<> RecordEditorNotifier::loaded()
{
    // Waiting for the signal after the load has ended would never return, hence the early exit.
    if (!m_loading)
        co_return;
    co_await qCoro(this, &RecordEditorNotifier::loadFinished);
}

QCoro::Task<> RecordEditorNotifier::load()
{
    // The local pointer keeps the database alive for the whole coroutine.
    std::shared_ptr<db::AppDatabase> database = m_db;
    const std::optional<QString> recordId = m_params.recordId;
    const std::optional<QString> copyId =
        copying() ? std::optional<QString>(m_params.copyFromRecordId->trimmed()) : std::nullopt;
    try {
        // Edit and copy read their record; the category book follows it.
        std::optional<QString> wanted = recordId ? recordId : copyId;
        // A template is read only for a new record; an edit or a copy takes its content from a
        // record.
        const std::optional<qint64> templateId = !recordId && !copyId ? m_params.templateId : std::nullopt;
        const ledger::FormCatalogQuery query{
            .recordId = wanted, .book = std::nullopt, .followRecord = true, .knownBookOnly = true};
        auto [read, prefill] = co_await m_action.step(templates::readFormWithTemplate(database, query, templateId));
        EditorCatalog catalog = editorCatalogOf(std::move(read));
        m_loadedTemplate = std::move(prefill);
        afterCatalog(std::move(catalog), true);
    } catch (const fw::OwnerGone&) {
        // The notifier no longer exists once the await reports this, so the coroutine must leave
        // before it touches a member.
        throw;
    } catch (const Failure&) {
        m_action.markError(failureMessageOf(std::current_exception()));
    }
    // From here on the steps run after a failed read too, so a caller waiting in loaded() is
    // released and finds the error already set.
    m_loading = false;
    startWatching();
    autoConvert();
    // Taken after autoConvert(), so the snapshot already includes the amount converted on opening.
    m_openedForm = formNow();
    notify();
    emit loadFinished();
}

// Takes over a freshly read catalog. Only the initial call goes on to fill the form; a later one
// replaces the lists and leaves the user's entries untouched.
void RecordEditorNotifier::afterCatalog(EditorCatalog catalog, bool initial)
{
    m_catalog = std::move(catalog);
    m_haveCatalog = true;
    m_lastCurrentBookId = m_catalog.currentBookId;
    if (!initial)
        return;
    const RecordEditorParams& p = m_params;
    if (p.recordId) {
        // The Failure thrown here and for a missing copy source is caught in load(), which turns
        // it into the form's error text.
        if (!m_catalog.record)
            throw Failure(FailureCode::conflict, kRecordMissing);
        loadFromRecord(*m_catalog.record, m_catalog.recordTagIds, false);
        return;
    }
    if (copying()) {
        if (!m_catalog.record)
            throw Failure(FailureCode::conflict, QStringLiteral("原账单不存在或已删除"));
        loadFromRecord(*m_catalog.record, m_catalog.recordTagIds, true);
        return;
    }

    openNewRecord();
}

// Settles the type first, then the category, then the accounts and last the target amount, because
// each step reads what the earlier ones decided. A template replaces this whole sequence.
void RecordEditorNotifier::openNewRecord()
{
    const RecordEditorParams& p = m_params;
    m_bookId = m_catalog.currentBookId;
    if (m_loadedTemplate) {
        applyTemplatePrefill(*m_loadedTemplate);
        return;
    }
    // An explicit type, or one fixed by a prefill, is kept. Otherwise the stored default applies,
    // unless an opening category is given: then an income category makes it income and the type
    // set on opening stays in other cases.
    if (!p.initialType && !m_typeFixed) {
        if (!p.initialCategoryId) {
            const int stored = storedDefaultType().value_or(int(ledger::recordTypeCode(ledger::RecordType::expense)));
            m_type = stored;
            if (ledger::recordTypeOf(stored) == ledger::RecordType::transfer) {
                m_categoryId.reset();
                m_parentCategoryId.reset();
                // applyOpeningSteps() still saw an expense here, so a plain opening account has to
                // become the transfer's source now that the stored type is known.
                if (m_accounts.fromAssetId == -1 && !p.initialFromAssetId && p.initialAssetId) {
                    m_accounts.fromAssetId = *p.initialAssetId;
                    m_accounts.assetId = -1;
                }
            }
        } else if (const db::RecordCategory* c = findCategory(*p.initialCategoryId); c && c->type == 1) {
            m_type = ledger::recordTypeCode(ledger::RecordType::income);
        }
    }
    if (m_categoryId) {
        if (const db::RecordCategory* c = findCategory(*m_categoryId))
            m_parentCategoryId = c->parentCatId != -1 ? c->parentCatId : c->id;
    }
    // A transfer has no category, and a category that is already set is respected. Only when
    // neither applies may the configuration have the first top-level category picked.
    if (p.initialCategoryId || ledger::recordTypeOf(m_type) == ledger::RecordType::transfer || m_categoryId
        || m_categoryChosen) {
        if (m_categoryId && ledger::recordTypeOf(m_type) != ledger::RecordType::transfer)
            syncExcludeBudgetForCategory();
    } else if (entryConfig().isEnabled(entry::DiyToolbarAction::autoSelectFirstCategory)) {
        if (const auto first = firstTopCategoryForType(m_type)) {
            m_categoryId = first;
            m_parentCategoryId = first;
            syncExcludeBudgetForCategory();
        }
    }
    // Needs the final type, since a transfer uses other account fields. The target amount comes
    // after it because the accounts decide the two currencies.
    reconcileAccounts(std::nullopt);
    takeOpeningTargetAmount();
}

void RecordEditorNotifier::takeOpeningTargetAmount()
{
    // A cross-currency transfer opened with a target amount.
    const RecordEditorParams& p = m_params;
    if (ledger::recordTypeOf(m_type) == ledger::RecordType::transfer && !isBlank(p.initialToAmount)) {
        const auto [s, t] = currencies();
        // With equal currencies there is nothing to convert, and the given target amount is
        // ignored.
        if (s != t) {
            m_targetAmountText = p.initialToAmount->trimmed();
            // Marks the amount as entered by hand, so the autoConvert() at the end of load() does
            // not overwrite it.
            m_targetAmountManual = true;
            // The same text on both sides cannot hold for two currencies, so the target is kept
            // and the source worked out backwards. If one unit of the target is worth 7 of the
            // source, 100 and 100 become 700 and 100.
            if (p.initialAmount && *p.initialAmount == *p.initialToAmount) {
                const ledger::RateTable rates = ledger::RateTable::usable(rateRowsOf(m_catalog.currencies));
                if (rates.hasValidPositiveRate(s) && rates.hasValidPositiveRate(t)) {
                    try {
                        const Money target = parseAmount(m_targetAmountText);
                        if (target.units() > 0)
                            setAmountTextAtEnd(ui::formatMinor(rates.convert(target.units(), t, s)));
                    } catch (const Failure&) {
                        countDropped(DropReason::unparsedInput);
                    }
                } else {
                    // Without both rates the source amount cannot be derived, so it is left empty
                    // for the user to enter.
                    setAmountTextAtEnd(QString());
                }
            }
        }
    }
}

// Settings that are absent or unreadable give no value. Readable settings give their type if it
// lies from 0 to 2, and expense for a number outside that range.
std::optional<int> RecordEditorNotifier::storedDefaultType() const
{
    try {
        if (m_catalog.appSettingsText) {
            const qint64 t = settings::AppSettings::parse(m_catalog.appSettingsText).defaultRecordType();
            if (t >= 0 && t <= 2)
                return int(t);
            return int(ledger::recordTypeCode(ledger::RecordType::expense));
        }
    } catch (const Failure&) {
        countDropped(DropReason::damagedData);
    }
    return std::nullopt;
}

entry::DiyToolbarConfig RecordEditorNotifier::entryConfig() const
{
    // Decoded on each call, so a replaced catalog takes effect at once; before the first catalog
    // arrives the defaults apply.
    if (m_haveCatalog)
        return entry::DiyToolbarConfig::decode(m_catalog.entryConfigText);
    return entry::DiyToolbarConfig::defaults();
}

// The pointer leads into m_catalog and dies when afterCatalog() replaces it, so it must not be
// kept across a co_await.
const db::RecordCategory* RecordEditorNotifier::findCategory(qint64 id) const
{
    for (const db::RecordCategory& c : m_catalog.categories) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

std::optional<qint64> RecordEditorNotifier::firstTopCategoryForType(int type) const
{
    const std::optional<int> kind = categoryTypeForRecordType(type);
    if (!kind)
        return std::nullopt;
    // The order of the catalog decides which category is first; hidden ones and children are
    // passed over.
    for (const db::RecordCategory& c : m_catalog.categories) {
        if (c.type == *kind && !c.isHide && c.parentCatId == -1)
            return c.id;
    }
    return std::nullopt;
}

// Derives the budget exclusion from the category and its parent. An explicit choice of the user, a
// template or the opening parameters is left alone, as is the flag of a transfer or of a form
// without a category.
void RecordEditorNotifier::syncExcludeBudgetForCategory()
{
    if (m_excludeBudgetExplicit || ledger::recordTypeOf(m_type) == ledger::RecordType::transfer || !m_categoryId)
        return;
    const db::RecordCategory* c = findCategory(*m_categoryId);
    // A category that the catalog does not contain has no default to offer, so the flag falls back
    // to off.
    if (!c) {
        m_excludeBudget = false;
        return;
    }
    const db::RecordCategory* parent = c->parentCatId != -1 ? findCategory(c->parentCatId) : nullptr;
    m_excludeBudget = categoryDefaultsExcludeBudget(c->extraInfo, parent ? parent->extraInfo : std::nullopt);
}

bool RecordEditorNotifier::selectable(qint64 accountId, std::optional<qint64> bookId) const
{
    return isSelectableBookAsset(accountId, m_catalog.bindings, m_catalog.accounts, bookId);
}

// Decides which book the bill belongs to: an edited record stays in its own, a copy in that of its
// source unless it follows the current book, and anything else goes to the catalog's current book.
std::optional<qint64> RecordEditorNotifier::reconcileBook() const
{
    if (m_existing)
        return m_existing->accountBookId;
    if (m_copySourceBookId && !m_followCurrentBook)
        return m_copySourceBookId;
    if (m_haveCatalog)
        return m_catalog.currentBookId;
    return m_bookId;
}

void RecordEditorNotifier::reconcileAccounts(std::optional<qint64> previousDefault)
{
    const std::optional<qint64> book = reconcileBook();
    const entry::DiyToolbarConfig config = entryConfig();
    const qint64 d = effectiveDefaultAccountId(m_catalog.bindings, m_catalog.accounts, book, config);
    const ReconciledAccounts r = reconcileCreateModeAccounts(m_accounts, m_type, m_accountsGiven, d, previousDefault,
                                                             [this, book](qint64 id) { return selectable(id, book); });
    if (r.changed) {
        m_accounts = r.accounts;
        // A changed account may have another currency, so an amount converted by hand no longer
        // holds. The caller has to run autoConvert() afterwards, as load() does.
        m_targetAmountManual = false;
    }
}

void RecordEditorNotifier::clearCategorySelection()
{
    m_categoryId.reset();
    m_parentCategoryId.reset();
    m_categoryChosen = false;
}

// Overwrites the form with a template's values, both on opening and when a template is picked
// later. Accounts that cannot be used in the book are replaced by the default or left empty.
void RecordEditorNotifier::applyTemplatePrefill(const entry::TemplatePrefill& t)
{
    const entry::DiyToolbarConfig config = entryConfig();
    const std::optional<qint64> book =
        m_existing ? std::optional<qint64>(m_existing->accountBookId) : std::optional<qint64>(m_catalog.currentBookId);
    const bool transfer = ledger::recordTypeOf(t.type) == ledger::RecordType::transfer;
    std::optional<qint64> fallback;
    // The fallback is taken only if the catalog's categories belong to the target book; otherwise
    // an id from another book would end up on the form.
    if (!t.categoryId && !transfer && config.isEnabled(entry::DiyToolbarAction::autoSelectFirstCategory)
        && m_catalog.categoriesBookId == book)
        fallback = firstTopCategoryForType(t.type);
    // For an existing record no default account steps in; an unusable account of the template then
    // leaves the field at -1.
    const qint64 d = m_existing ? -1 : effectiveDefaultAccountId(m_catalog.bindings, m_catalog.accounts, book, config);
    if (transfer) {
        m_accounts.toAssetId = selectable(t.toAssetId, book) ? t.toAssetId : -1;
        // Source and target must differ. If the template's source is unusable or equals the
        // target, the default takes its place unless it is the target too, in which case the
        // source stays -1.
        if (selectable(t.fromAssetId, book) && t.fromAssetId != m_accounts.toAssetId) {
            m_accounts.fromAssetId = t.fromAssetId;
            m_accountsGiven = true;
        } else {
            m_accounts.fromAssetId = d == -1 || d == m_accounts.toAssetId ? -1 : d;
            m_accountsGiven = selectable(t.toAssetId, book);
        }
        m_accounts.assetId = -1;
    } else {
        const bool usable = selectable(t.assetId, book);
        m_accounts = {usable ? t.assetId : d, -1, -1};
        m_accountsGiven = usable;
    }
    m_type = t.type;
    m_typeFixed = true;
    if (transfer) {
        clearCategorySelection();
    } else if (!t.categoryId) {
        m_categoryId = fallback;
        m_parentCategoryId = fallback;
        m_categoryChosen = false;
    } else {
        m_categoryId = t.categoryId;
        // A template without a top category lets the category act as its own parent.
        m_parentCategoryId = t.topCategoryId ? t.topCategoryId : t.categoryId;
        m_categoryChosen = true;
    }
    m_showAllRemarks = false;
    setAmountTextAtEnd(t.amountText());
    m_discountText.clear();
    m_feeText = t.feeText();
    m_feeFromTarget = t.feeFromTarget;
    m_remark = t.remark;
    m_excludeBudget = t.excludeBudget;
    // Only an exclusion set by the template counts as explicit. When it is off, choosing another
    // category later may still switch it on.
    m_excludeBudgetExplicit = t.excludeBudget;
    m_excludeExIn = t.excludeExIn;
    m_tagIds = QSet<QString>(t.tagIds.begin(), t.tagIds.end());
    m_sourceCurrency = transfer ? std::nullopt : ledger::normalizeCurrency(t.sourceCurrency);
    if (transfer && m_bottomPanelMode == BottomPanelMode::frequentRemarks)
        m_bottomPanelMode = BottomPanelMode::customKeypad;
    // Cleared before autoConvert(), which would otherwise keep the target amount of the previous
    // content.
    m_targetAmountManual = false;
    autoConvert();
}

void RecordEditorNotifier::applyTemplate(qint64 templateId) { applyTemplateTask(templateId); }

QCoro::Task<> RecordEditorNotifier::applyTemplateTask(qint64 templateId)
{
    if (m_action.busy() || m_loading || !m_db)
        co_return;
    std::shared_ptr<db::AppDatabase> database = m_db;
    try {
        templates::TemplateRemarkService service(database);
        QCoro::Task<entry::TemplatePrefill> build = service.buildTemplatePrefill(templateId);
        const entry::TemplatePrefill prefill = co_await m_action.step(std::move(build));
        // Tested again because a save may have begun during the await, and the form must not
        // change underneath it.
        if (m_action.busy())
            co_return;
        applyTemplatePrefill(prefill);
        m_action.markError(QString());
    } catch (const fw::OwnerGone&) {
        co_return;
    } catch (const Failure&) {
        m_action.markError(failureMessageOf(std::current_exception()));
    }
    notify();
}

// ---- keypad --------------------------------------------------------------------

void RecordEditorNotifier::setAmountValue(const KeypadValue& value) { m_amount = value; }

void RecordEditorNotifier::setAmountTextAtEnd(const QString& text) { m_amount = KeypadValue::atEnd(text); }

// A conversion loaded with a record stays as stored until the first edit, then becomes automatic
// again. One entered by hand in the editor has m_targetAmountLoaded off and so survives changes of
// the amount.
void RecordEditorNotifier::releaseLoadedConversion()
{
    if (m_targetAmountLoaded) {
        m_targetAmountLoaded = false;
        m_targetAmountManual = false;
    }
}

void RecordEditorNotifier::pressKey(const QString& key)
{
    // Evaluation goes its own way with its own busy test, so "=" is never handed to the keypad's
    // text rules.
    if (key == QLatin1String("=")) {
        evaluateInPlace();
        return;
    }
    if (m_action.busy())
        return;
    emit floatingMessagesDismissed();
    const KeypadValue next = applyCustomKeypadValue(m_amount, key);
    m_action.markError(QString());
    m_savedAgainBanner = false;
    m_bottomPanelMode = BottomPanelMode::customKeypad;
    setAmountValue(next);
    // Must precede autoConvert(): as long as a loaded conversion counts as manual, the new amount
    // would not be converted.
    releaseLoadedConversion();
    autoConvert();
    notify();
    emit focusAmountRequested();
}

// Works like pressKey() for the desktop layout, but is also refused while loading, and it closes
// the remarks panel instead of switching the bottom panel.
void RecordEditorNotifier::applyDesktopToken(const QString& token)
{
    if (m_loading || m_action.busy())
        return;
    if (token == QLatin1String("=")) {
        evaluateInPlace();
        return;
    }
    emit floatingMessagesDismissed();
    const KeypadValue next = applyCustomKeypadValue(m_amount, token);
    m_action.markError(QString());
    m_savedAgainBanner = false;
    m_desktopRemarksPanelOpen = false;
    setAmountValue(next);
    releaseLoadedConversion();
    autoConvert();
    notify();
    emit focusAmountRequested();
}

void RecordEditorNotifier::evaluateInPlace()
{
    if (m_action.busy())
        return;
    // An expression that cannot be evaluated stays in the field as it is, with only a message
    // sent, so the user can correct it.
    if (const auto error = inPlaceEvaluationError(m_amount.text)) {
        emit calcError(*error);
        emit focusAmountRequested();
        return;
    }
    emit floatingMessagesDismissed();
    const entry::KeypadEvalResult r = entry::evaluateKeypadExpression(m_amount.text);
    m_action.markError(QString());
    m_savedAgainBanner = false;
    setAmountTextAtEnd(r.formatted());
    releaseLoadedConversion();
    autoConvert();
    notify();
    emit focusAmountRequested();
}

// Each end is kept between -1 and the text length: for "12.5" a start of 9 becomes 4 and one of -7
// becomes -1.
void RecordEditorNotifier::setAmountSelection(int start, int end)
{
    const int len = int(m_amount.text.size());
    m_amount.selectionStart = std::clamp(start, -1, len);
    m_amount.selectionEnd = std::clamp(end, -1, len);
}

bool RecordEditorNotifier::editAmountText(const QString& text, int cursor)
{
    const auto filtered = filterAmountFieldEdit(KeypadValue{text, cursor, cursor});
    // A refused edit changes nothing here; the return value tells the caller that m_amount still
    // holds the previous text.
    if (!filtered)
        return false;
    m_amount = *filtered;
    releaseLoadedConversion();
    autoConvert();
    notify();
    return true;
}

QString RecordEditorNotifier::amountPreview() const
{
    if (!hasPendingOperatorNow())
        return QString();
    try {
        const entry::KeypadEvalResult r = entry::evaluateKeypadExpression(m_amount.text);
        // A result outside the permitted range shows no preview; evaluateInPlace() is the place
        // where the user gets a message.
        if (r.dividedByZero || r.belowZero || r.aboveMax)
            return QString();
        return QStringLiteral("= ") + r.formatted();
    } catch (const Failure&) {
        return QString();
    }
}

bool RecordEditorNotifier::hasPendingOperatorNow() const { return entry::hasPendingOperator(m_amount.text); }

// ---- conversion ----------------------------------------------------------------

QString RecordEditorNotifier::currencyOf(qint64 accountId) const
{
    // No account, and below also an id missing from the catalog, counts as the anchor currency, so
    // callers always receive a code.
    if (accountId == -1)
        return ledger::kAnchorCurrency;
    for (const EditorAccount& a : m_catalog.accounts) {
        if (a.id == accountId)
            return a.currency;
    }
    return ledger::kAnchorCurrency;
}

// Returns source and target. For a transfer these are the two accounts' currencies; otherwise the
// bill's own currency and that of its account, which are equal when no source currency was chosen.
std::pair<QString, QString> RecordEditorNotifier::currencies() const
{
    if (ledger::recordTypeOf(m_type) == ledger::RecordType::transfer)
        return {currencyOf(m_accounts.fromAssetId), currencyOf(m_accounts.toAssetId)};
    const QString account = currencyOf(m_accounts.assetId);
    return {m_sourceCurrency ? normalizedOrAnchor(*m_sourceCurrency) : account, account};
}

std::optional<ledger::RateTable> RecordEditorNotifier::rateTable() const
{
    if (!m_haveCatalog)
        return std::nullopt;
    return ledger::RateTable::usable(rateRowsOf(m_catalog.currencies));
}

// Blank, unreadable, zero and negative text all count as no discount, so the conversion can go on
// while the user is still typing.
qint64 RecordEditorNotifier::currentDiscountMinor() const
{
    if (ledger::recordTypeOf(m_type) != ledger::RecordType::expense
        && ledger::recordTypeOf(m_type) != ledger::RecordType::income
        && ledger::recordTypeOf(m_type) != ledger::RecordType::transfer)
        return 0;
    if (m_discountText.trimmed().isEmpty())
        return 0;
    try {
        const Money d = parseAmount(m_discountText);
        return d.units() > 0 ? qint64(d.units()) : 0;
    } catch (const Failure&) {
        return 0;
    }
}

BigInt RecordEditorNotifier::netSourceMinorFromGross(const BigInt& gross) const
{
    const qint64 d = currentDiscountMinor();
    if (d == 0)
        return gross;
    // Never goes below zero: 1000 less a discount of 300 gives 700, while 200 less 300 gives 0.
    return gross > d ? BigInt(gross - d) : BigInt(0);
}

bool RecordEditorNotifier::rateMissing() const
{
    const auto [s, t] = currencies();
    if (s == t)
        return false;
    const auto rates = rateTable();
    // Before the catalog has arrived the answer is no, because an unknown table is not the same as
    // a missing rate.
    return rates && (!rates->hasValidPositiveRate(s) || !rates->hasValidPositiveRate(t));
}

// Refreshes the converted amount after a change of amount, discount, account or currency. A manual
// amount is never touched, so callers that want a new result clear m_targetAmountManual first.
void RecordEditorNotifier::autoConvert()
{
    if (m_targetAmountManual)
        return;
    const auto [s, t] = currencies();
    // Equal currencies need no second amount, and an empty text expresses that.
    if (s == t) {
        m_targetAmountText.clear();
        return;
    }
    const auto rates = rateTable();
    if (!rates || m_amount.text.trimmed().isEmpty()) {
        m_targetAmountText.clear();
        return;
    }
    // A missing rate leaves the converted amount empty (never the source
    // amount): the save recomputes it from the rates then current.
    if (!rates->hasValidPositiveRate(s) || !rates->hasValidPositiveRate(t)) {
        m_targetAmountText.clear();
        return;
    }
    const auto gross = clampedExpressionMinor(m_amount.text);
    if (!gross) {
        m_targetAmountText.clear();
        return;
    }
    // A transfer's target receives the gross amount and the discount only lowers what leaves the
    // source. With 10000 and a discount of 1000, a transfer converts 10000 and an expense 9000.
    const BigInt minor =
        ledger::recordTypeOf(m_type) == ledger::RecordType::transfer ? *gross : netSourceMinorFromGross(*gross);
    m_targetAmountText = ui::formatMinor(rates->convert(minor, s, t));
}

QString RecordEditorNotifier::convertedPreview() const
{
    const QString text = m_targetAmountText.trimmed();
    // A text already present wins, whether typed or converted; one that does not parse is shown as
    // it stands.
    if (!text.isEmpty()) {
        try {
            return parseAmount(text).decimal();
        } catch (const Failure&) {
            return text;
        }
    }
    // Reached when no converted text exists, for example with equal currencies, where
    // autoConvert() clears it. The amount rule is the same as there and has to stay so.
    const auto [s, t] = currencies();
    const auto rates = rateTable();
    if (!rates || m_amount.text.trimmed().isEmpty() || !rates->hasValidPositiveRate(s)
        || !rates->hasValidPositiveRate(t))
        return QStringLiteral("0.00");
    const auto gross = clampedExpressionMinor(m_amount.text);
    if (!gross)
        return QStringLiteral("0.00");
    const BigInt minor =
        ledger::recordTypeOf(m_type) == ledger::RecordType::transfer ? *gross : netSourceMinorFromGross(*gross);
    return ui::formatMinor(rates->convert(minor, s, t));
}

QString RecordEditorNotifier::symbolForCurrency(const QString& code) const
{
    const QString c = normalizedOrAnchor(code);
    for (const db::Currency& row : m_catalog.currencies) {
        // A catalog row with a blank symbol is skipped, so the built-in symbol steps in below.
        if (ledger::normalizeCurrency(row.code) == c && !row.symbol.trimmed().isEmpty())
            return row.symbol.trimmed();
    }
    return catalog::defaultCurrencySymbol(c);
}

QString RecordEditorNotifier::discountSummary() const
{
    if (ledger::recordTypeOf(m_type) != ledger::RecordType::transfer || currentDiscountMinor() <= 0)
        return QString();
    const qint64 d = currentDiscountMinor();
    std::optional<BigInt> gross;
    try {
        if (!m_amount.text.trimmed().isEmpty()) {
            const entry::KeypadEvalResult r = entry::evaluateKeypadExpression(m_amount.text);
            // An expression without a valid result leaves gross unset, and the summary then counts
            // it as 0.
            if (!r.dividedByZero && !r.belowZero && !r.aboveMax)
                gross = r.clampedMinor;
        }
    } catch (const Failure&) {
        countDropped(DropReason::unparsedInput);
    }
    // Only a known positive amount can be exceeded. With 100 entered, a discount of 120 is an
    // error and one of exactly 100 is not; an empty amount raises none.
    if (gross && *gross > 0 && d > *gross)
        return kDiscountAboveTransfer;
    const BigInt g = gross.value_or(0);
    // The two figures differ on purpose of the rule above: with 10000 and a discount of 500, 9500
    // leave the source while 10000, converted if need be, arrive.
    const BigInt net = g > d ? BigInt(g - d) : BigInt(0);
    const auto [s, t] = currencies();
    const QString received = s == t ? ui::formatMinor(g) : convertedPreview();
    if (s == ledger::kAnchorCurrency && t == ledger::kAnchorCurrency)
        return QStringLiteral("转出实扣 ") + ui::formatMinor(net) + QStringLiteral(" · 转入到账 ") + received;
    return QStringLiteral("转出实扣 ") + s + QLatin1Char(' ') + ui::formatMinor(net) + QStringLiteral(" · 转入到账 ")
        + t + QLatin1Char(' ') + received;
}

bool RecordEditorNotifier::discountSummaryError() const { return discountSummary() == kDiscountAboveTransfer; }

// ---- simple form edits ----------------------------------------------------------

void RecordEditorNotifier::setDesktop(bool on)
{
    if (m_desktop != on) {
        m_desktop = on;
        notify();
    }
}

void RecordEditorNotifier::setCenteredModal(bool on)
{
    if (m_centeredModal != on) {
        m_centeredModal = on;
        notify();
    }
}

// In edit mode the record must have been loaded as well; after a failed load the form could
// otherwise be submitted without the record it belongs to.
bool RecordEditorNotifier::canSubmitNow() const
{
    return !m_action.busy() && !m_loading && (!m_params.recordId || m_existing.has_value());
}

void RecordEditorNotifier::setBottomPanelModeInt(int mode)
{
    // Clamped before the cast, so a number from outside cannot produce a mode beyond the known
    // range.
    const auto m = BottomPanelMode(std::clamp(mode, 0, 2));
    if (m != m_bottomPanelMode) {
        m_bottomPanelMode = m;
        notify();
    }
}

void RecordEditorNotifier::setDesktopKeypadPanelOpen(bool open)
{
    // Closing is still allowed during a save, opening is not. The keypad and remarks panels
    // exclude each other, so opening one closes the other.
    if (m_action.busy() && open)
        return;
    m_desktopKeypadPanelOpen = open;
    if (open)
        m_desktopRemarksPanelOpen = false;
    notify();
}

void RecordEditorNotifier::setDesktopRemarksPanelOpen(bool open)
{
    if (m_action.busy())
        return;
    m_desktopRemarksPanelOpen = open;
    if (open)
        m_desktopKeypadPanelOpen = false;
    notify();
}

void RecordEditorNotifier::setFeeText(const QString& text)
{
    if (m_action.busy() || text == m_feeText)
        return;
    m_feeText = text;
    notify();
}

void RecordEditorNotifier::setFeeFromTarget(bool on)
{
    if (m_action.busy() || on == m_feeFromTarget)
        return;
    m_feeFromTarget = on;
    notify();
}

void RecordEditorNotifier::setRemark(const QString& text)
{
    if (text == m_remark)
        return;
    m_remark = text;
    notify();
}

void RecordEditorNotifier::replaceRemark(const QString& text)
{
    // An unchanged text still goes through while the saved banner is showing, since replacing the
    // remark also has to dismiss it.
    if (text == m_remark && !m_savedAgainBanner)
        return;
    m_remark = text;
    m_savedAgainBanner = false;
    notify();
}

void RecordEditorNotifier::dismissSavedBanner()
{
    if (!m_savedAgainBanner)
        return;
    m_savedAgainBanner = false;
    notify();
}

void RecordEditorNotifier::setRecordTime(const QDateTime& time)
{
    if (!time.isValid() || time == m_recordTime)
        return;
    m_recordTime = time;
    notify();
}

void RecordEditorNotifier::setRecordTimeMs(qint64 ms) { setRecordTime(QDateTime::fromMSecsSinceEpoch(ms)); }

QStringList RecordEditorNotifier::tagIdList() const
{
    QStringList out(m_tagIds.begin(), m_tagIds.end());
    // The set has no stable order, so sorting gives the same list for the same tags each time.
    out.sort();
    return out;
}

void RecordEditorNotifier::setTagIds(const QStringList& ids)
{
    m_tagIds = QSet<QString>(ids.begin(), ids.end());
    notify();
}

void RecordEditorNotifier::toggleTag(const QString& tagId)
{
    if (m_tagIds.contains(tagId))
        m_tagIds.remove(tagId);
    else
        m_tagIds.insert(tagId);
    notify();
}

void RecordEditorNotifier::setExcludeBudget(bool on)
{
    m_excludeBudget = on;
    // Set even if the value stays the same: from now on the user's choice stands and a change of
    // category no longer alters it.
    m_excludeBudgetExplicit = true;
    notify();
}

void RecordEditorNotifier::setExcludeExIn(bool on)
{
    m_excludeExIn = on;
    notify();
}

void RecordEditorNotifier::setShowImages(bool on)
{
    m_showImages = on;
    notify();
}

EditorLocation RecordEditorNotifier::location() const
{
    if (!m_location)
        return {};
    // Both coordinates start as NaN, which marks one that is absent; 0 would not do, since it is a
    // real coordinate.
    EditorLocation shown{.present = true,
                         .name = m_location->name(),
                         .simpleName = m_location->simpleName(),
                         .label = m_location->displayLabel(),
                         .lat = qQNaN(),
                         .lng = qQNaN()};
    if (m_location->latitude())
        shown.lat = *m_location->latitude();
    if (m_location->longitude())
        shown.lng = *m_location->longitude();
    return shown;
}

void RecordEditorNotifier::setPlaceNames(const QString& name, const QString& simpleName)
{
    // Renaming keeps the coordinates already known, which setPlace() would otherwise clear.
    setPlace(name, simpleName, m_location ? m_location->latitude() : std::nullopt,
             m_location ? m_location->longitude() : std::nullopt);
}

void RecordEditorNotifier::clearPlace()
{
    m_location.reset();
    notify();
}

void RecordEditorNotifier::setPlace(const QString& name, const QString& simpleName, std::optional<double> lat,
                                    std::optional<double> lng)
{
    // Infinite and NaN values count as absent. This matches location(), which reports a missing
    // coordinate as NaN, so its values can be handed back unchanged.
    auto finite = [](std::optional<double> v) { return v && std::isfinite(*v) ? v : std::nullopt; };
    lat = finite(lat);
    lng = finite(lng);
    // A place needs at least a name or one coordinate; with none of them the stored place is
    // removed.
    if (name.trimmed().isEmpty() && simpleName.trimmed().isEmpty() && !lat && !lng)
        m_location.reset();
    else {
        try {
            m_location = ledger::BillLocationInfo(name, simpleName, lat, lng);
        } catch (const Failure&) {
            return; // the form checks the lengths first; an over-long place keeps the old one
        }
    }
    notify();
}

void RecordEditorNotifier::setShowAllRemarks(bool on)
{
    if (m_action.busy())
        return;
    m_showAllRemarks = on;
    notify();
}

void RecordEditorNotifier::selectCategory(qint64 categoryId)
{
    // A transfer carries no category, so a selection is ignored for it.
    if (m_action.busy() || ledger::recordTypeOf(m_type) == ledger::RecordType::transfer)
        return;
    const db::RecordCategory* c = findCategory(categoryId);
    if (!c)
        return;
    m_categoryId = c->id;
    m_parentCategoryId = c->parentCatId != -1 ? c->parentCatId : c->id;
    m_categoryChosen = true;
    m_showAllRemarks = false;
    // Runs after the category is set, because it reads m_categoryId to find the default that
    // applies.
    syncExcludeBudgetForCategory();
    notify();
}

void RecordEditorNotifier::selectAccount(qint64 accountId)
{
    if (m_action.busy())
        return;
    m_accounts.assetId = accountId;
    m_accountsGiven = true;
    // The new account may have another currency, so a manual or loaded conversion is given up and
    // worked out afresh. The transfer account setters do the same for a manual one.
    m_targetAmountManual = false;
    m_targetAmountLoaded = false;
    autoConvert();
    notify();
}

void RecordEditorNotifier::selectFromAccount(qint64 accountId)
{
    if (m_action.busy())
        return;
    m_accounts.fromAssetId = accountId;
    m_accountsGiven = true;
    m_targetAmountManual = false;
    autoConvert();
    notify();
}

void RecordEditorNotifier::selectToAccount(qint64 accountId)
{
    if (m_action.busy())
        return;
    m_accounts.toAssetId = accountId;
    m_accountsGiven = true;
    m_targetAmountManual = false;
    autoConvert();
    notify();
}

void RecordEditorNotifier::swapTransferAccounts()
{
    if (m_action.busy())
        return;
    // Swapping also swaps the two currencies, so a manual target amount would now stand for the
    // wrong side and is dropped.
    std::swap(m_accounts.fromAssetId, m_accounts.toAssetId);
    m_accountsGiven = true;
    m_targetAmountManual = false;
    autoConvert();
    notify();
}

void RecordEditorNotifier::selectSourceCurrency(const QString& code)
{
    if (m_action.busy() || ledger::recordTypeOf(m_type) == ledger::RecordType::transfer)
        return;
    const auto normalized = ledger::normalizeCurrency(code);
    // The account's own code is stored too: the bill then keeps that currency
    // when the account changes; only the follow-account choice (empty) clears it.
    m_sourceCurrency = normalized;
    m_targetAmountManual = false;
    m_targetAmountLoaded = false;
    autoConvert();
    notify();
}

void RecordEditorNotifier::applyConversionResult(bool edited, const QString& text)
{
    m_targetAmountLoaded = false;
    m_targetAmountText = text;
    // An edited but empty text does not count as manual; it returns the form to automatic
    // conversion on the next lines.
    m_targetAmountManual = edited && !text.trimmed().isEmpty();
    if (!m_targetAmountManual)
        autoConvert();
    m_savedAgainBanner = false;
    notify();
}

// Returns the message to show, or an empty text if the discount is acceptable. It changes nothing;
// applyDiscount() is the step that stores the value.
QString RecordEditorNotifier::checkDiscount(const QString& text) const
{
    if (text.trimmed().isEmpty())
        return QString();
    try {
        const Money d = parseAmount(text);
        if (d.units() < 0)
            return kDiscountNegative;
        std::optional<BigInt> amount;
        // The inner try keeps an unreadable amount apart from an unreadable discount: the first
        // only switches off the upper limit, the second gives the message returned at the end.
        try {
            if (!m_amount.text.trimmed().isEmpty()) {
                const entry::KeypadEvalResult r = entry::evaluateKeypadExpression(m_amount.text);
                if (!r.dividedByZero && !r.belowZero)
                    amount = r.clampedMinor;
            }
        } catch (const Failure&) {
            countDropped(DropReason::unparsedInput);
        }
        // The limit itself is allowed: for an amount of 5000 a discount of 5000 passes and 5001
        // does not. A blank or zero amount sets no limit.
        if (amount && *amount > 0 && d.units() > *amount)
            return kDiscountAboveAmount;
        return QString();
    } catch (const Failure& f) {
        return f.message();
    }
}

void RecordEditorNotifier::applyDiscount(const QString& text)
{
    QString value = text.trimmed();
    if (!value.isEmpty()) {
        try {
            const Money d = parseAmount(value);
            // Zero is stored as empty text, so "0.00" means no discount; other readable values are
            // stored in one common form. Text that does not parse is kept as typed.
            value = d.isZero() ? QString() : d.decimal();
        } catch (const Failure&) {
            countDropped(DropReason::unparsedInput);
        }
    }
    m_discountText = value;
    m_action.markError(QString());
    // The discount changes the net amount, so a conversion loaded with the record no longer fits
    // and must be released before converting.
    releaseLoadedConversion();
    autoConvert();
    m_savedAgainBanner = false;
    notify();
}

// ---- lists ---------------------------------------------------------------------

QList<EditorCategory> RecordEditorNotifier::categoryList() const
{
    QList<EditorCategory> out;
    // A type without a category kind gives an empty list.
    const std::optional<int> kind = categoryTypeForRecordType(m_type);
    if (!kind)
        return out;
    for (const db::RecordCategory& c : m_catalog.categories) {
        if (c.type != *kind || c.isHide)
            continue;
        out.append(EditorCategory{.id = c.id,
                                  .name = c.name,
                                  .icon = c.icon,
                                  .parentCatId = c.parentCatId,
                                  .colorFill = c.colorFill.value_or(QString()),
                                  .type = int(c.type)});
    }
    return out;
}

QList<ui::AccountPickerEntry> RecordEditorNotifier::accountList() const
{
    QList<ui::AccountPickerEntry> out;
    // An edited record offers the accounts of its own book, not those of the current one.
    const std::optional<qint64> book = m_existing ? std::optional<qint64>(m_existing->accountBookId) : reconcileBook();
    for (const EditorAccount& a : m_catalog.accounts) {
        if (!selectable(a.id, book))
            continue;
        out.append(accountPickerEntry(PickerAccount{.id = a.id,
                                                    .name = a.name,
                                                    .type = a.type,
                                                    .status = a.status,
                                                    .currency = a.currency,
                                                    .balanceMinor = a.balanceMinor,
                                                    .color = a.color,
                                                    .icon = a.icon}));
    }
    return out;
}

QList<EditorTag> RecordEditorNotifier::tagList() const
{
    QList<EditorTag> out;
    for (const db::Tag& t : m_catalog.tags) {
        if (t.hidden)
            continue;
        // A missing parent or color becomes an empty text, so the views need not deal with absent
        // values.
        out.append(EditorTag{.tagId = t.tagId,
                             .name = t.name,
                             .parentTagId = t.parentTagId.value_or(QString()),
                             .isGroup = t.parent == 1,
                             .color = t.color.value_or(QString())});
    }
    return out;
}

QList<EditorCurrency> RecordEditorNotifier::currencyList() const
{
    QList<EditorCurrency> out;
    for (const db::Currency& c : m_catalog.currencies)
        out.append(EditorCurrency{.code = c.code, .name = c.name, .symbol = symbolForCurrency(c.code)});
    return out;
}

qint64 RecordEditorNotifier::defaultAccountId() const
{
    // Worked out on each call from the book the bill would go to, so it follows a change of book
    // or configuration.
    return effectiveDefaultAccountId(m_catalog.bindings, m_catalog.accounts, reconcileBook(), entryConfig());
}

bool RecordEditorNotifier::frequentRemarksEnabled() const
{
    return entryConfig().isEnabled(entry::DiyToolbarAction::frequentRemarks);
}

} // namespace zm::editor

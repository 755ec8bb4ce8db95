/*
 * Turns the search form into a filter, follows the results for it and hands them to the screen. A
 * setter that changes the form calls formEdited, and a provider change arrives in inputsChanged;
 * both go through restart, rebuildDays and publish in that order. restart refreshes the records,
 * summary and error that the other two read, so it has to come first. publish then compares each
 * group of properties with what it last signalled and emits only for the groups that differ.
 */
#include "features/search/search_notifier.h"

#include "core/failure.h"
#include "ui/kit/display_format.h"
#include "features/framework/app_providers.h"
#include "features/search/search_providers.h"

#include <QDateTime>

namespace zm::search {

namespace {

// Reads a picker's value as an id: "7" gives 7, while an invalid or null value and text that is no
// number give none, which the setters store as no choice.
std::optional<qint64> optionalIdOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// A picked local date (a JavaScript Date or "yyyy-MM-dd") as a QDate.
QDate dateOf(const QVariant& v)
{
    // A date-time is turned to local time first, because the same instant can fall on another day
    // in UTC.
    if (v.metaType() == QMetaType::fromType<QDateTime>())
        return v.toDateTime().toLocalTime().date();
    if (v.metaType() == QMetaType::fromType<QDate>())
        return v.toDate();
    return QDate::fromString(v.toString(), Qt::ISODate);
}

} // namespace

SearchNotifier::SearchNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}
SearchNotifier::~SearchNotifier() = default;

void SearchNotifier::followInputs() { inputs().follow(searchCatalogProvider); }

void SearchNotifier::inputsChanged()
{
    bool shown = false;
    if (auto catalog = inputs().valueOf(searchCatalogProvider); catalog && catalog != m_catalog) {
        m_catalog = std::move(catalog);
        shown = true;
    }
    const qint64 book = bookId();
    // Categories are picked per book, so a change of book alone also has to refill the lists from
    // the catalog already held.
    if (m_catalog && (shown || m_catalogBook != book)) {
        m_catalogBook = book;
        m_categories = m_catalog->categoriesOf(book);
        m_accounts = m_catalog->accounts;
        m_tags = m_catalog->tags;
        shown = true;
    }
    // Group tags may expand differently after a catalog change.
    if (restart() || shown) {
        rebuildDays();
        publish();
    }
}

int SearchNotifier::bookId() const { return int(inputs().currentBookId().value_or(1)); }

SearchFilter SearchNotifier::filter() const
{
    SearchFilter f;
    f.bookId = bookId();
    f.fromMs = m_form.startMs;
    f.toMs = m_form.endMs;
    if (m_form.recordType)
        f.recordType = *m_form.recordType;
    if (!m_form.categoryIds.isEmpty())
        f.categoryIds = m_form.categoryIds;
    f.accountId = m_form.accountId;
    f.tagIds = effectiveSearchTagIds(m_form.tagIds, m_tags);
    if (const QString k = m_form.keyword.trimmed(); !k.isEmpty())
        f.keyword = k;
    // Text that parses to no amount sets no bound, though it stays in the form as typed.
    f.minBaseMinor = parseSearchAmountBound(m_form.minimumText);
    f.maxBaseMinor = parseSearchAmountBound(m_form.maximumText);
    // The limit is part of the filter, so a larger page counts as a new filter in restart and
    // follows new members.
    f.limit = m_limit;
    return f;
}

void SearchNotifier::formEdited()
{
    // The result of restart is ignored: a trailing space in the keyword makes the same filter, yet
    // formChanged still has to go out.
    restart();
    rebuildDays();
    publish();
}

void SearchNotifier::publish()
{
    const FormShown form{m_form, m_limit};
    if (!(form == m_formShown)) {
        // Stored before the signal, so a handler that leads back into publish compares against the
        // values being announced.
        m_formShown = form;
        emit formChanged();
    }
    const ResultsShown results{loading(),     errorMessage(), recordCount(), showLoadMore(),
                               expenseText(), incomeText(),   balanceText()};
    if (!(results == m_resultsShown)) {
        m_resultsShown = results;
        emit resultsChanged();
    }
    const OptionsShown options{accountOptions(), categoryOptions(), tagOptions(), bookId()};
    if (!(options == m_optionsShown)) {
        m_optionsShown = options;
        emit optionsChanged();
    }
}

bool SearchNotifier::restart()
{
    if (!inputs().database())
        return false;
    bool moved = false;
    const SearchFilter f = filter();
    if (!m_filter || !(*m_filter == f)) {
        m_filter = f;
        // Old results are dropped with the old filter, so loading() holds until the new records or
        // an error arrive.
        m_records.reset();
        m_summary.reset();
        m_error.clear();
        // The members of the last filter are released unless another screen
        // shows the same results.
        inputs().followMember(QStringLiteral("records"), searchRecordsProvider(f));
        inputs().followMember(QStringLiteral("summary"), searchSummaryProvider(f));
        moved = true;
    }
    bool applied = false;
    if (auto records = inputs().valueOf(searchRecordsProvider(f)); records && records != m_records) {
        m_records = std::move(records);
        applied = true;
    }
    if (auto summary = inputs().valueOf(searchSummaryProvider(f)); summary && summary != m_summary) {
        m_summary = summary;
        moved = true;
    }
    const QString error = errorOf(f);
    if (error != m_error) {
        m_error = error;
        moved = true;
    }
    // Emitted before the caller rebuilds the day cards, so a directly connected handler still
    // finds the previous ones.
    if (applied)
        emit resultsApplied();
    return moved || applied;
}

QString SearchNotifier::errorOf(const SearchFilter& f) const
{
    // A failed read's message becomes the screen's error until a value comes.
    fw::ProviderContainer* c = container();
    if (!c)
        return QString();
    // Checked in this order, so a failed records read hides a failure of the summary or the
    // catalog.
    for (const fw::ProviderSnapshot& s :
         {c->snapshot(searchRecordsProvider(f), false), c->snapshot(searchSummaryProvider(f), false),
          c->snapshot(searchCatalogProvider, false)})
        if (s.status == fw::ProviderStatus::error)
            return s.errorMessage;
    return QString();
}

void SearchNotifier::rebuildDays()
{
    if (!m_records) {
        m_days.setDays({});
        return;
    }
    std::vector<HomeDay> days = buildRecordDays(*m_records, m_categories, m_accounts, {}, {});
    // With a full page more may follow: the last day may be cut off.
    if (showLoadMore() && !days.empty()) {
        // Partial sums would pass for the whole day's, so both totals go to zero; with a limit of
        // 50 this happens at 50 records.
        days.back().expenseMinor = 0;
        days.back().incomeMinor = 0;
    }
    m_days.setDays(days);
}

QString SearchNotifier::expenseText() const
{
    return ui::formatMinor(m_summary ? m_summary->expenseSumMinor : BigInt(0));
}
QString SearchNotifier::incomeText() const
{
    return ui::formatMinor(m_summary ? m_summary->incomeSumMinor : BigInt(0));
}
QString SearchNotifier::balanceText() const { return ui::formatMinor(m_summary ? m_summary->balance() : BigInt(0)); }

void SearchNotifier::setKeyword(const QString& v)
{
    if (v != m_form.keyword) {
        m_form.keyword = v;
        formEdited();
    }
}

void SearchNotifier::setMinimumText(const QString& v)
{
    if (v != m_form.minimumText) {
        m_form.minimumText = v;
        formEdited();
    }
}

void SearchNotifier::setMaximumText(const QString& v)
{
    if (v != m_form.maximumText) {
        m_form.maximumText = v;
        formEdited();
    }
}

QVariant SearchNotifier::recordType() const { return m_form.recordType ? QVariant(*m_form.recordType) : QVariant(); }
void SearchNotifier::setRecordType(const QVariant& v)
{
    const auto n = optionalIdOf(v);
    const std::optional<int> t = n ? std::optional<int>(int(*n)) : std::nullopt;
    if (t != m_form.recordType) {
        m_form.recordType = t;
        formEdited();
    }
}

QVariant SearchNotifier::accountId() const { return m_form.accountId ? QVariant(*m_form.accountId) : QVariant(); }
void SearchNotifier::setAccountId(const QVariant& v)
{
    const auto n = optionalIdOf(v);
    if (n != m_form.accountId) {
        m_form.accountId = n;
        formEdited();
    }
}

QVariant SearchNotifier::categoryId() const
{
    // The property holds a single id, so any other number of categories reads as no choice.
    return m_form.categoryIds.size() == 1 ? QVariant(*m_form.categoryIds.begin()) : QVariant();
}
void SearchNotifier::setCategoryId(const QVariant& v)
{
    QSet<qint64> next;
    if (const auto n = optionalIdOf(v))
        next.insert(*n);
    if (next != m_form.categoryIds) {
        m_form.categoryIds = next;
        formEdited();
    }
}

QStringList SearchNotifier::tagIds() const { return QStringList(m_form.tagIds.begin(), m_form.tagIds.end()); }
void SearchNotifier::setTagIds(const QStringList& v)
{
    // Compared as sets, so another order or a repeated id is no change.
    const QSet<QString> next(v.begin(), v.end());
    if (next != m_form.tagIds) {
        m_form.tagIds = next;
        formEdited();
    }
}

QVariant SearchNotifier::startDate() const
{
    return m_form.startMs ? QVariant(QDateTime::fromMSecsSinceEpoch(*m_form.startMs).date()) : QVariant();
}
void SearchNotifier::setStartDate(const QVariant& v)
{
    const QDate d = dateOf(v);
    // The day's first moment in local time; an invalid date clears the bound.
    const std::optional<qint64> ms =
        d.isValid() ? std::optional<qint64>(d.startOfDay(Qt::LocalTime).toMSecsSinceEpoch()) : std::nullopt;
    if (ms != m_form.startMs) {
        m_form.startMs = ms;
        formEdited();
    }
}

QVariant SearchNotifier::endDate() const
{
    return m_form.endMs ? QVariant(QDateTime::fromMSecsSinceEpoch(*m_form.endMs).date()) : QVariant();
}
void SearchNotifier::setEndDate(const QVariant& v)
{
    const QDate d = dateOf(v);
    // The day's last millisecond: picking the 5th gives the start of the 6th minus 1, or
    // 23:59:59.999. Going through the next day's start holds on days of 23 or 25 hours too.
    const std::optional<qint64> ms = d.isValid()
        ? std::optional<qint64>(d.addDays(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch() - 1)
        : std::nullopt;
    if (ms != m_form.endMs) {
        m_form.endMs = ms;
        formEdited();
    }
}

void SearchNotifier::loadMore()
{
    // Raises the limit of the same search, 50 to 100, instead of asking for a second page. Other
    // edits keep the grown limit; only resetFilters sets it back.
    m_limit += kSearchPageSize;
    formEdited();
}

void SearchNotifier::resetFilters()
{
    m_form = SearchFormState();
    m_limit = kSearchPageSize;
    formEdited();
}

QList<ui::OptionValue> SearchNotifier::accountOptions() const
{
    // The first entry carries an invalid value, which setAccountId reads as no account.
    QList<ui::OptionValue> out{ui::OptionValue{QVariant(), QStringLiteral("所有账户"), {}, {}}};
    for (const auto& a : m_accounts)
        out.append(ui::OptionValue{a.id, a.name, {}, {}});
    return out;
}

QList<ui::OptionValue> SearchNotifier::categoryOptions() const
{
    QList<ui::OptionValue> out{ui::OptionValue{QVariant(), QStringLiteral("所有分类"), {}, {}}};
    for (const auto& c : m_categories)
        out.append(ui::OptionValue{c.id, c.name, {}, {}});
    return out;
}

QList<ui::OptionValue> SearchNotifier::tagOptions() const
{
    QList<ui::OptionValue> out;
    for (const auto& t : m_tags) {
        // Hidden tags and tag groups are not offered. Several tags can be chosen and an empty
        // choice sets no tag filter, so no "all" entry leads the list.
        if (t.hidden || t.parent == 1)
            continue;
        out.append(ui::OptionValue{t.tagId, t.name, {}, QStringLiteral("search-tag-option-") + t.tagId});
    }
    return out;
}

} // namespace zm::search

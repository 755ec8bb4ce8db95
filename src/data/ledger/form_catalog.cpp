/*
 * Gathers in one read what a record form needs: the picker catalog, the current book, two
 * preference texts, the categories to show and, for an existing record, its tags, fee record and
 * owners. The one-time get and the repeating watch both run readFormCatalog, so they deliver the
 * same result for the same data.
 */
#include "data/ledger/form_catalog.h"

#include "data/db/preference_keys.h"
#include "data/db/preferences.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_facts.h"

#include <algorithm>

namespace zm::ledger {

namespace {

bool formBookExists(const std::vector<db::AccountBook>& books, qint64 id)
{
    return std::any_of(books.begin(), books.end(), [id](const auto& b) { return b.id == id; });
}

// The stored current book when it exists, else the first book, else 1.
qint64 formCurrentBookId(db::Connection& c, const std::vector<db::AccountBook>& books)
{
    // Text that is not a number, is not positive or names a book that is gone falls through to the
    // fallback below.
    if (const auto text = db::readPreference(c, db::prefs::currentBookId)) {
        bool ok = false;
        const qint64 id = text->trimmed().toLongLong(&ok);
        if (ok && id > 0 && formBookExists(books, id))
            return id;
    }
    return books.empty() ? 1 : books.front().id;
}

// The categories shown: those of the wanted book, or of the current book
// when the query only takes a book that exists. The picker catalog already
// holds every book's categories in the same order, so nothing is read again.
void readFormCategories(const FormCatalogQuery& query, FormCatalogRead& out)
{
    std::optional<qint64> book = query.book;
    // The record's own book overrides the one in the query, but only if the record was found.
    if (query.followRecord && out.record)
        book = out.record->accountBookId;
    // Here the wanted book is taken without checking that it exists.
    if (!query.knownBookOnly) {
        out.categoriesBookId = book.value_or(out.currentBookId);
        out.categories = out.picker.categoriesOf(out.categoriesBookId);
        return;
    }
    // An unknown book is not an error: the current book's categories are shown instead.
    if (book && *book != out.currentBookId && formBookExists(out.picker.books, *book)) {
        out.categoriesBookId = *book;
        out.categories = out.picker.categoriesOf(*book);
        return;
    }
    out.categoriesBookId = out.currentBookId;
    out.categories = out.picker.categoriesOf(out.currentBookId);
}

} // namespace

FormCatalogRead readFormCatalog(db::Connection& c, const FormCatalogQuery& query)
{
    FormCatalogRead out;
    out.picker = catalog::readPickerCatalog(c);
    out.currentBookId = formCurrentBookId(c, out.picker.books);
    out.appSettingsText = db::readPreference(c, db::prefs::appSettings);
    out.entryConfigText = db::readPreference(c, db::prefs::entryPreferences);
    if (query.recordId) {
        out.record = findRecord(c, *query.recordId);
        // An id without a record leaves the related fields at their defaults.
        if (out.record) {
            out.recordTagIds = catalog::tagIdsOfRecord(c, *query.recordId);
            out.feeRecord = feeChild(c, *query.recordId);
            out.recordOwners = readRecordFacts(c, *out.record).owners;
        }
    }
    // Runs last because it uses the picker, the current book and the record filled in above.
    readFormCategories(query, out);
    return out;
}

QCoro::Task<FormCatalogRead> FormCatalogQueries::get(FormCatalogQuery query)
{
    return m_db->read([query](db::Connection& c) { return readFormCatalog(c, query); });
}

std::unique_ptr<db::Subscription>
FormCatalogQueries::watch(FormCatalogQuery query, std::function<void(FormCatalogRead)> onResult, OnError onError)
{
    // The query is captured by value, since the read can run again long after this call has
    // returned.
    return m_db->watch([query](db::Connection& c) { return readFormCatalog(c, query); }, std::move(onResult),
                       std::move(onError));
}

} // namespace zm::ledger

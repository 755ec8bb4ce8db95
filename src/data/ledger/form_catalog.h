// What an entry form (the record editor) reads of the catalog, in one read
// unit: the picker catalog, the current book, the two preference documents
// that shape the form, the categories of the form's book and, for an edit or
// a copy, the record with its tags, its fee child and the owners that lock it.
#pragma once

#include "data/catalog/catalog_queries.h"
#include "data/db/tables/record_table.h"
#include "domain/ledger/record_lock.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::ledger {

// Which book's categories the form shows, and which record it reads.
struct FormCatalogQuery {
    std::optional<QString> recordId; // read this record (edit or copy)
    std::optional<qint64> book; // the form's book; none: the current book
    bool followRecord = false; // the record's book, when it exists, replaces `book`
    bool knownBookOnly = false; // a `book` that does not exist shows the current book's categories
};

struct FormCatalogRead {
    catalog::PickerCatalog picker;
    qint64 currentBookId = 1; // resolved: an existing book, else the first, else 1
    std::optional<QString> appSettingsText; // "app_settings"
    std::optional<QString> entryConfigText; // "record_diy_toolbar"
    qint64 categoriesBookId = 1;
    std::vector<db::RecordCategory> categories; // of categoriesBookId, by sort then id
    std::optional<db::LedgerRecord> record; // the asked-for record, when it exists
    QStringList recordTagIds;
    std::optional<db::LedgerRecord> feeRecord; // its transfer fee record
    RecordOwners recordOwners;

    bool operator==(const FormCatalogRead&) const = default;
};

// Reads the form catalog in the caller's read transaction; storage errors
// propagate.
FormCatalogRead readFormCatalog(db::Connection& c, const FormCatalogQuery& query);

class FormCatalogQueries {
public:
    using OnError = std::function<void(std::exception_ptr)>;

    explicit FormCatalogQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // One read; fails with the storage failure. (With a template's prefill:
    // data/template/template_form_read.h.)
    QCoro::Task<FormCatalogRead> get(FormCatalogQuery query);
    // The catalog now and after every write to a table it read.
    std::unique_ptr<db::Subscription> watch(FormCatalogQuery query, std::function<void(FormCatalogRead)> onResult,
                                            OnError onError = nullptr);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::ledger

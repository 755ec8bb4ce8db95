// The batch edit screen's rules: how a row describes its record, which
// records a book lists, which are visible for a search text, what tick-all
// and invert do, and the early checks before an edit or a delete. Pure.
#pragma once

#include "data/ledger/ledger_queries.h"
#include "data/batch/batch_record_service.h"
#include "data/ledger/record_facts.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

namespace zm::batch {

struct BatchRecordDescription {
    QString title;
    QString subtitle;
    QString amountText; // with its sign
    bool operator==(const BatchRecordDescription&) const = default;
};

// The row texts of one record (date "yyyy-MM-dd HH:mm" in local time,
// accounts by name or "无账户" / "已删除账户", categories "父 · 子" or "未分类").
BatchRecordDescription describeBatchRecord(const db::LedgerRecord& record,
                                           std::span<const db::RecordCategory> categories,
                                           std::span<const db::Asset> accounts);

// The records a batch may touch: all but the fee records that belong to a
// transfer. Only fee records' links are read; a fee record whose links
// cannot be read stays listed (it is not editable).
std::vector<db::LedgerRecord> listableBatchRecords(std::vector<db::LedgerRecord> records);

// The book shown: the page's book when it exists, else the current book
// when it exists, else the first book; none without books.
std::optional<qint64> effectiveBatchBook(const std::vector<db::AccountBook>& books, std::optional<qint64> pageBookId,
                                         std::optional<qint64> currentBookId);

// Whether a description matches the trimmed, lower-cased search text (an
// empty text matches every record).
bool batchDescriptionMatches(const BatchRecordDescription& d, const QString& searchText);

// Whether the record may be changed in a batch under `locks`; unreadable
// side data makes it not editable.
bool isBatchRecordEditable(const db::LedgerRecord& record, const ledger::RecordLockSet& locks);
// The message of the first selected record that may not be changed in a
// batch, or none.
std::optional<QString> firstBatchEditRefusal(std::span<const db::LedgerRecord> selected,
                                             const ledger::RecordLockSet& locks);
// The delete lock of the record in a batch (early-settled instalment,
// savings plan, fixed deposit): its message, or none.
std::optional<QString> batchDeleteLockReason(const db::LedgerRecord& record, const ledger::RecordLockSet& locks);

// Tick all over the visible records: every editable visible record ticked
// and the other visible ones unticked; when none is editable, every visible
// record without a delete lock. Ticks of hidden records stay.
QStringList tickAllVisible(std::span<const db::LedgerRecord> visible, const QStringList& selected,
                           const ledger::RecordLockSet& locks);
// Invert over the visible records; hidden ticks stay.
QStringList invertVisible(std::span<const db::LedgerRecord> visible, const QStringList& selected);

// ---- the patch sheet ------------------------------------------------------

// The category kind every selected record takes: 0 (expense categories) for
// types 0, 3 and 16, 1 (income categories) for types 1 and 9; none for a mix,
// for any other type and for no records.
std::optional<qint64> uniformCategoryDirection(std::span<const db::LedgerRecord> records);

// What the sheet's choices come to, worked out from its inputs and state.
struct BatchSheetInputs {
    std::optional<qint64> bookId; // the screen's effective book
    std::vector<db::AccountBook> books;
    std::vector<db::Asset> accounts;
    std::vector<db::RecordCategory> categories; // every book's
    QHash<qint64, QSet<qint64>> bindings; // account id → its books
    std::vector<db::LedgerRecord> records; // the selection
};

struct BatchSheetChoices {
    bool changeCategory = false;
    std::optional<qint64> targetCategory;
    bool changeAccount = false;
    qint64 targetAccount = -1;
    bool moveBook = false;
    std::optional<qint64> targetBook;
    bool changeDate = false;
    QDate targetDate;
    QSet<QString> addTags;
    QSet<QString> removeTags;
    std::optional<bool> excludeBudget;
    std::optional<bool> excludeExIn;
};

struct BatchSheetDerived {
    std::optional<qint64> destinationBook;
    std::optional<qint64> direction;
    std::vector<db::RecordCategory> candidateCategories; // visible categories of the direction
    std::optional<qint64> effectiveCategory;
    std::vector<db::Asset> candidateAccounts; // usable accounts of the destination book
    qint64 effectiveAccount = -1;
    std::vector<db::AccountBook> otherBooks;
    std::optional<qint64> effectiveBook; // among the other books
    bool accountChangeAllowed = false;
};

BatchSheetDerived deriveBatchSheet(const BatchSheetInputs& in, const BatchSheetChoices& choices);

// The category's label in the sheet: "父 · 子" when its parent is among
// `categories`, else its name.
QString batchCategoryOptionLabel(const db::RecordCategory& category, std::span<const db::RecordCategory> categories);

// The patch the sheet closes with (category mapping always on).
BatchEditPatch batchPatchOf(const BatchSheetDerived& derived, const BatchSheetChoices& choices);

} // namespace zm::batch

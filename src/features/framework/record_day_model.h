// The day cards of a record list as QML reads them (QML `HomeDayModel`),
// owned by the home and search view models, as one flat list: for each day,
// newest first, a header entry (the date and the day's totals, summed by the
// read) and then one entry per record of the day. A ListView over it makes
// delegates for the entries in sight only, however many records a day, a
// month or a search holds; the delegates draw the card a slice each.
#pragma once

#include "features/framework/record_days.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace zm {

// The entries of the list, updated in place so that a change of the records
// keeps the scroll position and the delegates of the entries that stay
// (headers matched by date, rows by record id). The entries point into the
// days they were given (kept alive with them, never copied), and a record
// entry's map (`record`, HomeDayModel::rowMap) is made each time a delegate
// reads it and kept by the delegate alone, so a period of 100,000 records
// holds maps for the rows on show only, however far the list is scrolled. A
// change that moves most of the list (another period, a search's new terms)
// is announced as the removal of every entry and the insertion of the new
// ones instead of thousands of single steps.
class HomeDayModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by HomeNotifier")

public:
    enum Role {
        HeaderRole = Qt::UserRole + 1, // `isHeader`: a day's header, else one of its records
        DayRole, // the day, as a date at its local midnight
        DayKeyRole, // the day as ISO text
        ExpenseRole, // the day's expense total in minor units (text); headers only
        IncomeRole, // the day's income total in minor units (text); headers only
        RecordRole, // the record's map; records only (an empty map on headers)
        LastOfDayRole, // the day's last record (its card closes below it)
    };
    explicit HomeDayModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the days (newest first): kept entries are updated (and moved
    // where their place changed), others removed or inserted. The first form
    // copies the days; the second keeps `days` (an immutable value the
    // caller shares, such as a snapshot's member) as they are.
    void setDays(const std::vector<HomeDay>& days);
    void setSharedDays(std::shared_ptr<const std::vector<HomeDay>> days);

    // The QML form of one row.
    static QVariantMap rowMap(const HomeRow& row);

    // Entries that changed by more than this many insertions and removals,
    // or by more than kMaxMoves moves, are replaced all at once.
    static constexpr size_t kMaxSteps = 512;
    static constexpr int kMaxMoves = 64;

private:
    // One entry: a header (`row` null) or a record of `day`, both held in
    // m_days.
    struct Entry {
        const HomeDay* day = nullptr;
        const HomeRow* row = nullptr;
        bool lastOfDay = false;

        bool header() const { return row == nullptr; }
        bool sameKey(const Entry& o) const
        {
            return header() == o.header() && (header() ? day->day == o.day->day : row->recordId == o.row->recordId);
        }
        bool operator==(const Entry& o) const
        {
            if (!sameKey(o) || lastOfDay != o.lastOfDay)
                return false;
            return header() ? day->expenseMinor == o.day->expenseMinor && day->incomeMinor == o.day->incomeMinor
                            : *row == *o.row;
        }
    };
    static QString keyOf(const Entry& e);
    static std::vector<Entry> entriesOf(const std::vector<HomeDay>& days);
    void reset(std::vector<Entry> next);
    // Stores `next` over the entry at `i` (same key), announcing a change
    // when what it shows differs.
    void update(size_t i, const Entry& next);
    // Turns the entries [from, to) of the list into `next`'s [from, nextTo)
    // (the differing middle of the old and new lists) by removals, moves,
    // insertions and changes. Returns false, part way, when the change
    // proves larger than kMaxSteps or kMaxMoves: the caller resets then.
    bool patchMiddle(size_t from, size_t to, const std::vector<Entry>& next, size_t nextTo);

    std::shared_ptr<const std::vector<HomeDay>> m_days; // what m_entries point into
    std::vector<Entry> m_entries;
};

} // namespace zm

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

#include <optional>
#include <vector>

namespace zm {

// The entries of the list, updated in place so that a change of the records
// keeps the scroll position and the delegates of the entries that stay
// (headers matched by date, rows by record id). A record entry's map
// (`record`, HomeDayModel::rowMap) is made when a delegate first reads it, so
// a period of 100,000 records makes maps for the rows on show alone. A change
// that moves most of the list (another period, a search's new terms) is
// announced as the removal of every entry and the insertion of the new ones
// instead of thousands of single steps.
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
    // where their place changed), others removed or inserted.
    void setDays(const std::vector<HomeDay>& days);

    // The QML form of one row.
    static QVariantMap rowMap(const HomeRow& row);

    // Entries that changed by more than this many insertions and removals,
    // or by more than kMaxMoves moves, are replaced all at once.
    static constexpr size_t kMaxSteps = 512;
    static constexpr int kMaxMoves = 64;

private:
    struct Entry {
        QDate day;
        bool header = false;
        bool lastOfDay = false;
        QString expense; // headers only
        QString income;
        HomeRow row; // records only

        bool sameKey(const Entry& o) const
        {
            return header == o.header && (header ? day == o.day : row.recordId == o.row.recordId);
        }
        bool operator==(const Entry&) const = default;
    };
    static QString keyOf(const Entry& e);
    static std::vector<Entry> entriesOf(const std::vector<HomeDay>& days);
    void reset(std::vector<Entry> next);
    // Stores `next` over the entry at `i` (same key), announcing a change.
    void update(size_t i, const Entry& next);
    // Turns the entries [from, to) of the list into `next`'s [from, nextTo)
    // (the differing middle of the old and new lists) by removals, moves,
    // insertions and changes. Returns false, part way, when the change
    // proves larger than kMaxSteps or kMaxMoves: the caller resets then.
    bool patchMiddle(size_t from, size_t to, const std::vector<Entry>& next, size_t nextTo);

    std::vector<Entry> m_entries;
    mutable std::vector<std::optional<QVariantMap>> m_maps; // beside m_entries, made on first read
};

} // namespace zm

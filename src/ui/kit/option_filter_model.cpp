/*
 * Keeps the full option list beside an ascending list of indices for the rows shown. Setting
 * options resets the model and filters it with the current query; setting a query compares fresh
 * match flags with the shown rows and reports only the differences to views. Options, lower-cased
 * texts and flags share the same indices, so they must be rebuilt together.
 */
#include "ui/kit/option_filter_model.h"

#include <QMetaProperty>
#include <QVariantMap>

namespace zm::ui {

namespace {

// The text field `name` of an option: a property of a typed option (a
// Q_GADGET such as OptionValue) or a key of a map; empty when it has none.
QString optionText(const QVariant& option, const char* name)
{
    // The gadget flag is checked as well because pointers to QObject types also carry a
    // meta-object, while readOnGadget needs the address of the value itself.
    if (const QMetaObject* meta = option.metaType().metaObject();
        meta && (option.metaType().flags() & QMetaType::IsGadget)) {
        const int index = meta->indexOfProperty(name);
        return index < 0 ? QString() : meta->property(index).readOnGadget(option.constData()).toString();
    }
    return option.toMap().value(QString::fromLatin1(name)).toString();
}

} // namespace

OptionFilterModel::OptionFilterModel(QObject* parent) : QAbstractListModel(parent) {}

void OptionFilterModel::setOptions(const QVariantList& options)
{
    const int before = count();
    beginResetModel();
    m_options = options;
    m_searchable.clear();
    m_searchable.reserve(size_t(m_options.size()));
    for (const QVariant& o : m_options) {
        m_searchable.push_back(Searchable{optionText(o, "label").toLower(), optionText(o, "subtitle").toLower(),
                                          optionText(o, "searchText").toLower()});
    }
    // The query outlives the old options, so a new list starts out already filtered.
    const std::vector<bool> matches = matchesOf(m_query);
    m_rows.clear();
    for (size_t i = 0; i < matches.size(); ++i)
        if (matches[i])
            m_rows.push_back(int(i));
    endResetModel();
    emit optionsChanged();
    if (count() != before)
        emit countChanged();
}

void OptionFilterModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Taken before the rows change: a query that swaps one match for another keeps the count and
    // emits no countChanged.
    const int before = count();
    applyMatches(matchesOf(m_query));
    emit queryChanged();
    if (count() != before)
        emit countChanged();
}

std::vector<bool> OptionFilterModel::matchesOf(const QString& query) const
{
    // optionMatchesQuery over the texts lower-cased once, when the options
    // were set.
    std::vector<bool> matches(m_searchable.size(), true);
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return matches;
    for (size_t i = 0; i < m_searchable.size(); ++i) {
        const Searchable& s = m_searchable[i];
        matches[i] = s.label.contains(q) || (!s.subtitle.isEmpty() && s.subtitle.contains(q))
            || (!s.searchText.isEmpty() && s.searchText.contains(q));
    }
    return matches;
}

void OptionFilterModel::applyMatches(const std::vector<bool>& matches)
{
    // Removals, from the end so that earlier row numbers stay valid.
    int row = int(m_rows.size()) - 1;
    // With rows {0, 2, 3, 5} and matches 0, 1 and 5, index 5 stays, then rows 1 to 2 go in one
    // removal, leaving {0, 5}.
    while (row >= 0) {
        if (matches[size_t(m_rows[size_t(row)])]) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !matches[size_t(m_rows[size_t(first - 1)])])
            --first;
        beginRemoveRows(QModelIndex(), first, row);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }
    // Insertions: every shown row matches now; walk the options in order and
    // insert each run of matching options not shown yet.
    size_t at = 0;
    // Continuing that example, option 0 is already shown, option 1 is inserted at row 1 and option
    // 5 is then met at row 2, giving {0, 1, 5}.
    for (int i = 0; i < int(matches.size());) {
        if (!matches[size_t(i)]) {
            ++i;
            continue;
        }
        if (at < m_rows.size() && m_rows[at] == i) {
            ++at;
            ++i;
            continue;
        }
        std::vector<int> run;
        // The run also ends at an option already shown, since that row must stay where it is,
        // after the inserted ones.
        while (i < int(matches.size()) && matches[size_t(i)] && !(at < m_rows.size() && m_rows[at] == i))
            run.push_back(i++);
        // The last row is inclusive: a run of two at row 1 announces rows 1 to 2.
        beginInsertRows(QModelIndex(), int(at), int(at + run.size()) - 1);
        m_rows.insert(m_rows.begin() + qsizetype(at), run.begin(), run.end());
        endInsertRows();
        at += run.size();
    }
}

int OptionFilterModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant OptionFilterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != optionRole && role != Qt::DisplayRole))
        return {};
    return optionAt(index.row());
}

QVariant OptionFilterModel::optionAt(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return m_options.at(m_rows[size_t(row)]);
}

QHash<int, QByteArray> OptionFilterModel::roleNames() const { return {{optionRole, "optionData"}}; }

} // namespace zm::ui

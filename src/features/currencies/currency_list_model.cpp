/*
 * Serves the currency rows to QML by role and replaces them through setRows, which picks between a
 * full reset and per-row change signals. The rows read by data are the ones setRows stored last.
 */
#include "features/currencies/currency_list_model.h"

namespace zm::currencies {

int CurrencyListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant CurrencyListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const CurrencyRow& row = m_rows[size_t(index.row())];
    switch (role) {
    case CodeRole: return row.code;
    case TitleRole: return row.title;
    case SubtitleRole: return row.subtitle;
    case AvatarTextRole: return row.avatarText;
    case AnchorRole: return row.anchor;
    case EntryRole: return QVariant::fromValue(CurrencyEntry{row.code, row.name, row.symbol, row.rateToAnchor});
    default: return {};
    }
}

QHash<int, QByteArray> CurrencyListModel::roleNames() const
{
    return {{CodeRole, "code"},     {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {AvatarTextRole, "avatarText"},
            {AnchorRole, "anchor"}, {EntryRole, "entry"}};
}

void CurrencyListModel::setRows(std::vector<CurrencyRow> rows)
{
    bool sameCodes = rows.size() == m_rows.size();
    for (size_t i = 0; sameCodes && i < rows.size(); ++i)
        sameCodes = rows[i].code == m_rows[i].code;
    // Codes A, B against a new B, A differ at the first place and reset the list, as does any
    // change of the count.
    if (!sameCodes) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // Both lists now have the same length and codes, so the index fits both and equal rows emit
    // nothing.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = std::move(rows[i]);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

} // namespace zm::currencies

// The rows of the currency card as QML reads them (QML
// `CurrencyListModel`), owned by CurrenciesNotifier and updated in place so a
// write keeps the scroll position.
#pragma once

#include "features/currencies/currency_rows.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace zm::currencies {

// A currency as the dialog edits it.
struct CurrencyEntry {
    Q_GADGET
    QML_VALUE_TYPE(currencyEntry)
    Q_PROPERTY(QString code MEMBER code CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)
    Q_PROPERTY(QString rateToAnchor MEMBER rateToAnchor CONSTANT)

public:
    QString code;
    QString name;
    QString symbol;
    QString rateToAnchor;

    bool operator==(const CurrencyEntry&) const = default;
};

class CurrencyListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by CurrenciesNotifier")

public:
    enum Role { CodeRole = Qt::UserRole + 1, TitleRole, SubtitleRole, AvatarTextRole, AnchorRole, EntryRole };
    explicit CurrencyListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows: rows whose code stays at its place are updated,
    // any other change of the codes' order resets the list.
    void setRows(std::vector<CurrencyRow> rows);
    const std::vector<CurrencyRow>& rows() const { return m_rows; }

private:
    std::vector<CurrencyRow> m_rows;
};

} // namespace zm::currencies

// The option list of the select lists, filtered by the search text, as a
// list model (QML: `OptionFilterModel`). A new query removes and inserts only
// the rows whose match changed, so the list keeps the delegates of the rows
// that stay instead of recreating every row per keystroke.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVariantList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace zm::ui {

// Declares the item models' base to the QML tools, which Qt's own modules
// leave out: without it a model type named in QML does not resolve.
struct ItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

class OptionFilterModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The options: typed options (OptionValue and other gadgets) or maps,
    // with label, subtitle and searchText (all optional).
    Q_PROPERTY(QVariantList options READ options WRITE setOptions NOTIFY optionsChanged)
    // The search text, matched as optionMatchesQuery does.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The number of options shown.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The option map of a row.
    enum Role { optionRole = Qt::UserRole + 1 };

    explicit OptionFilterModel(QObject* parent = nullptr);

    const QVariantList& options() const { return m_options; }
    void setOptions(const QVariantList& options);
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The option map for optionRole (and Qt::DisplayRole); an invalid
    // QVariant for other roles and rows out of range.
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The option at shown row `row`; an invalid QVariant out of range.
    Q_INVOKABLE QVariant optionAt(int row) const;

signals:
    void optionsChanged();
    void queryChanged();
    void countChanged();

private:
    // An option's texts, lower-cased.
    struct Searchable {
        QString label;
        QString subtitle;
        QString searchText;
    };

    // Whether each option matches `query`.
    std::vector<bool> matchesOf(const QString& query) const;
    // Removes the shown rows that no longer match, then inserts the options
    // that now match, each contiguous run at once.
    void applyMatches(const std::vector<bool>& matches);

    QVariantList m_options;
    std::vector<Searchable> m_searchable;
    QString m_query;
    // Indices into m_options, ascending.
    std::vector<int> m_rows;
};

} // namespace zm::ui

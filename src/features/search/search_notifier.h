// The search screen's view model (QML `SearchNotifier`): the form (keyword,
// type, dates, account, category, tags, amount bounds), the filter it makes,
// the live summary and the matching records as day cards, paged by 50. The
// results and the catalog are providers (one member per filter), released
// with the last screen that shows them.
#pragma once

#include "data/catalog/catalog_queries.h"
#include "data/search/search_queries.h"
#include "features/framework/record_day_model.h"
#include "features/framework/screen_inputs.h"
#include "features/search/search_rules.h"
#include "ui/kit/option_value.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zm::search {

class SearchNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The form: each value the user set, the page size and whether a filter
    // is active.
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY formChanged)
    Q_PROPERTY(QString minimumText READ minimumText WRITE setMinimumText NOTIFY formChanged)
    Q_PROPERTY(QString maximumText READ maximumText WRITE setMaximumText NOTIFY formChanged)
    Q_PROPERTY(QVariant recordType READ recordType WRITE setRecordType NOTIFY formChanged)
    Q_PROPERTY(QVariant accountId READ accountId WRITE setAccountId NOTIFY formChanged)
    Q_PROPERTY(QVariant categoryId READ categoryId WRITE setCategoryId NOTIFY formChanged)
    Q_PROPERTY(QStringList tagIds READ tagIds WRITE setTagIds NOTIFY formChanged)
    Q_PROPERTY(QVariant startDate READ startDate WRITE setStartDate NOTIFY formChanged)
    Q_PROPERTY(QVariant endDate READ endDate WRITE setEndDate NOTIFY formChanged)
    Q_PROPERTY(int limit READ limit NOTIFY formChanged)
    Q_PROPERTY(bool hasActiveFilters READ hasActiveFilters NOTIFY formChanged)
    Q_PROPERTY(HomeDayModel* days READ days CONSTANT)
    // The results' state and summary.
    Q_PROPERTY(bool loading READ loading NOTIFY resultsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY resultsChanged)
    Q_PROPERTY(int recordCount READ recordCount NOTIFY resultsChanged)
    Q_PROPERTY(bool showLoadMore READ showLoadMore NOTIFY resultsChanged)
    Q_PROPERTY(QString expenseText READ expenseText NOTIFY resultsChanged)
    Q_PROPERTY(QString incomeText READ incomeText NOTIFY resultsChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY resultsChanged)
    // The pickers' options of the current book.
    Q_PROPERTY(QList<zm::ui::OptionValue> accountOptions READ accountOptions NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> categoryOptions READ categoryOptions NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> tagOptions READ tagOptions NOTIFY optionsChanged)
    Q_PROPERTY(int bookId READ bookId NOTIFY optionsChanged)

public:
    explicit SearchNotifier(QObject* parent = nullptr);
    ~SearchNotifier() override;

    QString keyword() const { return m_form.keyword; }
    void setKeyword(const QString& v);
    QString minimumText() const { return m_form.minimumText; }
    void setMinimumText(const QString& v);
    QString maximumText() const { return m_form.maximumText; }
    void setMaximumText(const QString& v);
    QVariant recordType() const;
    void setRecordType(const QVariant& v);
    QVariant accountId() const;
    void setAccountId(const QVariant& v);
    QVariant categoryId() const;
    void setCategoryId(const QVariant& v);
    QStringList tagIds() const;
    void setTagIds(const QStringList& v);
    QVariant startDate() const;
    void setStartDate(const QVariant& v);
    QVariant endDate() const;
    void setEndDate(const QVariant& v);
    int limit() const { return int(m_limit); }
    bool hasActiveFilters() const { return hasActiveSearchFilters(m_form); }
    HomeDayModel* days() { return &m_days; }
    bool loading() const { return !m_records && m_error.isEmpty(); }
    QString errorMessage() const { return m_error; }
    int recordCount() const { return m_records ? int(m_records->size()) : 0; }
    bool showLoadMore() const { return m_records && qint64(m_records->size()) >= m_limit; }
    QString expenseText() const;
    QString incomeText() const;
    QString balanceText() const;
    QList<ui::OptionValue> accountOptions() const;
    QList<ui::OptionValue> categoryOptions() const;
    QList<ui::OptionValue> tagOptions() const;
    int bookId() const;

    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void resetFilters();

    // The filter the form makes now.
    SearchFilter filter() const;

signals:
    void formChanged();
    void resultsChanged();
    void optionsChanged();
    void resultsApplied();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    // A value of the form changed: follows its results and shows them.
    void formEdited();
    // Emits the signal of each group in which a value changed since the
    // last call.
    void publish();
    // Follows the results of the form's filter and takes what they hold;
    // true when what the screen shows changed.
    bool restart();
    void rebuildDays();
    // The message of the first of the screen's reads that failed; empty
    // while none has.
    QString errorOf(const SearchFilter& f) const;

    HomeDayModel m_days;
    SearchFormState m_form;
    qint64 m_limit = kSearchPageSize;
    std::optional<SearchFilter> m_filter;
    std::optional<catalog::PickerCatalog> m_catalog;
    std::optional<qint64> m_catalogBook;
    std::optional<std::vector<db::LedgerRecord>> m_records;
    std::optional<ledger::IncomeExpense> m_summary;
    std::vector<db::RecordCategory> m_categories;
    std::vector<db::Asset> m_accounts;
    std::vector<db::Tag> m_tags;
    QString m_error;
    // What the groups showed when they last signalled.
    struct FormShown {
        SearchFormState form;
        qint64 limit = 0;
        bool operator==(const FormShown&) const = default;
    };
    struct ResultsShown {
        bool loading = true;
        QString error;
        int count = 0;
        bool loadMore = false;
        QString expense, income, balance;
        bool operator==(const ResultsShown&) const = default;
    };
    struct OptionsShown {
        QList<ui::OptionValue> accounts, categories, tags;
        int bookId = 0;
        bool operator==(const OptionsShown&) const = default;
    };
    FormShown m_formShown;
    ResultsShown m_resultsShown;
    OptionsShown m_optionsShown;
};

} // namespace zm::search

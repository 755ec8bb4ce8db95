// The budget page's state (BudgetPage.qml) and the drill-down's
// (BudgetDrilldownPage.qml). The page shows one period of the current book,
// chosen by the shared budget offset, with its total, expense-category and
// savings budgets; its writes go through BudgetService (and the settings
// service for the home-card switch), each press a new command. The
// drill-down lists the records one budget counts in the shown period and
// sums them up, live.
#pragma once

#include "features/budget/budget_providers.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace zm::budget {

class BudgetPageNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool modeLoaded READ modeLoaded NOTIFY changed)
    Q_PROPERTY(bool yearly READ yearly NOTIFY changed)
    Q_PROPERTY(qint64 offset READ offset NOTIFY changed)
    Q_PROPERTY(bool periodLoaded READ periodLoaded NOTIFY changed)
    Q_PROPERTY(QString periodError READ periodError NOTIFY changed)
    // "2025 年 3 月" / "2025 年".
    Q_PROPERTY(QString periodTitle READ periodTitle NOTIFY changed)
    // "2025年3月" / "2025年".
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY changed)
    Q_PROPERTY(int periodYear READ periodYear NOTIFY changed)
    Q_PROPERTY(int periodMonth READ periodMonth NOTIFY changed)
    Q_PROPERTY(int currentYear READ currentYear NOTIFY changed)
    Q_PROPERTY(int currentMonth READ currentMonth NOTIFY changed)
    Q_PROPERTY(bool overviewLoaded READ overviewLoaded NOTIFY changed)
    Q_PROPERTY(QString overviewError READ overviewError NOTIFY changed)
    // {id, amountText, acopy, forward} of the period's total, or null.
    Q_PROPERTY(QVariant total READ total NOTIFY changed)
    // Rows {budgetId, categoryId, name, title, amountText, editAmount, fraction,
    // overspent, leftText, rightText, tone, acopy, forward}.
    Q_PROPERTY(QVariantList expenseRows READ expenseRows NOTIFY changed)
    Q_PROPERTY(QVariantList savingRows READ savingRows NOTIFY changed)
    // Dialog options {value, label}: visible expense / income categories
    // without a budget of that kind in the shown period.
    Q_PROPERTY(QVariantList expenseOptions READ expenseOptions NOTIFY changed)
    Q_PROPERTY(QVariantList savingOptions READ savingOptions NOTIFY changed)
    Q_PROPERTY(bool settingsLoaded READ settingsLoaded NOTIFY changed)
    Q_PROPERTY(bool showHomeCard READ showHomeCard NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit BudgetPageNotifier(QObject* parent = nullptr);
    ~BudgetPageNotifier() override;

    bool modeLoaded() const { return m_mode.has_value(); }
    bool yearly() const { return m_mode == ledger::BudgetMode::yearly; }
    qint64 offset() const;
    bool periodLoaded() const { return m_period.has_value(); }
    QString periodError() const { return m_periodError; }
    QString periodTitle() const;
    QString periodLabel() const;
    int periodYear() const { return m_period ? m_period->year() : 0; }
    int periodMonth() const { return m_period ? m_period->month() : 0; }
    int currentYear() const;
    int currentMonth() const;
    bool overviewLoaded() const { return m_overview.has_value(); }
    QString overviewError() const { return m_overviewError; }
    QVariant total() const;
    QVariantList expenseRows() const { return rowsOf(false); }
    QVariantList savingRows() const { return rowsOf(true); }
    QVariantList expenseOptions() const { return optionsOf(0); }
    QVariantList savingOptions() const { return optionsOf(1); }
    bool settingsLoaded() const { return inputs().settings().has_value(); }
    bool showHomeCard() const;
    bool busy() const { return m_action.busy(); }

    // The offset the page opens with (null counts as 0): set after the
    // first frame when the shared offset differs.
    Q_INVOKABLE void applyInitialOffset(const QVariant& initialOffset);
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void resetOffset();
    Q_INVOKABLE void pickYear(int year);
    Q_INVOKABLE void pickMonth(int year, int month);
    Q_INVOKABLE void setYearly(bool yearly);
    // Saves; `saved()` then, or `failed("保存失败: " + message)`. An empty
    // amount (or a category not above 0) does nothing. `openedBudgetId` is
    // the budget the dialog was opened on (-1 for a new one): a new budget
    // for a category that already has one in the period is refused with
    // `failed(...)`, so a save never replaces a budget the user did not open.
    Q_INVOKABLE void saveTotal(const QString& amountText, bool autoCopy, bool forward);
    Q_INVOKABLE void saveCategory(int budgetType, qint64 categoryId, const QString& amountText, bool autoCopy,
                                  bool forward, qint64 openedBudgetId = -1);
    // `category` true for a category budget (payload "del_cat").
    Q_INVOKABLE void deleteBudget(qint64 budgetId, bool category);
    Q_INVOKABLE void setShowHomeCard(bool on);
    // The drill-down's arguments for the total (categoryId -1) or a
    // category budget of the given type.
    Q_INVOKABLE QVariantMap drilldownArgs(int budgetType, qint64 categoryId) const;

    QCoro::Task<bool> saveTotalAsync(QString amountText, bool autoCopy, bool forward);
    QCoro::Task<bool> saveCategoryAsync(int budgetType, qint64 categoryId, QString amountText, bool autoCopy,
                                        bool forward, qint64 openedBudgetId = -1);

signals:
    void changed();
    void saved();
    void failed(const QString& message);

private:
    void followInputs() override;
    void inputsChanged() override;
    QVariantList rowsOf(bool savings) const;
    QVariantList optionsOf(qint64 type) const;
    // The id of the shown period's budget of that kind on the category, or
    // nothing.
    std::optional<qint64> budgetIdOf(int budgetType, qint64 categoryId) const;
    int startDay() const;
    // The book and section a save lands in, read now (stored mode, offset).
    QCoro::Task<std::pair<qint64, QString>> resolveBookAndSection();

    std::optional<ledger::BudgetMode> m_mode;
    std::optional<ledger::BillingPeriod> m_period;
    QString m_periodError;
    std::optional<BudgetOverview> m_overview;
    QString m_overviewError;
    std::vector<db::RecordCategory> m_categories;
    std::optional<qint64> m_followedBook;
    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action; // last: ends pending work first
};

// The drill-down of one budget: `budgetType` (0 the total, 1 an expense
// category, 2 a savings category) and `categoryId` name it, `recordIds` are
// the records it counted when the page was opened. Once the shown period's
// budgets are read, the counted records, the sum line and the count follow
// them, so a record deleted or moved out of the budget while the page is
// open leaves the list and the header alike; before that (or once the
// budget itself is gone) the handed-over ids are listed and `sumLine` and
// `countText` are empty, so the page shows what it was handed.
class BudgetDrilldownNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList recordIds READ recordIds WRITE setRecordIds NOTIFY changed)
    Q_PROPERTY(bool isSavings READ isSavings WRITE setIsSavings NOTIFY changed)
    Q_PROPERTY(int budgetType READ budgetType WRITE setBudgetType NOTIFY changed)
    Q_PROPERTY(qint64 categoryId READ categoryId WRITE setCategoryId NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // "已用 ¥X / 预算 ¥Y" ("已存 … / 目标 …") and "共 N 笔" of the budget
    // as it stands; empty until known.
    Q_PROPERTY(QString sumLine READ sumLine NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // Rows {recordId, categoryName, remark, amountText, timeText}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit BudgetDrilldownNotifier(QObject* parent = nullptr);

    QStringList recordIds() const { return m_recordIds; }
    void setRecordIds(const QStringList& ids);
    bool isSavings() const { return m_isSavings; }
    void setIsSavings(bool savings);
    int budgetType() const { return m_budgetType; }
    void setBudgetType(int budgetType);
    qint64 categoryId() const { return m_categoryId; }
    void setCategoryId(qint64 categoryId);
    bool loaded() const;
    QString errorMessage() const;
    QString sumLine() const;
    QString countText() const;
    QVariantList rows() const;

signals:
    void changed();

private:
    void followInputs() override;
    void inputsChanged() override;
    // Takes the named budget's usage from the shown period's overview when
    // both are known; keeps the last one when the budget is gone.
    void refreshLiveUsage();
    // The live usage's records once known, else the handed-over ids.
    QStringList countedRecordIds() const;

    QStringList m_recordIds;
    bool m_isSavings = false;
    int m_budgetType = -1; // -1: not named, the handed-over figures stay
    qint64 m_categoryId = -1;
    std::optional<BudgetUsage> m_liveUsage;
    std::optional<qint64> m_followedBook;
};

} // namespace zm::budget

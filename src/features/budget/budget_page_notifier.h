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

#include "ui/kit/option_value.h"

#include <QVariant>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::budget {

// The shown period's total budget; `exists` false (and `id` -1) without one.
class BudgetTotalValue {
    Q_GADGET
    QML_VALUE_TYPE(budgetTotalValue)
    Q_PROPERTY(bool exists MEMBER exists CONSTANT)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(bool acopy MEMBER acopy CONSTANT)
    Q_PROPERTY(bool forward MEMBER forward CONSTANT)

public:
    bool exists = false;
    qint64 id = -1;
    QString amountText;
    bool acopy = false, forward = false;

    friend bool operator==(const BudgetTotalValue&, const BudgetTotalValue&) = default;
};

// One category budget as the page lists it: `title` names the parent
// ("餐饮 / 早餐"), `editAmount` is the dialog's amount, `fraction` the bar
// (0..1), `tone` "red", "green", "teal" or "muted".
class BudgetCategoryRowValue {
    Q_GADGET
    QML_VALUE_TYPE(budgetCategoryRow)
    Q_PROPERTY(qint64 budgetId MEMBER budgetId CONSTANT)
    Q_PROPERTY(qint64 categoryId MEMBER categoryId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(QString editAmount MEMBER editAmount CONSTANT)
    Q_PROPERTY(double fraction MEMBER fraction CONSTANT)
    Q_PROPERTY(bool overspent MEMBER overspent CONSTANT)
    Q_PROPERTY(QString leftText MEMBER leftText CONSTANT)
    Q_PROPERTY(QString rightText MEMBER rightText CONSTANT)
    Q_PROPERTY(QString tone MEMBER tone CONSTANT)
    Q_PROPERTY(bool acopy MEMBER acopy CONSTANT)
    Q_PROPERTY(bool forward MEMBER forward CONSTANT)

public:
    qint64 budgetId = 0, categoryId = 0;
    QString name, title, amountText, editAmount;
    double fraction = 0;
    bool overspent = false;
    QString leftText, rightText, tone;
    bool acopy = false, forward = false;

    friend bool operator==(const BudgetCategoryRowValue&, const BudgetCategoryRowValue&) = default;
};

struct BudgetCategoryRowValueList {
    Q_GADGET
    QML_FOREIGN(QList<zm::budget::BudgetCategoryRowValue>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::budget::BudgetCategoryRowValue)
};

// What the drill-down of one budget opens with; `title` empty when the
// shown period has no such budget.
class BudgetDrilldownArgs {
    Q_GADGET
    QML_VALUE_TYPE(budgetDrilldownArgs)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(zm::budget::budgetcodes::BudgetType budgetType MEMBER budgetType CONSTANT)
    Q_PROPERTY(qint64 categoryId MEMBER categoryId CONSTANT)
    Q_PROPERTY(QStringList recordIds MEMBER recordIds CONSTANT)
    Q_PROPERTY(QString periodLabel MEMBER periodLabel CONSTANT)
    Q_PROPERTY(bool isSavings MEMBER isSavings CONSTANT)
    Q_PROPERTY(QString sumLine MEMBER sumLine CONSTANT)
    Q_PROPERTY(QString countText MEMBER countText CONSTANT)

public:
    QString title;
    BudgetType budgetType = BudgetType::total;
    qint64 categoryId = -1;
    QStringList recordIds;
    QString periodLabel;
    bool isSavings = false;
    QString sumLine, countText;
};

// One record of a drill-down.
class BudgetDrilldownRow {
    Q_GADGET
    QML_VALUE_TYPE(budgetDrilldownRow)
    Q_PROPERTY(QString recordId MEMBER recordId CONSTANT)
    Q_PROPERTY(QString categoryName MEMBER categoryName CONSTANT)
    Q_PROPERTY(QString remark MEMBER remark CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(QString timeText MEMBER timeText CONSTANT)

public:
    QString recordId, categoryName, remark, amountText, timeText;

    friend bool operator==(const BudgetDrilldownRow&, const BudgetDrilldownRow&) = default;
};

struct BudgetDrilldownRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::budget::BudgetDrilldownRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::budget::BudgetDrilldownRow)
};

class BudgetPageNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The stored mode.
    Q_PROPERTY(bool modeLoaded READ modeLoaded NOTIFY modeChanged)
    Q_PROPERTY(bool yearly READ yearly NOTIFY modeChanged)
    // The shown period and the current one.
    Q_PROPERTY(qint64 offset READ offset NOTIFY periodChanged)
    Q_PROPERTY(bool periodLoaded READ periodLoaded NOTIFY periodChanged)
    Q_PROPERTY(QString periodError READ periodError NOTIFY periodChanged)
    // "2025 年 3 月" / "2025 年".
    Q_PROPERTY(QString periodTitle READ periodTitle NOTIFY periodChanged)
    Q_PROPERTY(int periodYear READ periodYear NOTIFY periodChanged)
    Q_PROPERTY(int periodMonth READ periodMonth NOTIFY periodChanged)
    Q_PROPERTY(int currentYear READ currentYear NOTIFY periodChanged)
    Q_PROPERTY(int currentMonth READ currentMonth NOTIFY periodChanged)
    // The period's budgets and the dialogs' options.
    Q_PROPERTY(bool overviewLoaded READ overviewLoaded NOTIFY overviewChanged)
    Q_PROPERTY(QString overviewError READ overviewError NOTIFY overviewChanged)
    // "2025年3月" / "2025年".
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY overviewChanged)
    Q_PROPERTY(zm::budget::BudgetTotalValue total READ total NOTIFY overviewChanged)
    Q_PROPERTY(QList<zm::budget::BudgetCategoryRowValue> expenseRows READ expenseRows NOTIFY overviewChanged)
    Q_PROPERTY(QList<zm::budget::BudgetCategoryRowValue> savingRows READ savingRows NOTIFY overviewChanged)
    // Dialog options: visible expense / income categories without a budget
    // of that kind in the shown period.
    Q_PROPERTY(QList<zm::ui::OptionValue> expenseOptions READ expenseOptions NOTIFY overviewChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> savingOptions READ savingOptions NOTIFY overviewChanged)
    // The home-card switch.
    Q_PROPERTY(bool settingsLoaded READ settingsLoaded NOTIFY settingsChanged)
    Q_PROPERTY(bool showHomeCard READ showHomeCard NOTIFY settingsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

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
    BudgetTotalValue total() const { return m_shown.total; }
    QList<BudgetCategoryRowValue> expenseRows() const { return m_shown.expenseRows; }
    QList<BudgetCategoryRowValue> savingRows() const { return m_shown.savingRows; }
    QList<ui::OptionValue> expenseOptions() const { return m_shown.expenseOptions; }
    QList<ui::OptionValue> savingOptions() const { return m_shown.savingOptions; }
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
    Q_INVOKABLE void saveCategory(zm::budget::budgetcodes::BudgetType budgetType, qint64 categoryId,
                                  const QString& amountText, bool autoCopy, bool forward, qint64 openedBudgetId = -1);
    // `category` true for a category budget (payload "del_cat").
    Q_INVOKABLE void deleteBudget(qint64 budgetId, bool category);
    Q_INVOKABLE void setShowHomeCard(bool on);
    // The drill-down's arguments for the total (categoryId -1) or a
    // category budget of the given type.
    Q_INVOKABLE zm::budget::BudgetDrilldownArgs drilldownArgs(zm::budget::budgetcodes::BudgetType budgetType,
                                                              qint64 categoryId) const;

    QCoro::Task<bool> saveTotalAsync(QString amountText, bool autoCopy, bool forward);
    QCoro::Task<bool> saveCategoryAsync(int budgetType, qint64 categoryId, QString amountText, bool autoCopy,
                                        bool forward, qint64 openedBudgetId = -1);

signals:
    void modeChanged();
    void periodChanged();
    void overviewChanged();
    void settingsChanged();
    void busyChanged();
    void saved();
    void failed(const QString& message);

private:
    // What the page showed when its groups last signalled.
    struct Shown {
        bool modeLoaded = false, yearly = false;
        qint64 offset = 0;
        bool periodLoaded = false;
        QString periodError, periodTitle;
        int periodYear = 0, periodMonth = 0, currentYear = 0, currentMonth = 0;
        bool overviewLoaded = false;
        QString overviewError, periodLabel;
        BudgetTotalValue total;
        QList<BudgetCategoryRowValue> expenseRows, savingRows;
        QList<ui::OptionValue> expenseOptions, savingOptions;
        bool settingsLoaded = false, showHomeCard = false;
        bool busy = false;
    };
    void followInputs() override;
    void inputsChanged() override;
    // Rebuilds what the page shows and emits the signal of each group in
    // which a value changed.
    void publish();
    BudgetTotalValue buildTotal() const;
    QList<BudgetCategoryRowValue> rowsOf(bool savings) const;
    QList<ui::OptionValue> optionsOf(qint64 type) const;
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
    Shown m_shown;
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
    // What the page was opened with.
    Q_PROPERTY(QStringList recordIds READ recordIds WRITE setRecordIds NOTIFY argsChanged)
    Q_PROPERTY(bool isSavings READ isSavings WRITE setIsSavings NOTIFY argsChanged)
    // A BudgetType code, -1 when not named.
    Q_PROPERTY(int budgetType READ budgetType WRITE setBudgetType NOTIFY argsChanged)
    Q_PROPERTY(qint64 categoryId READ categoryId WRITE setCategoryId NOTIFY argsChanged)
    // What the list shows.
    Q_PROPERTY(bool loaded READ loaded NOTIFY contentChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY contentChanged)
    // "已用 ¥X / 预算 ¥Y" ("已存 … / 目标 …") and "共 N 笔" of the budget
    // as it stands; empty until known.
    Q_PROPERTY(QString sumLine READ sumLine NOTIFY contentChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY contentChanged)
    Q_PROPERTY(QList<zm::budget::BudgetDrilldownRow> rows READ rows NOTIFY contentChanged)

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
    QList<BudgetDrilldownRow> rows() const { return m_content.rows; }

signals:
    void argsChanged();
    void contentChanged();

private:
    void followInputs() override;
    void inputsChanged() override;
    // Rebuilds the list and emits `contentChanged` when a value of it
    // changed.
    void publish();
    QList<BudgetDrilldownRow> buildRows() const;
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
    struct Content {
        bool loaded = false;
        QString errorMessage, sumLine, countText;
        QList<BudgetDrilldownRow> rows;
        bool operator==(const Content&) const = default;
    };
    Content m_content;
};

} // namespace zm::budget

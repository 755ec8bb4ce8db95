// The frequent remarks tab of the templates page ("/remarks", QML
// `RemarksNotifier`) and its edit dialog (`RemarkEditNotifier`). The tab
// shows the feature switch (the entry-toolbar action `frequentRemarks`), the
// category filter (-999 every remark, -1 the generic ones, else a category;
// a filter on a category the current book lacks still lists that
// category's remarks), the search (trimmed, case-insensitive) and the
// remarks with their category and use count. The switch carries a counter
// of the tab's own in its payload, so off then on are two commands; a
// repeated deletion replays. The dialog creates or edits one remark; a
// refusal stays inside it and the dialog stays open.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "features/templates/templates_public.h"
#include "ui/kit/option_value.h"

#include <QtQml/qqmlregistration.h>

namespace zm::templates {

// The filter value of every remark.
inline constexpr int kAllRemarkCategories = -999;

// One row of the list.
class RemarkRow {
    Q_GADGET
    QML_VALUE_TYPE(remarkRow)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString content MEMBER content CONSTANT)
    Q_PROPERTY(qint64 categoryId MEMBER categoryId CONSTANT)
    Q_PROPERTY(qint64 usedTimes MEMBER usedTimes CONSTANT)
    // "<category> · 使用 <n> 次".
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)

public:
    qint64 id = 0;
    QString content;
    qint64 categoryId = -1;
    qint64 usedTimes = 0;
    QString subtitle;

    friend bool operator==(const RemarkRow&, const RemarkRow&) = default;
};

struct RemarkRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::templates::RemarkRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::templates::RemarkRow)
};

// The label of a remark's category: "通用备注" for -1, the category's name,
// else "分类 #" + id.
QString remarkCategoryLabel(qint64 categoryId, const CategoryMap& categories);
// The remarks whose content holds the trimmed query, case-insensitively.
std::vector<db::Remark> filterRemarks(const std::vector<db::Remark>& remarks, const QString& query);

class RemarksNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The page's category argument; kAllRemarkCategories for none (a new
    // value other than that becomes the filter).
    Q_PROPERTY(int initialFilter READ initialFilter WRITE setInitialFilter NOTIFY filterChanged)
    Q_PROPERTY(int selectedFilter READ selectedFilter NOTIFY filterChanged)
    // The value the filter field shows (-999 unless the filter is offered).
    Q_PROPERTY(int shownFilter READ shownFilter NOTIFY filterChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> filterOptions READ filterOptions NOTIFY filterChanged)
    // The dialog's categories: "通用备注（全部分类可用）" (-1), then the book's.
    Q_PROPERTY(QList<zm::ui::OptionValue> dialogCategories READ dialogCategories NOTIFY filterChanged)
    // A new remark's category: -1 under "全部分类", else the filter.
    Q_PROPERTY(int defaultCategoryId READ defaultCategoryId NOTIFY filterChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY listChanged)
    Q_PROPERTY(QList<zm::templates::RemarkRow> remarks READ remarks NOTIFY listChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY listChanged)
    Q_PROPERTY(bool featureEnabled READ featureEnabled NOTIFY listChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit RemarksNotifier(QObject* parent = nullptr);
    ~RemarksNotifier() override;

    int initialFilter() const { return m_initialFilter; }
    void setInitialFilter(int filter);
    int selectedFilter() const { return m_selected; }
    int shownFilter() const;
    QList<ui::OptionValue> filterOptions() const;
    QList<ui::OptionValue> dialogCategories() const;
    int defaultCategoryId() const { return m_selected == kAllRemarkCategories ? -1 : m_selected; }
    QString query() const { return m_query; }
    void setQuery(const QString& text);
    QList<RemarkRow> remarks() const { return m_rows; }
    bool loading() const { return m_loading; }
    QString errorMessage() const { return m_error; }
    bool featureEnabled() const;
    bool busy() const { return m_action.busy(); }

    Q_INVOKABLE void chooseFilter(int filter);
    // "删除后“…”将不再出现在快捷备注联想中。"
    Q_INVOKABLE QString deleteQuestion(qint64 remarkId) const;
    // After the confirmation; "已删除常用备注".
    Q_INVOKABLE void deleteRemark(qint64 remarkId);
    // The feature switch.
    Q_INVOKABLE void toggleFeature(bool on);
    // The dialog closed after a save: the category map is read again.
    Q_INVOKABLE void dialogSaved();
    Q_INVOKABLE void retry();

signals:
    void filterChanged();
    void listChanged();
    void busyChanged();
    void message(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void followKeyedInputs();
    void rebuild();
    QCoro::Task<> deleteAsync(qint64 remarkId);
    QCoro::Task<> toggleAsync(bool on);

    int m_initialFilter = kAllRemarkCategories;
    int m_selected = kAllRemarkCategories;
    QString m_query;
    std::optional<qint64> m_currentBookId;
    std::vector<db::RecordCategory> m_bookCategories;
    CategoryMap m_categoryMap;
    std::vector<db::Remark> m_remarks;
    std::optional<entry::DiyToolbarConfig> m_config;
    QList<RemarkRow> m_rows;
    bool m_loading = true;
    QString m_error;
    qint64 m_toggleCounter = 0;
    fw::CommandIds m_deleteIds;
    fw::CommandIds m_toggleIds;
    fw::AsyncAction m_action;
};

// The remark dialog's state: the remark to edit (-1 for a new one, with
// its content, category and use count handed in), the content as typed
// and the chosen category. A save sends ["create", content, category, used]
// or ["update", id, content, category, used] under the dialog's own
// CommandIds; `saved()` on success, else `error`.
class RemarkEditNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int remarkId READ remarkId WRITE setRemarkId NOTIFY changed)
    Q_PROPERTY(qint64 usedTimes READ usedTimes WRITE setUsedTimes NOTIFY changed)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY changed)
    Q_PROPERTY(int categoryId READ categoryId WRITE setCategoryId NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit RemarkEditNotifier(QObject* parent = nullptr);
    ~RemarkEditNotifier() override;

    int remarkId() const { return int(m_remarkId); }
    void setRemarkId(int id);
    qint64 usedTimes() const { return m_usedTimes; }
    void setUsedTimes(qint64 n);
    QString content() const { return m_content; }
    void setContent(const QString& text);
    int categoryId() const { return int(m_categoryId); }
    void setCategoryId(int id);
    bool saving() const { return m_action.busy(); }
    QString error() const { return m_action.errorMessage(); }

    Q_INVOKABLE void save();
    QCoro::Task<bool> saveAsync();

signals:
    void changed();
    void saved();

private:
    qint64 m_remarkId = -1;
    qint64 m_usedTimes = 0;
    QString m_content;
    qint64 m_categoryId = -1;
    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action{[this] { emit changed(); }};
};

} // namespace zm::templates

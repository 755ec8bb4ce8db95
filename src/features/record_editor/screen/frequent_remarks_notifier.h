// FrequentRemarksNotifier: the frequent-remarks panel's live data. It watches
// every stored remark and the categories of every book, and recomputes the
// chips (remark_chips.h) whenever either list, the selected category, the
// editor's own category list or the "all remarks" switch changes.
//
// QML: `FrequentRemarksNotifier { categoryId: m.categoryId; showAll:
// m.showAllRemarks; categories: m.categories }` starts on componentComplete
// with the app's database; C++ callers (tests) call `start(database)`.
#pragma once

#include "data/db/database.h"
#include "data/ledger/ledger_queries.h"
#include "data/template/template_remark_service.h"
#include "features/framework/async_action.h"
#include "features/record_editor/screen/remark_chips.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace zm::editor {

class FrequentRemarksNotifier : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // The selected category (−1: none).
    Q_PROPERTY(qint64 categoryId READ categoryId WRITE setCategoryId NOTIFY inputsChanged)
    Q_PROPERTY(bool showAll READ showAll WRITE setShowAll NOTIFY inputsChanged)
    // The editor's current categories: maps with id, parentCatId and name.
    Q_PROPERTY(QVariantList categories READ categories WRITE setCategories NOTIFY inputsChanged)

    // 0 loading, 1 failed, 2 ready.
    Q_PROPERTY(int status READ status NOTIFY changed)
    // The chips: maps with id and content (the representative's own text).
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY changed)
    Q_PROPERTY(bool canSwitchScope READ canSwitchScope NOTIFY changed)

public:
    enum Status { Loading = 0, Failed = 1, Ready = 2 };
    Q_ENUM(Status)

    explicit FrequentRemarksNotifier(QObject* parent = nullptr);
    ~FrequentRemarksNotifier() override;

    // Starts the two live reads on `database`; later calls do nothing.
    void start(std::shared_ptr<db::AppDatabase> database);

    void classBegin() override {}
    void componentComplete() override;

    qint64 categoryId() const { return m_categoryId; }
    void setCategoryId(qint64 id);
    bool showAll() const { return m_showAll; }
    void setShowAll(bool on);
    QVariantList categories() const { return m_editorCategories; }
    void setCategories(const QVariantList& list);

    int status() const { return m_status; }
    QVariantList chips() const { return m_chips; }
    QString scopeLabel() const { return m_scopeLabel; }
    bool canSwitchScope() const { return m_canSwitchScope; }
    // The chosen chips with their totals (tests).
    const RemarkChips& current() const { return m_current; }

signals:
    void inputsChanged();
    void changed();

private:
    void recompute();

    std::shared_ptr<db::AppDatabase> m_db;
    std::unique_ptr<db::Subscription> m_remarkWatch;
    std::unique_ptr<db::Subscription> m_categoryWatch;
    std::optional<std::vector<db::Remark>> m_remarks;
    std::vector<db::RecordCategory> m_allCategories;
    bool m_started = false;

    qint64 m_categoryId = -1;
    bool m_showAll = false;
    QVariantList m_editorCategories;

    int m_status = Loading;
    RemarkChips m_current;
    QVariantList m_chips;
    QString m_scopeLabel = kAllRemarksLabel;
    bool m_canSwitchScope = false;
    // Last member: destroyed first, so no watch answer reaches a gone source.
    fw::AsyncAction m_action;
};

} // namespace zm::editor

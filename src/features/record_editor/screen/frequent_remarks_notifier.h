// FrequentRemarksNotifier: the frequent-remarks panel's live data. It follows
// every stored remark and the categories of every book (the area's providers,
// record_editor_providers.h), and recomputes the chips (remark_chips.h)
// whenever either list, the selected category or the "all remarks" switch
// changes.
//
// QML: `FrequentRemarksNotifier { categoryId: m.categoryId; showAll:
// m.showAllRemarks }` attaches on componentComplete to the app's container;
// C++ callers (tests) call `setContainer`.
#pragma once

#include "data/db/database.h"
#include "features/framework/screen_inputs.h"
#include "features/record_editor/screen/remark_chips.h"

#include <QList>
#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace zm::editor {

// One chip: the representative remark of its spelling.
class RemarkChip {
    Q_GADGET
    QML_VALUE_TYPE(remarkChip)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    // The representative's own text.
    Q_PROPERTY(QString content MEMBER content CONSTANT)

public:
    qint64 id = 0;
    QString content;

    friend bool operator==(const RemarkChip&, const RemarkChip&) = default;
};

struct RemarkChipList {
    Q_GADGET
    QML_FOREIGN(QList<zm::editor::RemarkChip>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::editor::RemarkChip)
};

class FrequentRemarksNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The selected category (−1: none).
    Q_PROPERTY(qint64 categoryId READ categoryId WRITE setCategoryId NOTIFY categoryIdChanged)
    Q_PROPERTY(bool showAll READ showAll WRITE setShowAll NOTIFY showAllChanged)

    // The panel (chipsChanged): loading until both lists arrived.
    Q_PROPERTY(int status READ status NOTIFY chipsChanged)
    Q_PROPERTY(QList<zm::editor::RemarkChip> chips READ chips NOTIFY chipsChanged)
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY chipsChanged)
    Q_PROPERTY(bool canSwitchScope READ canSwitchScope NOTIFY chipsChanged)

public:
    enum Status { Loading = 0, Failed = 1, Ready = 2 };
    Q_ENUM(Status)

    explicit FrequentRemarksNotifier(QObject* parent = nullptr);
    ~FrequentRemarksNotifier() override;

    qint64 categoryId() const { return m_categoryId; }
    void setCategoryId(qint64 id);
    bool showAll() const { return m_showAll; }
    void setShowAll(bool on);

    Status status() const { return m_status; }
    QList<RemarkChip> chips() const { return m_chips; }
    QString scopeLabel() const { return m_scopeLabel; }
    bool canSwitchScope() const { return m_canSwitchScope; }
    // The chosen chips with their totals (tests).
    const RemarkChips& current() const { return m_current; }

signals:
    void categoryIdChanged();
    void showAllChanged();
    void chipsChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    // Chooses the chips; chipsChanged when what the panel shows changed.
    void recompute();

    std::optional<std::vector<db::Remark>> m_remarks;
    std::vector<db::RecordCategory> m_allCategories;
    bool m_categoriesRead = false;

    qint64 m_categoryId = -1;
    bool m_showAll = false;

    Status m_status = Loading;
    Status m_shownStatus = Loading;
    RemarkChips m_current;
    QList<RemarkChip> m_chips;
    QString m_scopeLabel = kAllRemarksLabel;
    bool m_canSwitchScope = false;
};

} // namespace zm::editor

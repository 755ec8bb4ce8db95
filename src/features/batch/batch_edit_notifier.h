// The batch edit screen's view model (QML `BatchEditNotifier`): the book
// shown, its listable records with their descriptions, the search, the ticks,
// tick all and invert, the early refusals and both batch writes through the
// batch record service. `BatchEditSheetNotifier` is the state of one opening of the
// patch sheet.
#pragma once

#include "features/batch/batch_data.h"
#include "features/batch/batch_rows_model.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "ui/kit/option_value.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::batch {

// One opening of the patch sheet: its choices and what they come to. Every
// setter recomputes the derived values, so the form always follows the
// latest choices. Owned by the screen's view model.
class BatchEditSheetNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by BatchEditNotifier.openSheet")

    Q_PROPERTY(int recordCount READ recordCount CONSTANT)
    Q_PROPERTY(bool categoryOn READ categoryOn NOTIFY changed)
    Q_PROPERTY(bool categoryEnabled READ categoryEnabled NOTIFY changed)
    Q_PROPERTY(QString categorySubtitle READ categorySubtitle NOTIFY changed)
    Q_PROPERTY(QList<zm::ui::OptionValue> categoryOptions READ categoryOptions NOTIFY changed)
    Q_PROPERTY(QVariant category READ category NOTIFY changed)
    Q_PROPERTY(bool accountOn READ accountOn NOTIFY changed)
    Q_PROPERTY(bool accountAllowed READ accountAllowed NOTIFY changed)
    Q_PROPERTY(QList<zm::ui::OptionValue> accountOptions READ accountOptions NOTIFY changed)
    Q_PROPERTY(qint64 account READ account NOTIFY changed)
    Q_PROPERTY(bool hasOtherBooks READ hasOtherBooks NOTIFY changed)
    Q_PROPERTY(bool bookOn READ bookOn NOTIFY changed)
    Q_PROPERTY(QList<zm::ui::OptionValue> bookOptions READ bookOptions NOTIFY changed)
    Q_PROPERTY(QVariant book READ book NOTIFY changed)
    Q_PROPERTY(bool dateOn READ dateOn NOTIFY changed)
    Q_PROPERTY(QDateTime targetDate READ targetDate NOTIFY changed)
    Q_PROPERTY(QString targetDateText READ targetDateText NOTIFY changed)
    Q_PROPERTY(QList<zm::ui::OptionValue> addTagOptions READ addTagOptions NOTIFY changed)
    Q_PROPERTY(QList<zm::ui::OptionValue> removeTagOptions READ removeTagOptions NOTIFY changed)
    Q_PROPERTY(QStringList addTags READ addTags NOTIFY changed)
    Q_PROPERTY(QStringList removeTags READ removeTags NOTIFY changed)
    Q_PROPERTY(QVariant excludeBudget READ excludeBudget WRITE setExcludeBudget NOTIFY changed)
    Q_PROPERTY(QVariant excludeExIn READ excludeExIn WRITE setExcludeExIn NOTIFY changed)

public:
    BatchEditSheetNotifier(BatchSheetInputs inputs, std::vector<db::Tag> tags, QObject* parent);

    int recordCount() const { return int(m_inputs.records.size()); }
    bool categoryOn() const { return m_choices.changeCategory && m_derived.direction.has_value(); }
    bool categoryEnabled() const { return m_derived.direction && !m_derived.candidateCategories.empty(); }
    QString categorySubtitle() const;
    QList<ui::OptionValue> categoryOptions() const;
    QVariant category() const;
    bool accountOn() const { return m_choices.changeAccount && m_derived.accountChangeAllowed; }
    bool accountAllowed() const { return m_derived.accountChangeAllowed; }
    QList<ui::OptionValue> accountOptions() const;
    qint64 account() const { return m_derived.effectiveAccount; }
    bool hasOtherBooks() const { return !m_derived.otherBooks.empty(); }
    bool bookOn() const { return m_choices.moveBook; }
    QList<ui::OptionValue> bookOptions() const;
    QVariant book() const;
    bool dateOn() const { return m_choices.changeDate; }
    QDateTime targetDate() const { return m_targetDate; }
    QString targetDateText() const;
    QList<ui::OptionValue> addTagOptions() const { return tagOptions(QStringLiteral("batch-add-tag-")); }
    QList<ui::OptionValue> removeTagOptions() const { return tagOptions(QStringLiteral("batch-rm-tag-")); }
    QStringList addTags() const;
    QStringList removeTags() const;
    QVariant excludeBudget() const;
    void setExcludeBudget(const QVariant& v);
    QVariant excludeExIn() const;
    void setExcludeExIn(const QVariant& v);

    Q_INVOKABLE void setCategoryOn(bool on);
    Q_INVOKABLE void chooseCategory(const QVariant& id);
    Q_INVOKABLE void setAccountOn(bool on);
    Q_INVOKABLE void chooseAccount(const QVariant& id);
    Q_INVOKABLE void setBookOn(bool on);
    Q_INVOKABLE void chooseBook(const QVariant& id);
    Q_INVOKABLE void setDateOn(bool on);
    // The picked day (any time of day) becomes the target at 00:00 local.
    Q_INVOKABLE void chooseDate(const QVariant& dateTime);
    Q_INVOKABLE void chooseAddTags(const QStringList& ids);
    Q_INVOKABLE void chooseRemoveTags(const QStringList& ids);

    // The patch of the current choices.
    BatchEditPatch patch() const { return batchPatchOf(m_derived, m_choices); }
    // Whether the current choices change anything ("确认修改" closes only then).
    Q_INVOKABLE bool hasChanges() const { return patch().hasChanges(); }

signals:
    void changed();

private:
    void update();
    QList<ui::OptionValue> tagOptions(const QString& keyPrefix) const;

    BatchSheetInputs m_inputs;
    std::vector<db::Tag> m_tags;
    BatchSheetChoices m_choices;
    BatchSheetDerived m_derived;
    QDateTime m_targetDate;
};

class BatchEditNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The page's book (the route's "bookId"); taken once, then changed only
    // by the book switch.
    Q_PROPERTY(QVariant initialBookId READ initialBookId WRITE setInitialBookId NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool hasBooks READ hasBooks NOTIFY changed)
    Q_PROPERTY(QString bookName READ bookName NOTIFY changed)
    Q_PROPERTY(bool bookHighlighted READ bookHighlighted NOTIFY changed)
    Q_PROPERTY(QVariant bookId READ bookId NOTIFY changed)
    Q_PROPERTY(QList<zm::ui::OptionValue> bookOptions READ bookOptions NOTIFY changed)
    // The visible records (rowsChanged: their count).
    Q_PROPERTY(zm::batch::BatchRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowsChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit BatchEditNotifier(QObject* parent = nullptr);
    ~BatchEditNotifier() override;

    QVariant initialBookId() const;
    void setInitialBookId(const QVariant& v);
    QString searchText() const { return m_search; }
    void setSearchText(const QString& text);
    bool loading() const { return !m_snapshot && m_error.isEmpty(); }
    QString errorMessage() const { return m_error; }
    bool hasBooks() const { return m_snapshot && !m_snapshot->books.empty(); }
    QString bookName() const;
    bool bookHighlighted() const;
    QVariant bookId() const;
    QList<ui::OptionValue> bookOptions() const;
    // The visible records, in the snapshot's order.
    BatchRowsModel* rows() const { return m_rows; }
    int rowCount() const { return m_rows->rowCount(); }
    QStringList selectedIds() const { return m_selected; }
    // The listed records whose ids are ticked (hidden ones included).
    int selectedCount() const { return int(selectedRecords().size()); }
    bool busy() const { return m_action.busy(); }

    Q_INVOKABLE void setTicked(const QString& recordId, bool ticked);
    Q_INVOKABLE void tickAll();
    Q_INVOKABLE void invert();
    // Shows `bookId` and clears the ticks (ignored while busy).
    Q_INVOKABLE void chooseBook(const QVariant& bookId);

    // The message of the first ticked record that may not be edited in a
    // batch; empty when the edit may go on.
    Q_INVOKABLE QString editRefusal() const;
    // A new patch sheet over the ticked records, owned by this view model
    // until `closeSheet`; null without ticks or while a refusal holds.
    Q_INVOKABLE BatchEditSheetNotifier* openSheet();
    Q_INVOKABLE void closeSheet(BatchEditSheetNotifier* sheet);
    // Sends the sheet's patch for the ticked records; the outcome comes as
    // `message`. Does nothing without ticks, changes or while busy.
    Q_INVOKABLE void applySheet(BatchEditSheetNotifier* sheet);

    // The delete lock message of the first ticked record; empty when none.
    Q_INVOKABLE QString deleteRefusal() const;
    // The confirmation text for deleting the ticked records.
    Q_INVOKABLE QString deleteQuestion() const;
    // Deletes the ticked records; the outcome comes as `message`.
    Q_INVOKABLE void deleteSelected();

    const BatchSnapshot* snapshot() const { return m_snapshot ? &*m_snapshot : nullptr; }
    QCoro::Task<> applyPatch(BatchEditPatch patch);
    QCoro::Task<> deleteTicked();

signals:
    void changed();
    void rowsChanged();
    void selectionChanged();
    // A snack bar text: a refusal, a failure or the outcome of a write.
    void message(const QString& text);
    void snapshotApplied();

protected:
    void inputsChanged() override { restartWatch(); }

private:
    void restartWatch();
    void rebuildRows();
    std::vector<db::LedgerRecord> selectedRecords() const;
    std::vector<db::LedgerRecord> visibleRecords() const;
    QStringList selectedIdsSorted() const;

    std::shared_ptr<db::AppDatabase> m_db;
    std::optional<BatchQuery> m_query;
    std::unique_ptr<db::Subscription> m_watch;
    std::optional<BatchSnapshot> m_snapshot;
    QString m_error;
    std::optional<qint64> m_pageBookId;
    bool m_pageBookTaken = false;
    QString m_search;
    QStringList m_selected;
    BatchRowsModel* m_rows; // owned as a child
    std::vector<int> m_visible; // indices into the snapshot's records
    fw::CommandIds m_commandIds;
    // Last member: destroyed first, so pending reads and writes end here.
    // Failures are told through message(), not kept as the screen's error.
    fw::AsyncAction m_action{[this]() { emit changed(); }};
};

} // namespace zm::batch

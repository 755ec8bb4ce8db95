// The batch edit screen's view model (QML `BatchEditNotifier`): the book
// shown, its listable records with their descriptions, the search, the ticks,
// tick all and invert, the early refusals and both batch writes through the
// batch record service. `BatchEditSheetNotifier` is the state of one opening of the
// patch sheet.
#pragma once

#include "features/batch/batch_data.h"
#include "features/batch/batch_providers.h"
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
    // Each group of choices with what it comes to; a group's signal comes
    // only when a value of it changed.
    Q_PROPERTY(bool categoryOn READ categoryOn NOTIFY categoryChanged)
    Q_PROPERTY(bool categoryEnabled READ categoryEnabled NOTIFY categoryChanged)
    Q_PROPERTY(QString categorySubtitle READ categorySubtitle NOTIFY categoryChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> categoryOptions READ categoryOptions NOTIFY categoryChanged)
    Q_PROPERTY(QVariant category READ category NOTIFY categoryChanged)
    Q_PROPERTY(bool accountOn READ accountOn NOTIFY accountChanged)
    Q_PROPERTY(bool accountAllowed READ accountAllowed NOTIFY accountChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> accountOptions READ accountOptions NOTIFY accountChanged)
    Q_PROPERTY(qint64 account READ account NOTIFY accountChanged)
    Q_PROPERTY(bool hasOtherBooks READ hasOtherBooks NOTIFY bookChanged)
    Q_PROPERTY(bool bookOn READ bookOn NOTIFY bookChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> bookOptions READ bookOptions NOTIFY bookChanged)
    Q_PROPERTY(QVariant book READ book NOTIFY bookChanged)
    Q_PROPERTY(bool dateOn READ dateOn NOTIFY dateChanged)
    Q_PROPERTY(QDateTime targetDate READ targetDate NOTIFY dateChanged)
    Q_PROPERTY(QString targetDateText READ targetDateText NOTIFY dateChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> addTagOptions READ addTagOptions CONSTANT)
    Q_PROPERTY(QList<zm::ui::OptionValue> removeTagOptions READ removeTagOptions CONSTANT)
    Q_PROPERTY(QStringList addTags READ addTags NOTIFY tagsChanged)
    Q_PROPERTY(QStringList removeTags READ removeTags NOTIFY tagsChanged)
    Q_PROPERTY(QVariant excludeBudget READ excludeBudget WRITE setExcludeBudget NOTIFY exclusionsChanged)
    Q_PROPERTY(QVariant excludeExIn READ excludeExIn WRITE setExcludeExIn NOTIFY exclusionsChanged)

public:
    BatchEditSheetNotifier(BatchSheetInputs inputs, std::vector<db::Tag> tags, QObject* parent);

    int recordCount() const { return int(m_inputs.records.size()); }
    bool categoryOn() const { return m_category.on; }
    bool categoryEnabled() const { return m_category.enabled; }
    QString categorySubtitle() const { return m_category.subtitle; }
    QList<ui::OptionValue> categoryOptions() const { return m_category.options; }
    QVariant category() const { return m_category.value; }
    bool accountOn() const { return m_account.on; }
    bool accountAllowed() const { return m_account.allowed; }
    QList<ui::OptionValue> accountOptions() const { return m_account.options; }
    qint64 account() const { return m_account.value; }
    bool hasOtherBooks() const { return m_book.hasOtherBooks; }
    bool bookOn() const { return m_book.on; }
    QList<ui::OptionValue> bookOptions() const { return m_book.options; }
    QVariant book() const { return m_book.value; }
    bool dateOn() const { return m_date.on; }
    QDateTime targetDate() const { return m_date.target; }
    QString targetDateText() const { return m_date.text; }
    // The tags offered (group tags never are), as the sheet opened.
    QList<ui::OptionValue> addTagOptions() const { return m_addTagOptions; }
    QList<ui::OptionValue> removeTagOptions() const { return m_removeTagOptions; }
    QStringList addTags() const { return m_tagsShown.add; }
    QStringList removeTags() const { return m_tagsShown.remove; }
    QVariant excludeBudget() const { return m_exclusions.budget; }
    void setExcludeBudget(const QVariant& v);
    QVariant excludeExIn() const { return m_exclusions.exIn; }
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
    void categoryChanged();
    void accountChanged();
    void bookChanged();
    void dateChanged();
    void tagsChanged();
    void exclusionsChanged();

private:
    struct CategoryShown {
        bool on = false, enabled = false;
        QString subtitle;
        QList<ui::OptionValue> options;
        QVariant value;
        bool operator==(const CategoryShown&) const = default;
    };
    struct AccountShown {
        bool on = false, allowed = false;
        QList<ui::OptionValue> options;
        qint64 value = 0;
        bool operator==(const AccountShown&) const = default;
    };
    struct BookShown {
        bool hasOtherBooks = false, on = false;
        QList<ui::OptionValue> options;
        QVariant value;
        bool operator==(const BookShown&) const = default;
    };
    struct DateShown {
        bool on = false;
        QDateTime target;
        QString text;
        bool operator==(const DateShown&) const = default;
    };
    struct TagsShown {
        QStringList add, remove;
        bool operator==(const TagsShown&) const = default;
    };
    struct ExclusionsShown {
        QVariant budget, exIn;
        bool operator==(const ExclusionsShown&) const = default;
    };

    // Derives the sheet from the choices, then stores each group and emits
    // its signal when it differs from the shown one.
    void update();
    QList<ui::OptionValue> buildCategoryOptions() const;
    QList<ui::OptionValue> tagOptions(const QString& keyPrefix) const;

    BatchSheetInputs m_inputs;
    std::vector<db::Tag> m_tags;
    BatchSheetChoices m_choices;
    BatchSheetDerived m_derived;
    QDateTime m_targetDate;
    QList<ui::OptionValue> m_addTagOptions;
    QList<ui::OptionValue> m_removeTagOptions;
    CategoryShown m_category;
    AccountShown m_account;
    BookShown m_book;
    DateShown m_date;
    TagsShown m_tagsShown;
    ExclusionsShown m_exclusions;
};

class BatchEditNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The page's book (the route's "bookId"); taken once, then changed only
    // by the book switch.
    Q_PROPERTY(QVariant initialBookId READ initialBookId WRITE setInitialBookId NOTIFY bookChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchChanged)
    // The snapshot's state: loading until the first one, or its failure.
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY statusChanged)
    // The book shown and the book switch.
    Q_PROPERTY(bool hasBooks READ hasBooks NOTIFY bookChanged)
    Q_PROPERTY(QString bookName READ bookName NOTIFY bookChanged)
    Q_PROPERTY(bool bookHighlighted READ bookHighlighted NOTIFY bookChanged)
    Q_PROPERTY(QVariant bookId READ bookId NOTIFY bookChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> bookOptions READ bookOptions NOTIFY bookChanged)
    // The visible records (rowsChanged: their count).
    Q_PROPERTY(zm::batch::BatchRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowsChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit BatchEditNotifier(QObject* parent = nullptr);
    ~BatchEditNotifier() override;

    QVariant initialBookId() const { return m_book.initialBookId; }
    void setInitialBookId(const QVariant& v);
    QString searchText() const { return m_search; }
    void setSearchText(const QString& text);
    bool loading() const { return m_status.loading; }
    QString errorMessage() const { return m_status.error; }
    bool hasBooks() const { return m_book.hasBooks; }
    QString bookName() const { return m_book.name; }
    bool bookHighlighted() const { return m_book.highlighted; }
    QVariant bookId() const { return m_book.bookId; }
    QList<ui::OptionValue> bookOptions() const { return m_book.options; }
    // The visible records, in the snapshot's order.
    BatchRowsModel* rows() const { return m_rows; }
    int rowCount() const { return m_rows->rowCount(); }
    QStringList selectedIds() const { return m_selection.ids; }
    // The listed records whose ids are ticked (hidden ones included).
    int selectedCount() const { return m_selection.count; }
    bool busy() const { return m_busy; }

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

    const BatchSnapshot* snapshot() const { return m_snapshot ? &**m_snapshot : nullptr; }
    // The snapshot's key now: the page's book and the current book.
    BatchQuery query() const;
    QCoro::Task<> applyPatch(BatchEditPatch patch);
    QCoro::Task<> deleteTicked();

signals:
    // One per group, each emitted only when a value of its group changed.
    void searchChanged();
    void statusChanged();
    void bookChanged();
    void rowsChanged();
    void selectionChanged();
    void busyChanged();
    // A snack bar text: a refusal, a failure or the outcome of a write.
    void message(const QString& text);
    void snapshotApplied();

protected:
    void inputsChanged() override;

private:
    struct BookShown {
        QVariant initialBookId;
        bool hasBooks = false;
        QString name;
        bool highlighted = false;
        QVariant bookId;
        QList<ui::OptionValue> options;
        bool operator==(const BookShown&) const = default;
    };
    struct StatusShown {
        bool loading = true;
        QString error;
        bool operator==(const StatusShown&) const = default;
    };
    struct SelectionShown {
        QStringList ids;
        int count = 0;
        bool operator==(const SelectionShown&) const = default;
    };

    // Follows the snapshot member of the current key (the old one released)
    // and shows its value once it has one; the last snapshot stays shown
    // while the next one loads.
    void followSnapshot();
    // Emits the signal of each group whose values differ from the shown ones.
    void publish();
    void publishSelection();
    BookShown buildBook() const;
    void rebuildRows();
    std::vector<db::LedgerRecord> selectedRecords() const;
    std::vector<db::LedgerRecord> visibleRecords() const;
    QStringList selectedIdsSorted() const;

    std::shared_ptr<db::AppDatabase> m_db;
    std::optional<fw::Shared<BatchSnapshot>> m_snapshot;
    std::optional<qint64> m_pageBookId;
    bool m_pageBookTaken = false;
    QString m_search;
    QStringList m_selected;
    BatchRowsModel* m_rows; // owned as a child
    std::vector<int> m_visible; // indices into the snapshot's records
    fw::CommandIds m_commandIds;
    BookShown m_book;
    StatusShown m_status;
    SelectionShown m_selection;
    bool m_busy = false;
    // Last member: destroyed first, so pending reads and writes end here.
    // Failures are told through message(), not kept as the screen's error.
    fw::AsyncAction m_action{[this]() { publish(); }};
};

} // namespace zm::batch

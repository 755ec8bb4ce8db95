// The category scheme transfer page ("/categories/transfer?bookId=&tab=",
// QML `CategoryTransferNotifier`): three tabs over the books list, the
// import and export of a book's category pack, the copy of categories from
// one book into another and the migration of everything that refers to one
// category onto another of the same book. The chosen books and categories
// are wishes: every change of the lists resolves them again (a deleted book
// falls back to the current book, else the first), without clearing them.
//
// One operation runs at a time (busy); a success becomes the status banner
// and a brief message, a failure only the message; a cancelled file panel
// shows nothing. Every write takes its id from the page's one CommandIds,
// so an import, copy or migration repeated unchanged returns the first
// result.
#pragma once

#include "data/files/file_access.h"
#include "data/category_transfer/category_transfer_service.h"
#include "domain/catalog/category_tree_rules.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "platform/dialog_file_chooser.h"
#include "ui/kit/option_value.h"
#include "ui/kit/qml_codes.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zm::category_transfer {

// The page's three tabs, in the order shown.
namespace transfercodes {
Q_NAMESPACE
QML_NAMED_ELEMENT(TransferTabCodes)
enum class TransferTab : int { importExport = 0, copy = 1, migrate = 2 };
Q_ENUM_NS(TransferTab)
} // namespace transfercodes
using transfercodes::TransferTab;

// The tabs for QML: `vm.tab === TransferTabs.copy`.
class TransferTabs : public QObject {
    Q_OBJECT
    ZM_QML_CODES(TransferTabs)
    ZM_QML_CODE(importExport, TransferTab::importExport)
    ZM_QML_CODE(copy, TransferTab::copy)
    ZM_QML_CODE(migrate, TransferTab::migrate)
};

// A route value: a decimal integer ("-3" included), else none.
std::optional<int> routeInteger(const QString& text);
// The tab shown first: 0 to 2, a value below clamped to 0, above to 2.
int clampTransferTab(std::optional<int> tab);

// The import and export tab.
class JsonTabState {
    Q_GADGET
    QML_VALUE_TYPE(jsonTabState)
    Q_PROPERTY(int bookId MEMBER bookId CONSTANT)
    Q_PROPERTY(QString bookName MEMBER bookName CONSTANT)
    Q_PROPERTY(bool includeHidden MEMBER includeHidden CONSTANT)
    Q_PROPERTY(bool overviewLoading MEMBER overviewLoading CONSTANT)
    Q_PROPERTY(QString overviewError MEMBER overviewError CONSTANT)
    // "「…」分类概览", "支出分类：一级 a 个 · 二级 b 个", "收入分类：…"
    Q_PROPERTY(QString overviewTitle MEMBER overviewTitle CONSTANT)
    Q_PROPERTY(QString expenseLine MEMBER expenseLine CONSTANT)
    Q_PROPERTY(QString incomeLine MEMBER incomeLine CONSTANT)
    // "选择 JSON 文件导入到「…」"
    Q_PROPERTY(QString importLabel MEMBER importLabel CONSTANT)
    // Whether the system share is offered, and its button's label
    // ("系统分享分类方案 JSON", else "系统分享（" + the reason + "）").
    Q_PROPERTY(bool shareAvailable MEMBER shareAvailable CONSTANT)
    Q_PROPERTY(QString shareLabel MEMBER shareLabel CONSTANT)

public:
    int bookId = -1;
    QString bookName;
    bool includeHidden = true;
    bool overviewLoading = true;
    QString overviewError;
    QString overviewTitle;
    QString expenseLine;
    QString incomeLine;
    QString importLabel;
    bool shareAvailable = false;
    QString shareLabel;
    friend bool operator==(const JsonTabState&, const JsonTabState&) = default;
};

// One category of the copy tab's ticked list.
class CopyOption {
    Q_GADGET
    QML_VALUE_TYPE(copyOption)
    Q_PROPERTY(int id MEMBER id CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(bool checked MEMBER checked CONSTANT)

public:
    int id = 0;
    QString label;
    QString subtitle;
    bool checked = false;
    friend bool operator==(const CopyOption&, const CopyOption&) = default;
};

struct CopyOptionList {
    Q_GADGET
    QML_FOREIGN(QList<zm::category_transfer::CopyOption>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::category_transfer::CopyOption)
};

// The cross-book copy tab.
class CopyTabState {
    Q_GADGET
    QML_VALUE_TYPE(copyTabState)
    // Fewer than two books: only the one-book text shows.
    Q_PROPERTY(bool oneBook MEMBER oneBook CONSTANT)
    Q_PROPERTY(int sourceId MEMBER sourceId CONSTANT)
    Q_PROPERTY(int targetId MEMBER targetId CONSTANT)
    Q_PROPERTY(QList<zm::ui::OptionValue> targets MEMBER targets CONSTANT)
    Q_PROPERTY(bool includeHidden MEMBER includeHidden CONSTANT)
    Q_PROPERTY(bool selectedOnly MEMBER selectedOnly CONSTANT)
    Q_PROPERTY(bool optionsLoading MEMBER optionsLoading CONSTANT)
    Q_PROPERTY(QString optionsError MEMBER optionsError CONSTANT)
    Q_PROPERTY(QList<zm::category_transfer::CopyOption> options MEMBER options CONSTANT)

public:
    bool oneBook = true;
    int sourceId = -1;
    int targetId = -1;
    QList<ui::OptionValue> targets;
    bool includeHidden = false;
    bool selectedOnly = false;
    bool optionsLoading = true;
    QString optionsError;
    QList<CopyOption> options;
    friend bool operator==(const CopyTabState&, const CopyTabState&) = default;
};

// The migration tab.
class MigrateTabState {
    Q_GADGET
    QML_VALUE_TYPE(migrateTabState)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    Q_PROPERTY(int bookId MEMBER bookId CONSTANT)
    Q_PROPERTY(int type MEMBER type CONSTANT)
    // Fewer than two categories of the type: the notice alone shows.
    Q_PROPERTY(bool notEnough MEMBER notEnough CONSTANT)
    Q_PROPERTY(QList<zm::ui::OptionValue> sources MEMBER sources CONSTANT)
    Q_PROPERTY(QList<zm::ui::OptionValue> targets MEMBER targets CONSTANT)
    Q_PROPERTY(int sourceId MEMBER sourceId CONSTANT)
    Q_PROPERTY(int targetId MEMBER targetId CONSTANT)
    // The children switch shows only for a top-level source.
    Q_PROPERTY(bool sourceTopLevel MEMBER sourceTopLevel CONSTANT)
    Q_PROPERTY(bool includeChildren MEMBER includeChildren CONSTANT)
    Q_PROPERTY(bool deleteSource MEMBER deleteSource CONSTANT)
    Q_PROPERTY(bool canSubmit MEMBER canSubmit CONSTANT)
    // The confirmation's text for the current choice.
    Q_PROPERTY(QString confirmMessage MEMBER confirmMessage CONSTANT)

public:
    bool loading = true;
    QString error;
    int bookId = -1;
    int type = 0;
    bool notEnough = true;
    QList<ui::OptionValue> sources;
    QList<ui::OptionValue> targets;
    int sourceId = -1;
    int targetId = -1;
    bool sourceTopLevel = false;
    bool includeChildren = true;
    bool deleteSource = false;
    bool canSubmit = false;
    QString confirmMessage;
    friend bool operator==(const MigrateTabState&, const MigrateTabState&) = default;
};

// The confirmation of a migration.
QString migrationConfirmMessage(const catalog::CategoryRef& source, const catalog::CategoryRef& target,
                                bool includeChildren, bool deleteSource);

class CategoryTransferNotifier : public zm::fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<zm::ui::OptionValue> books READ books NOTIFY booksChanged)
    Q_PROPERTY(bool booksLoading READ booksLoading NOTIFY booksChanged)
    Q_PROPERTY(QString booksError READ booksError NOTIFY booksChanged)
    Q_PROPERTY(zm::category_transfer::transfercodes::TransferTab tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(zm::category_transfer::JsonTabState json READ json NOTIFY jsonChanged)
    Q_PROPERTY(zm::category_transfer::CopyTabState copy READ copy NOTIFY copyChanged)
    Q_PROPERTY(zm::category_transfer::MigrateTabState migrate READ migrate NOTIFY migrateChanged)
    // The page's file dialogs (the page answers their requests).
    Q_PROPERTY(zm::DialogFileChooser* fileDialogs READ fileDialogs CONSTANT)

public:
    explicit CategoryTransferNotifier(QObject* parent = nullptr);
    ~CategoryTransferNotifier() override;

    QList<ui::OptionValue> books() const { return m_bookOptions; }
    bool booksLoading() const { return m_booksLoading; }
    QString booksError() const { return m_booksError; }
    TransferTab tab() const { return TransferTab(m_tab); }
    // A code outside the three tabs is clamped to the nearest.
    void setTab(TransferTab tab);
    QString statusMessage() const { return m_status; }
    bool busy() const { return m_action.busy(); }
    JsonTabState json() const { return m_json; }
    CopyTabState copy() const { return m_copy; }
    MigrateTabState migrate() const { return m_migrate; }
    DialogFileChooser* fileDialogs() const { return m_dialogs.get(); }
    // Replaces the file access over the page's dialogs (tests).
    void setFileAccess(std::shared_ptr<files::FileAccess> files);

    // The route's "bookId" and "tab" texts (before the first frame).
    Q_INVOKABLE void openWith(const QString& bookId, const QString& tab);
    Q_INVOKABLE void clearStatus();
    // The error view's retry: opens the database again.
    Q_INVOKABLE void retry();

    Q_INVOKABLE void setJsonBook(int bookId);
    Q_INVOKABLE void setExportIncludeHidden(bool on);
    // Saves the tab's book's pack through the save dialog: "分类方案已导出：" +
    // the file name; a dismissed dialog shows nothing.
    Q_INVOKABLE void exportSave();
    // Hands the pack to the system share: "已调起分类方案分享：" + the file
    // name; where sharing is not offered its message shows.
    Q_INVOKABLE void exportShare();
    // Lets the user pick a pack for the tab's book; a decoded pack asks
    // importConfirmRequested, a dismissed dialog shows nothing, a refused
    // file its message.
    Q_INVOKABLE void pickImport();
    // The answer to importConfirmRequested: imports the picked pack into the
    // book it was picked for ("导入完成：新增一级 …"), or forgets it.
    Q_INVOKABLE void confirmImport();
    Q_INVOKABLE void cancelImport();

    Q_INVOKABLE void setCopySource(int bookId);
    Q_INVOKABLE void setCopyTarget(int bookId);
    Q_INVOKABLE void setCopyIncludeHidden(bool on);
    Q_INVOKABLE void setCopySelectedOnly(bool on);
    Q_INVOKABLE void toggleCopyCategory(int categoryId);
    // Copies; with "仅复制勾选的指定分类" and nothing ticked only the message
    // "请至少勾选一个要复制的分类" shows.
    Q_INVOKABLE void submitCopy();

    Q_INVOKABLE void setMigrateBook(int bookId);
    Q_INVOKABLE void setMigrateType(int type);
    Q_INVOKABLE void setMigrateSource(int categoryId);
    Q_INVOKABLE void setMigrateTarget(int categoryId);
    // The coupled switches: off for a source with children turns deletion
    // off; deletion on for such a source turns the children on.
    Q_INVOKABLE void setMigrateIncludeChildren(bool on);
    Q_INVOKABLE void setMigrateDeleteSource(bool on);
    // Runs the migration of the current choice (after the confirmation).
    Q_INVOKABLE void submitMigration();

signals:
    void booksChanged();
    void tabChanged();
    void statusChanged();
    void busyChanged();
    void jsonChanged();
    void copyChanged();
    void migrateChanged();
    void message(const QString& text);
    // Ask "确认导入分类方案" with `text` (file, source book, counts, target)
    // and answer with confirmImport or cancelImport.
    void importConfirmRequested(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    qint64 resolvedDefault() const;
    qint64 resolvedBook(std::optional<qint64> wish) const;
    bool hasBook(qint64 id) const;
    QString bookName(qint64 id) const;
    std::optional<std::vector<db::RecordCategory>> categoriesOf(qint64 bookId) const;
    void followBooks();
    void rebuild();
    void rebuildJson();
    void rebuildCopy();
    void rebuildMigrate();
    catalog::MigrationChoice migrationChoice() const;
    void succeeded(const QString& text);
    QCoro::Task<> runOperation(std::function<QCoro::Task<QString>()> body);
    QCoro::Task<> pickImportAsync();
    void exportWith(bool share);

    std::vector<db::AccountBook> m_books;
    QList<ui::OptionValue> m_bookOptions;
    bool m_booksLoading = true;
    QString m_booksError;
    int m_tab = 0;
    QString m_status;

    std::optional<qint64> m_jsonBook;
    bool m_exportIncludeHidden = true;
    std::optional<qint64> m_copySource;
    std::optional<qint64> m_copyTarget;
    bool m_copyIncludeHidden = false;
    bool m_copySelectedOnly = false;
    QSet<qint64> m_copySelected;
    std::optional<qint64> m_migrateBook;
    qint64 m_migrateType = 0;
    std::optional<qint64> m_migrateSource;
    std::optional<qint64> m_migrateTarget;
    bool m_migrateIncludeChildren = true;
    bool m_migrateDeleteSource = false;

    JsonTabState m_json;
    CopyTabState m_copy;
    MigrateTabState m_migrate;
    fw::CommandIds m_ids;
    fw::AsyncAction m_action;
    std::shared_ptr<DialogFileChooser> m_dialogs;
    std::shared_ptr<files::FileAccess> m_files;
    // The pack picked and waiting for the confirmation, and its book.
    struct PendingImport {
        PickedCategoryPack picked;
        qint64 bookId = 0;
    };
    std::optional<PendingImport> m_pendingImport;
};

} // namespace zm::category_transfer

/*
 * Builds the list of routes that maps location patterns to QML pages, titles and dialog frames.
 * Each entry starts in branch or route, which fill a fresh RouteDef with the placeholder page, and
 * is then passed by value through small wrappers that replace single fields: the page, the frame
 * size, or whether a barrier click closes it. The nesting therefore reads from the inside out. The
 * finished list is built on first use and shared from then on, and its order is part of its
 * meaning, since patterns are matched from the top.
 */
#include "app/route_table.h"
#include "features/framework/shell_branch.h"

namespace zm {

namespace {

using fw::PageKind;
using fw::RouteDef;

// The page each new definition starts with. Both factories assign it, so a wrapper that sets the
// real page has to be applied to their result.
const QString kPlaceholder = QStringLiteral("qrc:/Zorvelmoor/PlaceholderPage.qml");
const QString kRecordEditorPage = QStringLiteral("qrc:/Zorvelmoor/Features/RecordEditorPage.qml");

// A route whose page is built: the given QML file instead of the placeholder.
RouteDef withPage(RouteDef d, const QString& page)
{
    // Takes a complete URL, unlike built, which adds the features folder to a bare file name. This
    // lets the new-record and edit-record routes share one constant and so open the same page.
    d.page = page;
    return d;
}

// Makes the definition of a top-level shell area. No frame size is set, so a branch keeps the
// default of RouteDef. The text arguments are read as UTF-8, which the Chinese titles need.
RouteDef branch(const char* pattern, fw::ShellBranch index, const char* screen, const char* title)
{
    RouteDef d;
    d.pattern = QString::fromUtf8(pattern);
    d.kind = PageKind::branch;
    // RouteDef stores the branch as a plain number, so the values of ShellBranch must agree with
    // whatever index the shell uses for its areas.
    d.branch = int(index);
    d.page = kPlaceholder;
    d.screen = QString::fromUtf8(screen);
    d.title = QString::fromUtf8(title);
    return d;
}

// A route whose screen is built by a later part of the application: it shows
// a plain page naming the screen.
RouteDef route(const char* pattern, PageKind kind, const char* screen, const char* title, QStringList intParams = {})
{
    // Leaves branch and barrierDismissible at the defaults of RouteDef; closing by a barrier click
    // is added by the wrappers dialog and dismissible.
    RouteDef d;
    d.pattern = QString::fromUtf8(pattern);
    d.kind = kind;
    d.page = kPlaceholder;
    d.screen = QString::fromUtf8(screen);
    d.title = QString::fromUtf8(title);
    d.intParams = std::move(intParams);
    // The page kind decides the starting frame: a form such as "/assets/new" gets 560 by 700 and
    // keeps it, as no dialog wrapper follows. Kinds not listed, plain among them, keep the default
    // size of RouteDef. A new kind that needs a frame of its own needs a case here, because the
    // default branch accepts it silently.
    switch (kind) {
    case PageKind::form: d.maxSize = QSize(560, 700); break;
    case PageKind::wideModal: d.maxSize = QSize(860, 740); break;
    case PageKind::recordDetail: d.maxSize = QSize(560, 740); break;
    case PageKind::recordEditor: d.maxSize = QSize(600, 760); break;
    default: break;
    }
    return d;
}

// A route whose screen exists: its page is `page` under the features module.
RouteDef built(RouteDef d, const char* page)
{
    // Only the page changes; the screen name stays as given, and the two may differ: the workspace
    // branch names "WorkspaceModule" but loads WorkspacePage.qml. A misspelt file name still
    // compiles and shows up only when the page is loaded.
    d.page = QStringLiteral("qrc:/Zorvelmoor/Features/") + QString::fromUtf8(page);
    return d;
}

// The frame a route takes when a screen opens it as a dialog over itself
// (Router::openDialog); `dismissible`: a click on the barrier closes it.
RouteDef dialog(RouteDef d, int width, int height, bool dismissible)
{
    // Overwrites the size that route chose from the kind, while the kind itself stays. For
    // "/installments/new" the form size 560 by 700 becomes 600 by 760, and with `dismissible`
    // false a stray click on the barrier does not close the half-filled editor. Since built
    // touches only the page, these two wrappers may be applied in either order.
    d.maxSize = QSize(width, height);
    d.barrierDismissible = dismissible;
    return d;
}

// A detail: as a dialog, a click on the barrier closes it.
RouteDef dismissible(RouteDef d)
{
    // Unlike dialog, this leaves the size alone: "/record/:id" keeps the 560 by 740 that route
    // gave it for the recordDetail kind.
    d.barrierDismissible = true;
    return d;
}

// Lists the routes in matching order, so the place of an entry matters as much as its content.
// "/assets/new" and "/assets/manage" stand before "/assets/:id"; placed after it, they would be
// taken as details with "new" or "manage" as the id. The same holds for "/record/new",
// "/debts/new", "/installments/new" and "/savings/new". A new literal route belongs above a
// pattern with the same number of segments that could also match it.
QList<RouteDef> buildTable()
{
    // Names the path parameters passed on as intParams. A name has to equal the one after the
    // colon in the pattern, without the colon itself; the deposit editor route has two of them,
    // "assetId" and "index", and so passes its own list.
    const QStringList id{QStringLiteral("id")};
    constexpr PageKind plain = PageKind::plain;
    constexpr PageKind form = PageKind::form;
    // Several locations may lead to one QML file: "/savings" and "/deposits" both load
    // SavingsDepositHubPage.qml, and the CSV import, CSV export and batch list routes share
    // CsvImportPage.qml. Renaming or removing such a page means changing each of its entries. The
    // titles and frames belong to the entry, not to the page, so they can differ between locations
    // that share a file.
    return {
        built(branch("/", fw::ShellBranch::home, "HomePage", "明细"), "HomePage.qml"),
        built(branch("/stats", fw::ShellBranch::stats, "StatsPage", "统计"), "StatsPage.qml"),
        built(branch("/assets", fw::ShellBranch::assets, "AssetsPage", "资产"), "AssetsPage.qml"),
        built(branch("/me", fw::ShellBranch::more, "MePage", "更多"), "MePage.qml"),
        built(branch("/workspace", fw::ShellBranch::workspace, "WorkspaceModule", "常用功能"), "WorkspacePage.qml"),

        built(route("/budget", plain, "BudgetPage", "预算管理"), "BudgetPage.qml"),
        dialog(built(route("/budget/drilldown", plain, "BudgetDrilldownPage", "预算管理"), "BudgetDrilldownPage.qml"),
               680, 720, true),
        built(route("/stats/category", plain, "CategoryStatsPage", "分类统计"), "CategoryStatsPage.qml"),
        dialog(built(route("/stats/category/:id", plain, "CategoryRouteDrilldownPage", "分类明细", id),
                     "CategoryRouteDrilldownPage.qml"),
               860, 720, true),
        dialog(built(route("/stats/tags", plain, "TagRankingsPage", "标签统计"), "TagRankingsPage.qml"), 860, 720,
               true),
        dialog(built(route("/stats/tag/:id", plain, "TagDetailStatsPage", "标签统计"), "TagDetailStatsPage.qml"), 860,
               720, true),
        dialog(built(route("/stats/trend", plain, "AssetTrendPage", "资产趋势"), "AssetTrendPage.qml"), 860, 740,
               false),
        built(route("/stats/annual", plain, "AnnualReportPage", "年度统计"), "AnnualReportPage.qml"),

        withPage(route("/record/new", PageKind::recordEditor, "RecordEditorPage", "记一笔"), kRecordEditorPage),
        dismissible(withPage(route("/record/:id", PageKind::recordDetail, "RecordDetailPage", "账单详情"),
                             QStringLiteral("qrc:/Zorvelmoor/Features/RecordDetailPage.qml"))),
        withPage(route("/record/:id/edit", PageKind::recordEditor, "RecordEditorPage", "编辑账单"), kRecordEditorPage),
        built(route("/search", plain, "SearchPage", "搜索账单"), "SearchPage.qml"),
        built(route("/records/batch", plain, "BatchEditPage", "账单批量操作"), "BatchEditPage.qml"),
        built(route("/calendar", plain, "CalendarPage", "账单日历"), "CalendarPage.qml"),
        built(route("/reimburse", plain, "ReimbursePage", "报销管理"), "ReimbursePage.qml"),

        built(route("/assets/manage", PageKind::wideModal, "AssetsPage", "账户管理"), "AssetsPage.qml"),
        built(route("/assets/new", form, "AssetEditorPage", "新建账户"), "AssetEditorPage.qml"),
        dialog(built(route("/assets/:id", plain, "AssetDetailPage", "账户详情", id), "AssetDetailPage.qml"), 680, 740,
               false),
        built(route("/assets/:id/edit", form, "AssetEditorPage", "编辑账户", id), "AssetEditorPage.qml"),
        dialog(built(route("/debts", plain, "DebtPage", "借贷管理"), "DebtPage.qml"), 860, 740, false),
        built(route("/debts/new", form, "DebtEditorPage", "新建借贷"), "DebtEditorPage.qml"),
        dialog(built(route("/debts/:id", plain, "DebtDetailPage", "借贷详情", id), "DebtDetailPage.qml"), 680, 760,
               true),
        built(route("/debts/:id/edit", form, "DebtEditorPage", "编辑借贷", id), "DebtEditorPage.qml"),
        dialog(built(route("/installments", plain, "InstallmentPage", "分期管理"), "InstallmentPage.qml"), 860, 740,
               false),
        dialog(
            built(route("/installments/new", form, "InstallmentEditorPage", "新建分期"), "InstallmentEditorPage.qml"),
            600, 760, false),
        dialog(built(route("/installments/:id", plain, "InstallmentDetailPage", "分期详情", id),
                     "InstallmentDetailPage.qml"),
               720, 780, true),
        dialog(built(route("/installments/:id/edit", form, "InstallmentEditorPage", "编辑分期", id),
                     "InstallmentEditorPage.qml"),
               600, 760, false),
        built(route("/savings", plain, "SavingsDepositHubPage", "储蓄与定存"), "SavingsDepositHubPage.qml"),
        dialog(built(route("/savings/new", form, "SavingsEditorPage", "新建储蓄计划"), "SavingsEditorPage.qml"), 560,
               720, false),
        built(route("/savings/:id", plain, "SavingsDetailPage", "储蓄计划详情", id), "SavingsDetailPage.qml"),
        dialog(
            built(route("/savings/:id/edit", form, "SavingsEditorPage", "编辑储蓄计划", id), "SavingsEditorPage.qml"),
            560, 720, false),
        dialog(built(route("/deposits", plain, "SavingsDepositHubPage", "定期存款"), "SavingsDepositHubPage.qml"), 860,
               740, false),
        dialog(
            built(route("/deposits/new", form, "FixedDepositEditorPage", "新建定期存款"), "FixedDepositEditorPage.qml"),
            560, 700, false),
        dialog(built(route("/deposits/:assetId/:index/edit", form, "FixedDepositEditorPage", "编辑定期存款",
                           {QStringLiteral("assetId"), QStringLiteral("index")}),
                     "FixedDepositEditorPage.qml"),
               560, 700, false),
        built(route("/periodic", plain, "PeriodicPage", "周期记账"), "PeriodicPage.qml"),
        built(route("/periodic/new", form, "PeriodicEditorPage", "新建周期规则"), "PeriodicEditorPage.qml"),
        built(route("/periodic/:id/edit", form, "PeriodicEditorPage", "编辑周期规则", id), "PeriodicEditorPage.qml"),
        dialog(built(route("/periodic/:id/history", plain, "PeriodicHistoryPage", "周期记账历史", id),
                     "PeriodicHistoryPage.qml"),
               680, 760, true),
        built(route("/reminders", plain, "ReminderPage", "记账提醒"), "ReminderPage.qml"),

        dialog(built(route("/books", plain, "BooksPage", "账本管理"), "BooksPage.qml"), 860, 740, false),
        dialog(built(route("/categories", plain, "CategoriesPage", "分类管理"), "CategoriesPage.qml"), 820, 720, false),
        dialog(
            built(route("/categories/transfer", plain, "CategoryTransferPage", "分类迁移"), "CategoryTransferPage.qml"),
            800, 740, true),
        dialog(built(route("/tags", plain, "TagsPage", "标签管理"), "TagsPage.qml"), 780, 700, false),
        built(route("/currencies", plain, "CurrenciesPage", "币种与汇率"), "CurrenciesPage.qml"),
        dialog(built(route("/templates", plain, "TemplatesPage", "账单模板"), "TemplatesPage.qml"), 820, 720, false),
        built(route("/templates/new", form, "TemplateEditorPage", "新建模板"), "TemplateEditorPage.qml"),
        built(route("/templates/:id/edit", form, "TemplateEditorPage", "编辑模板", id), "TemplateEditorPage.qml"),
        built(route("/remarks", plain, "TemplatesPage", "常用备注"), "TemplatesPage.qml"),
        built(route("/notes", plain, "NotesWishesHubPage", "便签与心愿"), "NotesWishesHubPage.qml"),
        built(route("/notes/new", form, "NoteEditorPage", "新建便签"), "NoteEditorPage.qml"),
        dialog(built(route("/notes/trash", plain, "NoteTrashPage", "便签回收站"), "NoteTrashPage.qml"), 560, 700,
               false),
        built(route("/notes/:id/edit", form, "NoteEditorPage", "编辑便签", id), "NoteEditorPage.qml"),
        built(route("/wishes", plain, "NotesWishesHubPage", "心愿单"), "NotesWishesHubPage.qml"),
        built(route("/wishes/new", form, "WishEditorPage", "新建心愿"), "WishEditorPage.qml"),
        built(route("/wishes/:id/edit", form, "WishEditorPage", "编辑心愿"), "WishEditorPage.qml"),
        built(route("/bank-cards", plain, "BankCardsPage", "银行卡备忘"), "BankCardsPage.qml"),
        built(route("/bank-cards/new", form, "BankCardEditorPage", "新建银行卡备忘"), "BankCardEditorPage.qml"),
        built(route("/bank-cards/:id/edit", form, "BankCardEditorPage", "编辑银行卡备忘", id),
              "BankCardEditorPage.qml"),
        built(route("/attachments", plain, "BillImagesPage", "账单图片库"), "BillImagesPage.qml"),

        built(route("/backup", plain, "BackupPage", "云同步与备份"), "BackupPage.qml"),
        built(route("/backup/webdav", form, "WebDavConfigPage", "WebDAV 配置"), "WebDavConfigPage.qml"),
        built(route("/backup/s3", form, "S3ConfigPage", "S3 对象存储配置"), "S3ConfigPage.qml"),
        built(route("/import/csv", plain, "CsvImportPage", "账单导入与导出"), "CsvImportPage.qml"),
        built(route("/import/batches", plain, "CsvImportPage", "导入批次"), "CsvImportPage.qml"),
        dialog(built(route("/import/batches/:id", plain, "ImportBatchDetailPage", "导入批次详情", id),
                     "ImportBatchDetailPage.qml"),
               720, 760, true),
        built(route("/export/csv", plain, "CsvImportPage", "账单导出"), "CsvImportPage.qml"),
        built(route("/settings", plain, "DiyToolbarSettingsPage", "记账偏好"), "DiyToolbarSettingsPage.qml"),
        dialog(built(route("/settings/diy-toolbar", plain, "DiyToolbarSettingsPage", "记账偏好"),
                     "DiyToolbarSettingsPage.qml"),
               760, 700, false),
        dialog(built(route("/settings/data-health", plain, "DataHealthPage", "数据体检"), "DataHealthPage.qml"), 820,
               760, true),
        built(route("/security/app-lock", plain, "AppLockSettingsPage", "应用安全锁"), "AppLockSettingsPage.qml"),
        built(route("/about", plain, "AboutHelpPage", "帮助与关于"), "AboutHelpPage.qml"),

        built(route("/automation/url-scheme", plain, "ExternalIntegrationHubPage", "外部联动与组件"),
              "ExternalIntegrationHubPage.qml"),
        built(route("/automation/mcp", plain, "ExternalIntegrationHubPage", "MCP 服务"),
              "ExternalIntegrationHubPage.qml"),
        built(route("/automation/widgets", plain, "ExternalIntegrationHubPage", "桌面组件"),
              "ExternalIntegrationHubPage.qml"),
        built(route("/automation/auto-bill", plain, "AutoBillPage", "智能记账"), "AutoBillPage.qml"),
        built(route("/automation/ocr", plain, "AutoBillPage", "智能识别"), "AutoBillPage.qml"),
        dialog(built(route("/automation/smart-bill", form, "SmartQuickBillPage", "智能识账"), "SmartQuickBillPage.qml"),
               640, 760, false),
        dialog(built(route("/automation/ocr-settings", form, "OcrAiSettingsPage", "智能识别引擎设置"),
                     "OcrAiSettingsPage.qml"),
               560, 720, false),
    };
}

} // namespace

// Returns a reference to one list that lives until the process ends, so callers may keep
// references to its entries. The list is const and is not changed after it is built.
const QList<fw::RouteDef>& appRouteTable()
{
    // Built on the first call, and C++ guarantees one construction even with several threads. That
    // call must come after this file's QString constants exist, so not from another file's static
    // initialiser.
    static const QList<fw::RouteDef> table = buildTable();
    return table;
}

// This page lies outside the table and has no pattern, title or frame; the caller loads it by URL
// when no entry matches.
QUrl notFoundPageUrl() { return QUrl(QStringLiteral("qrc:/Zorvelmoor/NotFoundPage.qml")); }

} // namespace zm

/*
 * Keeps a fixed table of module routes and QML file names, and turns a route into a qrc URL by
 * scanning that table from the top. WorkspacePagesTable::pageFor passes its argument straight to
 * this lookup, so C++ and QML get the same answer.
 */
#include "features/me/workspace_pages.h"

namespace zm::me {

const QList<WorkspacePage>& workspacePages()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and callers need not copy the list.
    static const QList<WorkspacePage> pages = {
        {QStringLiteral("/records/batch"), QStringLiteral("BatchEditPage.qml")},
        {QStringLiteral("/budget"), QStringLiteral("BudgetPage.qml")},
        {QStringLiteral("/debts"), QStringLiteral("DebtPage.qml")},
        {QStringLiteral("/reimburse"), QStringLiteral("ReimbursePage.qml")},
        {QStringLiteral("/reminders"), QStringLiteral("ReminderPage.qml")},
        {QStringLiteral("/periodic"), QStringLiteral("PeriodicPage.qml")},
        {QStringLiteral("/savings"), QStringLiteral("SavingsDepositHubPage.qml")},
        {QStringLiteral("/installments"), QStringLiteral("InstallmentPage.qml")},
        {QStringLiteral("/settings/diy-toolbar"), QStringLiteral("DiyToolbarSettingsPage.qml")},
        {QStringLiteral("/books"), QStringLiteral("BooksPage.qml")},
        {QStringLiteral("/categories"), QStringLiteral("CategoriesPage.qml")},
        {QStringLiteral("/tags"), QStringLiteral("TagsPage.qml")},
        {QStringLiteral("/security/app-lock"), QStringLiteral("AppLockSettingsPage.qml")},
        {QStringLiteral("/about"), QStringLiteral("AboutHelpPage.qml")},
        {QStringLiteral("/currencies"), QStringLiteral("CurrenciesPage.qml")},
        {QStringLiteral("/settings/data-health"), QStringLiteral("DataHealthPage.qml")},
        {QStringLiteral("/backup"), QStringLiteral("BackupPage.qml")},
        {QStringLiteral("/notes"), QStringLiteral("NotesWishesHubPage.qml")},
        {QStringLiteral("/bank-cards"), QStringLiteral("BankCardsPage.qml")},
        {QStringLiteral("/templates"), QStringLiteral("TemplatesPage.qml")},
        {QStringLiteral("/attachments"), QStringLiteral("BillImagesPage.qml")},
        {QStringLiteral("/import/csv"), QStringLiteral("CsvImportPage.qml")},
        {QStringLiteral("/automation/auto-bill"), QStringLiteral("AutoBillPage.qml")},
        {QStringLiteral("/automation/url-scheme"), QStringLiteral("ExternalIntegrationHubPage.qml")},
    };
    return pages;
}

// The match is exact and case-sensitive: "/budget" gives
// "qrc:/Zorvelmoor/Features/BudgetPage.qml", while "/budget/" and "/budget?tab=1" match no row. A
// caller therefore passes the bare route, without its query, and can test the result with
// isEmpty().
QUrl workspacePageUrl(const QString& route)
{
    for (const WorkspacePage& p : workspacePages()) {
        if (p.route == route)
            return QUrl(QStringLiteral("qrc:/Zorvelmoor/Features/") + p.page);
    }
    return QUrl();
}

} // namespace zm::me

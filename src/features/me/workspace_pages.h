// The pages the workspace shows embedded, by module route: the hub's
// expanded workspace and the "/workspace" branch load a module's page from
// this table and show the module's name for a route it does not hold. A
// screen that can be embedded adds its line to workspacePages(); its page
// declares `embedded` (set true) and `moduleTarget` (the normalised target's
// map: route, tabs and ids of the query).
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace zm::me {

struct WorkspacePage {
    QString route; // a module route, "/records/batch"
    QString page; // its QML file in the features module, "BatchEditPage.qml"
};

// The table, one line per embedded screen, each route once.
const QList<WorkspacePage>& workspacePages();

// The page of a module route as a resource URL
// ("qrc:/Zorvelmoor/Features/BatchEditPage.qml"); an empty URL for a route
// the table does not hold.
QUrl workspacePageUrl(const QString& route);

// QML form: WorkspacePages.pageFor(route).
class WorkspacePagesTable : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WorkspacePages)
    QML_SINGLETON

public:
    explicit WorkspacePagesTable(QObject* parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE QUrl pageFor(const QString& route) const { return workspacePageUrl(route); }
};

} // namespace zm::me

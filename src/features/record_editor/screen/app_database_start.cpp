/*
 * Looks up the database provider for a QObject and awaits it in a detached coroutine, which then
 * calls one of two callbacks if the object still exists.
 */
#include "features/record_editor/screen/app_database_start.h"

#include "features/framework/app_data.h"
#include "features/framework/app_scope.h"

#include <QPointer>

#include <QCoro/QCoroTask>

namespace zm::editor {

namespace {

QCoro::Task<> readAndStart(QPointer<QObject> owner, fw::ProviderContainer* container,
                           fw::Provider<std::shared_ptr<db::AppDatabase>> provider,
                           std::function<void(std::shared_ptr<db::AppDatabase>)> start, std::function<void()> failed)
{
    bool ok = false;
    std::shared_ptr<db::AppDatabase> database;
    try {
        database = co_await container->read(provider);
        ok = true;
    } catch (...) {
    }
    // The owner may have been destroyed during the wait, and the callbacks may refer to it. They
    // run outside the try, so an exception from `start` is not taken for a failed read.
    if (!owner)
        co_return;
    if (ok)
        start(std::move(database));
    else if (failed)
        failed();
}

} // namespace

void startWithAppDatabase(QObject* owner, std::function<void(std::shared_ptr<db::AppDatabase>)> start,
                          std::function<void()> failed)
{
    fw::AppScope* scope = fw::AppScope::of(owner);
    const fw::AppDataProviders* app = fw::appDataProviders();
    // Nothing has been awaited yet, so `failed` runs before this function returns.
    if (!scope || !app) {
        if (failed)
            failed();
        return;
    }
    readAndStart(QPointer<QObject>(owner), scope->container(), app->database, std::move(start), std::move(failed));
}

} // namespace zm::editor

// How the editor screen's live helpers reach the application's database
// when QML creates them: through the app-wide database provider of the
// engine they live in.
#pragma once

#include "data/db/database.h"

#include <QObject>

#include <functional>
#include <memory>

namespace zm::editor {

// Reads the database provider of `owner`'s engine and hands the database to
// `start`, unless `owner` is gone by then. Without an engine scope, without
// installed providers, or when the provider fails, `failed` runs instead
// (when given and `owner` still exists).
void startWithAppDatabase(QObject* owner, std::function<void(std::shared_ptr<db::AppDatabase>)> start,
                          std::function<void()> failed = nullptr);

} // namespace zm::editor

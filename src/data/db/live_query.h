// What every record read repository shares: the callback types of a live
// read, and the one-shot read of a query on the reader connection.
#pragma once

#include "data/db/database.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace zm::db {

using OnError = std::function<void(std::exception_ptr)>;
template <typename T>
using OnResult = std::function<void(T)>;
using LiveSubscription = std::unique_ptr<Subscription>;

// The SQL names of the given table descriptors: what a watch that reads
// those tables re-runs on (never hand-written names).
template <typename... Tables>
QSet<QString> tablesOf()
{
    return QSet<QString>{Tables().tableInfo().sqlName()...};
}

// Runs `query` once on the reader connection and returns its result; throws
// the Failure of a storage or mapping error. Keeps the database alive until
// the read is back.
template <typename F>
QCoro::Task<db::UnitResult<F>> readOnce(std::shared_ptr<db::AppDatabase> database, F query)
{
    // A named local: GCC 12 destroys the temporaries of a co_await expression twice.
    F body = std::move(query);
    db::UnitResult<F> out = co_await database->read(std::move(body));
    co_return out;
}

} // namespace zm::db

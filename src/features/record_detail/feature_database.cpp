/*
 * Resolves the database in two watched steps: first which provider supplies it, then that
 * provider's value. A change in either runs the computation again.
 */
#include "features/record_detail/feature_database.h"

#include "core/failure.h"

namespace zm {

namespace {

QCoro::Task<FeatureDatabase> followDatabaseSource(fw::Ref ref)
{
    std::optional<fw::Provider<FeatureDatabase>> source = co_await ref.watch(featureDatabaseSourceProvider);
    ref.throwIfStale();
    // The source was watched before this failure, so setting one later starts a new run that can
    // succeed.
    if (!source)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("数据库尚未就绪"));
    FeatureDatabase database = co_await ref.watch(*source);
    ref.throwIfStale();
    co_return database;
}

} // namespace

const fw::Provider<std::optional<fw::Provider<FeatureDatabase>>> featureDatabaseSourceProvider =
    fw::stateProvider<std::optional<fw::Provider<FeatureDatabase>>>(QStringLiteral("featureDatabaseSource"), std::nullopt);

const fw::Provider<FeatureDatabase> featureDatabaseProvider =
    fw::futureProvider<FeatureDatabase>(QStringLiteral("featureDatabase"), &followDatabaseSource);

} // namespace zm

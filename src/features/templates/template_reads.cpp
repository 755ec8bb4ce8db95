/*
 * Connects the template, remark and category streams of the database to the application's
 * providers, and keeps the shared type filter. Each follow coroutine waits for its service or
 * queries object, opens a watch on it and passes the watch to holdUntilDisposed together with the
 * ref that receives the rows and failures. The provider constants bind these coroutines to ids and
 * keys. After a replace, one function resets the filter and another drops the five stream reads.
 */
#include "features/templates/templates_public.h"

#include "data/account/account_queries.h"
#include "features/framework/after_replace.h"
#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

namespace zm::templates {

namespace {

// The key is taken by value because the coroutine suspends before it reads it; a reference to the
// caller's key could be gone by then.
QCoro::Task<> followTemplates(fw::Ref ref, TemplatesQueryKey key)
{
    std::shared_ptr<templates::TemplateRemarkService> service = co_await ref.watch(templateRemarkServiceProvider);
    fw::holdUntilDisposed(ref,
                          service->watchTemplates(key.bookId, key.type,
                                                  fw::emitTo<std::vector<db::RecordTemplate>>(ref), fw::failTo(ref)));
}

QCoro::Task<> followBookTemplates(fw::Ref ref, qint64 bookId)
{
    std::shared_ptr<templates::TemplateRemarkService> service = co_await ref.watch(templateRemarkServiceProvider);
    // The nullopt stands for the type restriction, so this stream carries the book's templates of
    // every type.
    fw::holdUntilDisposed(ref,
                          service->watchTemplates(bookId, std::nullopt,
                                                  fw::emitTo<std::vector<db::RecordTemplate>>(ref), fw::failTo(ref)));
}

QCoro::Task<> followAllRemarks(fw::Ref ref, RemarkCategoryKey key)
{
    std::shared_ptr<templates::TemplateRemarkService> service = co_await ref.watch(templateRemarkServiceProvider);
    fw::holdUntilDisposed(
        ref, service->watchAllRemarks(key.categoryId, fw::emitTo<std::vector<db::Remark>>(ref), fw::failTo(ref)));
}

QCoro::Task<> followCategoryRemarks(fw::Ref ref, qint64 categoryId)
{
    std::shared_ptr<templates::TemplateRemarkService> service = co_await ref.watch(templateRemarkServiceProvider);
    fw::holdUntilDisposed(
        ref, service->watchRemarksForCategory(categoryId, fw::emitTo<std::vector<db::Remark>>(ref), fw::failTo(ref)));
}

QCoro::Task<> followCategoryMap(fw::Ref ref)
{
    std::shared_ptr<account::AssetFlowQueries> queries =
        co_await ref.watch(fw::overDatabase<account::AssetFlowQueries>());
    // The rows become a map before they are emitted, so readers look a category up by id without a
    // scan. The lambda holds its own copy of ref, since it runs after this coroutine has finished.
    std::function<void(std::vector<db::RecordCategory>)> onResult = [ref](std::vector<db::RecordCategory> rows) {
        CategoryMap map;
        map.reserve(qsizetype(rows.size()));
        for (db::RecordCategory& c : rows)
            map.insert(c.id, std::move(c));
        ref.emitValue(map);
    };
    fw::holdUntilDisposed(ref, queries->watchAllCategories(std::move(onResult), fw::failTo(ref)));
}

fw::Provider<CategoryMap> makeCategoryMapProvider()
{
    // The definition is filled in by hand because this stream takes no key; the keyed streams
    // below get theirs through StreamFamily.
    auto def = std::make_shared<fw::ProviderDef>();
    def->id = QStringLiteral("allBookCategoriesMap");
    def->kind = fw::ProviderKind::stream;
    def->lifetime = fw::ProviderLifetime::kept;
    def->subscribe = &followCategoryMap;
    return fw::Provider<CategoryMap>{def};
}

} // namespace

const fw::Provider<std::shared_ptr<templates::TemplateRemarkService>> templateRemarkServiceProvider =
    fw::overDatabase<templates::TemplateRemarkService>(QStringLiteral("templateRemarkService"));
const fw::StreamFamily<TemplatesQueryKey, std::vector<db::RecordTemplate>> templatesQueryProvider{
    QStringLiteral("templatesQuery"), &followTemplates, fw::ProviderLifetime::kept};
const fw::StreamFamily<qint64, std::vector<db::RecordTemplate>> templatesByBookProvider{
    QStringLiteral("templatesByBook"), &followBookTemplates, fw::ProviderLifetime::kept};
const fw::StreamFamily<RemarkCategoryKey, std::vector<db::Remark>> allRemarksProvider{
    QStringLiteral("allRemarks"), &followAllRemarks, fw::ProviderLifetime::kept};
const fw::StreamFamily<qint64, std::vector<db::Remark>> remarksForCategoryProvider{
    QStringLiteral("remarksForCategory"), &followCategoryRemarks, fw::ProviderLifetime::kept};
const fw::Provider<CategoryMap> allBookCategoriesMapProvider = makeCategoryMapProvider();
// The state is a plain qint64, so "no filter" needs a value of its own: kAllTemplateTypes, which
// value() and set() translate from and to an empty optional.
const fw::Provider<qint64> templateTypeFilterProvider =
    fw::stateProvider<qint64>(QStringLiteral("templateTypeFilter"), kAllTemplateTypes);

std::optional<int> TemplateTypeFilterNotifier::value(fw::ProviderContainer& c)
{
    const fw::ProviderSnapshot s = c.snapshot(templateTypeFilterProvider);
    // A snapshot without a value reads as no filter, the same as the stored kAllTemplateTypes.
    const qint64 v = s.hasValue ? s.value.value<qint64>() : kAllTemplateTypes;
    return v == kAllTemplateTypes ? std::nullopt : std::optional<int>(int(v));
}

void TemplateTypeFilterNotifier::set(fw::ProviderContainer& c, std::optional<int> type)
{
    c.setState(templateTypeFilterProvider, type ? qint64(*type) : kAllTemplateTypes);
}

void resetTemplateChoicesAfterReplace(fw::ProviderContainer& c) { TemplateTypeFilterNotifier::set(c, std::nullopt); }

void resetTemplateReadsAfterReplace(fw::ProviderContainer& c)
{
    // The type filter is not in this list, as it is a choice and not a read;
    // resetTemplateChoicesAfterReplace puts it back.
    fw::dropAllAfterReplace(c, templatesQueryProvider, templatesByBookProvider, allRemarksProvider,
                            remarksForCategoryProvider, allBookCategoriesMapProvider);
}

} // namespace zm::templates

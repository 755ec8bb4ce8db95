#include "features/record_editor/record_editor_providers.h"

#include "features/framework/after_replace.h"
#include "data/account/account_queries.h"
#include "data/template/template_remark_service.h"
#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

namespace zm::editor {

namespace {

QCoro::Task<> followAllRemarks(fw::Ref ref)
{
    std::shared_ptr<templates::TemplateRemarkService> service =
        co_await ref.watch(fw::overDatabase<templates::TemplateRemarkService>());
    fw::holdUntilDisposed(
        ref, service->watchAllRemarks(std::nullopt, fw::emitTo<std::vector<db::Remark>>(ref), fw::failTo(ref)));
}

fw::Provider<std::vector<db::Remark>> makeAllRemarksProvider()
{
    auto def = std::make_shared<fw::ProviderDef>();
    def->id = QStringLiteral("allRemarks");
    def->kind = fw::ProviderKind::stream;
    def->lifetime = fw::ProviderLifetime::autoDispose;
    def->subscribe = &followAllRemarks;
    return fw::Provider<std::vector<db::Remark>>{def};
}

} // namespace

const fw::Provider<std::vector<db::Remark>> allRemarksProvider = makeAllRemarksProvider();
const fw::Provider<std::vector<db::RecordCategory>> remarkCategoriesProvider =
    fw::liveProvider(QStringLiteral("remarkCategories"), &account::AssetFlowQueries::watchAllCategories);

void resetAfterReplace(fw::ProviderContainer& c) { fw::dropAllAfterReplace(c, allRemarksProvider); }

} // namespace zm::editor

/*
 * Binds the service type to the database through fw::overDatabase; the header's extern declaration
 * gives this const object external linkage.
 */
#include "features/category_transfer/category_transfer_providers.h"

#include "features/framework/live_providers.h"

namespace zm::category_transfer {

const fw::Provider<std::shared_ptr<CategoryTransferService>> categoryTransferServiceProvider =
    fw::overDatabase<CategoryTransferService>(QStringLiteral("categoryTransferService"));

} // namespace zm::category_transfer

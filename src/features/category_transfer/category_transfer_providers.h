// The providers of the category scheme transfer page: the transfer service
// over the database (recreated with it).
#pragma once

#include "data/category_transfer/category_transfer_service.h"
#include "features/framework/provider_container.h"

#include <memory>

namespace zm::category_transfer {

extern const fw::Provider<std::shared_ptr<CategoryTransferService>> categoryTransferServiceProvider;

} // namespace zm::category_transfer

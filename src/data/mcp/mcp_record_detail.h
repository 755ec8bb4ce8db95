// get_record_detail: one record with everything attached to it (the record
// summary, its currency snapshot, advance settlement, place, images, the
// refund and reimbursement links with their records' facts, a transfer's
// fee record), from any book. A record whose family touches a hidden
// account is refused; masking covers the whole answer or none of it.
#pragma once

#include "core/json_text.h"
#include "data/db/connection.h"

namespace zm::mcp {

// The detail of arguments {"record_id"}; throws "找不到账单：<id>", "该账单关联
// 已隐藏账户，禁止通过 MCP 读取详情", the side columns' corruptData and
// "币种代码无效" for an unmasked amount in an invalid currency.
Json mcpGetRecordDetail(db::Connection& c, const Json& arguments);

} // namespace zm::mcp

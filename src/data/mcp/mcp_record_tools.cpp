// The record family of the agent endpoint's tools: search, detail, the
// record writes and drafts.
#include "data/mcp/mcp_record_detail.h"
#include "data/mcp/mcp_record_query.h"
#include "data/mcp/mcp_record_writes.h"
#include "data/mcp/mcp_tool.h"
#include "domain/auto_bill/auto_map_keys.h"
#include "domain/ledger/amount_limit.h"

namespace zm::mcp {

namespace {

// The catalogue rows of this family: what tools/list shows.
// clang-format off
const McpToolArgument kQueryRecordsArguments[] = {
    {"book", "string", "账本 ID 或名称；省略且 all_books=false 时使用当前激活账本。", nullptr},
    {"all_books", "boolean", "是否跨全部账本检索（默认 false）。", nullptr},
    {"start_date", "string", "起始日期 YYYY-MM-DD、YYYY-MM-DD HH:mm 或毫秒时间戳字符串。", nullptr},
    {"end_date", "string", "结束日期 YYYY-MM-DD（含当日 23:59:59.999）、YYYY-MM-DD HH:mm 或毫秒时间戳字符串。", nullptr},
    {"type", "string", "账单类型编码或名称（如 expense/支出/0、income/收入/1、transfer/转账/2、reimbursable/报销/3、borrow_in/借入/5、repay/还款/7 等；未知值将报错）。", nullptr},
    {"category", "string", "分类 ID、名称或 \"父分类>子分类\" 路径（一级分类自动包含其下子分类）。", nullptr},
    {"asset", "string", "可见非隐藏账户 ID 或名称（匹配入账、转出或转入账户）。", nullptr},
    {"tag", "string", "标签 ID 或名称（标签组自动包含子标签）。", nullptr},
    {"keyword", "string", "按备注、分类名、可见账户名或标签名模糊检索。", nullptr},
    {"min_amount", "string", "最小本位币折算十进制金额（如 \"10.00\"）。", nullptr},
    {"max_amount", "string", "最大本位币折算十进制金额（如 \"500.00\"）。", nullptr},
    {"limit", "integer", "返回条数上限（1..200，默认 50）。", nullptr},
    {"offset", "integer", "分页偏移量（>= 0，默认 0）。", nullptr},
};
// The last member lists the arguments a call has to give, as a comma-separated text. It is nullptr
// here because each filter has a fallback: an empty call searches the active book and returns the
// first 50 records. With limit 50, offset 50 asks for the second page.
const McpToolCatalogueRow kQueryRecordsRow = {"query_records", McpToolTier::read, "多维检索账单流水", "按账本、起止日期（YYYY-MM-DD 或毫秒时间戳）、账单类型、分类（ID/名称/父>子）、账户、标签、关键词与金额区间进行 SQL 分页查询（单页最多 200 条，默认排除内部报销收款子单）。", true, false, true, kQueryRecordsArguments, nullptr};
// The id is declared as a string, like the other record ids in these tables, although the draft
// tool's stored id may also be an integer.
const McpToolArgument kGetRecordDetailArguments[] = {
    {"record_id", "string", "账单主键 record_id。", nullptr},
};
// Of the three flags, the first is true only in the two read-tier rows, this one and
// query_records.
const McpToolCatalogueRow kGetRecordDetailRow = {"get_record_detail", McpToolTier::read, "获取单笔账单完整详情", "按 record_id 读取账单完整字段及关联退款记录、报销收款记录、转账手续费子单、多币种汇率快照、标签与位置信息。", true, false, true, kGetRecordDetailArguments, "record_id"};
// The amount is net of the discount: amount "28.50" with discount "5.00" describes a gross price
// of 33.50 while the account moves by 28.50. ZM_MAX_AMOUNT_TEXT has to stay a macro for a string
// literal, since it is joined to its neighbouring literals at compile time; a constant variable
// would not compile here.
const McpToolArgument kCreateRecordArguments[] = {
    {"type", "string", "账单类型：expense(支出,默认) / income(收入) / transfer(转账) / reimbursable(报销) / advance_income(预收) / advance_expense(预支)。", nullptr},
    {"amount", "string", "精确两位小数十进制实付/实收净额或转出金额字符串（如 \"35.80\"，上限 " ZM_MAX_AMOUNT_TEXT "；若同时传 discount，原价毛额自动按 amount + discount 计算，账户按 amount 净额入账）。", nullptr},
    {"book", "string", "账本 ID 或名称；省略时使用当前激活账本。", nullptr},
    {"category", "string", "分类 ID、名称或 \"父分类>子分类\"（转账无需填写）。", nullptr},
    {"asset", "string", "入账/付款活跃资金或信用账户 ID 或名称（可选，须对目标账本可见；转账请用 from_asset / to_asset）。", nullptr},
    {"from_asset", "string", "转账转出账户（或报销垫付账户）ID 或名称。", nullptr},
    {"to_asset", "string", "转账转入账户 ID 或名称。", nullptr},
    {"fee", "string", "可选转账手续费十进制字符串（仅转账账单有效，如 \"1.50\"）。", nullptr},
    {"fee_from_target", "boolean", "手续费是否由转入账户承担（默认 false 由转出账户承担）。", nullptr},
    {"discount", "string", "可选优惠/立减金额十进制字符串（支出/收入/转账有效，>= 0，原价毛额或到账额 = amount + discount <= " ZM_MAX_AMOUNT_TEXT "；支持 amount 为 \"0.00\" 的全额立减券）。", nullptr},
    {"remark", "string", "账单备注（最长 2000 字符）。", nullptr},
    {"record_time", "string", "记账时间（YYYY-MM-DD HH:mm[:ss]、ISO-8601 或 1970–2200 年毫秒时间戳；默认当前时间）。", nullptr},
    {"tags", "array", "关联标签 ID 或名称数组。", nullptr},
    {"exclude_budget", "boolean", "是否不计入预算（默认 false）。", nullptr},
    {"exclude_ex_in", "boolean", "是否不计入收支统计（默认 false）。", nullptr},
    {"command_id", "string", "可选幂等提交标识（1..128 字符）。", nullptr},
};
// Only the amount is required: the type falls back to expense, the book to the active one and the
// time to now.
const McpToolCatalogueRow kCreateRecordRow = {"create_record", McpToolTier::append, "新建正式账单", "直接记入正式账本：精确入账一笔支出、收入、转账（含可选手续费）、报销、预收或预支，实时更新账户余额并支持幂等 command_id。amount 为优惠后实付/实收净额（与 create_record_draft 语义一致）。", false, false, true, kCreateRecordArguments, "amount"};
// A draft accepts fewer arguments than create_record: three types instead of six, and no fee,
// from_asset, tags or statistics switches. Its remark limit is 500 characters against 2000 there.
// The amount and discount texts must keep the same net meaning as create_record, because the row
// below promises that the two agree.
const McpToolArgument kCreateRecordDraftArguments[] = {
    {"type", "string", "账单类型：expense(默认) / income / transfer。", nullptr},
    {"amount", "string", "精确两位小数十进制实付/实收净额或转账金额字符串（如 \"28.50\"；若同时传 discount，待确认账单内部原价自动按 amount + discount 存储，确认入账时按 amount 净额扣款，与 create_record 一致）。", nullptr},
    {"discount", "string", "可选优惠/立减金额十进制字符串（支出/收入/转账有效，>= 0，amount + discount <= " ZM_MAX_AMOUNT_TEXT "）。", nullptr},
    {"book", "string", "目标账本 ID 或名称。", nullptr},
    {"category", "string", "预设分类 ID、名称或 \"父>子\" 提示。", nullptr},
    {"asset", "string", "预设活跃账户/转出账户 ID 或名称提示。", nullptr},
    {"to_asset", "string", "转账转入活跃账户 ID 或名称提示。", nullptr},
    {"remark", "string", "商户或备注说明（最长 500 字符）。", nullptr},
    {"source_app", "string", "来源标识（默认 \"MCP AI\"，最长 64 字符）。", nullptr},
    {"record_time", "string", "发生时间（1970–2200 年范围，默认当前时间）。", nullptr},
    {"command_id", "string", "可选幂等提交标识（1..128 字符）。", nullptr},
};
// The tier is append, as for create_record, although the text promises that no account balance
// changes until the user confirms the draft.
const McpToolCatalogueRow kCreateRecordDraftRow = {"create_record_draft", McpToolTier::append, "创建待确认账单", "将识别或整理的账单写入自动记账“待确认账单”（auto_map KEY_DRAFT），不直接改动账户余额，供用户在应用内人工核对入账。amount 同样为优惠后实付/实收净额（与 create_record 完全一致）。", false, false, true, kCreateRecordDraftArguments, "amount"};
// A nullptr description marks an argument listed by name and type alone, mostly those that
// create_record already explains. The texts kept here cover what differs for an edit: "0" or
// "0.00" clears a fee or discount, and target_amount and currency exist only in this tool.
const McpToolArgument kUpdateRecordArguments[] = {
    {"record_id", "string", "待修改的账单 record_id。", nullptr},
    {"type", "string", nullptr, nullptr},
    {"amount", "string", "修改后的实付/实收净额或转出金额字符串（上限 " ZM_MAX_AMOUNT_TEXT "）。", nullptr},
    {"target_amount", "string", "跨币种转账时的目标转入金额字符串（仅转账账单有效）。", nullptr},
    {"currency", "string", "可选 3 位大写币种代码（须与目标账户币种一致，用于跨币种换户显式确认）。", nullptr},
    {"book", "string", nullptr, nullptr},
    {"category", "string", nullptr, nullptr},
    {"asset", "string", nullptr, nullptr},
    {"from_asset", "string", nullptr, nullptr},
    {"to_asset", "string", nullptr, nullptr},
    {"fee", "string", "转账手续费（仅转账账单有效；传 \"0\" 或 \"0.00\" 清空手续费）。", nullptr},
    {"fee_from_target", "boolean", nullptr, nullptr},
    {"discount", "string", "优惠/立减金额（支出/收入/转账有效；传 \"0\" 或 \"0.00\" 清空优惠；原价毛额或到账额 = amount + discount）。", nullptr},
    {"remark", "string", nullptr, nullptr},
    {"record_time", "string", nullptr, nullptr},
    {"tags", "array", nullptr, nullptr},
    {"exclude_budget", "boolean", nullptr, nullptr},
    {"exclude_ex_in", "boolean", nullptr, nullptr},
    {"command_id", "string", nullptr, nullptr},
};
// Only record_id is required, so a call can name just the fields it wants to change.
const McpToolCatalogueRow kUpdateRecordRow = {"update_record", McpToolTier::full, "编辑已有账单", "按 record_id 在单事务内原子修改普通账单的金额（实付/实收净额）、分类、账户、备注、时间或统计开关并重算账户余额差额；自动拦截分期、存钱、定存、借贷与预收支结算关联单。", false, false, true, kUpdateRecordArguments, "record_id"};
// The refund limit is cumulative and measured against the net amount: after 30.00 refunded on a
// net 100.00, at most 70.00 is left, less anything already reimbursed.
const McpToolArgument kRecordRefundArguments[] = {
    {"origin_id", "string", "原账单 record_id。", nullptr},
    {"amount", "string", "退款金额十进制字符串（> 0，累计不超过原单净额）。", nullptr},
    {"asset", "string", "可选退款入账活跃账户 ID 或名称（省略则默认退回原付款账户）。", nullptr},
    {"record_time", "string", "退款时间（默认当前时间）。", nullptr},
    {"remark", "string", "退款备注（最长 2000 字符）。", nullptr},
    {"command_id", "string", nullptr, nullptr},
};
// Both names are required, separated by a comma without a space; keep that form when adding
// another.
const McpToolCatalogueRow kRecordRefundRow = {"record_refund", McpToolTier::full, "登记账单退款", "为已有支出、收入或报销账单登记一笔关联退款（校验累计退报不超过原单实付净额，双向绑定原单并回冲账户余额）。", false, false, true, kRecordRefundArguments, "origin_id,amount"};
// The origin must be a record of type 3, while the receipt this tool creates has type 15, so the
// id of a receipt is not a valid origin_id.
const McpToolArgument kRecordReimbursementArguments[] = {
    {"origin_id", "string", "原报销支出单 record_id（须为 type=3）。", nullptr},
    {"amount", "string", "本次报销收款金额十进制字符串（> 0，累计不超过原单净额）。", nullptr},
    {"asset", "string", "报销收款活跃账户 ID 或名称（省略则默认使用原垫付账户）。", nullptr},
    {"record_time", "string", "收款时间（默认当前时间）。", nullptr},
    {"remark", "string", "报销收款备注（最长 2000 字符）。", nullptr},
    {"command_id", "string", nullptr, nullptr},
};
const McpToolCatalogueRow kRecordReimbursementRow = {"record_reimbursement", McpToolTier::full, "登记报销收款", "为待报销账单（type=3）登记报销到账款（校验累计退报不超过原单净额，生成关联 type=15 报销收款单并增加收款账户余额）。", false, false, true, kRecordReimbursementArguments, "origin_id,amount"};
// Child records need no argument of their own, because the row below promises that linked fees,
// refunds and receipts go with the record.
const McpToolArgument kDeleteRecordArguments[] = {
    {"record_id", "string", "待删除账单 record_id。", nullptr},
    {"command_id", "string", nullptr, nullptr},
};
// This is the only row whose second flag is true.
const McpToolCatalogueRow kDeleteRecordRow = {"delete_record", McpToolTier::full, "删除账单", "按 record_id 删除普通账单及其关联手续费/退款/报销子单并对称回滚账户余额；自动拦截分期、存钱、定存、借贷与预收支结算关联单。", false, true, true, kDeleteRecordArguments, "record_id"};
// clang-format on

bool recordOfAnswerLive(db::Connection& c, const Json& stored, const char* key, bool anonymous)
{
    // The key varies by tool because each answer names its new record differently: record_id,
    // refund_record_id or receipt_record_id. It must match the name the tool writes into its
    // answer, or the lookup finds no id.
    return mcpStoredRecordLive(c, mcpStoredText(stored, key), anonymous);
}

// The draft tool answers the id as a decimal text; an integer is read too.
bool draftOfAnswerLive(db::Connection& c, const Json& stored)
{
    const Json& id = mcpStoredMember(stored, "draft_id");
    bool isNumber = id.is_number_integer();
    // isNumber first selects the branch and is then overwritten with the success of the parse. A
    // stored "42" starts as false, is parsed to 42 and ends as true; "" or "abc" gives 0 and
    // leaves it false. An integer keeps the true it started with.
    const qint64 draftId = isNumber ? id.get<qint64>() : mcpStoredText(stored, "draft_id").toLongLong(&isNumber);
    // A failed parse stops here, so the 0 it produced never reaches the query. The key condition
    // matters because auto_map also holds rows under other keys, and an id alone would not prove
    // that the row is a draft.
    return isNumber
        && mcpRowExists(c, QStringLiteral("SELECT 1 FROM auto_map WHERE id = ?1 AND key = ?2"),
                        {draftId, QString::fromLatin1(auto_bill::kAutoMapDraftKey)});
}

// Used by create_record. The mask callback takes three parameters, so the fourth argument of
// mcpMaskRecordWriteResult is fixed by having two wrappers.
Json maskKeepingAmounts(db::Connection& c, const Json& stored, const McpPrivacySettings& privacy)
{
    return mcpMaskRecordWriteResult(c, stored, privacy, false);
}

// Used by update_record, record_refund and record_reimbursement; it differs from the wrapper above
// only in passing true.
Json maskWithAmounts(db::Connection& c, const Json& stored, const McpPrivacySettings& privacy)
{
    return mcpMaskRecordWriteResult(c, stored, privacy, true);
}

} // namespace

// Joins each catalogue row to the functions that serve it. The two read tools set read and refresh
// no widgets; the six writing tools set run and do refresh them.
std::span<const McpTool> mcpRecordTools()
{
    // Designated initialisers must follow the member order of McpTool, and omitted members take
    // their defaults. Tools with a live check are marked remembered, while update_record and
    // delete_record have none and are marked clearsMemory; keep the two settings in step when
    // adding a tool. The listed numbers have gaps, such as 4 to 8, so they are not indexes into
    // this array.
    static const McpTool tools[] = {
        {.listed = 3,
         .catalogue = kQueryRecordsRow,
         .refreshesWidgets = false,
         .read = [](db::Connection& c, const Json& arguments,
                    const McpReadContext& context) { return mcpQueryRecords(c, arguments, context.nowMs); }},
        {.listed = 4,
         .catalogue = kGetRecordDetailRow,
         .refreshesWidgets = false,
         .read = [](db::Connection& c, const Json& arguments,
                    const McpReadContext&) { return mcpGetRecordDetail(c, arguments); }},
        {.listed = 8,
         .catalogue = kCreateRecordRow,
         .refreshesWidgets = true,
         .run = mcpCreateRecordInTx,
         .live = [](db::Connection& c, const Json& stored,
                    bool anonymous) { return recordOfAnswerLive(c, stored, "record_id", anonymous); },
         .mask = maskKeepingAmounts,
         .repeat = McpAnonymousRepeat::remembered},
        {.listed = 9,
         .catalogue = kCreateRecordDraftRow,
         .refreshesWidgets = true,
         .run = mcpCreateRecordDraftInTx,
         .live = [](db::Connection& c, const Json& stored, bool) { return draftOfAnswerLive(c, stored); },
         .repeat = McpAnonymousRepeat::remembered},
        {.listed = 13,
         .catalogue = kUpdateRecordRow,
         .refreshesWidgets = true,
         .run = mcpUpdateRecordInTx,
         .mask = maskWithAmounts,
         .repeat = McpAnonymousRepeat::clearsMemory},
        {.listed = 14,
         .catalogue = kRecordRefundRow,
         .refreshesWidgets = true,
         .run = mcpRecordRefundInTx,
         .live = [](db::Connection& c, const Json& stored,
                    bool anonymous) { return recordOfAnswerLive(c, stored, "refund_record_id", anonymous); },
         .mask = maskWithAmounts,
         .repeat = McpAnonymousRepeat::remembered},
        {.listed = 15,
         .catalogue = kRecordReimbursementRow,
         .refreshesWidgets = true,
         .run = mcpRecordReimbursementInTx,
         .live = [](db::Connection& c, const Json& stored,
                    bool anonymous) { return recordOfAnswerLive(c, stored, "receipt_record_id", anonymous); },
         .mask = maskWithAmounts,
         .repeat = McpAnonymousRepeat::remembered},
        {.listed = 16,
         .catalogue = kDeleteRecordRow,
         .refreshesWidgets = true,
         .run = mcpDeleteRecordInTx,
         .repeat = McpAnonymousRepeat::clearsMemory},
    };
    // The span takes its length from the array, so a new entry needs no count to be updated. It
    // stays valid after the return only because the array is static.
    return tools;
}

} // namespace zm::mcp

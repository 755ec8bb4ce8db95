#include "domain/mcp/mcp_tool_catalogue.h"

#include "domain/ledger/amount_limit.h"

#include <QHash>

#include <iterator>

namespace zm::mcp {

namespace {

struct McpToolPropertyRow {
    const char* name;
    const char* type; // "string", "integer", "boolean" or "array" (of strings)
    const char* description; // null: none
    const char* enumValues; // comma-separated, or null
};

struct McpToolRow {
    const char* name;
    McpToolTier tier;
    const char* title;
    const char* description;
    bool readOnlyHint;
    bool destructiveHint;
    bool idempotentHint;
    const McpToolPropertyRow* properties;
    size_t propertyCount;
    const char* required; // comma-separated argument names, or null
    bool refreshesWidgets; // the desktop widget's snapshot is pushed after the tool ran
};

// clang-format off
const McpToolPropertyRow k_get_overview[] = {
    {"book", "string", "可选账本 ID 或名称；省略时使用当前激活账本。", nullptr},
};
const McpToolPropertyRow k_list_catalog[] = {
    {"book", "string", "可选账本 ID 或名称；省略时使用当前激活账本。", nullptr},
    {"include_hidden", "boolean", "是否包含已隐藏分类/标签及已结清账户（默认 false；仅 read_append 与 full_access 允许开启，且永不返回已隐藏账户）。", nullptr},
};
const McpToolPropertyRow k_query_records[] = {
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
const McpToolPropertyRow k_get_record_detail[] = {
    {"record_id", "string", "账单主键 record_id。", nullptr},
};
const McpToolPropertyRow k_get_statistics[] = {
    {"book", "string", "账本 ID 或名称；省略时使用当前激活账本。", nullptr},
    {"all_books", "boolean", "是否汇总全部账本（默认 false）。", nullptr},
    {"start_date", "string", "起始日期 YYYY-MM-DD；省略时取当前账期起点。", nullptr},
    {"end_date", "string", "结束日期 YYYY-MM-DD；省略时取当前账期终点。", nullptr},
    {"include_exclude_budget", "boolean", "是否包含标记为“不计入预算”的账单（默认 true）。", nullptr},
};
const McpToolPropertyRow k_get_budgets[] = {
    {"book", "string", "账本 ID 或名称；省略时使用当前激活账本。", nullptr},
    {"section", "string", "预算周期标识：月预算传 \"YYYY-M\"（如 \"2026-11\"），年预算传 \"YYYY\"（如 \"2026\"）。", nullptr},
};
const McpToolPropertyRow k_list_plans_and_notes[] = {
    {"book", "string", "可选账本 ID 或名称；省略且 all_books=false 时按当前激活账本过滤（存钱计划全局可见）。", nullptr},
    {"all_books", "boolean", "是否跨全部账本读取（默认 false）。", nullptr},
    {"limit", "integer", "各分组返回条数上限（1..100，默认 50）。", nullptr},
    {"offset", "integer", "各分组分页偏移量（>= 0，默认 0）。", nullptr},
    {"include_full_note_content", "boolean", "是否返回超过 500 字便签的完整正文（默认 false 返回前 500 字摘要）。", nullptr},
};
const McpToolPropertyRow k_create_record[] = {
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
const McpToolPropertyRow k_create_record_draft[] = {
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
const McpToolPropertyRow k_create_note[] = {
    {"title", "string", "可选便签标题（最长 100 字符）。", nullptr},
    {"content", "string", "便签正文内容（最长 20000 字符）。", nullptr},
    {"command_id", "string", "可选幂等提交标识。", nullptr},
};
const McpToolPropertyRow k_create_wish[] = {
    {"content", "string", "心愿名称或描述（最长 100 字符）。", nullptr},
    {"value", "string", "心愿预计金额十进制字符串（如 \"2999.00\"）。", nullptr},
    {"target_date", "string", "可选目标实现日期（YYYY-MM-DD 或毫秒时间戳）。", nullptr},
    {"command_id", "string", "可选幂等提交标识。", nullptr},
};
const McpToolPropertyRow k_create_category_or_tag[] = {
    {"kind", "string", "创建类型：\"category\"（分类）或 \"tag\"（标签）。", "category,tag"},
    {"name", "string", "分类或标签名称（1..32 字符，分类禁含 >/／-，标签禁含逗号）。", nullptr},
    {"book", "string", "创建分类时的目标账本 ID 或名称（默认当前账本）。", nullptr},
    {"category_type", "string", "创建分类时的收支方向：expense(支出,默认) 或 income(收入)。", nullptr},
    {"parent_category", "string", "创建二级子分类时的一级父分类 ID 或名称。", nullptr},
    {"is_group", "boolean", "创建标签时是否为父级标签组（默认 false）。", nullptr},
    {"parent_tag", "string", "创建子标签时的父标签组 ID 或名称。", nullptr},
    {"color", "string", "可选十六进制颜色（如 \"#1E88E5\"）。", nullptr},
    {"command_id", "string", "可选幂等提交标识。", nullptr},
};
const McpToolPropertyRow k_update_record[] = {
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
const McpToolPropertyRow k_record_refund[] = {
    {"origin_id", "string", "原账单 record_id。", nullptr},
    {"amount", "string", "退款金额十进制字符串（> 0，累计不超过原单净额）。", nullptr},
    {"asset", "string", "可选退款入账活跃账户 ID 或名称（省略则默认退回原付款账户）。", nullptr},
    {"record_time", "string", "退款时间（默认当前时间）。", nullptr},
    {"remark", "string", "退款备注（最长 2000 字符）。", nullptr},
    {"command_id", "string", nullptr, nullptr},
};
const McpToolPropertyRow k_record_reimbursement[] = {
    {"origin_id", "string", "原报销支出单 record_id（须为 type=3）。", nullptr},
    {"amount", "string", "本次报销收款金额十进制字符串（> 0，累计不超过原单净额）。", nullptr},
    {"asset", "string", "报销收款活跃账户 ID 或名称（省略则默认使用原垫付账户）。", nullptr},
    {"record_time", "string", "收款时间（默认当前时间）。", nullptr},
    {"remark", "string", "报销收款备注（最长 2000 字符）。", nullptr},
    {"command_id", "string", nullptr, nullptr},
};
const McpToolPropertyRow k_delete_record[] = {
    {"record_id", "string", "待删除账单 record_id。", nullptr},
    {"command_id", "string", nullptr, nullptr},
};
const McpToolPropertyRow k_update_note[] = {
    {"id", "integer", "便签整数 ID。", nullptr},
    {"title", "string", nullptr, nullptr},
    {"content", "string", nullptr, nullptr},
    {"command_id", "string", nullptr, nullptr},
};
const McpToolPropertyRow k_trash_note[] = {
    {"id", "integer", "便签整数 ID。", nullptr},
    {"command_id", "string", nullptr, nullptr},
};
const McpToolPropertyRow k_upsert_budget[] = {
    {"book", "string", "账本 ID 或名称（默认当前账本）。", nullptr},
    {"section", "string", "预算周期：\"YYYY-M\"（月预算，如 \"2026-11\"）或 \"YYYY\"（年预算）；省略时按账本预算模式取当期。", nullptr},
    {"category", "string", "分类 ID、名称或 \"父>子\"；省略时设置账本总预算。", nullptr},
    {"budget_type", "string", "可选类型：total(0) / expense(1) / saving(2)。", nullptr},
    {"amount", "string", "预算金额十进制字符串（>= 0，如 \"3000.00\"）。", nullptr},
    {"auto_copy", "boolean", "是否下期自动复制（省略时保留原值，新建默认 false）。", nullptr},
    {"forward", "boolean", "是否结余/超支自动结转（开启时自动联动启用 auto_copy）。", nullptr},
    {"command_id", "string", nullptr, nullptr},
};
const McpToolPropertyRow k_delete_budget[] = {
    {"budget_id", "integer", "预算主键 budget_id。", nullptr},
    {"command_id", "string", nullptr, nullptr},
};
const McpToolRow kTools[] = {
    {"get_overview", McpToolTier::read, "获取账本与资产收支总览", "读取当前激活账本、全部账本列表、实时净资产/总资产/总负债（遵循应用内隐私显隐偏好）及当前账期收支概览。", true, false, true, k_get_overview, std::size(k_get_overview), nullptr, false},
    {"list_catalog", McpToolTier::read, "读取分类、账户、标签与币种目录", "读取指定账本下的一二级收支分类树、可见活跃账户（始终排除已隐藏账户并遵循金额显隐设置）、标签及币种汇率表。", true, false, true, k_list_catalog, std::size(k_list_catalog), nullptr, false},
    {"query_records", McpToolTier::read, "多维检索账单流水", "按账本、起止日期（YYYY-MM-DD 或毫秒时间戳）、账单类型、分类（ID/名称/父>子）、账户、标签、关键词与金额区间进行 SQL 分页查询（单页最多 200 条，默认排除内部报销收款子单）。", true, false, true, k_query_records, std::size(k_query_records), nullptr, false},
    {"get_record_detail", McpToolTier::read, "获取单笔账单完整详情", "按 record_id 读取账单完整字段及关联退款记录、报销收款记录、转账手续费子单、多币种汇率快照、标签与位置信息。", true, false, true, k_get_record_detail, std::size(k_get_record_detail), "record_id", false},
    {"get_statistics", McpToolTier::read, "获取区间收支、分类与标签统计", "计算指定日期区间（缺省为当前账期）的总收入/总支出/结余、一级与二级分类排行及标签统计排行。", true, false, true, k_get_statistics, std::size(k_get_statistics), nullptr, false},
    {"get_budgets", McpToolTier::read, "获取月度或年度预算执行进度", "查询指定账本在月度（YYYY-M）或年度（YYYY）的总预算及各分类预算已用、剩余与超支状态。", true, false, true, k_get_budgets, std::size(k_get_budgets), nullptr, false},
    {"list_plans_and_notes", McpToolTier::read, "获取待报销、借贷、计划、便签与心愿", "分页汇总读取待报销账单、借入/借出往来、信用卡分期、周期记账规则、全局存钱计划、活跃便签与心愿单（单类默认最多 50 条）。", true, false, true, k_list_plans_and_notes, std::size(k_list_plans_and_notes), nullptr, false},
    {"create_record", McpToolTier::append, "新建正式账单", "直接记入正式账本：精确入账一笔支出、收入、转账（含可选手续费）、报销、预收或预支，实时更新账户余额并支持幂等 command_id。amount 为优惠后实付/实收净额（与 create_record_draft 语义一致）。", false, false, true, k_create_record, std::size(k_create_record), "amount", true},
    {"create_record_draft", McpToolTier::append, "创建待确认账单", "将识别或整理的账单写入自动记账“待确认账单”（auto_map KEY_DRAFT），不直接改动账户余额，供用户在应用内人工核对入账。amount 同样为优惠后实付/实收净额（与 create_record 完全一致）。", false, false, true, k_create_record_draft, std::size(k_create_record_draft), "amount", true},
    {"create_note", McpToolTier::append, "新建便签", "在Brisaleth便签本中创建一条新便签。", false, false, true, k_create_note, std::size(k_create_note), "content", false},
    {"create_wish", McpToolTier::append, "新建心愿单目标", "在心愿单中创建一个目标心愿（纯目标跟踪，不扣减账户余额）。", false, false, true, k_create_wish, std::size(k_create_wish), "content,value", false},
    {"create_category_or_tag", McpToolTier::append, "新建分类或标签", "在指定账本下新建一/二级收支分类，或新建全局标签/标签组（同名项自动幂等返回）。", false, false, true, k_create_category_or_tag, std::size(k_create_category_or_tag), "kind,name", true},
    {"update_record", McpToolTier::full, "编辑已有账单", "按 record_id 在单事务内原子修改普通账单的金额（实付/实收净额）、分类、账户、备注、时间或统计开关并重算账户余额差额；自动拦截分期、存钱、定存、借贷与预收支结算关联单。", false, false, true, k_update_record, std::size(k_update_record), "record_id", true},
    {"record_refund", McpToolTier::full, "登记账单退款", "为已有支出、收入或报销账单登记一笔关联退款（校验累计退报不超过原单实付净额，双向绑定原单并回冲账户余额）。", false, false, true, k_record_refund, std::size(k_record_refund), "origin_id,amount", true},
    {"record_reimbursement", McpToolTier::full, "登记报销收款", "为待报销账单（type=3）登记报销到账款（校验累计退报不超过原单净额，生成关联 type=15 报销收款单并增加收款账户余额）。", false, false, true, k_record_reimbursement, std::size(k_record_reimbursement), "origin_id,amount", true},
    {"delete_record", McpToolTier::full, "删除账单", "按 record_id 删除普通账单及其关联手续费/退款/报销子单并对称回滚账户余额；自动拦截分期、存钱、定存、借贷与预收支结算关联单。", false, true, true, k_delete_record, std::size(k_delete_record), "record_id", true},
    {"update_note", McpToolTier::full, "修改便签", "在单事务内更新活跃便签的标题与正文内容。", false, false, true, k_update_note, std::size(k_update_note), "id", false},
    {"trash_note", McpToolTier::full, "将便签移入回收站", "将指定活跃便签软删除移入回收站。", false, true, true, k_trash_note, std::size(k_trash_note), "id", false},
    {"upsert_budget", McpToolTier::full, "设置或更新总预算/分类预算", "按账本与周期（YYYY-M 月预算或 YYYY 年预算）设置总预算或分类预算，未传 auto_copy/forward 时保留既有配置，支出分类预算之和超总预算时自动联动上调总预算。", false, false, true, k_upsert_budget, std::size(k_upsert_budget), "amount", true},
    {"delete_budget", McpToolTier::full, "删除预算项", "按 budget_id 物理删除一条已存在的总预算或分类预算记录。", false, true, true, k_delete_budget, std::size(k_delete_budget), "budget_id", true},
};
// clang-format on

Json schemaOf(const McpToolRow& row)
{
    Json properties = Json::object();
    for (size_t i = 0; i < row.propertyCount; ++i) {
        const McpToolPropertyRow& p = row.properties[i];
        Json schema = Json::object();
        schema["type"] = p.type;
        if (std::string_view(p.type) == "array")
            schema["items"] = Json::object({{"type", "string"}});
        if (p.enumValues) {
            Json values = Json::array();
            for (const QString& v : QString::fromUtf8(p.enumValues).split(u','))
                values.push_back(jsontext::toStd(v));
            schema["enum"] = values;
        }
        if (p.description)
            schema["description"] = p.description;
        properties[p.name] = schema;
    }
    Json schema = Json::object();
    schema["type"] = "object";
    if (row.required) {
        Json names = Json::array();
        for (const QString& name : QString::fromUtf8(row.required).split(u','))
            names.push_back(jsontext::toStd(name));
        schema["required"] = names;
    }
    schema["properties"] = properties;
    return schema;
}

McpPermissionTier lowestTierFor(McpToolTier tool)
{
    switch (tool) {
    case McpToolTier::read: return McpPermissionTier::readOnly;
    case McpToolTier::append: return McpPermissionTier::readAppend;
    case McpToolTier::full: return McpPermissionTier::fullAccess;
    }
    return McpPermissionTier::fullAccess;
}

} // namespace

Json McpToolSpec::toMcpJson() const
{
    Json annotations = Json::object();
    annotations["title"] = jsontext::toStd(title);
    annotations["readOnlyHint"] = readOnlyHint;
    annotations["destructiveHint"] = destructiveHint;
    annotations["idempotentHint"] = idempotentHint;
    annotations["openWorldHint"] = false;
    Json json = Json::object();
    json["name"] = jsontext::toStd(name);
    json["description"] = jsontext::toStd(description);
    json["inputSchema"] = inputSchema;
    json["annotations"] = annotations;
    return json;
}

const QList<McpToolSpec>& mcpToolCatalogue()
{
    static const QList<McpToolSpec> catalogue = [] {
        QList<McpToolSpec> out;
        for (const McpToolRow& row : kTools)
            out.append({QString::fromUtf8(row.name), QString::fromUtf8(row.title), QString::fromUtf8(row.description),
                        row.tier, schemaOf(row), row.readOnlyHint, row.destructiveHint, row.idempotentHint,
                        row.refreshesWidgets});
        return out;
    }();
    return catalogue;
}

const McpToolSpec* findMcpTool(const QString& name)
{
    static const QHash<QString, qsizetype> byName = [] {
        QHash<QString, qsizetype> out;
        const QList<McpToolSpec>& catalogue = mcpToolCatalogue();
        for (qsizetype i = 0; i < catalogue.size(); ++i)
            out.insert(catalogue[i].name, i);
        return out;
    }();
    const auto it = byName.constFind(name);
    return it == byName.constEnd() ? nullptr : &mcpToolCatalogue()[*it];
}

bool mcpTierAllows(McpPermissionTier permission, McpToolTier tool)
{
    return static_cast<int>(permission) >= static_cast<int>(lowestTierFor(tool));
}

QList<McpToolSpec> mcpToolsForPermissionTier(McpPermissionTier permission)
{
    QList<McpToolSpec> out;
    for (const McpToolSpec& spec : mcpToolCatalogue())
        if (mcpTierAllows(permission, spec.tier))
            out.append(spec);
    return out;
}

QString mcpPermissionDeniedMessage(const QString& toolName, McpToolTier tool, McpPermissionTier permission)
{
    return QStringLiteral(
               "权限拒绝：工具 \"%1\" 需要「%2」权限，当前服务权限档位为「%3」。如需执行该操作，请在Brisaleth「MCP 服务」页面调高权限档位。")
        .arg(toolName, mcpPermissionTierLabel(lowestTierFor(tool)), mcpPermissionTierLabel(permission));
}

bool isMcpWidgetRefreshTool(const QString& toolName)
{
    const McpToolSpec* spec = findMcpTool(toolName);
    return spec && spec->refreshesWidgets;
}

} // namespace zm::mcp

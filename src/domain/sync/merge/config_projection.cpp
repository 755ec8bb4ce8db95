#include "domain/sync/merge/config_projection.h"

#include "core/failure.h"
#include "domain/debt/loan_rules.h"
#include "domain/ledger/rate_table.h"
#include "domain/sync/merge/merge_columns.h"

#include <algorithm>

namespace zm::sync {

using namespace mcol;

namespace {

Json projRaw(const Json& row, const char* column) { return col(row, column); }

Json projRawOrEmpty(const Json& row, const char* column)
{
    const Json& value = col(row, column);
    return value.is_null() ? Json("") : value;
}

Json projMinorText(const Json& row, const char* column) { return QString::number(minorCol(row, column)).toStdString(); }

Json projOptionalText(const std::optional<QString>& text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

Json projectAsset(const Json& row)
{
    Json out = Json::object();
    out["id"] = intCol(row, "id");
    out["name"] = projRaw(row, "name");
    const qint64 type = intCol(row, "type");
    out["type"] = type;
    out["sub_type"] = intCol(row, "sub_type", -1);
    out["create_date"] = intCol(row, "create_date");
    out["sort"] = intCol(row, "sort");
    out["icon"] = projRawOrEmpty(row, "icon");
    out["remark"] = projRawOrEmpty(row, "remark");
    out["init_money_minor"] = projMinorText(row, "init_money_minor");
    out["is_effective_asset"] = boolCol(row, "is_effective_asset", true);
    out["color"] = projRaw(row, "color");
    if (type == 4)
        out["loan_cfg"] = debtLoanConfigSignature(textCol(row, "loan_info"), intCol(row, "status")).toStdString();
    else
        out["status"] = intCol(row, "status");
    out["extra_info"] = projRaw(row, "extra_info");
    out["credit_info_cfg"] = projOptionalText(stripCreditInfoInstallments(textCol(row, "credit_info")));
    out["fd_cfg"] = projOptionalText(fixedDepositConfigSignature(textCol(row, "fixed_deposit_info")));
    out["group_name"] = projRaw(row, "group_name");
    out["currency"] = projOptionalText(ledger::normalizeCurrency(textCol(row, "currency")));
    return out;
}

Json projectRecordPeriod(const Json& row)
{
    Json out = Json::object();
    out["id"] = intCol(row, "id");
    out["record_type"] = intCol(row, "record_type");
    out["money_minor"] = projMinorText(row, "money_minor");
    out["fee_minor"] = projMinorText(row, "fee_minor");
    out["remark"] = projRawOrEmpty(row, "remark");
    out["cat_id"] = intCol(row, "cat_id", -1);
    out["asset_id"] = intCol(row, "asset_id", -1);
    out["asset_id2"] = intCol(row, "asset_id2", -1);
    out["book_id"] = intCol(row, "book_id", 1);
    out["images"] = projRaw(row, "images");
    out["is_paused"] = intCol(row, "state") == 2;
    out["time"] = projRaw(row, "time");
    out["exclude_budget"] = boolCol(row, "exclude_budget");
    out["exclude_ex_in"] = boolCol(row, "exclude_ex_in");
    out["period_type"] = intCol(row, "period_type");
    out["period_type_date"] = projRaw(row, "period_type_date");
    out["period_start_date"] = intCol(row, "period_start_date");
    out["period_end_date"] = intCol(row, "period_end_date", -1);
    out["frequency"] = intCol(row, "frequency", 1);
    out["create_time"] = intCol(row, "create_time");
    out["tags"] = projRaw(row, "tags");
    out["exi"] = projRaw(row, "exi");
    return out;
}

Json projectInstallment(const Json& row)
{
    Json out = Json::object();
    out["id"] = intCol(row, "id");
    out["name"] = projRaw(row, "name");
    out["cat_id"] = intCol(row, "cat_id", -1);
    out["principal_minor"] = projMinorText(row, "principal_minor");
    out["periods"] = intCol(row, "periods");
    out["charge_minor"] = projMinorText(row, "charge_minor");
    out["charge_way"] = intCol(row, "charge_way");
    out["remainder_in"] = intCol(row, "remainder_in");
    out["cal_way"] = intCol(row, "cal_way");
    out["start_date"] = intCol(row, "start_date");
    out["asset_id"] = intCol(row, "asset_id", -1);
    out["book_id"] = intCol(row, "book_id", 1);
    out["exclude_budget"] = boolCol(row, "exclude_budget");
    out["exclude_ex_in"] = boolCol(row, "exclude_ex_in");
    out["create_date"] = intCol(row, "create_date");
    out["tags"] = projRaw(row, "tags");
    out["images"] = projRaw(row, "images");
    out["exi"] = projRaw(row, "exi");
    return out;
}

Json projectSavingsPlan(const Json& row)
{
    Json out = Json::object();
    out["id"] = intCol(row, "id");
    out["name"] = projRaw(row, "name");
    out["remark"] = projRawOrEmpty(row, "remark");
    out["plan_type"] = intCol(row, "plan_type");
    out["cycle_type"] = intCol(row, "cycle_type");
    out["start_date"] = intCol(row, "start_date");
    out["end_date"] = intCol(row, "end_date");
    out["plan_money_minor"] = projMinorText(row, "plan_money_minor");
    out["from_asset_id"] = intCol(row, "from_asset_id", -1);
    out["to_asset_id"] = intCol(row, "to_asset_id", -1);
    out["book_id"] = intCol(row, "book_id", 1);
    out["start_money_minor"] = projMinorText(row, "start_money_minor");
    out["incremental_minor"] = projMinorText(row, "incremental_minor");
    out["create_date"] = intCol(row, "create_date");
    out["sort"] = intCol(row, "sort");
    out["bbz_daily_times"] = projRaw(row, "bbz_daily_times");
    out["icon"] = projRawOrEmpty(row, "icon");
    out["extra_info"] = projRaw(row, "extra_info");
    return out;
}

Json projectCurrency(const Json& row)
{
    Json out = Json::object();
    out["code"] = projRaw(row, "code");
    out["name"] = projRaw(row, "name");
    out["symbol"] = projRaw(row, "symbol");
    out["type"] = intCol(row, "type");
    out["anchor_code"] = projRaw(row, "anchor_code");
    out["icon"] = projRawOrEmpty(row, "icon");
    out["enable"] = boolCol(row, "enable", true);
    return out;
}

// An object with its top-level keys in ascending order (UTF-8 bytes).
Json projSortedKeys(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    Json out = Json::object();
    for (const std::string& key : keys)
        out[key] = object.at(key);
    return out;
}

} // namespace

Json configProjection(const QString& table, const Json& row)
{
    if (table == QLatin1String("asset"))
        return projectAsset(row);
    if (table == QLatin1String("record_period"))
        return projectRecordPeriod(row);
    if (table == QLatin1String("installment"))
        return projectInstallment(row);
    if (table == QLatin1String("money_save_plan"))
        return projectSavingsPlan(row);
    if (table == QLatin1String("currency"))
        return projectCurrency(row);
    return row;
}

Json fdConfigItemMap(const deposit::FixedDepositItem& item)
{
    Json out = item.toJson();
    out.erase("income_record_id");
    out.erase("status");
    // Always present, null when unset, so that two lists compare key by key.
    out.erase("adjust_record_id");
    out["adjust_record_id"] = projOptionalText(item.adjustRecordId);
    return out;
}

QString fdConfigItemSignature(const deposit::FixedDepositItem& item) { return jsontext::dump(fdConfigItemMap(item)); }

std::optional<QString> fixedDepositConfigSignature(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return std::nullopt;
    QList<deposit::FixedDepositItem> items;
    try {
        items = deposit::decodeFixedDepositList(text);
    } catch (const Failure&) {
        return text;
    }
    if (items.isEmpty())
        return std::nullopt;
    Json list = Json::array();
    for (const deposit::FixedDepositItem& item : items)
        list.push_back(fdConfigItemMap(item));
    return jsontext::dump(list);
}

QString fixedDepositOccurrenceKey(const QString& signature, int occurrence)
{
    return signature + QLatin1Char('#') + QString::number(occurrence);
}

QHash<QString, deposit::FixedDepositItem> indexFixedDepositByConfigOcc(const QList<deposit::FixedDepositItem>& items)
{
    QHash<QString, deposit::FixedDepositItem> out;
    QHash<QString, int> seen;
    for (const deposit::FixedDepositItem& item : items) {
        const QString signature = fdConfigItemSignature(item);
        out.insert(fixedDepositOccurrenceKey(signature, seen[signature]++), item);
    }
    return out;
}

std::optional<QString> stripCreditInfoInstallments(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return std::nullopt;
    std::optional<Json> decoded = jsontext::tryParse(*text);
    if (!decoded || !decoded->is_object())
        return text;
    decoded->erase("inst");
    if (decoded->empty())
        return std::nullopt;
    return jsontext::dump(projSortedKeys(*decoded));
}

QString debtLoanConfigSignature(const std::optional<QString>& loanInfo, qint64 status)
{
    debt::LoanInfo info;
    try {
        info = debt::LoanInfo::parse(loanInfo);
    } catch (const Failure&) {
        return QLatin1String(status == 1 ? "true" : "false") + QLatin1Char('|') + loanInfo.value_or(QString());
    }
    const bool manualSettled = info.countsAsManuallySettled(int(status));
    Json out = Json::object();
    out["startDate"] = info.startDate;
    out["endDate"] = info.endDate;
    out["isHidden"] = status == 1;
    out["manualSettled"] = manualSettled;
    if (manualSettled) {
        out["sb"] = info.settledSnapshotMinor ? Json(bigIntStdText(*info.settledSnapshotMinor)) : Json(nullptr);
        out["scc"] = projOptionalText(info.settledCurrencyCode);
        out["sa"] = info.settledAtMs ? Json(*info.settledAtMs) : Json(nullptr);
    }
    static const std::vector<std::string> readKeys{"sv", "startDate", "endDate", "totalDebtMoney", "s",
                                                   "sb", "scc",       "sa",      "pua",            "cp"};
    const Json full = info.toJson();
    Json extra = Json::object();
    for (auto it = full.begin(); it != full.end(); ++it)
        if (std::find(readKeys.begin(), readKeys.end(), it.key()) == readKeys.end())
            extra[it.key()] = it.value();
    if (!extra.empty())
        out["extra"] = projSortedKeys(extra);
    return jsontext::dump(out);
}

Json mergeCompatibleMasterRow(const Json* base, const Json& local, const Json& remote, const QString& table,
                              const Json* preferred)
{
    Json out = preferred ? *preferred : remote;
    if (table == QLatin1String("currency")) {
        const bool localNewer = intCol(remote, "rate_refresh_time") < intCol(local, "rate_refresh_time");
        const Json& source = localNewer ? local : remote;
        out["rate_to_anchor"] = col(source, "rate_to_anchor");
        out["rate_refresh_time"] = col(source, "rate_refresh_time");
        return out;
    }
    if (table == QLatin1String("asset") && base) {
        const bool baseDefault = boolCol(*base, "is_default");
        const bool localChanged = boolCol(local, "is_default") != baseDefault;
        const bool remoteChanged = boolCol(remote, "is_default") != baseDefault;
        if (remoteChanged)
            out["is_default"] = col(remote, "is_default");
        else if (localChanged)
            out["is_default"] = col(local, "is_default");
    }
    return out;
}

bool isAutoDerivedSavingsStatusChange(const Json& base, const Json& side)
{
    const qint64 baseStatus = intCol(base, "status");
    const qint64 sideStatus = intCol(side, "status");
    if (baseStatus == sideStatus)
        return true;
    return intCol(side, "plan_type") != 3 && baseStatus == 0 && sideStatus == 1
           && minorCol(side, "saved_money_minor") >= minorCol(side, "plan_money_minor");
}

bool isAutoDerivedSavingsAutoPlanChange(const Json& base, const Json& side)
{
    const bool baseFlag = boolCol(base, "auto_plan");
    const bool sideFlag = boolCol(side, "auto_plan");
    if (baseFlag == sideFlag)
        return true;
    return intCol(side, "plan_type") != 3 && baseFlag && !sideFlag && intCol(side, "next_save_date", -1) == -1;
}

} // namespace zm::sync

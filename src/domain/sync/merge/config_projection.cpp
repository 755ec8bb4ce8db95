/*
 * Reduces rows to the settings that count when two devices' edits are compared, then helps build
 * the merged row. configProjection picks a projector by table name, and the projectors pass
 * embedded JSON texts to the signature functions, which drop progress data and fix the key order.
 * Values left out of a projection do not signal a conflict; for some of them
 * mergeCompatibleMasterRow chooses a side, and the two savings tests judge status and auto-save
 * changes. Nothing is shared between calls, and input rows are not modified.
 */
#include "domain/sync/merge/config_projection.h"

#include "core/failure.h"
#include "domain/debt/loan_rules.h"
#include "domain/ledger/rate_table.h"
#include "domain/sync/merge/merge_columns.h"

#include <algorithm>

namespace zm::sync {

namespace {

// Copies the value with its JSON type, so 1 and "1" project differently.
Json projRaw(const Json& row, const char* column) { return mcol::col(row, column); }

// Makes null and the empty text project alike, so that difference is not seen as an edit.
Json projRawOrEmpty(const Json& row, const char* column)
{
    const Json& value = mcol::col(row, column);
    return value.is_null() ? Json("") : value;
}

// The amount is read as an integer and written as decimal text, 1250 as "1250"; an amount that
// cannot be read throws out of the projection.
Json projMinorText(const Json& row, const char* column)
{
    return QString::number(mcol::minorCol(row, column)).toStdString();
}

Json projOptionalText(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }

// Leaves out is_default, which mergeCompatibleMasterRow settles separately. A column has to be
// listed here before a change to it can count as a configuration edit.
Json projectAsset(const Json& row)
{
    Json out = Json::object();
    out["id"] = mcol::intCol(row, "id");
    out["name"] = projRaw(row, "name");
    const qint64 type = mcol::intCol(row, "type");
    out["type"] = type;
    out["sub_type"] = mcol::intCol(row, "sub_type", -1);
    out["create_date"] = mcol::intCol(row, "create_date");
    out["sort"] = mcol::intCol(row, "sort");
    out["icon"] = projRawOrEmpty(row, "icon");
    out["remark"] = projRawOrEmpty(row, "remark");
    out["init_money_minor"] = projMinorText(row, "init_money_minor");
    out["is_effective_asset"] = mcol::boolCol(row, "is_effective_asset", true);
    out["color"] = projRaw(row, "color");
    // For type 4 the status takes part in the loan signature, as the hidden flag and in the
    // settled test, so it is not projected as a number of its own. Other types compare it
    // directly.
    if (type == 4)
        out["loan_cfg"] =
            debtLoanConfigSignature(mcol::textCol(row, "loan_info"), mcol::intCol(row, "status")).toStdString();
    else
        out["status"] = mcol::intCol(row, "status");
    out["extra_info"] = projRaw(row, "extra_info");
    // Instalment data inside the credit text is removed first, so a change there alone leaves the
    // projection equal.
    out["credit_info_cfg"] = projOptionalText(stripCreditInfoInstallments(mcol::textCol(row, "credit_info")));
    out["fd_cfg"] = projOptionalText(fixedDepositConfigSignature(mcol::textCol(row, "fixed_deposit_info")));
    out["group_name"] = projRaw(row, "group_name");
    out["currency"] = projOptionalText(ledger::normalizeCurrency(mcol::textCol(row, "currency")));
    return out;
}

Json projectRecordPeriod(const Json& row)
{
    Json out = Json::object();
    out["id"] = mcol::intCol(row, "id");
    out["record_type"] = mcol::intCol(row, "record_type");
    out["money_minor"] = projMinorText(row, "money_minor");
    out["fee_minor"] = projMinorText(row, "fee_minor");
    out["remark"] = projRawOrEmpty(row, "remark");
    out["cat_id"] = mcol::intCol(row, "cat_id", -1);
    out["asset_id"] = mcol::intCol(row, "asset_id", -1);
    out["asset_id2"] = mcol::intCol(row, "asset_id2", -1);
    out["book_id"] = mcol::intCol(row, "book_id", 1);
    out["images"] = projRaw(row, "images");
    // Only paused or not is compared: states 0 and 1 project alike, while a move to 2 shows as an
    // edit.
    out["is_paused"] = mcol::intCol(row, "state") == 2;
    out["time"] = projRaw(row, "time");
    out["exclude_budget"] = mcol::boolCol(row, "exclude_budget");
    out["exclude_ex_in"] = mcol::boolCol(row, "exclude_ex_in");
    out["period_type"] = mcol::intCol(row, "period_type");
    out["period_type_date"] = projRaw(row, "period_type_date");
    out["period_start_date"] = mcol::intCol(row, "period_start_date");
    out["period_end_date"] = mcol::intCol(row, "period_end_date", -1);
    out["frequency"] = mcol::intCol(row, "frequency", 1);
    out["create_time"] = mcol::intCol(row, "create_time");
    out["tags"] = projRaw(row, "tags");
    out["exi"] = projRaw(row, "exi");
    return out;
}

Json projectInstallment(const Json& row)
{
    Json out = Json::object();
    out["id"] = mcol::intCol(row, "id");
    out["name"] = projRaw(row, "name");
    out["cat_id"] = mcol::intCol(row, "cat_id", -1);
    out["principal_minor"] = projMinorText(row, "principal_minor");
    out["periods"] = mcol::intCol(row, "periods");
    out["charge_minor"] = projMinorText(row, "charge_minor");
    out["charge_way"] = mcol::intCol(row, "charge_way");
    out["remainder_in"] = mcol::intCol(row, "remainder_in");
    out["cal_way"] = mcol::intCol(row, "cal_way");
    out["start_date"] = mcol::intCol(row, "start_date");
    out["asset_id"] = mcol::intCol(row, "asset_id", -1);
    out["book_id"] = mcol::intCol(row, "book_id", 1);
    out["exclude_budget"] = mcol::boolCol(row, "exclude_budget");
    out["exclude_ex_in"] = mcol::boolCol(row, "exclude_ex_in");
    out["create_date"] = mcol::intCol(row, "create_date");
    out["tags"] = projRaw(row, "tags");
    out["images"] = projRaw(row, "images");
    out["exi"] = projRaw(row, "exi");
    return out;
}

// Leaves out status, saved_money_minor, auto_plan and next_save_date. The two isAutoDerived tests
// at the end read these columns to tell automatic changes from others.
Json projectSavingsPlan(const Json& row)
{
    Json out = Json::object();
    out["id"] = mcol::intCol(row, "id");
    out["name"] = projRaw(row, "name");
    out["remark"] = projRawOrEmpty(row, "remark");
    out["plan_type"] = mcol::intCol(row, "plan_type");
    out["cycle_type"] = mcol::intCol(row, "cycle_type");
    out["start_date"] = mcol::intCol(row, "start_date");
    out["end_date"] = mcol::intCol(row, "end_date");
    out["plan_money_minor"] = projMinorText(row, "plan_money_minor");
    out["from_asset_id"] = mcol::intCol(row, "from_asset_id", -1);
    out["to_asset_id"] = mcol::intCol(row, "to_asset_id", -1);
    out["book_id"] = mcol::intCol(row, "book_id", 1);
    out["start_money_minor"] = projMinorText(row, "start_money_minor");
    out["incremental_minor"] = projMinorText(row, "incremental_minor");
    out["create_date"] = mcol::intCol(row, "create_date");
    out["sort"] = mcol::intCol(row, "sort");
    out["bbz_daily_times"] = projRaw(row, "bbz_daily_times");
    out["icon"] = projRawOrEmpty(row, "icon");
    out["extra_info"] = projRaw(row, "extra_info");
    return out;
}

// Leaves out rate_to_anchor and rate_refresh_time, so a rate refresh alone keeps projections
// equal; mergeCompatibleMasterRow picks the rate.
Json projectCurrency(const Json& row)
{
    Json out = Json::object();
    out["code"] = projRaw(row, "code");
    out["name"] = projRaw(row, "name");
    out["symbol"] = projRaw(row, "symbol");
    out["type"] = mcol::intCol(row, "type");
    out["anchor_code"] = projRaw(row, "anchor_code");
    out["icon"] = projRawOrEmpty(row, "icon");
    out["enable"] = mcol::boolCol(row, "enable", true);
    return out;
}

// An object with its top-level keys in ascending order (UTF-8 bytes).
Json projSortedKeys(const Json& object)
{
    // Keys are collected and inserted again in sorted order because the object keeps insertion
    // order, and that order would show in the dumped text. Nested objects keep their own order.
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
    // With no projector the whole row is compared, so a difference in any column counts.
    return row;
}

// Maturing a deposit changes only the fields removed here, so its configuration stays the same
// before and after.
Json fdConfigItemMap(const deposit::FixedDepositItem& item)
{
    Json out = item.toJson();
    out.erase("income_record_id");
    out.erase("status");
    // Always present, null when unset, so that two lists compare key by key.
    out.erase("adjust_record_id");
    // Erasing before assigning puts the key last whether or not toJson wrote it, which keeps the
    // signature text stable.
    out["adjust_record_id"] = projOptionalText(item.adjustRecordId);
    return out;
}

QString fdConfigItemSignature(const deposit::FixedDepositItem& item) { return jsontext::dump(fdConfigItemMap(item)); }

// The order of deposits is part of the signature: the same deposits in another order give a
// different text.
std::optional<QString> fixedDepositConfigSignature(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return std::nullopt;
    QList<deposit::FixedDepositItem> items;
    try {
        items = deposit::decodeFixedDepositList(text);
    } catch (const Failure&) {
        // Damaged text stands for itself, so two sides match only when their texts are identical,
        // and the failure does not stop the merge. Failures of other types still pass through.
        return text;
    }
    // An empty list gives the same result as no text, so clearing the list does not differ from
    // never having one.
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

// Deposits with equal configuration need the counter, or the later would overwrite the earlier in
// the hash. For signatures A, B, A the keys are A#0, B#0 and A#1. A key thus depends on list order
// among equal deposits only.
QHash<QString, deposit::FixedDepositItem> indexFixedDepositByConfigOcc(const QList<deposit::FixedDepositItem>& items)
{
    QHash<QString, deposit::FixedDepositItem> out;
    QHash<QString, int> seen;
    for (const deposit::FixedDepositItem& item : items) {
        const QString signature = fdConfigItemSignature(item);
        // A signature not seen before starts at 0, and the increment takes effect after the key
        // has used the old value.
        out.insert(fixedDepositOccurrenceKey(signature, seen[signature]++), item);
    }
    return out;
}

std::optional<QString> stripCreditInfoInstallments(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return std::nullopt;
    std::optional<Json> decoded = jsontext::tryParse(*text);
    // Text that cannot be stripped is still compared, but literally, so even a change in spacing
    // counts.
    if (!decoded || !decoded->is_object())
        return text;
    decoded->erase("inst");
    // {"inst":[]} ends here as none, the same as a blank value, while {"inst":[],"b":1,"a":2} goes
    // on to become {"a":2,"b":1}.
    if (decoded->empty())
        return std::nullopt;
    return jsontext::dump(projSortedKeys(*decoded));
}

// Builds a text that is equal for two loan accounts with the same settings. The dates, hidden flag
// and manual settlement are written by name, and document keys outside the known set are carried
// under "extra", so a difference in an unfamiliar key is still noticed.
QString debtLoanConfigSignature(const std::optional<QString>& loanInfo, qint64 status)
{
    debt::LoanInfo info;
    try {
        info = debt::LoanInfo::parse(loanInfo);
    } catch (const Failure&) {
        // The hidden flag is kept in front of unreadable text so that hiding the account still
        // shows: status 1 with text "x" gives "true|x", another status "false|x".
        return QLatin1String(status == 1 ? "true" : "false") + QLatin1Char('|') + loanInfo.value_or(QString());
    }
    const bool manualSettled = info.countsAsManuallySettled(int(status));
    Json out = Json::object();
    out["startDate"] = info.startDate;
    out["endDate"] = info.endDate;
    out["isHidden"] = status == 1;
    out["manualSettled"] = manualSettled;
    // The snapshot counts only for a loan settled by hand. Otherwise leftover snapshot values are
    // ignored, and readKeys keeps them out of "extra" as well.
    if (manualSettled) {
        out["sb"] = info.settledSnapshotMinor ? Json(bigIntStdText(*info.settledSnapshotMinor)) : Json(nullptr);
        out["scc"] = projOptionalText(info.settledCurrencyCode);
        out["sa"] = info.settledAtMs ? Json(*info.settledAtMs) : Json(nullptr);
    }
    // Keys listed here do not reach "extra". Some are already written above; sv, totalDebtMoney,
    // s, pua and cp are not copied, so their values are not compared directly. Removing one from
    // the list would make its changes count as configuration edits.
    static const std::vector<std::string> readKeys{"sv", "startDate", "endDate", "totalDebtMoney", "s", "sb", "scc",
                                                   "sa", "pua",       "cp"};
    const Json full = info.toJson();
    Json extra = Json::object();
    for (auto it = full.begin(); it != full.end(); ++it)
        if (std::find(readKeys.begin(), readKeys.end(), it.key()) == readKeys.end())
            extra[it.key()] = it.value();
    // The key is omitted when nothing is left, and sorting stops the order of unfamiliar keys from
    // affecting the text.
    if (!extra.empty())
        out["extra"] = projSortedKeys(extra);
    return jsontext::dump(out);
}

// Presumes the caller has already found the configurations compatible; nothing is compared here
// except the columns being settled. base may be null, and then the asset step is skipped and
// is_default stays as in the copied row.
Json mergeCompatibleMasterRow(const Json* base, const Json& local, const Json& remote, const QString& table,
                              const Json* preferred)
{
    Json out = preferred ? *preferred : remote;
    if (table == QLatin1String("currency")) {
        // Rate and refresh time come from one side together, so the time still belongs to the
        // rate. Local 200 against remote 100 takes the local pair; 100 against 100 takes the
        // remote one. This overrides the rate in preferred too.
        const bool localNewer = mcol::intCol(remote, "rate_refresh_time") < mcol::intCol(local, "rate_refresh_time");
        const Json& source = localNewer ? local : remote;
        out["rate_to_anchor"] = mcol::col(source, "rate_to_anchor");
        out["rate_refresh_time"] = mcol::col(source, "rate_refresh_time");
        return out;
    }
    if (table == QLatin1String("asset") && base) {
        const bool baseDefault = mcol::boolCol(*base, "is_default");
        const bool localChanged = mcol::boolCol(local, "is_default") != baseDefault;
        const bool remoteChanged = mcol::boolCol(remote, "is_default") != baseDefault;
        // The order of the tests does not decide a dispute: with a boolean, two sides that both
        // differ from the base hold the same value. With base true, local false and remote true,
        // the local false is taken. If neither changed, the copied row's value stays.
        if (remoteChanged)
            out["is_default"] = mcol::col(remote, "is_default");
        else if (localChanged)
            out["is_default"] = mcol::col(local, "is_default");
    }
    return out;
}

// Judges one side against the base using that side's own amounts. From 0 to 1 with 100000 saved of
// 100000 is automatic; with 99999 saved it is not, nor is a move from 1 back to 0. Amounts are
// read only after the status tests pass, so an unreadable amount throws only in that case.
bool isAutoDerivedSavingsStatusChange(const Json& base, const Json& side)
{
    const qint64 baseStatus = mcol::intCol(base, "status");
    const qint64 sideStatus = mcol::intCol(side, "status");
    if (baseStatus == sideStatus)
        return true;
    return mcol::intCol(side, "plan_type") != 3 && baseStatus == 0 && sideStatus == 1
        && mcol::minorCol(side, "saved_money_minor") >= mcol::minorCol(side, "plan_money_minor");
}

// Only switching off can be automatic: true to false with next_save_date -1 passes, while a
// remaining date or a switch from false to true does not. Plan type 3 passes only when the flag is
// unchanged.
bool isAutoDerivedSavingsAutoPlanChange(const Json& base, const Json& side)
{
    const bool baseFlag = mcol::boolCol(base, "auto_plan");
    const bool sideFlag = mcol::boolCol(side, "auto_plan");
    if (baseFlag == sideFlag)
        return true;
    return mcol::intCol(side, "plan_type") != 3 && baseFlag && !sideFlag
        && mcol::intCol(side, "next_save_date", -1) == -1;
}

} // namespace zm::sync

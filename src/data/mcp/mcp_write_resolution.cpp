#include "data/mcp/mcp_write_resolution.h"

#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_extra.h"

#include <optional>

namespace zm::mcp {

namespace {

// Where a candidate currency of a record comes from.
enum class CurrencySource {
    snapshotAccount, // "ac"
    snapshotSource, // "sc"
    asset,
    fromAsset,
    toAsset,
    fromElseAsset, // from_asset_id, or asset_id when that is -1
    loanInterestSide, // the side account of a loan interest record
};

struct PrimaryCurrencyRow {
    std::initializer_list<int> types;
    std::initializer_list<CurrencySource> order;
};

using S = CurrencySource;
const PrimaryCurrencyRow kPrimaryCurrencyRows[] = {
    {{0, 1, 9, 11, 12, 13, 14, 15, 16, 17}, {S::snapshotAccount, S::asset, S::snapshotSource}},
    {{2}, {S::snapshotSource, S::fromAsset, S::snapshotAccount}},
    {{3}, {S::snapshotAccount, S::fromElseAsset, S::snapshotSource}},
    {{4}, {S::snapshotAccount, S::snapshotSource, S::fromElseAsset}},
    {{5, 8}, {S::snapshotAccount, S::toAsset, S::snapshotSource, S::fromAsset}},
    {{6, 7}, {S::snapshotAccount, S::fromAsset, S::snapshotSource, S::toAsset}},
    {{10}, {S::snapshotAccount, S::snapshotSource, S::loanInterestSide}},
};

std::optional<QString> assetCurrency(const McpAssetMap& assets, qint64 id)
{
    if (id == -1)
        return std::nullopt;
    const auto it = assets.constFind(id);
    if (it == assets.constEnd())
        return std::nullopt;
    return ledger::normalizeCurrency(it->currency);
}

qint64 loanInterestSideAccount(const db::LedgerRecord& record)
{
    qint64 side = -1;
    if (record.subType == 0)
        side = record.fromAssetId != -1 ? record.fromAssetId : record.toAssetId;
    else
        side = record.toAssetId != -1 ? record.toAssetId : record.fromAssetId;
    return side != -1 ? side : record.assetId;
}

std::optional<QString> candidate(CurrencySource source, const db::LedgerRecord& record,
                                 const std::optional<ledger::CurrencySnapshot>& snapshot, const McpAssetMap& assets)
{
    switch (source) {
    case S::snapshotAccount:
        return snapshot ? ledger::normalizeCurrency(snapshot->accountCurrency) : std::nullopt;
    case S::snapshotSource:
        return snapshot ? ledger::normalizeCurrency(snapshot->sourceCurrency) : std::nullopt;
    case S::asset:
        return assetCurrency(assets, record.assetId);
    case S::fromAsset:
        return assetCurrency(assets, record.fromAssetId);
    case S::toAsset:
        return assetCurrency(assets, record.toAssetId);
    case S::fromElseAsset:
        return assetCurrency(assets, record.fromAssetId != -1 ? record.fromAssetId : record.assetId);
    case S::loanInterestSide:
        return assetCurrency(assets, loanInterestSideAccount(record));
    }
    return std::nullopt;
}

} // namespace

QString resolveMcpRecordPrimaryCurrency(const db::LedgerRecord& record, const McpAssetMap& assets)
{
    std::optional<ledger::CurrencySnapshot> snapshot = ledger::RecordExtra::parse(record.extraInfo).currency();
    if (snapshot && !snapshot->isValid())
        snapshot.reset();
    for (const PrimaryCurrencyRow& row : kPrimaryCurrencyRows) {
        if (std::find(row.types.begin(), row.types.end(), int(record.type)) == row.types.end())
            continue;
        for (const CurrencySource source : row.order) {
            if (std::optional<QString> code = candidate(source, record, snapshot, assets))
                return *code;
        }
        break;
    }
    return QStringLiteral("CNY");
}

} // namespace zm::mcp

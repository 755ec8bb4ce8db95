// The three-way merge on the shared 100,000-record ledger: the base is its
// export; the local and the remote side each change 1,000 records of their
// own (500 remarks edited, 500 expenses added with their balances moved).
// - merge/ours: the base-local diff and the merge (target: 3 s, and 2.5x the
//   baseline);
// - merge/baseline: the floor of any merge run, unpacking and verifying the
//   base and the remote archives and parsing their database.json into rows;
// - peak memory of the merge above what it starts with, over the memory of
//   one parsed snapshot (counter peak_over_snapshot on merge/ours, target 4).
#include "bench_async.h"
#include "bench_support.h"
#include "generated_ledger.h"

#include "core/json_parse.h"
#include "data/archive/snapshot_document.h"
#include "data/archive/zorvel_archive.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "domain/sync/merge/three_way_merge.h"

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace zm::bench {
namespace {

qint64 mergeBenchStatus(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    return 0;
}

void mergeBenchResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

Json parseTables(const QByteArray& text)
{
    return jsontext::parseJsonText(text.constData(), text.constData() + text.size());
}

// Edits 500 remarks and adds 500 expenses (ids with `prefix`, copies of
// plain expenses on an ordinary account), moving that account's balance as
// the ledger does; `offset` picks the records used.
void changeSide(Json& tables, const std::string& prefix, size_t offset)
{
    Json& records = tables["record"];
    for (size_t i = 0; i < 500; ++i)
        records[offset + i * 97]["remark"] = prefix + " edited " + std::to_string(i);
    Json& assets = tables["asset"];
    Json* account = nullptr;
    for (Json& asset : assets)
        if (sync::asInt(asset["type"]) == 1 && sync::asInt(asset["status"]) == 0) {
            account = &asset;
            break;
        }
    if (!account)
        throw std::runtime_error("the generated ledger has no ordinary account");
    const qint64 accountId = sync::asInt((*account)["id"]);
    int added = 0;
    for (size_t i = offset; added < 500 && i < records.size(); ++i) {
        const Json& source = records[i];
        if (sync::asInt(source["type"]) != 0 || sync::asInt(source["asset_id"]) != accountId
            || sync::asInt(source["period_id"], -1) != -1 || !source["installment"].is_null()
            || !source["rel_info"].is_null())
            continue;
        Json record = source;
        record["record_id"] = prefix + "-new-" + std::to_string(added);
        record["money_minor"] = 100 + added;
        records.push_back(record);
        (*account)["balance_minor"] = sync::asMinor((*account)["balance_minor"]) - (100 + added);
        ++added;
    }
    if (added < 500)
        throw std::runtime_error("too few plain expenses to copy");
}

struct MergeBenchState {
    QTemporaryDir dir{benchDirBase()};
    QByteArray baseArchive;
    QByteArray remoteArchive;
    Json base;
    Json local;
    Json remote;
    qint64 snapshotBytes = 0;

    MergeBenchState()
    {
        const QString copy = dir.filePath(QStringLiteral("ledger.sqlite"));
        QFile::copy(generatedLedgerFile(), copy);
        auto database = db::openDatabaseFile(copy);
        const archive::SnapshotRows rows =
            block(database->read([](db::Connection& c) { return archive::exportAll22Tables(c); }));
        blockVoid(database->close());
        const QByteArray text = archive::snapshotJsonText(rows);
        const qint64 before = mergeBenchStatus("VmRSS");
        base = parseTables(text);
        snapshotBytes = mergeBenchStatus("VmRSS") - before;
        local = base;
        remote = base;
        changeSide(local, "local", 11);
        changeSide(remote, "remote", 53);
        baseArchive = archive::packZorvelArchive(1709622489500, true, base).bytes;
        remoteArchive = archive::packZorvelArchive(1709622489500, true, remote).bytes;
    }
};

MergeBenchState& mergeState()
{
    static MergeBenchState s;
    return s;
}

void mergeOurs(benchmark::State& st)
{
    MergeBenchState& s = mergeState();
    mergeBenchResetPeak();
    const qint64 before = mergeBenchStatus("VmRSS");
    size_t upserts = 0;
    timeBestOf(
        st,
        [&] {
            const sync::BaseLocalDiffRepresentation diff =
                sync::buildBaseLocalDiffRepresentation({}, s.base, {}, s.local);
            const sync::SyncThreeWayMergeResult result =
                sync::tryThreeWayMergeSyncSnapshots(diff, s.local, 1767225600000, {}, s.remote);
            if (!result.merged())
                throw std::runtime_error("merge refused: " + result.reason()->toStdString());
            const sync::SyncTableDelta* records = result.deltaOf(QStringLiteral("record"));
            upserts = records ? records->upserts.size() : 0;
            return size_t(1);
        },
        1);
    st.counters["peak_over_snapshot"] = double(mergeBenchStatus("VmHWM") - before) / double(s.snapshotBytes);
    st.counters["snapshot_mb"] = double(s.snapshotBytes) / 1e6;
    st.counters["record_upserts"] = double(upserts);
}

void mergeBaseline(benchmark::State& st)
{
    MergeBenchState& s = mergeState();
    timeBestOf(
        st,
        [&] {
            size_t tables = 0;
            for (const QByteArray* archive : {&s.baseArchive, &s.remoteArchive}) {
                const archive::VerifiedZorvelArchive verified = archive::unpackAndVerifyZorvelArchive(*archive);
                const Json parsed = parseTables(verified.tables.text());
                tables += parsed.size();
            }
            return size_t(tables > 0 ? 1 : 0);
        },
        1);
}

BENCHMARK(mergeOurs)->Name("merge/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(mergeBaseline)->Name("merge/baseline")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zm::bench

ZM_BENCH_MAIN()

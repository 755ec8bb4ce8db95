/*
 * Shares one link-state query per record among its watchers. The first watch() opens the stream,
 * deliver() stores each state and passes it on, and releasing the last Hold closes the query.
 * Holds and query callbacks reach the hub through a weak pointer to m_self, so after the hub is
 * destroyed they do nothing.
 */
#include "features/record_detail/link_state.h"

#include "data/ledger/ledger_queries.h"

namespace zm::record_detail {

RecordLinkStateHub::RecordLinkStateHub(std::shared_ptr<db::AppDatabase> database)
    : m_db(std::move(database)), m_self(std::make_shared<RecordLinkStateHub*>(this))
{}

RecordLinkStateHub::~RecordLinkStateHub() = default;

RecordLinkStateHub::Hold::~Hold()
{
    if (auto hub = m_hub.lock())
        (*hub)->release(m_recordId, m_id);
}

std::unique_ptr<RecordLinkStateHub::Hold> RecordLinkStateHub::watch(const QString& recordId, OnState onState)
{
    const quint64 id = m_nextId++;
    auto it = m_streams.find(recordId);
    if (it == m_streams.end()) {
        it = m_streams.emplace(recordId, Stream{}).first;
        std::weak_ptr<RecordLinkStateHub*> self = m_self;
        // A failed query is ignored, which leaves the last delivered state in place.
        it->second.subscription = ledger::LedgerQueries(m_db).watchRecordLinkState(
            recordId,
            [self, recordId](ledger::RecordDetailLinkState state) {
                if (auto hub = self.lock())
                    (*hub)->deliver(recordId, state);
            },
            [](std::exception_ptr) {});
    }
    it->second.watchers.emplace(id, onState);
    // A later watcher gets the stored state at once. Its own entry is already registered, so the
    // stream survives even if the callback releases other holds.
    if (it->second.last)
        onState(*it->second.last);
    return std::unique_ptr<Hold>(new Hold(m_self, recordId, id));
}

std::optional<ledger::RecordDetailLinkState> RecordLinkStateHub::current(const QString& recordId) const
{
    auto it = m_streams.find(recordId);
    return it == m_streams.end() ? std::nullopt : it->second.last;
}

void RecordLinkStateHub::release(const QString& recordId, quint64 id)
{
    auto it = m_streams.find(recordId);
    if (it == m_streams.end())
        return;
    it->second.watchers.erase(id);
    // With two holds on a record, the first release only removes a watcher; the second ends the
    // stream and forgets its last state.
    if (it->second.watchers.empty())
        m_streams.erase(it); // ends the watch query
}

void RecordLinkStateHub::deliver(const QString& recordId, const ledger::RecordDetailLinkState& state)
{
    auto it = m_streams.find(recordId);
    if (it == m_streams.end())
        return;
    // Stored before the loop, so a watcher that joins during it gets this state from watch(), not
    // from the id list below.
    it->second.last = state;
    // A watcher may let go (of this or another hold) while being told: look
    // each one up again before telling it.
    std::vector<quint64> ids;
    for (const auto& entry : it->second.watchers)
        ids.push_back(entry.first);
    for (quint64 id : ids) {
        auto stream = m_streams.find(recordId);
        if (stream == m_streams.end())
            return;
        auto watcher = stream->second.watchers.find(id);
        // If watcher 1 releases watcher 2 while being told, 2 is skipped and 3 is still told.
        if (watcher == stream->second.watchers.end())
            continue;
        // Copied because the callback may release its own hold, which erases the stored function
        // while it runs.
        OnState onState = watcher->second;
        onState(state);
    }
}

} // namespace zm::record_detail

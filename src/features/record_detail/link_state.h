// The live link state of one record: the settlement records of an advance,
// the fixed deposit or savings plan that owns it, a sibling instalment
// record, and whether it may be deleted from a screen. One stream per record
// id while at least one watcher holds it: the stream (its watch query) ends
// when the last watcher lets go, so a write re-computes only the states of
// records still shown.
#pragma once

#include "data/db/database.h"
#include "data/ledger/record_link_state.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace zm::record_detail {

// The link-state streams of one database, shared by every screen that shows
// a record. UI thread only.
class RecordLinkStateHub {
public:
    using OnState = std::function<void(const ledger::RecordDetailLinkState&)>;

    explicit RecordLinkStateHub(std::shared_ptr<db::AppDatabase> database);
    ~RecordLinkStateHub();
    RecordLinkStateHub(const RecordLinkStateHub&) = delete;
    RecordLinkStateHub& operator=(const RecordLinkStateHub&) = delete;

    // A watcher's hold on one record's stream; letting it go (destroying it)
    // ends the stream when no other watcher holds it.
    class Hold {
    public:
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        friend class RecordLinkStateHub;
        Hold(std::weak_ptr<RecordLinkStateHub*> hub, QString recordId, quint64 id)
            : m_hub(std::move(hub)), m_recordId(std::move(recordId)), m_id(id)
        {}
        std::weak_ptr<RecordLinkStateHub*> m_hub;
        QString m_recordId;
        quint64 m_id;
    };

    // Starts (or joins) the stream of `recordId`; `onState` receives the
    // current state when one is known (on a later loop turn otherwise) and
    // every new state. Errors of the stream are not reported: watchers keep
    // the last state.
    std::unique_ptr<Hold> watch(const QString& recordId, OnState onState);

    // The last state of a stream that is running; none otherwise.
    std::optional<ledger::RecordDetailLinkState> current(const QString& recordId) const;
    // Streams running now (one per record id held by some watcher).
    int streamCount() const { return int(m_streams.size()); }

private:
    struct Stream {
        std::unique_ptr<db::Subscription> subscription;
        std::optional<ledger::RecordDetailLinkState> last;
        std::map<quint64, OnState> watchers;
    };
    void release(const QString& recordId, quint64 id);
    void deliver(const QString& recordId, const ledger::RecordDetailLinkState& state);

    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<RecordLinkStateHub*> m_self; // weak handles let holds outlive the hub
    std::map<QString, Stream> m_streams;
    quint64 m_nextId = 1;
};

} // namespace zm::record_detail

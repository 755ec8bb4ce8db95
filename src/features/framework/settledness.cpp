/*
 * Sums the pending work of several sources and turns that total into one settled state with
 * signals. Each count, whether the probe's own or followed from elsewhere, calls recount() through
 * its listener, which stores the new totals and announces changes. When the other work ends while
 * a window is exposed, a hold on the polish source keeps the total up until a frame is swapped.
 * Only then does the zero-time timer start, and its timeout declares the state settled.
 */
#include "features/framework/settledness.h"

#include "data/db/database.h"
#include "features/framework/app_scope.h"

#include <QJSEngine>
#include <QMetaEnum>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStringList>

namespace zm::fw {

namespace {
// The probes alive on this thread, oldest first.
thread_local std::vector<Settledness*> t_alive;

// The enum values 0 to 6 double as positions in m_own, so a new source needs the next value and a
// larger kSettleSourceCount.
int indexOf(SettleSource source) { return static_cast<int>(source); }
} // namespace

Settledness::Settledness(QObject* parent) : QObject(parent)
{
    for (auto& own : m_own) {
        own = std::make_shared<PendingCount>();
        own->setListener([this](int) { recount(); });
    }
    // A zero-time timer fires after the events posted before it: the turn
    // the total must stay at zero through.
    m_quietTurn.setSingleShot(true);
    m_quietTurn.setInterval(0);
    connect(&m_quietTurn, &QTimer::timeout, this, &Settledness::quietTurnPassed);
    t_alive.push_back(this);
}

Settledness::~Settledness()
{
    std::erase(t_alive, this);
    // The counts are shared and can outlive the probe, while their listeners capture this.
    for (auto& own : m_own)
        own->clearListener();
    for (const Followed& f : m_followed) {
        if (auto count = f.count.lock())
            count->clearListener();
    }
}

Settledness* Settledness::current() { return t_alive.empty() ? nullptr : t_alive.back(); }

std::shared_ptr<PendingCount> Settledness::count(SettleSource source) { return m_own[indexOf(source)]; }

void Settledness::follow(SettleSource source, const std::shared_ptr<PendingCount>& count)
{
    if (!count)
        return;
    std::erase_if(m_followed, [](const Followed& f) { return f.count.expired(); });
    for (const Followed& f : m_followed) {
        // The same count listed twice would have its work summed twice.
        if (f.count.lock() == count)
            return;
    }
    count->setListener([this](int) { recount(); });
    m_followed.push_back(Followed{source, count});
    // The count may already hold pending work when it is added.
    recount();
}

void Settledness::followDatabase(const std::shared_ptr<db::AppDatabase>& database)
{
    if (!database)
        return;
    follow(SettleSource::write, database->pendingWrites());
    follow(SettleSource::read, database->pendingReads());
    follow(SettleSource::watch, database->pendingWatches());
}

int Settledness::countOf(SettleSource source) const
{
    int n = m_own[indexOf(source)]->count();
    for (const Followed& f : m_followed) {
        if (f.source != source)
            continue;
        if (auto count = f.count.lock())
            n += count->count();
    }
    return n;
}

int Settledness::pendingOf(SettleSource source) const { return countOf(source); }

QString Settledness::describePending() const
{
    const QMetaEnum names = QMetaEnum::fromType<SettleSource>();
    QStringList parts;
    for (int i = 0; i < kSettleSourceCount; ++i) {
        const int n = countOf(SettleSource(i));
        if (n > 0)
            parts << QStringLiteral("%1 %2").arg(QString::fromLatin1(names.valueToKey(i))).arg(n);
    }
    return parts.join(QStringLiteral(", "));
}

void Settledness::recount()
{
    int others = 0;
    for (int i = 0; i < kSettleSourceCount; ++i) {
        if (SettleSource(i) != SettleSource::polish)
            others += countOf(SettleSource(i));
    }
    const int total = others + countOf(SettleSource::polish);
    const int othersBefore = m_others;
    const int before = m_total;
    m_others = others;
    m_total = total;
    // New work ends the settled state at once and cancels a running quiet turn; only the way back
    // to settled waits.
    if (total > 0) {
        m_quietTurn.stop();
        if (m_settled) {
            m_settled = false;
            emit settledChanged();
        }
    }
    if (total != before)
        emit pendingChanged();
    // The totals are stored before this call because taking the hold re-enters recount(). With
    // others going from 1 to 0, the inner run sees m_others at 0, so it requests no second frame,
    // and raises m_total to 1. The check below therefore reads m_total, not the local total of 0,
    // and leaves the timer alone until the frame releases the hold.
    if (othersBefore > 0 && others == 0)
        requestFrame(); // holds the polish source, which runs this again
    if (m_total == 0 && !m_settled && !m_quietTurn.isActive())
        m_quietTurn.start();
}

void Settledness::quietTurnPassed()
{
    if (m_total != 0 || m_settled)
        return;
    m_settled = true;
    emit settledChanged();
    emit settled();
}

void Settledness::attachWindow(QQuickWindow* window)
{
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    // After the disconnect no frame of the old window can release this hold, so it would stay
    // pending for good.
    m_frameHold.release();
    m_window = window;
    if (!window)
        return;
    connect(window, &QQuickWindow::frameSwapped, this, &Settledness::frameDrawn);
    // A hidden window draws no frame, so a hold kept for it would block settling.
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            m_frameHold.release();
    });
    requestFrame();
}

void Settledness::requestFrame()
{
    // One hold covers a frame already asked for; an unexposed window might never draw one.
    if (!m_window || !m_window->isExposed() || m_frameHold.held())
        return;
    m_frameHold = PendingHold(m_own[indexOf(SettleSource::polish)]);
    m_window->update();
}

void Settledness::frameDrawn()
{
    // A frame drawn while other work is pending proves nothing about the
    // frame after it: that one is requested when the work has ended.
    m_frameHold.release();
}

Settledness* Settledness::create(QQmlEngine* engine, QJSEngine*)
{
    AppScope* scope = AppScope::ofEngine(engine);
    if (!scope)
        qFatal("no application scope installed on the QML engine");
    QJSEngine::setObjectOwnership(scope->settledness(), QJSEngine::CppOwnership);
    return scope->settledness();
}

} // namespace zm::fw

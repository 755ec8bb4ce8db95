/*
 * Holds the rows of the note and wish lists and brings them in line with each new list through
 * fw::replaceKeyedRows, using a local Steps adapter that maps its edits to Qt's model signals.
 * Note rows carry the raw note and cache their display texts on first read, while wish rows are
 * finished cards that data() only hands out. Both models emit countChanged after the rows are
 * updated, and only if the size differs.
 */
#include "features/notebook/notebook_models.h"

#include "features/framework/keyed_rows.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::notebook {

// ---- notes ------------------------------------------------------------------------------

NoteCardModel::NoteCardModel(TimeShown time, QObject* parent) : QAbstractListModel(parent), m_time(time) {}

// A flat list: a valid parent is a row, and rows have no children.
int NoteCardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QHash<int, QByteArray> NoteCardModel::roleNames() const
{
    return {{NoteIdRole, "noteId"},
            {DisplayTitleRole, "displayTitle"},
            {SnippetRole, "snippet"},
            {TimeTextRole, "timeText"}};
}

// The shared bounds check of the row readers. The pointer goes into m_rows, so it must not be kept
// across setNotes().
const NoteCardModel::Row* NoteCardModel::rowAt(int row) const
{
    return row >= 0 && row < count() ? &m_rows[size_t(row)] : nullptr;
}

QString NoteCardModel::displayTitleAt(int row) const
{
    const Row* r = rowAt(row);
    if (!r)
        return QString();
    // The cache fields are mutable, so this const reader can fill them. An empty optional means
    // not computed yet, which keeps a computed empty text from being worked out again.
    if (!r->title)
        r->title = resolveNoteDisplayTitle(r->note.content, r->note.title);
    return *r->title;
}

QString NoteCardModel::snippetAt(int row) const
{
    const Row* r = rowAt(row);
    if (!r)
        return QString();
    if (!r->snippet)
        r->snippet = buildNoteSnippet(r->note.content);
    return *r->snippet;
}

QString NoteCardModel::timeTextAt(int row) const
{
    const Row* r = rowAt(row);
    if (!r)
        return QString();
    // The formatted text is cached with the row, and m_time decides both the source and the
    // prefix: a trashed row reads trashTime and starts with "删除于 ", an updated row shows
    // updateTime alone.
    if (!r->time) {
        const bool trashed = m_time == TimeShown::trashed;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(trashed ? r->note.trashTime : r->note.updateTime);
        r->time = (trashed ? QStringLiteral("删除于 ") : QString()) + ui::formatDateTime(at);
    }
    return *r->time;
}

QVariant NoteCardModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, which rowAt() turns into null.
    const Row* r = rowAt(index.row());
    if (!r || index.parent().isValid())
        return {};
    switch (role) {
    case NoteIdRole: return int(r->note.id);
    case DisplayTitleRole: return displayTitleAt(index.row());
    case SnippetRole: return snippetAt(index.row());
    case TimeTextRole: return timeTextAt(index.row());
    default: return {};
    }
}

std::optional<db::Note> NoteCardModel::noteAt(int row) const
{
    const Row* r = rowAt(row);
    return r ? std::optional<db::Note>(r->note) : std::nullopt;
}

// Scans the rows in order and returns a copy, so the result outlives a later setNotes().
std::optional<db::Note> NoteCardModel::noteById(qint64 id) const
{
    for (const Row& r : m_rows) {
        if (r.note.id == id)
            return r.note;
    }
    return std::nullopt;
}

void NoteCardModel::setNotes(const QList<db::Note>& notes)
{
    const int before = count();
    // Being local to a member function, Steps may call the model's protected begin and end
    // methods. Qt needs each change to m_rows to happen between such a pair, or views lose track
    // of their rows.
    struct Steps {
        NoteCardModel* m;
        void beginRemove(int i) { m->beginRemoveRows({}, i, i); }
        void endRemove() { m->endRemoveRows(); }
        void beginInsert(int first, int last) { m->beginInsertRows({}, first, last); }
        void insert(int i, const db::Note& n) { m->m_rows.insert(m->m_rows.begin() + i, Row{n, {}, {}, {}}); }
        void endInsert() { m->endInsertRows(); }
        // Qt reads the target as the row to insert before, counted before the move: bringing row 1
        // to position 3 takes a target of 4.
        void beginMove(int from, int to) { m->beginMoveRows({}, from, from, {}, to); }
        void endMove() { m->endMoveRows(); }
        // A fresh Row has empty caches, so the title, snippet and time of a changed note are
        // computed again on the next read.
        void assign(int i, const db::Note& n) { m->m_rows[size_t(i)] = Row{n, {}, {}, {}}; }
    };
    // Called with stored rows as well as incoming notes; both give the id as text, so id 42
    // becomes "42" on either side.
    auto keyOf = [](const auto& r) {
        if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Row>)
            return QString::number(r.note.id);
        else
            return QString::number(r.id);
    };
    // Compares the whole note, so a new updateTime alone already makes the row differ.
    auto same = [](const Row& r, const db::Note& n) { return r.note == n; };
    fw::replaceKeyedRows(this, m_rows, notes, keyOf, same, Steps{this});
    // Swapping 3 notes for 3 others changes rows but not the count, so nothing is emitted.
    if (count() != before)
        emit countChanged();
}

// ---- wishes -----------------------------------------------------------------------------

int WishCardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QHash<int, QByteArray> WishCardModel::roleNames() const
{
    return {{WishIdRole, "wishId"},         {ContentRole, "content"},           {IconNameRole, "iconName"},
            {RealizedRole, "realized"},     {AmountTextRole, "amountText"},     {DateTextRole, "dateText"},
            {TargetTextRole, "targetText"}, {DeadlineTextRole, "deadlineText"}, {DeadlineStatusRole, "deadlineStatus"}};
}

QVariant WishCardModel::data(const QModelIndex& index, int role) const
{
    // m_rows is indexed directly below, so negative and too large rows have to be turned away
    // first.
    if (index.parent().isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const WishCard& c = m_rows[index.row()];
    switch (role) {
    case WishIdRole: return c.id;
    case ContentRole: return c.content;
    case IconNameRole: return c.iconName;
    case RealizedRole: return c.realized;
    case AmountTextRole: return c.amountText;
    case DateTextRole: return c.dateText;
    case TargetTextRole: return c.targetText;
    case DeadlineTextRole: return c.deadlineText;
    // The scoped enum leaves as a plain int, which QML can compare with a number.
    case DeadlineStatusRole: return int(c.deadline);
    default: return {};
    }
}

std::optional<WishCard> WishCardModel::cardById(const QString& id) const
{
    for (const WishCard& c : m_rows) {
        if (c.id == id)
            return c;
    }
    return std::nullopt;
}

void WishCardModel::setCards(const QList<WishCard>& cards)
{
    const int before = count();
    struct Steps {
        WishCardModel* m;
        void beginRemove(int i) { m->beginRemoveRows({}, i, i); }
        void endRemove() { m->endRemoveRows(); }
        void beginInsert(int first, int last) { m->beginInsertRows({}, first, last); }
        void insert(int i, const WishCard& c) { m->m_rows.insert(i, c); }
        void endInsert() { m->endInsertRows(); }
        void beginMove(int from, int to) { m->beginMoveRows({}, from, from, {}, to); }
        void endMove() { m->endMoveRows(); }
        void assign(int i, const WishCard& c) { m->m_rows[i] = c; }
    };
    // The id is already a string and both sides are WishCard, so one plain lambda does where the
    // notes need a generic one.
    auto keyOf = [](const WishCard& c) { return c.id; };
    // The defaulted comparison covers every field, so a change in a derived text such as
    // deadlineText also updates the row.
    auto same = [](const WishCard& a, const WishCard& b) { return a == b; };
    fw::replaceKeyedRows(this, m_rows, cards, keyOf, same, Steps{this});
    if (count() != before)
        emit countChanged();
}

} // namespace zm::notebook

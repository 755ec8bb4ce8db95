// Replacing the rows of a list model by a new list matched by key, so that a
// row whose key stays keeps its delegate (and the list its scroll position):
// used by the list models whose rows come from a provider.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <type_traits>

namespace zm::fw {

// Replaces `rows` of `model` by `next`, matching by `keyOf`: rows whose key
// went are removed, new keys inserted at their place (a run of them at
// once, so a first fill is one insertion), kept keys whose row changed
// (`same` false) announced as changed, and kept keys out of place moved. A
// single row taken elsewhere, however far, is one move: at a row out of
// place, the longer of the two moves that mends it is made (the row itself
// to its new place, or the wanted row up to here).
//
// `steps` makes the model's protected calls: beginRemove(i), endRemove(),
// beginInsert(first, last), insert(i, next row) for each row of the range,
// endInsert(), assign(i, next row),
// beginMove(from, destination) (destination as beginMoveRows counts it),
// endMove(); the rows themselves are erased and rotated here.
template <typename Next, typename Rows, typename KeyOf, typename Same, typename Steps>
void replaceKeyedRows(QAbstractListModel* model, Rows& rows, const QList<Next>& next, KeyOf keyOf, Same same,
                      Steps steps)
{
    using Key = std::decay_t<decltype(keyOf(next.front()))>;
    // By iterator, which both std::vector and QList index with a signed count.
    auto at = [&rows](int k) -> decltype(*rows.begin()) { return *(rows.begin() + k); };
    QHash<Key, int> wanted;
    wanted.reserve(next.size());
    for (int i = 0; i < int(next.size()); ++i)
        wanted.insert(keyOf(next[i]), i);
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        if (!wanted.contains(keyOf(at(i)))) {
            steps.beginRemove(i);
            rows.erase(rows.begin() + i);
            steps.endRemove();
        }
    }
    QSet<Key> present;
    present.reserve(qsizetype(rows.size()));
    for (int k = 0; k < int(rows.size()); ++k)
        present.insert(keyOf(at(k)));
    auto moveRow = [&](int from, int to) {
        steps.beginMove(from, to > from ? to + 1 : to);
        if (to > from)
            std::rotate(rows.begin() + from, rows.begin() + from + 1, rows.begin() + to + 1);
        else
            std::rotate(rows.begin() + to, rows.begin() + from, rows.begin() + from + 1);
        steps.endMove();
    };
    // Each key is moved down at most once, so the walk ends.
    QSet<Key> movedDown;
    int i = 0;
    while (i < int(next.size())) {
        const Key key = keyOf(next[i]);
        if (i < int(rows.size()) && keyOf(at(i)) == key) {
            if (!same(at(i), next[i])) {
                steps.assign(i, next[i]);
                emit model->dataChanged(model->index(i), model->index(i));
            }
            ++i;
            continue;
        }
        if (!present.contains(key)) {
            // A run of new keys is one insertion (a first fill is one).
            int end = i + 1;
            while (end < int(next.size()) && !present.contains(keyOf(next[end])))
                ++end;
            steps.beginInsert(i, end - 1);
            for (int k = i; k < end; ++k)
                steps.insert(k, next[k]);
            steps.endInsert();
            i = end;
            continue;
        }
        int found = -1;
        for (int j = i + 1; j < int(rows.size()); ++j) {
            if (keyOf(at(j)) == key) {
                found = j;
                break;
            }
        }
        const Key here = keyOf(at(i));
        const int place = std::min(wanted.value(here), int(rows.size()) - 1);
        if (place - i > found - i && !movedDown.contains(here)) {
            movedDown.insert(here);
            moveRow(i, place);
            continue;
        }
        moveRow(found, i);
        ++i;
    }
}

} // namespace zm::fw

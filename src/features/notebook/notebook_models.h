// The long lists of the notebook screens as QML reads them: one row per note
// or wish, updated in place (a row whose id stays keeps its delegate and the
// list its scroll position; a changed row is announced as changed).
//
// NoteCardModel works out a row's title, preview and time text only when a
// delegate asks for it, so a list of long notes costs only the rows shown.
// WishCardModel takes finished cards (WishCard), made by WishesBodyNotifier.
#pragma once

#include "data/notebook/note_service.h"
#include "domain/notebook/wish_note_rules.h"
#include "ui/kit/qml_codes.h"

#include <QAbstractListModel>
#include <QSet>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace zm::notebook {

// The deadline states for QML as the singleton `WishDeadlineCodes`.
class WishDeadlineCodes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(WishDeadlineCodes)
    ZM_QML_CODE(unset, WishDeadlineStatus::unset)
    ZM_QML_CODE(upcoming, WishDeadlineStatus::upcoming)
    ZM_QML_CODE(dueToday, WishDeadlineStatus::dueToday)
    ZM_QML_CODE(overdue, WishDeadlineStatus::overdue)
    ZM_QML_CODE(realized, WishDeadlineStatus::realized)
};

class NoteCardModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a notebook view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The time a row shows: the last change (notes list) or the move to the
    // trash ("删除于 " + the time).
    enum class TimeShown { updated, trashed };
    enum Role { NoteIdRole = Qt::UserRole + 1, DisplayTitleRole, SnippetRole, TimeTextRole };

    explicit NoteCardModel(TimeShown time, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    // Replaces the notes, matching rows by id.
    void setNotes(const QList<db::Note>& notes);
    // The note at `row` (tests, actions); none outside the list.
    std::optional<db::Note> noteAt(int row) const;
    std::optional<db::Note> noteById(qint64 id) const;
    // The row's display title, preview and time text (also for tests).
    QString displayTitleAt(int row) const;
    QString snippetAt(int row) const;
    QString timeTextAt(int row) const;

signals:
    void countChanged();

private:
    struct Row {
        db::Note note;
        // Worked out on the first read.
        mutable std::optional<QString> title, snippet, time;
    };
    const Row* rowAt(int row) const;

    TimeShown m_time;
    std::vector<Row> m_rows;
};

// One wish card as the list shows it.
struct WishCard {
    QString id;
    QString content;
    QString iconName;
    bool realized = false;
    QString amountText; // "¥" + the amount
    QString dateText; // "实现于 …" or "创建于 …"
    QString targetText; // "目标 …", "" without one (or realized)
    QString deadlineText; // the chip, "" without one
    WishDeadlineStatus deadline = WishDeadlineStatus::unset;
    bool operator==(const WishCard&) const = default;
};

class WishCardModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a notebook view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        WishIdRole = Qt::UserRole + 1,
        ContentRole,
        IconNameRole,
        RealizedRole,
        AmountTextRole,
        DateTextRole,
        TargetTextRole,
        DeadlineTextRole,
        DeadlineStatusRole,
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    // Replaces the cards, matching rows by id.
    void setCards(const QList<WishCard>& cards);
    const QList<WishCard>& cards() const { return m_rows; }
    std::optional<WishCard> cardById(const QString& id) const;

signals:
    void countChanged();

private:
    QList<WishCard> m_rows;
};

} // namespace zm::notebook

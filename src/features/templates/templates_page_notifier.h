// The templates tab of the templates page ("/templates", QML
// `TemplatesPageNotifier`): every template of every book (the shared list
// with no restriction) as cards, narrowed by the page's book filter (a
// filter on a book that is gone reads as all books) and the application's
// type filter, in the order the last drag made until the list shows it
// (fw::OptimisticOrder; a drop among a filtered subset permutes only the
// shown templates among the slots they hold). Writes: one tap posts a record
// (a fresh command id per tap), the instant-save switch (a counter of the
// page's own in its payload, so every change is a command of its own),
// deletion and reordering; the first three keep the page busy, which blocks
// the others and drags.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/optimistic_order.h"
#include "features/framework/screen_inputs.h"
#include "features/templates/templates_public.h"
#include "features/templates/template_card_text.h"
#include "ui/kit/option_value.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace zm::templates {

// One card of the list.
class TemplateCard {
    Q_GADGET
    QML_VALUE_TYPE(templateCard)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(int type MEMBER type CONSTANT)
    Q_PROPERTY(bool autoSave MEMBER autoSave CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString summary MEMBER summary CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(QString amount MEMBER amount CONSTANT)
    Q_PROPERTY(QString categoryName MEMBER categoryName CONSTANT)
    Q_PROPERTY(QString categoryIcon MEMBER categoryIcon CONSTANT)
    Q_PROPERTY(QString parentIcon MEMBER parentIcon CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)

public:
    qint64 id = 0;
    int type = 0;
    bool autoSave = false;
    QString title, summary, detail, amount, categoryName, categoryIcon, parentIcon, color;

    friend bool operator==(const TemplateCard&, const TemplateCard&) = default;
};

struct TemplateCardList {
    Q_GADGET
    QML_FOREIGN(QList<zm::templates::TemplateCard>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::templates::TemplateCard)
};

// The cards as the list reads them, one row per template, updated in place
// by id: a kept card keeps its delegate, a dragged card is one move, so the
// list makes only the rows on screen and only once.
class TemplateCardModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the templates page's view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { CardRole = Qt::UserRole + 1, CardIdRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_cards.size()); }
    const QList<TemplateCard>& cards() const { return m_cards; }
    // Replaces the cards, matching them by id.
    void setCards(const QList<TemplateCard>& cards);
    // Moves the card at `from` to `to` (`to` counted without it) as one row
    // move; nothing for equal or out-of-range indexes.
    void moveCard(int from, int to);

signals:
    void countChanged();

private:
    QList<TemplateCard> m_cards;
};

class TemplatesPageNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The shown cards (`cardData` and `cardId` per row).
    Q_PROPERTY(zm::templates::TemplateCardModel* cardModel READ cardModel CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY cardsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY cardsChanged)
    // The list's key: changes with the filters, so the list is made again.
    Q_PROPERTY(QString listKey READ listKey NOTIFY cardsChanged)
    // The type filter: -1 for every type.
    Q_PROPERTY(int typeFilter READ typeFilter NOTIFY cardsChanged)
    // The book filter in effect (-1 for all), the pill's label and highlight.
    Q_PROPERTY(int effectiveBookFilter READ effectiveBookFilter NOTIFY cardsChanged)
    Q_PROPERTY(QString bookPillLabel READ bookPillLabel NOTIFY cardsChanged)
    // "全部账本" (-1) and every book.
    Q_PROPERTY(QList<zm::ui::OptionValue> bookFilterOptions READ bookFilterOptions NOTIFY cardsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit TemplatesPageNotifier(QObject* parent = nullptr);
    ~TemplatesPageNotifier() override;

    QList<TemplateCard> cards() const { return m_cardModel->cards(); }
    TemplateCardModel* cardModel() const { return m_cardModel; }
    bool loading() const { return m_loading; }
    QString errorMessage() const { return m_error; }
    QString listKey() const;
    int typeFilter() const;
    int effectiveBookFilter() const;
    QString bookPillLabel() const;
    QList<ui::OptionValue> bookFilterOptions() const;
    bool busy() const { return m_action.busy(); }

    // A type chip: -1 for "全部".
    Q_INVOKABLE void chooseType(int type);
    // The book filter's answer: -1 for all books.
    Q_INVOKABLE void chooseBook(int bookId);
    // Where "新建模板" goes: the book filter in effect (else the current
    // book) and the type filter as presets.
    Q_INVOKABLE QString createLocation() const;
    Q_INVOKABLE QString editLocation(qint64 templateId) const;
    // The editor closed: the category map is read again.
    Q_INVOKABLE void editorClosed();
    // "记一笔": posts a record now; "已通过模板生成账单".
    Q_INVOKABLE void applyInstant(qint64 templateId);
    // "秒记": turning it on runs the service's instant-posting checks.
    Q_INVOKABLE void toggleAutoSave(qint64 templateId, bool on);
    // After the confirmation; "已删除账单模板".
    Q_INVOKABLE void deleteTemplate(qint64 templateId);
    // A drop among the shown cards: `from` lands at `to` (counted without it).
    Q_INVOKABLE void moveCard(int from, int to);
    Q_INVOKABLE void retry();

    // The full order shown now (the optimistic order applied, unfiltered).
    QList<qint64> displayedOrder() const;

signals:
    void cardsChanged();
    void busyChanged();
    void message(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void rebuild();
    const db::RecordTemplate* templateOf(qint64 id) const;
    // The template's card: the one made before while the row (but for its
    // place) and the rows it names are unchanged; the reference is the
    // cache's, valid until the cache changes.
    const TemplateCard& cardOf(const db::RecordTemplate& t);
    QList<qint64> providerIds() const;
    QCoro::Task<> applyAsync(qint64 templateId);
    QCoro::Task<> toggleAsync(qint64 templateId, bool on);
    QCoro::Task<> deleteAsync(qint64 templateId);
    QCoro::Task<> reorderAsync(QList<qint64> ids);
    fw::AsyncAction::FailureHandler showFailure();

    std::vector<db::RecordTemplate> m_templates;
    QHash<qint64, size_t> m_templateIndex;
    struct CachedCard {
        db::RecordTemplate row;
        TemplateCard card;
    };
    QHash<qint64, CachedCard> m_cardCache;
    std::vector<db::AccountBook> m_books;
    TemplateCardMaps m_maps;
    std::optional<qint64> m_currentBookId;
    std::optional<int> m_typeFilter;
    qint64 m_bookFilter = -1;
    TemplateCardModel* m_cardModel;
    bool m_loading = true;
    QString m_error;
    qint64 m_reorderCounter = 0;
    qint64 m_toggleCounter = 0;
    fw::OptimisticOrder<qint64> m_order;
    fw::CommandIds m_autoSaveIds;
    fw::CommandIds m_deleteIds;
    fw::CommandIds m_reorderIds;
    fw::AsyncAction m_action;
};

} // namespace zm::templates

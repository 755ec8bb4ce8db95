// The wishes tab's state: the banner (counts and totals of both groups, the
// last summary kept while a new one loads or fails), the chosen group (open
// or realized; it survives a tab switch), one card model per group with
// the deadline chip worked out from the clock read when the cards are
// rebuilt (the database's, else the system's), and realize, reopen and
// delete, each under a fresh command id (delete after the screen's
// question). Brief messages arrive through `message`.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "features/notebook/notebook_models.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace zm::notebook {

class WishesBodyNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The group shown: the realized wishes (true) or the open ones.
    Q_PROPERTY(bool showRealized READ showRealized WRITE setShowRealized NOTIFY showRealizedChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listStateChanged)
    Q_PROPERTY(QString error READ error NOTIFY listStateChanged)
    Q_PROPERTY(QString unrealizedCountText READ unrealizedCountText NOTIFY summaryChanged)
    Q_PROPERTY(QString unrealizedTotalText READ unrealizedTotalText NOTIFY summaryChanged)
    Q_PROPERTY(QString realizedCountText READ realizedCountText NOTIFY summaryChanged)
    Q_PROPERTY(QString realizedTotalText READ realizedTotalText NOTIFY summaryChanged)
    Q_PROPERTY(zm::notebook::WishCardModel* openWishes READ openWishes CONSTANT)
    Q_PROPERTY(zm::notebook::WishCardModel* realizedWishes READ realizedWishes CONSTANT)

public:
    explicit WishesBodyNotifier(QObject* parent = nullptr);
    ~WishesBodyNotifier() override;

    bool showRealized() const { return m_showRealized; }
    void setShowRealized(bool realized);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QString unrealizedCountText() const;
    QString unrealizedTotalText() const;
    QString realizedCountText() const;
    QString realizedTotalText() const;
    WishCardModel* openWishes() const { return m_open; }
    WishCardModel* realizedWishes() const { return m_realized; }

    // "删除「" + the wish's content + "」后不可恢复。"
    Q_INVOKABLE QString deletePrompt(const QString& wishId) const;
    Q_INVOKABLE void realize(const QString& wishId);
    QCoro::Task<bool> realizeAsync(QString wishId);
    Q_INVOKABLE void reopen(const QString& wishId);
    QCoro::Task<bool> reopenAsync(QString wishId);
    Q_INVOKABLE void deleteWish(const QString& wishId);
    QCoro::Task<bool> deleteWishAsync(QString wishId);

    // The card of `wish` at `nowMs`.
    static WishCard cardOf(const db::Wish& wish, qint64 nowMs);

signals:
    void showRealizedChanged();
    void listStateChanged();
    void summaryChanged();
    void message(const QString& text);

private:
    void followInputs() override;
    void inputsChanged() override;
    qint64 nowMs() const;
    QCoro::Task<bool> runWrite(std::function<QCoro::Task<>(std::shared_ptr<WishService>)> write, QString done);

    bool m_showRealized = false;
    bool m_loading = true;
    QString m_error;
    WishSummary m_summary;
    WishCardModel* m_open;
    WishCardModel* m_realized;
    fw::AsyncAction m_action;
};

} // namespace zm::notebook

// The periodic rule list's state: the three state tabs with their live
// counts and the kept tab, one card per rule (title, amount, detail line,
// schedule line with the next due date, account issue), the skipped banner
// of the newest kept catch-up, and the screen's writes (catch-up, pause,
// resume, delete). Messages go out through `message`; navigation stays with
// the QML page.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "features/periodic/periodic_providers.h"
#include "ui/kit/option_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <span>

namespace zm::stats {
struct CategoryMeta;
}
namespace zm::ledger {
struct LabelAccount;
}
namespace zm::periodic {

// The account issue of a rule among all accounts: "关联账户已删除，暂停补记",
// "关联账户已隐藏或归档，暂停补记", or empty.
QString periodicAccountIssue(const db::RecordPeriod& rule, const std::vector<db::Asset>& accounts);

// The card of one rule.
struct PeriodicCard {
    Q_GADGET
    QML_VALUE_TYPE(periodicCard)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    // The rule's stored state (0 running, 1 ended, 2 disabled).
    Q_PROPERTY(int state MEMBER state CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString amount MEMBER amount CONSTANT)
    // "income", "expense" or "transfer".
    Q_PROPERTY(QString amountKind MEMBER amountKind CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(QString schedule MEMBER schedule CONSTANT)
    // "下次: <date>", empty when none.
    Q_PROPERTY(QString next MEMBER next CONSTANT)
    Q_PROPERTY(QString issue MEMBER issue CONSTANT)
    // The menu entries the state allows: value (the action) and label.
    Q_PROPERTY(QList<zm::ui::OptionValue> menu MEMBER menu CONSTANT)

public:
    qint64 id = 0;
    int state = 0;
    QString title;
    QString amount;
    QString amountKind;
    QString detail;
    QString schedule;
    QString next;
    QString issue;
    QList<ui::OptionValue> menu;

    friend bool operator==(const PeriodicCard&, const PeriodicCard&) = default;
};

// One state tab's list: loading until its first value, the read's error,
// the cards.
struct PeriodicPage {
    Q_GADGET
    QML_VALUE_TYPE(periodicPage)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    Q_PROPERTY(QList<zm::periodic::PeriodicCard> items MEMBER items CONSTANT)

public:
    bool loading = true;
    QString error;
    QList<PeriodicCard> items;

    friend bool operator==(const PeriodicPage&, const PeriodicPage&) = default;
};

struct PeriodicCardList {
    Q_GADGET
    QML_FOREIGN(QList<zm::periodic::PeriodicCard>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::periodic::PeriodicCard)
};
struct PeriodicPageList {
    Q_GADGET
    QML_FOREIGN(QList<zm::periodic::PeriodicPage>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::periodic::PeriodicPage)
};

// The card of one rule among the categories, accounts and books. Never fails.
PeriodicCard periodicCardOf(const db::RecordPeriod& rule, std::span<const stats::CategoryMeta> categories,
                            std::span<const ledger::LabelAccount> accounts, const std::vector<db::Asset>& assets,
                            const std::vector<db::AccountBook>& books);

// The transient text of a finished manual catch-up.
QString periodicCatchUpMessage(const CatchUpResult& result);

class PeriodicListNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The tabs: the kept tab and the titles with their counts.
    Q_PROPERTY(int tab READ tab NOTIFY tabsChanged)
    Q_PROPERTY(QStringList tabLabels READ tabLabels NOTIFY tabsChanged)
    Q_PROPERTY(QList<zm::periodic::PeriodicPage> pages READ pages NOTIFY pagesChanged)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY bannerChanged)
    Q_PROPERTY(bool syncing READ syncing NOTIFY syncingChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit PeriodicListNotifier(QObject* parent = nullptr);
    ~PeriodicListNotifier() override;

    int tab() const { return int(m_tab); }
    QStringList tabLabels() const { return m_tabLabels; }
    // Per state 0, 1, 2.
    QList<PeriodicPage> pages() const { return m_pages; }
    // Empty while the newest kept catch-up skipped nothing.
    QString bannerText() const { return m_banner; }
    bool syncing() const { return m_syncing; }
    bool busy() const { return m_action.busy(); }

    Q_INVOKABLE void selectTab(int tab);
    // A forced catch-up; with `notify` its outcome (or failure) goes out
    // through `message`. The first one is skipped while the start-up sync is
    // still pending when `initial` is set.
    Q_INVOKABLE void catchUp(bool notify, bool initial = false);
    Q_INVOKABLE void pause(int id);
    Q_INVOKABLE void resume(int id);
    Q_INVOKABLE void deleteRule(int id);

    QCoro::Task<> catchUpAsync(bool notify);
    QCoro::Task<> ruleActionAsync(QString action, qint64 id);

signals:
    // Each group's signal comes only when a value of the group changed.
    void tabsChanged();
    void pagesChanged();
    void bannerChanged();
    void syncingChanged();
    void busyChanged();
    void message(const QString& text);

private:
    void followInputs() override;
    void inputsChanged() override;
    void setSyncing(bool syncing);
    void setBanner(const QString& banner);

    qint64 m_tab = 0;
    QStringList m_tabLabels;
    QList<PeriodicPage> m_pages;
    QString m_banner;
    bool m_syncing = false;
    bool m_busyShown = false;
    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action{[this] {
        if (m_action.busy() != m_busyShown) {
            m_busyShown = m_action.busy();
            emit busyChanged();
        }
    }};
};

} // namespace zm::periodic

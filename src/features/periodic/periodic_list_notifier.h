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

#include <QCoro/QCoroTask>
#include <QVariantList>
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

// The card texts of one rule: id, state, title, amount, amountKind
// ("income", "expense", "transfer"), detail, schedule, next (empty when
// none), issue, and the menu entries [{value, label}].
QVariantMap periodicCardMap(const db::RecordPeriod& rule, std::span<const stats::CategoryMeta> categories,
                            std::span<const ledger::LabelAccount> accounts, const std::vector<db::Asset>& assets,
                            const std::vector<db::AccountBook>& books);

// The transient text of a finished manual catch-up.
QString periodicCatchUpMessage(const CatchUpResult& result);

class PeriodicListNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int tab READ tab NOTIFY changed)
    Q_PROPERTY(QStringList tabLabels READ tabLabels NOTIFY changed)
    Q_PROPERTY(QVariantList pages READ pages NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(bool syncing READ syncing NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit PeriodicListNotifier(QObject* parent = nullptr);
    ~PeriodicListNotifier() override;

    int tab() const { return int(m_tab); }
    QStringList tabLabels() const { return m_tabLabels; }
    // Per state 0, 1, 2: {loading, error, items}.
    QVariantList pages() const { return m_pages; }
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
    void changed();
    void message(const QString& text);

private:
    void followInputs() override;
    void inputsChanged() override;

    qint64 m_tab = 0;
    QStringList m_tabLabels;
    QVariantList m_pages;
    QString m_banner;
    bool m_syncing = false;
    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action{[this] { emit changed(); }};
};

} // namespace zm::periodic

#include "features/installment/installment_editor_notifier.h"
#include "core/local_zone.h"

#include "domain/entry/plain_amount.h"
#include "features/framework/account_picker_entry.h"
#include "features/framework/backup_sync.h"
#include "features/installment/installment_form.h"
#include "features/installment/installment_list_notifier.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

#include <algorithm>

namespace zm::installment {

namespace {

const QString kPlanMissing = QStringLiteral("分期计划不存在或已删除");

QString planDateText(qint64 ms) { return ui::formatDate(localZoneDateOf(ms)); }

// The form of the values the page sends.
InstallmentForm formOf(const QVariantMap& v)
{
    InstallmentForm f;
    f.name = v.value(QStringLiteral("name")).toString();
    f.principalText = v.value(QStringLiteral("principal")).toString();
    f.periodsText = v.value(QStringLiteral("periods")).toString();
    f.feeText = v.value(QStringLiteral("fee")).toString();
    f.feeWay = static_cast<FeeCharging>(v.value(QStringLiteral("feeWay")).toInt());
    f.rounding = static_cast<InstallmentRounding>(v.value(QStringLiteral("rounding")).toInt());
    f.remainder = static_cast<RemainderPeriod>(v.value(QStringLiteral("remainder")).toInt());
    f.accountId = v.value(QStringLiteral("accountId")).toLongLong();
    const double startMs = v.value(QStringLiteral("startMs")).toDouble();
    if (startMs > 0)
        f.startMs = qint64(startMs);
    f.bookId = v.value(QStringLiteral("bookId")).toLongLong();
    f.catId = v.value(QStringLiteral("catId")).toLongLong();
    f.principalCounted = v.value(QStringLiteral("cb")).toBool();
    f.interestCounted = v.value(QStringLiteral("ci")).toBool();
    f.excludeBudget = v.value(QStringLiteral("excludeBudget")).toBool();
    f.excludeExIn = v.value(QStringLiteral("excludeExIn")).toBool();
    for (const QVariant& tag : v.value(QStringLiteral("tags")).toList())
        f.tags << tag.toString();
    f.catchUpNow = v.value(QStringLiteral("catchUpNow")).toBool();
    return f;
}

} // namespace

QVariantMap installmentPreviewOf(const QList<InstallmentPeriodItem>& schedule, const QString& symbol)
{
    const qsizetype n = schedule.size();
    if (n == 0)
        return {};
    auto row = [&](const QString& label, const InstallmentPeriodItem& item) {
        QString amount = symbol + ui::formatMinor(item.totalMinor());
        if (item.feeMinor != 0)
            amount += QStringLiteral("（含手续费 %1%2）").arg(symbol, ui::formatMinor(item.feeMinor));
        return QVariantMap{{QStringLiteral("label"), label + QStringLiteral(" · ") + planDateText(item.dateMs)},
                           {QStringLiteral("amount"), amount}};
    };
    QVariantList rows{row(QStringLiteral("第 1 期"), schedule.front())};
    if (n >= 3)
        rows << row(n == 3 ? QStringLiteral("第 2 期") : QStringLiteral("第 2..%1 期").arg(n - 1), schedule.at(1));
    if (n >= 2)
        rows << row(QStringLiteral("第 %1 期").arg(n), schedule.back());
    BigInt principal = 0, fee = 0;
    for (const auto& item : schedule) {
        principal += item.principalMinor;
        fee += item.feeMinor;
    }
    return QVariantMap{
        {QStringLiteral("title"), QStringLiteral("还款计划预览（共 %1 期）").arg(n)},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("total"),
         QStringLiteral("合计应还 %1%2（本金 %1%3 + 手续费 %1%4）")
             .arg(symbol, ui::formatMinor(principal + fee), ui::formatMinor(principal), ui::formatMinor(fee))},
    };
}

InstallmentEditorNotifier::InstallmentEditorNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

InstallmentEditorNotifier::~InstallmentEditorNotifier() { m_action.ownerGone(); }

void InstallmentEditorNotifier::setPlanId(int id)
{
    if (m_planId == id)
        return;
    m_planId = id;
    if (m_planId > 0)
        inputs().follow(installmentRowProvider(m_planId));
    inputsChanged();
}

void InstallmentEditorNotifier::followInputs()
{
    inputs().follow(booksProvider);
    inputs().follow(assetsProvider);
    inputs().follow(tagsProvider);
    if (m_planId > 0)
        inputs().follow(installmentRowProvider(m_planId));
}

void InstallmentEditorNotifier::inputsChanged()
{
    m_currentBook = inputs().currentBookId().value_or(ledger::kDefaultBookId);
    m_books.clear();
    for (const db::AccountBook& b : inputs().valueOf(booksProvider).value_or(std::vector<db::AccountBook>{}))
        m_books << QVariantMap{{QStringLiteral("value"), b.id}, {QStringLiteral("label"), b.name}};
    m_assetRows = inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>{});
    m_accounts.clear();
    for (const db::Asset& a : m_assetRows) {
        if (a.status != ledger::kAccountActive || a.type == ledger::kLoanAccountType)
            continue;
        m_accounts << accountSelectOption(a);
    }
    m_tags.clear();
    for (const db::Tag& t : inputs().valueOf(tagsProvider).value_or(std::vector<db::Tag>{})) {
        if (t.parent != 1)
            m_tags << QVariantMap{{QStringLiteral("value"), t.tagId},
                                  {QStringLiteral("label"), QStringLiteral("#") + t.name},
                                  {QStringLiteral("hidden"), t.hidden},
                                  {QStringLiteral("tileKey"), QStringLiteral("installment_tag_%1").arg(t.tagId)}};
    }
    m_loadError = inputs().errorMessage();
    const bool listsReady = inputs().valueOf(booksProvider) && inputs().valueOf(assetsProvider);
    if (m_planId <= 0) {
        m_loading = !listsReady && m_loadError.isEmpty();
    } else if (m_loading && container()) {
        const fw::ProviderSnapshot s = container()->snapshot(installmentRowProvider(m_planId), false);
        if (s.status == fw::ProviderStatus::error) {
            m_loadError = s.errorMessage;
            m_loading = false;
        } else if (s.hasValue && listsReady) {
            m_loading = false;
            const auto row = fw::detail::fromVariant<std::optional<db::Installment>>(s.value);
            if (!row) {
                m_loadError = kPlanMissing;
            } else {
                try {
                    const InstallmentExtra extra = InstallmentExtra::parse(row->exi);
                    QVariantList tags;
                    for (const QString& id : parseInstallmentTags(row->tags))
                        tags << id;
                    m_initial = QVariantMap{{QStringLiteral("name"), row->name},
                                            {QStringLiteral("bookId"), row->bookId},
                                            {QStringLiteral("catId"), row->catId},
                                            {QStringLiteral("accountId"), row->assetId},
                                            {QStringLiteral("cb"), extra.principalCounted()},
                                            {QStringLiteral("ci"), extra.interestCounted()},
                                            {QStringLiteral("excludeBudget"), row->excludeBudget},
                                            {QStringLiteral("excludeExIn"), row->excludeExIn},
                                            {QStringLiteral("tags"), tags}};
                    m_plan = row;
                    emit initialChanged();
                } catch (...) {
                    m_loadError = failureMessageOf(std::current_exception());
                }
            }
        }
    }
    emit changed();
}

QVariantList InstallmentEditorNotifier::categoryOptions(int bookId, int keepId)
{
    QVariantList out{QVariantMap{{QStringLiteral("value"), -1},
                                 {QStringLiteral("label"), QStringLiteral("不选分类（账单分期）")},
                                 {QStringLiteral("tileKey"), QStringLiteral("installment_category_none")}}};
    inputs().follow(categoriesProvider(bookId));
    const auto cats = inputs().valueOf(categoriesProvider(bookId)).value_or(std::vector<db::RecordCategory>{});
    QHash<qint64, QString> names;
    for (const auto& c : cats)
        names.insert(c.id, c.name);
    auto option = [&](const db::RecordCategory& c) {
        const QString label =
            c.parentCatId == -1 ? c.name : names.value(c.parentCatId) + QStringLiteral(" · ") + c.name;
        return QVariantMap{{QStringLiteral("value"), c.id},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("tileKey"), QStringLiteral("installment_category_%1").arg(c.id)}};
    };
    bool kept = keepId == -1;
    for (const auto& top : cats) {
        if (top.type != 0 || top.parentCatId != -1 || (top.isHide && top.id != keepId))
            continue;
        out << option(top);
        kept = kept || top.id == keepId;
        for (const auto& child : cats) {
            if (child.parentCatId == top.id && child.type == 0 && (!child.isHide || child.id == keepId)) {
                out << option(child);
                kept = kept || child.id == keepId;
            }
        }
    }
    if (!kept) {
        for (const auto& c : cats) {
            if (c.id == keepId && c.type == 0)
                out << option(c);
        }
    }
    return out;
}

QVariantMap InstallmentEditorNotifier::accountInfo(int accountId) const
{
    const db::Asset* account = nullptr;
    for (const db::Asset& a : m_assetRows) {
        if (a.id == accountId)
            account = &a;
    }
    const QString code =
        ledger::normalizeCurrency(account ? account->currency : std::nullopt).value_or(ledger::kAnchorCurrency);
    return QVariantMap{
        {QStringLiteral("code"), code},
        {QStringLiteral("prefix"), code == ledger::kAnchorCurrency ? QStringLiteral("¥ ") : code + QLatin1Char(' ')},
        {QStringLiteral("symbol"), installmentCurrencySymbol(code)},
        {QStringLiteral("credit"), account && account->type == ledger::kCreditAccountType},
        {QStringLiteral("name"), account ? account->name : QStringLiteral("账户已删除")}};
}

QVariantMap InstallmentEditorNotifier::preview(const QString& principal, const QString& periods, const QString& fee,
                                               int feeWay, int rounding, int remainder, double startMs,
                                               int accountId) const
{
    if (startMs <= 0)
        return {};
    try {
        const Money p = entry::parsePlainAmount(principal);
        const Money f = entry::parsePlainAmount(fee);
        const qint64 n = installmentPeriodsOf(periods);
        if (p.units() <= 0 || f.units() < 0 || n < 1 || n > 360)
            return {};
        const auto schedule = buildInstallmentSchedule(static_cast<InstallmentRounding>(rounding), f.units(),
                                                       static_cast<FeeCharging>(feeWay), n, p.units(),
                                                       static_cast<RemainderPeriod>(remainder), qint64(startMs));
        return installmentPreviewOf(schedule, accountInfo(accountId).value(QStringLiteral("symbol")).toString());
    } catch (...) {
        return {};
    }
}

QVariantMap InstallmentEditorNotifier::readonlySummary() const
{
    if (!m_plan)
        return {};
    const QVariantMap info = accountInfo(int(m_plan->assetId));
    const QString symbol = info.value(QStringLiteral("symbol")).toString();
    return QVariantMap{
        {QStringLiteral("amounts"),
         QStringLiteral("总本金 %1%2 · 共 %3 期 · 手续费 %1%4")
             .arg(symbol, ui::formatMinor(m_plan->principalMinor))
             .arg(m_plan->periods)
             .arg(ui::formatMinor(m_plan->chargeMinor))},
        {QStringLiteral("account"),
         QStringLiteral("账户: %1 · 首期: %2")
             .arg(info.value(QStringLiteral("name")).toString(), planDateText(m_plan->startDate))},
    };
}

void InstallmentEditorNotifier::save(const QVariantMap& values)
{
    if (m_action.busy())
        return;
    saveAsync(values);
}

QCoro::Task<> InstallmentEditorNotifier::saveAsync(QVariantMap v)
{
    fw::ProviderContainer* c = container();
    if (!c)
        co_return;
    m_error.clear();
    std::function<QCoro::Task<>()> body = [this, c, v]() -> QCoro::Task<> {
        std::shared_ptr<InstallmentService> s = co_await m_action.step(c->read(installmentServiceProvider));
        const InstallmentFormOutcome outcome = draftOf(formOf(v), m_planId);
        if (outcome.kind == InstallmentFormOutcome::Kind::refused)
            throw Failure(outcome.code, outcome.message);
        const QString commandId = m_commandIds.forPayload(outcome.payload);
        qint64 id = m_planId;
        if (outcome.kind == InstallmentFormOutcome::Kind::create)
            id = co_await m_action.step(s->createInstallment(commandId, outcome.draft));
        else
            co_await m_action.step(s->updateInstallment(commandId, outcome.update));
        co_await m_action.step(syncDesktopWidgetsBestEffort(c));
        emit saved(int(id));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        m_action.clearError();
        m_error = failureMessageOf(e);
        emit changed();
    };
    co_await m_action.run(std::move(body), std::move(failed));
}

} // namespace zm::installment

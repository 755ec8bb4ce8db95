/*
 * Feeds a QML instalment page with option lists, plan state and a schedule preview, and turns the
 * submitted form into a service call. Input changes go through inputsChanged, which rebuilds the
 * cached members and ends in announce; that compares the new state with the last one shown and
 * signals only the groups that differ. The cached asset rows also serve accountInfo, and through
 * it the preview and the read-only summary. A save runs inside m_action: draftOf decides between
 * create, edit and refusal, and the result comes back as saved or as error text.
 */
#include "features/installment/installment_editor_notifier.h"
#include "core/local_zone.h"

#include "domain/entry/plain_amount.h"
#include "features/framework/account_picker_entry.h"
#include "features/backup/backup_public.h"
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
InstallmentForm formOf(const InstallmentFormValue& v)
{
    InstallmentForm f;
    f.name = v.name;
    f.principalText = v.principal;
    f.periodsText = v.periods;
    f.feeText = v.fee;
    f.feeWay = static_cast<FeeCharging>(v.feeWay);
    f.rounding = static_cast<InstallmentRounding>(v.rounding);
    f.remainder = static_cast<RemainderPeriod>(v.remainder);
    f.accountId = v.accountId;
    // With 0 or less, startMs stays empty, and draftOf then refuses a new plan for want of a first
    // date. An edit does not read it.
    if (v.startMs > 0)
        f.startMs = qint64(v.startMs);
    f.bookId = v.bookId;
    f.catId = v.catId;
    f.principalCounted = v.cb;
    f.interestCounted = v.ci;
    f.excludeBudget = v.excludeBudget;
    f.excludeExIn = v.excludeExIn;
    f.tags = v.tags;
    f.catchUpNow = v.catchUpNow;
    return f;
}

} // namespace

InstallmentPreview installmentPreviewOf(const QList<InstallmentPeriodItem>& schedule, const QString& symbol)
{
    InstallmentPreview out;
    const qsizetype n = schedule.size();
    if (n == 0)
        return out;
    auto row = [&](const QString& label, const InstallmentPeriodItem& item) {
        QString amount = symbol + ui::formatMinor(item.totalMinor());
        if (item.feeMinor != 0)
            amount += QStringLiteral("（含手续费 %1%2）").arg(symbol, ui::formatMinor(item.feeMinor));
        out.rowLabels << label + QStringLiteral(" · ") + planDateText(item.dateMs);
        out.rowAmounts << amount;
    };
    row(QStringLiteral("第 1 期"), schedule.front());
    // The middle row stands for periods 2 to n-1 but carries the date and amount of period 2. For
    // n = 12 its label is "第 2..11 期", for n = 3 just "第 2 期"; for n = 2 it is left out, because
    // the last row already is period 2.
    if (n >= 3)
        row(n == 3 ? QStringLiteral("第 2 期") : QStringLiteral("第 2..%1 期").arg(n - 1), schedule.at(1));
    if (n >= 2)
        row(QStringLiteral("第 %1 期").arg(n), schedule.back());
    // The totals run over the whole schedule, not just over the rows shown.
    BigInt principal = 0, fee = 0;
    for (const auto& item : schedule) {
        principal += item.principalMinor;
        fee += item.feeMinor;
    }
    out.shown = true;
    out.title = QStringLiteral("还款计划预览（共 %1 期）").arg(n);
    out.total = QStringLiteral("合计应还 %1%2（本金 %1%3 + 手续费 %1%4）")
                    .arg(symbol, ui::formatMinor(principal + fee), ui::formatMinor(principal), ui::formatMinor(fee));
    return out;
}

InstallmentEditorNotifier::InstallmentEditorNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

// The lambdas of a save capture this and may still be waiting in a co_await when the page closes,
// so the action has to hear that its owner is going.
InstallmentEditorNotifier::~InstallmentEditorNotifier() { m_action.ownerGone(); }

void InstallmentEditorNotifier::setPlanId(int id)
{
    if (m_planId == id)
        return;
    m_planId = id;
    // followInputs covers only an id that is set before it runs; one set later has to be followed
    // here.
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

// Rebuilds every list from the current values, since the call does not say which input changed. A
// provider without a value yet counts as an empty list, and m_loading is what tells "not there
// yet" from "none".
void InstallmentEditorNotifier::inputsChanged()
{
    m_currentBook = inputs().currentBookId().value_or(ledger::kDefaultBookId);
    m_books.clear();
    for (const db::AccountBook& b : inputs().valueOf(booksProvider).value_or(std::vector<db::AccountBook>{}))
        m_books << ui::OptionValue{.value = b.id, .label = b.name, .subtitle = {}, .tileKey = {}};
    m_assetRows = inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>{});
    m_accounts.clear();
    for (const db::Asset& a : m_assetRows) {
        // Only the picker leaves these accounts out. m_assetRows keeps them, so accountInfo can
        // still name the account of a stored plan after it has become inactive.
        if (a.status != ledger::kAccountActive || a.type == ledger::kLoanAccountType)
            continue;
        m_accounts << accountPickerEntry(a);
    }
    m_tags.clear();
    for (const db::Tag& t : inputs().valueOf(tagsProvider).value_or(std::vector<db::Tag>{})) {
        // Hidden tags are passed on with their flag rather than dropped, so the page can go on
        // showing one that the plan carries.
        if (t.parent != 1)
            m_tags << InstallmentTagOption{.value = t.tagId,
                                           .label = QStringLiteral("#") + t.name,
                                           .tileKey = QStringLiteral("installment_tag_%1").arg(t.tagId),
                                           .hidden = bool(t.hidden)};
    }
    m_loadError = inputs().errorMessage();
    // Tags are not waited for: the form counts as loaded without them, and they reach the page
    // through a later listsChanged.
    const bool listsReady = inputs().valueOf(booksProvider) && inputs().valueOf(assetsProvider);
    if (m_planId <= 0) {
        // An error ends the loading state too, so the page can show it instead of waiting on.
        m_loading = !listsReady && m_loadError.isEmpty();
    } else if (m_loading && container()) {
        // This branch runs only while m_loading is set, and nothing sets it again. The stored row
        // is therefore taken over once, and a later change to it does not replace the values the
        // page started from.
        const fw::ProviderSnapshot s = container()->snapshot(installmentRowProvider(m_planId), false);
        if (s.status == fw::ProviderStatus::error) {
            m_loadError = s.errorMessage;
            m_loading = false;
        } else if (s.hasValue && listsReady) {
            m_loading = false;
            const auto row = fw::detail::fromVariant<std::optional<db::Installment>>(s.value);
            // An empty optional means the read worked but found no such plan, which is a different
            // case from the read error above.
            if (!row) {
                m_loadError = kPlanMissing;
            } else {
                try {
                    const InstallmentExtra extra = InstallmentExtra::parse(row->exi);
                    // Only the editable values are filled in. Principal, periods, fee and first
                    // date keep their defaults here, as readonlySummary shows them from m_plan.
                    InstallmentFormValue initial;
                    initial.name = row->name;
                    initial.bookId = int(row->bookId);
                    initial.catId = int(row->catId);
                    initial.accountId = int(row->assetId);
                    initial.cb = extra.principalCounted();
                    initial.ci = extra.interestCounted();
                    initial.excludeBudget = row->excludeBudget;
                    initial.excludeExIn = row->excludeExIn;
                    initial.tags = parseInstallmentTags(row->tags);
                    // Both members are set after everything that may throw, so a Failure while
                    // parsing leaves planLoaded() false and shows its message instead.
                    m_initial = initial;
                    m_plan = row;
                    // Comes before announce, so the values are in place when progressChanged
                    // reports the plan as loaded.
                    emit initialChanged();
                } catch (const Failure&) {
                    m_loadError = failureMessageOf(std::current_exception());
                }
            }
        }
    }
    announce();
}

// Also called by m_action through the callback given to it in the header, which is how a change of
// busy reaches the page.
void InstallmentEditorNotifier::announce()
{
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QString(); };
    Shown now{.progress = {QString::number(m_planId), flag(loading()), flag(planLoaded()), flag(busy()), error()},
              .books = m_books,
              .accounts = m_accounts,
              .tags = m_tags,
              .currentBook = m_currentBook,
              .categories = {}};
    // Each category becomes one line of text, so a rename, a move or a change of visibility shows
    // up as a plain string difference: "1|5|Food|0|-1|0" turns into "1|5|Food|0|-1|1" when it is
    // hidden. The page needs listsChanged for this, because categoryOptions is a method and has no
    // notify signal of its own.
    for (int book : m_askedBooks) {
        for (const db::RecordCategory& c :
             inputs().valueOf(categoriesProvider(book)).value_or(std::vector<db::RecordCategory>{}))
            now.categories << QStringLiteral("%1|%2|%3|%4|%5|%6")
                                  .arg(book)
                                  .arg(c.id)
                                  .arg(c.name)
                                  .arg(c.type)
                                  .arg(c.parentCatId)
                                  .arg(c.isHide ? 1 : 0);
    }
    const bool first = !m_shown;
    const Shown before = first ? Shown{} : *m_shown;
    // Stored before the signals go out, so a slot that leads back into announce compares with the
    // new state and does not signal the same change again.
    m_shown = now;
    if (first || now.progress != before.progress)
        emit progressChanged();
    if (first || now.books != before.books || now.accounts != before.accounts || now.tags != before.tags
        || now.currentBook != before.currentBook || now.categories != before.categories)
        emit listsChanged();
}

QList<ui::OptionValue> InstallmentEditorNotifier::categoryOptions(int bookId, int keepId)
{
    QList<ui::OptionValue> out{ui::OptionValue{.value = -1,
                                               .label = QStringLiteral("不选分类（账单分期）"),
                                               .subtitle = {},
                                               .tileKey = QStringLiteral("installment_category_none")}};
    // The first call for a book may find no categories yet and then offers only the "none" option.
    // Following the provider and remembering the book lets announce notice their arrival and
    // prompt the page to ask again.
    inputs().follow(categoriesProvider(bookId));
    m_askedBooks.insert(bookId);
    const auto cats = inputs().valueOf(categoriesProvider(bookId)).value_or(std::vector<db::RecordCategory>{});
    QHash<qint64, QString> names;
    for (const auto& c : cats)
        names.insert(c.id, c.name);
    // A child is labelled with its parent, as in "Food · Lunch". The names come from all rows, so
    // a hidden parent is still named.
    auto option = [&](const db::RecordCategory& c) {
        const QString label =
            c.parentCatId == -1 ? c.name : names.value(c.parentCatId) + QStringLiteral(" · ") + c.name;
        return ui::OptionValue{.value = c.id,
                               .label = label,
                               .subtitle = {},
                               .tileKey = QStringLiteral("installment_category_%1").arg(c.id)};
    };
    bool kept = keepId == -1;
    for (const auto& top : cats) {
        // A hidden top category is skipped together with its children, unless it is keepId itself.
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
    // Catches a kept category the nested loops did not reach, such as a child of a hidden parent.
    // An id that is not among the book's categories adds nothing.
    if (!kept) {
        for (const auto& c : cats) {
            if (c.id == keepId && c.type == 0)
                out << option(c);
        }
    }
    return out;
}

InstallmentAccountInfo InstallmentEditorNotifier::accountInfo(int accountId) const
{
    const db::Asset* account = nullptr;
    for (const db::Asset& a : m_assetRows) {
        if (a.id == accountId)
            account = &a;
    }
    InstallmentAccountInfo info;
    // A missing account, or a currency that cannot be normalised, falls back to the anchor
    // currency.
    info.code = ledger::normalizeCurrency(account ? account->currency : std::nullopt).value_or(ledger::kAnchorCurrency);
    info.prefix = info.code == ledger::kAnchorCurrency ? QStringLiteral("¥ ") : info.code + QLatin1Char(' ');
    info.symbol = installmentCurrencySymbol(info.code);
    info.credit = account && account->type == ledger::kCreditAccountType;
    info.name = account ? account->name : QStringLiteral("账户已删除");
    return info;
}

InstallmentPreview InstallmentEditorNotifier::preview(const QString& principal, const QString& periods,
                                                      const QString& fee, int feeWay, int rounding, int remainder,
                                                      double startMs, int accountId) const
{
    if (startMs <= 0)
        return {};
    try {
        const Money p = entry::parsePlainAmount(principal);
        const Money f = entry::parsePlainAmount(fee);
        const qint64 n = installmentPeriodsOf(periods);
        // Checked before the schedule is built. Text that is no whole number arrives as n = 0 and
        // stops here; a fee of 0 is allowed.
        if (p.units() <= 0 || f.units() < 0 || n < 1 || n > 360)
            return {};
        const auto schedule = buildInstallmentSchedule(static_cast<InstallmentRounding>(rounding), f.units(),
                                                       static_cast<FeeCharging>(feeWay), n, p.units(),
                                                       static_cast<RemainderPeriod>(remainder), qint64(startMs));
        return installmentPreviewOf(schedule, accountInfo(accountId).symbol);
    } catch (const Failure&) {
        // An incomplete form has no preview.
        return {};
    }
}

InstallmentPlanSummary InstallmentEditorNotifier::readonlySummary() const
{
    InstallmentPlanSummary out;
    if (!m_plan)
        return out;
    const InstallmentAccountInfo info = accountInfo(int(m_plan->assetId));
    // The first arg call takes two values and fills both uses of %1 as well as %2; the next two
    // calls then fill the lowest marker left, %3 and then %4. Their order therefore matters.
    out.amounts = QStringLiteral("总本金 %1%2 · 共 %3 期 · 手续费 %1%4")
                      .arg(info.symbol, ui::formatMinor(m_plan->principalMinor))
                      .arg(m_plan->periods)
                      .arg(ui::formatMinor(m_plan->chargeMinor));
    // Both values go into one arg call, so a "%2" inside an account name is not taken for a
    // marker.
    out.account = QStringLiteral("账户: %1 · 首期: %2").arg(info.name, planDateText(m_plan->startDate));
    return out;
}

void InstallmentEditorNotifier::save(const InstallmentFormValue& values)
{
    // A second press during a running save is dropped, not queued.
    if (m_action.busy())
        return;
    saveAsync(values);
}

// Takes the form by value, because save returns at the first suspension and a reference to its
// argument could dangle.
QCoro::Task<> InstallmentEditorNotifier::saveAsync(InstallmentFormValue v)
{
    fw::ProviderContainer* c = container();
    if (!c)
        co_return;
    m_error.clear();
    // The captures live in the function object and not in the coroutine's frame, so it is moved
    // into run, which must keep it until the body has finished.
    std::function<QCoro::Task<>()> body = [this, c, v]() -> QCoro::Task<> {
        std::shared_ptr<InstallmentService> s = co_await m_action.step(c->read(installmentServiceProvider));
        const InstallmentFormOutcome outcome = draftOf(formOf(v), m_planId);
        // Thrown so that a refused form and a failed service call reach the page by the same path,
        // the handler below.
        if (outcome.kind == InstallmentFormOutcome::Kind::refused)
            throw Failure(outcome.code, outcome.message);
        const QString commandId = m_commandIds.forPayload(outcome.payload);
        // An edit reports the id it already has; a create replaces it with the one the service
        // returns.
        qint64 id = m_planId;
        if (outcome.kind == InstallmentFormOutcome::Kind::create)
            id = co_await m_action.step(s->createInstallment(commandId, outcome.draft));
        else
            co_await m_action.step(s->updateInstallment(commandId, outcome.update));
        emit saved(int(id));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        // The text is kept in m_error instead, which error() prefers to a load error. It is part
        // of the progress group, hence the announce.
        m_action.clearError();
        m_error = failureMessageOf(e);
        announce();
    };
    co_await m_action.run(std::move(body), std::move(failed));
}

} // namespace zm::installment

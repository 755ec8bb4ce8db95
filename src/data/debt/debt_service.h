// DebtService: the writer of loans. It creates and edits loan accounts,
// records repayments (collections), interest and added principal as ledger
// records, edits and deletes single loan records, settles a loan by hand,
// reopens and recalibrates it, and deletes it with all its records. Every
// operation is one idempotent command in one transaction: the funding
// accounts move through the ledger's net effects, and the loan's own
// balance, status and loan_info only through saveLoanRecompute
// (data/debt/loan_balance.h). The service holds only the database.
//
// One static `…Command` per operation builds the command value; callers
// holding a connection run it with runCommandIn, the awaited methods run it
// on the writer. Refusals are Failure(validation) with the messages below,
// except "借贷流水不存在或已删除" (conflict); a failed command writes nothing.
//
// Loan records are inserted directly (no record save); a command reads the
// currency rows once and checks each currency it needs, the funding
// account's as well, against them.
#pragma once

#include "core/money.h"
#include "data/command/command.h"
#include "data/db/database.h"
#include "domain/account/account_overview.h"

#include <QCoro/QCoroTask>

#include <QList>

#include <memory>
#include <optional>

namespace zm::debt {

// A new loan as the editor sends it.
struct DebtDraft {
    qint64 subType = ledger::kLoanSubTypeLent;
    QString name; // as typed; trimmed when stored
    Money principal = Money::zero(); // in the loan currency
    qint64 bookId = 1; // fallback book when bookIds is empty
    QList<qint64> bookIds; // chosen books; the first gets the record
    qint64 startDateMs = 0;
    qint64 endDateMs = -1; // -1: none
    qint64 fundingAccountId = -1; // -1: none
    std::optional<Money> fundingAmount; // in the funding account's currency
    bool counted = true;
    std::optional<QString> currency; // none: CNY
    QString remark;
};

// The descriptive data of an existing loan.
struct DebtEdit {
    qint64 debtId = 0;
    QString name;
    qint64 startDateMs = 0;
    qint64 endDateMs = -1;
    bool counted = true;
    QString remark;
    QList<qint64> bookIds;
};

// A repayment (collection) and/or interest on one loan.
struct DebtRepayment {
    qint64 debtId = 0;
    qint64 bookId = 1;
    Money principal = Money::zero(); // loan currency, 0 allowed
    Money interest = Money::zero(); // loan currency, 0 allowed
    std::optional<Money> discount; // funding currency
    qint64 fundingAccountId = -1;
    bool excludeInterestFromBudget = false;
    qint64 recordTimeMs = 0;
    QString remark;
};

// More principal on one loan.
struct DebtPrincipalAddition {
    qint64 debtId = 0;
    Money amount = Money::zero(); // loan currency
    qint64 bookId = 1;
    qint64 fundingAccountId = -1;
    qint64 recordTimeMs = 0;
    QString remark;
};

// A new amount, funding account, discount and remark of one loan record.
struct DebtRecordEdit {
    QString recordId;
    Money amount = Money::zero(); // loan currency
    std::optional<Money> discount;
    qint64 fundingAccountId = -1;
    QString remark;
};

class DebtService {
public:
    explicit DebtService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // ---- commands (the journal stores the loan id, or the record id) ----

    // "debt-create-v1". Checks in order: sub-type ("借贷类型无效"), name
    // ("借贷对象名称须为 1–50 字"), principal above 0 ("本金金额须大于 0"),
    // end not before start ("到期日期不能早于借款日期"), remark ("备注过长"),
    // books ("账本不存在"), rates ("缺少币种汇率：", "币种汇率无效："), then
    // the funding account and amounts. Result: the new loan id.
    static Command createDebtCommand(const DebtDraft& draft);
    // "debt-update-v1": name, remark, counted flag, dates and books; no
    // recompute. Fails with "借贷项目不存在" and the checks of create.
    static Command updateDebtCommand(const DebtEdit& edit);
    // "debt-repay-v1": a repayment (collection) record at time + 1 ms and an
    // interest record at time + 2 ms, each only when its amount is not 0.
    // Result: the repayment's record id, else the interest's.
    static Command recordRepaymentCommand(const DebtRepayment& repayment);
    // "debt-add-principal-v1": one principal record at time + 1 ms. Result:
    // its record id. Refused on a settled loan.
    static Command addPrincipalCommand(const DebtPrincipalAddition& addition);
    // "debt-update-record-v1". Result: the record id.
    static Command updateDebtRecordCommand(const DebtRecordEdit& edit);
    // "debt-delete-record-v1": reverses the record's balance effects and
    // deletes it with its tag links. Result: the record id.
    static Command deleteDebtRecordCommand(const QString& recordId);
    // "debt-recalibrate-v1", "debt-manual-settle-v1", "debt-reopen-v1",
    // "debt-delete-project-v1". Result: the loan id.
    static Command recalibrateDebtCommand(qint64 debtId);
    static Command settleDebtCommand(qint64 debtId);
    static Command reopenDebtCommand(qint64 debtId);
    static Command deleteDebtCommand(qint64 debtId);

    // ---- awaited forms ----

    QCoro::Task<qint64> createDebt(QString commandId, DebtDraft draft);
    QCoro::Task<> updateDebt(QString commandId, DebtEdit edit);
    QCoro::Task<QString> recordRepayment(QString commandId, DebtRepayment repayment);
    QCoro::Task<QString> addPrincipal(QString commandId, DebtPrincipalAddition addition);
    QCoro::Task<> updateDebtRecord(QString commandId, DebtRecordEdit edit);
    QCoro::Task<> deleteDebtRecord(QString commandId, QString recordId);
    QCoro::Task<> recalibrateDebt(QString commandId, qint64 debtId);
    QCoro::Task<> settleDebt(QString commandId, qint64 debtId);
    QCoro::Task<> reopenDebt(QString commandId, qint64 debtId);
    QCoro::Task<> deleteDebt(QString commandId, qint64 debtId);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::debt

import QtQuick
import QtTest
import Zorvelmoor.Ui

// The singleton RecordTypes gives QML the stored code of every record type
// under the enumerator's name, so screens never compare against bare numbers.
TestCase {
    name: "RecordTypes"

    function test_everyTypeHasItsStoredCode() {
        const expected = [
            ["expense", 0], ["income", 1], ["transfer", 2], ["reimbursableExpense", 3],
            ["balanceAdjustment", 4], ["borrowing", 5], ["lending", 6], ["repayment", 7],
            ["collection", 8], ["advanceIncome", 9], ["loanInterest", 10],
            ["reimbursementDifference", 11], ["fee", 12], ["billInstallment", 13],
            ["installmentPrincipal", 14], ["reimbursementReceipt", 15], ["advanceExpense", 16],
            ["depositInterest", 17]
        ]
        for (let i = 0; i < expected.length; ++i)
            compare(RecordTypes[expected[i][0]], expected[i][1], expected[i][0])
    }

    function test_accountKindsHaveTheirStoredCodes() {
        compare(AccountTypes.ordinary, 0)
        compare(AccountTypes.loan, 4)
        compare(AccountTypes.credit, 6)
    }
}

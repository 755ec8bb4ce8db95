// The one list of record owners: each area once, by a distinct name; the
// tables their facts read are those the lock set is watched over.
#include "data/ledger/record_facts.h"
#include "data/ledger/record_owner.h"

#include <gtest/gtest.h>

namespace zm::test {
namespace {

TEST(RecordOwnerListTest, EachOwnerIsListedOnceAndTheLockTablesAreTheirs)
{
    QStringList names;
    for (const ledger::RecordOwner* owner : ledger::recordOwners())
        names << owner->name();
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("debt"), QStringLiteral("installment"), QStringLiteral("deposit"),
                           QStringLiteral("savings")}));
    EXPECT_EQ(ledger::recordLockTables(),
              (QSet<QString>{QStringLiteral("record"), QStringLiteral("money_save_plan_record"),
                             QStringLiteral("installment"), QStringLiteral("asset")}));
}

} // namespace
} // namespace zm::test

// The search screen over a real database file: its results follow the form
// and are released with the screen.
#include "data/db/database.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "features/search/search_notifier.h"
#include "features/search/search_providers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::search;
namespace {

constexpr qint64 kSearchNow = 1709600000000; // 2024-03-05 in Shanghai

// Each test searches a new, empty ledger file. The container is declared after the database, so it
// is destroyed first.
class SearchNotifierTest : public ::testing::Test {
protected:
    SearchNotifierTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        // The provider's day is fixed to match the database clock, which keeps the search from
        // depending on the day the test runs.
        container.setState(localDateProvider, QDate(2024, 3, 5));
    }
    ~SearchNotifierTest() override
    {
        // Searches still under way use the database, so they must end before it closes.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("search.sqlite")), db::DatabaseOptions{[] { return kSearchNow; }, {}});
    fw::ProviderContainer container;
};

TEST_F(SearchNotifierTest, EveryKeywordTypedLeavesNoResultAliveOnceTheScreenCloses)
{
    // The filters outlive the inner block, because they are the keys for looking up the providers
    // once the screen is gone.
    std::vector<SearchFilter> filters;
    {
        SearchNotifier vm;
        vm.setContainer(&container);
        ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
        // The filter of the untouched form has results of its own, which must be released too.
        filters.push_back(vm.filter());
        for (const QString& keyword : {QStringLiteral("午"), QStringLiteral("午饭"), QStringLiteral("午饭 店")}) {
            vm.setKeyword(keyword);
            ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
            EXPECT_EQ(vm.recordCount(), 0);
            // Results are held per filter, so each keyword makes a new provider. This check shows
            // that it did exist, without which its later absence would mean nothing.
            EXPECT_TRUE(container.exists(searchRecordsProvider(vm.filter()).id()));
            filters.push_back(vm.filter());
        }
        EXPECT_TRUE(container.exists(searchCatalogProvider.id()));
    }
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    // Release may come a little after the container falls idle, so it is polled.
    EXPECT_TRUE(waitUntil([&] {
        return !container.exists(searchCatalogProvider.id())
            && std::none_of(filters.begin(), filters.end(), [&](const SearchFilter& f) {
                   return container.exists(searchRecordsProvider(f).id())
                       || container.exists(searchSummaryProvider(f).id());
               });
    }));
}

} // namespace
} // namespace zm::test

/*
 * Saves records through the editor in many currency setups and compares the currency snapshot the
 * editor previews with the "curr" entry found in the stored row. Each case fills a fresh editor,
 * saves, and then either expects a refusal that stores nothing or looks its own row up by id,
 * because the rows of earlier cases stay in the same database. The second test starts from a row
 * inserted with a ready-made entry and checks that an edit without changes leaves that entry
 * alone. Both sides are compared as dumped JSON text.
 */
#include "features/record_editor/editor_fixture.h"

#include "domain/ledger/record_extra.h"

namespace zm::test {
using namespace zm::editor;
namespace {

using editor::RecordEditorNotifier;
using editor::RecordEditorParams;

class EditorSnapshot : public EditorFixture {};

// The "curr" entry of a stored record's side data, none without one.
std::optional<Json> storedCurr(const db::LedgerRecord& r)
{
    const ledger::RecordExtra extra = ledger::RecordExtra::parse(r.extraInfo);
    const auto it = extra.raw().find("curr");
    // The entry is copied out, because the parsed extra data it points into is a local that ends
    // with this function.
    return it == extra.raw().end() ? std::nullopt : std::optional<Json>(*it);
}

// Turning a missing entry into text lets a plain string comparison cover the cases with and
// without a snapshot, and a failure prints both sides.
std::string shown(const std::optional<Json>& curr) { return curr ? curr->dump() : std::string("<none>"); }

// The editor settles the snapshot of its draft before the save, with the
// rule the ledger service runs again inside it: over every currency case the
// snapshot the editor previews is the one the record is stored with, and a
// case the rule refuses stores nothing.
TEST_F(EditorSnapshot, ThePreviewIsWhatTheSaveStores)
{
    // A rate is the amount of the currency that one yuan buys: at 0.125, 10 dollars make 10 /
    // 0.125 = 80 yuan.
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.125"));
    addCurrency(QStringLiteral("EUR"), QStringLiteral("0.1"));
    const qint64 dollars = addAccount(QStringLiteral("美元卡"), QStringLiteral("USD"));
    const qint64 euros = addAccount(QStringLiteral("欧元卡"), QStringLiteral("EUR"));
    // No currency row is added for JPY, which is what the two refusal cases near the end of the
    // table rely on.
    const qint64 yen = addAccount(QStringLiteral("日元卡"), QStringLiteral("JPY")); // no rate

    // A case with a refusal text must save nothing, and its hasSnapshot is then never read.
    // Without one the save must succeed. The fill function runs on an editor that is already open.
    struct Case {
        const char* name;
        std::function<void(RecordEditorNotifier&)> fill;
        RecordEditorParams params;
        bool hasSnapshot; // the saved record carries one
        const char* refusal = nullptr;
    };
    RecordEditorParams transfer;
    transfer.initialType = 2;
    const std::vector<Case> cases = {
        {"anchor expense",
         [&](RecordEditorNotifier& m) {
             m.selectCategory(food);
             m.selectAccount(cash);
             type(m, {"1", "2"});
         },
         {},
         false},
        {"anchor expense with a discount",
         [&](RecordEditorNotifier& m) {
             m.selectCategory(food);
             m.selectAccount(cash);
             type(m, {"1", "2"});
             // A discount alone does not call for a snapshot on an expense that stays in yuan. The
             // yuan transfer with a discount further down does get one.
             m.applyDiscount(QStringLiteral("2"));
         },
         {},
         false},
        {"foreign account",
         [&](RecordEditorNotifier& m) {
             m.selectCategory(food);
             m.selectAccount(dollars);
             type(m, {"1", "0"});
         },
         {},
         true},
        {"foreign account with a discount",
         [&](RecordEditorNotifier& m) {
             m.selectCategory(food);
             m.selectAccount(dollars);
             type(m, {"1", "0"});
             m.applyDiscount(QStringLiteral("1.5"));
         },
         {},
         true},
        {"foreign bill",
         [&](RecordEditorNotifier& m) {
             m.selectCategory(food);
             m.selectAccount(cash);
             // The bill is in dollars but the account holds yuan, so 10 dollars are converted to
             // 80 yuan and the record needs a snapshot of both sides.
             m.selectSourceCurrency(QStringLiteral("USD"));
             type(m, {"1", "0"});
         },
         {},
         true},
        {"foreign bill with a discount",
         [&](RecordEditorNotifier& m) {
             m.selectCategory(food);
             m.selectAccount(cash);
             m.selectSourceCurrency(QStringLiteral("USD"));
             type(m, {"1", "0"});
             m.applyDiscount(QStringLiteral("2"));
         },
         {},
         true},
        {"foreign bill with a fixed converted amount",
         [&](RecordEditorNotifier& m) {
             m.selectCategory(food);
             m.selectAccount(euros);
             m.selectSourceCurrency(QStringLiteral("USD"));
             type(m, {"1", "0"});
             // By the rates, 10 dollars are 80 yuan and so 8.00 euros. The fixed 7.77 differs from
             // that, so a preview or a save that fell back to the computed amount would not go
             // unnoticed if the two disagreed.
             m.applyConversionResult(true, QStringLiteral("7.77"));
         },
         {},
         true},
        {"missing rate",
         [&](RecordEditorNotifier& m) {
             m.selectCategory(food);
             m.selectAccount(yen);
             type(m, {"1", "0"});
         },
         {},
         false,
         "请先设置 JPY 的有效汇率"},
        {"missing source rate",
         [&](RecordEditorNotifier& m) {
             m.selectCategory(food);
             m.selectAccount(cash);
             m.selectSourceCurrency(QStringLiteral("JPY"));
             type(m, {"1", "0"});
             // Giving the converted amount by hand does not replace the rate: the save is still
             // refused because JPY has none.
             m.applyConversionResult(true, QStringLiteral("5"));
         },
         {},
         false,
         "请先设置 JPY 的有效汇率"},
        {"anchor transfer with a discount",
         [&](RecordEditorNotifier& m) {
             m.selectFromAccount(cash);
             // Both accounts are in yuan, yet the transfer is expected to carry a snapshot. The
             // second account is created while the editor is already open.
             m.selectToAccount(addAccount(QStringLiteral("钱包")));
             type(m, {"5", "0"});
             m.applyDiscount(QStringLiteral("5"));
         },
         transfer, true},
        {"transfer into a foreign account",
         [&](RecordEditorNotifier& m) {
             m.selectFromAccount(cash);
             m.selectToAccount(dollars);
             type(m, {"8", "0"});
         },
         transfer, true},
        {"transfer between foreign accounts with a discount",
         [&](RecordEditorNotifier& m) {
             m.selectFromAccount(dollars);
             m.selectToAccount(euros);
             type(m, {"2", "0"});
             m.applyDiscount(QStringLiteral("1"));
         },
         transfer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = open(c.params);
        c.fill(*m);
        // Earlier cases have left rows behind, so a refusal is checked by an unchanged count and
        // not by an empty table.
        const size_t before = records().size();
        const QString id = save(*m);
        if (c.refusal) {
            EXPECT_TRUE(id.isEmpty());
            EXPECT_EQ(m->errorMessage(), QString::fromUtf8(c.refusal));
            EXPECT_EQ(records().size(), before);
            continue;
        }
        ASSERT_FALSE(id.isEmpty()) << m->errorMessage().toStdString();
        const auto rows = records();
        const auto saved =
            std::find_if(rows.begin(), rows.end(), [&](const db::LedgerRecord& r) { return r.recordId == id; });
        ASSERT_NE(saved, rows.end());
        // The preview is read after the save, when the stored row is there to compare it with.
        EXPECT_EQ(shown(m->snapshotPreview()), shown(storedCurr(*saved)));
        EXPECT_EQ(storedCurr(*saved).has_value(), c.hasSnapshot);
    }
}

// Editing a record keeps its stored snapshot entry as it is, keys the
// snapshot does not know included.
TEST_F(EditorSnapshot, AnUnchangedEditKeepsTheStoredEntry)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.125"));
    // The figures agree with the present rate: 1000 minor units of dollars at 0.125 are 8000 of
    // yuan. An entry built afresh could carry the same amounts, so it is the extra "note" key that
    // tells a kept entry from a rebuilt one.
    const QString stored =
        QStringLiteral(R"({"sc":"USD","sm":"1000","ac":"CNY","am":"8000","bc":"CNY","bm":"8000","note":1})");
    insertRecord(QStringLiteral("kept"), 0, 8000, cash, food,
                 QStringLiteral(R"({"curr":)") + stored + QLatin1Char('}'));
    RecordEditorParams edit;
    edit.recordId = QStringLiteral("kept");
    auto m = open(edit);
    ASSERT_FALSE(save(*m).isEmpty()) << m->errorMessage().toStdString();
    ASSERT_TRUE(m->snapshotPreview());
    // The stored text goes through parse and dump as well, so spacing in the literal cannot cause
    // a difference.
    EXPECT_EQ(m->snapshotPreview()->dump(), Json::parse(stored.toStdString()).dump());
    EXPECT_EQ(shown(storedCurr(records().front())), m->snapshotPreview()->dump());
}

} // namespace
} // namespace zm::test

// A record editor on a real SQLite file: accounts, categories, tags,
// currencies and records written through the table layer, and a model opened
// over the same database.
#pragma once

#include "data/db/database.h"
#include "features/record_editor/record_editor_notifier.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace zm::test {
using namespace zm::editor;

class EditorFixture : public ::testing::Test {
public:
    EditorFixture();
    ~EditorFixture() override;

    // ---- rows (each its own write unit) ----
    qint64 addAccount(const QString& name, std::optional<QString> currency = std::nullopt, qint64 type = 0,
                      qint64 status = 0);
    qint64 addCategory(qint64 type, qint64 bookId = 1, qint64 parent = -1, std::optional<QString> extra = std::nullopt,
                       const QString& name = QStringLiteral("分类"));
    qint64 addBook();
    void addTag(const QString& id, bool group = false);
    void addCurrency(const QString& code, const QString& rateToAnchor);
    void bindAccountToBook(qint64 assetId, qint64 bookId);
    void setPreference(const QString& key, const QString& value);
    // The entry configuration: automatic first category, default account (-1: off).
    void setEntryConfig(bool autoFirstCategory, qint64 defaultAccount = -1);
    void exec(const QString& sql, const db::SqlArgs& args = {});
    // A write on a connection of its own, which the open editor does not
    // hear about (as if another process wrote).
    void execBehind(const QString& sql, const db::SqlArgs& args = {});
    // A record row as another feature writes it.
    void insertRecord(const QString& id, qint64 type, qint64 money, qint64 asset, qint64 category,
                      std::optional<QString> extra = std::nullopt, std::optional<QString> rel = std::nullopt,
                      std::optional<QString> installment = std::nullopt, qint64 book = 1);

    // ---- reading ----
    int count(const QString& sql);
    std::vector<db::LedgerRecord> records();

    // ---- the editor ----
    // A model opened with `params`, loaded.
    std::unique_ptr<editor::RecordEditorNotifier> open(editor::RecordEditorParams params = {});
    // Types the keys one by one.
    static void type(editor::RecordEditorNotifier& m, const QStringList& keys);
    // Saves and waits for the save to end; the record id or "" after a failure.
    QString save(editor::RecordEditorNotifier& m, bool again = false);
    // Runs `write` and waits until the model's live catalog has run again.
    void changeAndSettle(editor::RecordEditorNotifier& m, const std::function<void()>& write);

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
    qint64 cash = 0; // a CNY account
    qint64 food = 0; // expense category of book 1
    qint64 salary = 0; // income category of book 1
};

} // namespace zm::test

// TemplateRemarkService: record templates (table record_template) and
// frequent remarks (table remark). Templates are validated, stored with
// their side column and tag list, reordered, switched to instant posting,
// turned into the record editor's prefill and posted as a record through
// the ledger; remarks are created, edited, deleted and counted. Every write
// is an idempotent command.
#pragma once

#include "core/money.h"
#include "data/db/database.h"
#include "data/db/tables/record_template_table.h"
#include "data/db/tables/remark_table.h"
#include "data/command/command.h"
#include "domain/entry/template_rules.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::templates {

inline const char* const kSaveTemplateCommand = "template-save-v1";
inline const char* const kDeleteTemplateCommand = "template-delete-v1";
inline const char* const kReorderTemplatesCommand = "template-reorder-v1";
inline const char* const kSetTemplateAutoSaveCommand = "template-set-autosave-v1";
inline const char* const kApplyTemplateInstantCommand = "template-apply-instant-v1";
inline const char* const kCreateRemarkCommand = "remark-create-v1";
inline const char* const kUpdateRemarkCommand = "remark-update-v1";
inline const char* const kDeleteRemarkCommand = "remark-delete-v1";
inline const char* const kRecordRemarkUsageCommand = "remark-usage-v1";

// A template as the editor submits it.
struct TemplateDraft {
    int type = 0;
    Money money = Money::zero();
    qint64 bookId = 0;
    QString name;
    std::optional<Money> fee;
    bool feeFromTarget = false;
    std::optional<qint64> categoryId;
    qint64 assetId = -1;
    qint64 toAssetId = -1;
    QString remark;
    bool autoSave = false;
    bool excludeBudget = false;
    bool excludeExIn = false;
    QStringList tagIds;
    std::optional<QString> sourceCurrency;

    // The 15 values of the command hash, in field order (texts trimmed, the
    // tags as their stored text, the currency upper-cased).
    Json payload() const;
};

class TemplateRemarkService {
public:
    explicit TemplateRemarkService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Creates (no id; placed last) or edits a template; returns its id.
    // Fails with conflict "账单模板不存在或已删除", the draft's validation
    // refusals and the command's failures.
    QCoro::Task<qint64> saveTemplate(QString commandId, std::optional<qint64> id, TemplateDraft draft);
    QCoro::Task<> deleteTemplate(QString commandId, qint64 id);
    // Each listed template gets its position + 1 as sort.
    QCoro::Task<> reorderTemplates(QString commandId, QList<qint64> ids);
    // Turning it on runs the instant-posting checks first.
    QCoro::Task<> setTemplateAutoSave(QString commandId, qint64 id, bool enabled);
    // Posts a record from the template (at `recordTimeMs`, else now) through
    // the ledger inside this command; returns the record id.
    QCoro::Task<QString> applyTemplateInstant(QString commandId, qint64 templateId,
                                              std::optional<qint64> recordTimeMs = std::nullopt);

    QCoro::Task<std::optional<db::RecordTemplate>> getTemplate(qint64 id);
    std::unique_ptr<db::Subscription> watchTemplates(std::optional<qint64> bookId, std::optional<int> type,
                                                     std::function<void(std::vector<db::RecordTemplate>)> onResult,
                                                     std::function<void(std::exception_ptr)> onError = nullptr);
    // Fails with conflict "账单模板不存在或已删除".
    QCoro::Task<entry::TemplatePrefill> buildTemplatePrefill(qint64 templateId);

    QCoro::Task<qint64> createRemark(QString commandId, QString content, qint64 categoryId, qint64 usedTimes);
    QCoro::Task<> updateRemark(QString commandId, qint64 id, QString content, qint64 categoryId, qint64 usedTimes);
    QCoro::Task<> deleteRemark(QString commandId, qint64 id);
    // The remark's id after counting one use; -1 for a blank content.
    QCoro::Task<qint64> recordRemarkUsage(QString commandId, QString content, qint64 categoryId);
    std::unique_ptr<db::Subscription> watchAllRemarks(std::optional<qint64> categoryId,
                                                      std::function<void(std::vector<db::Remark>)> onResult,
                                                      std::function<void(std::exception_ptr)> onError = nullptr);
    std::unique_ptr<db::Subscription>
    watchRemarksForCategory(qint64 categoryId, std::function<void(std::vector<db::Remark>)> onResult,
                            std::function<void(std::exception_ptr)> onError = nullptr);

    // ---- the commands as values (run awaited above, or with runCommandIn
    // inside a caller's transaction). Results: the template's or remark's
    // id as decimal text (resultAsId), "-1" for a blank remark use,
    // the posted record's id for the instant posting ----
    static Command saveTemplateCommand(std::optional<qint64> id, const TemplateDraft& draft);
    static Command deleteTemplateCommand(qint64 id);
    static Command reorderTemplatesCommand(const QList<qint64>& ids);
    static Command setTemplateAutoSaveCommand(qint64 id, bool enabled);
    // The record is saved under a ledger command id derived from
    // `commandId`, so the posting replays with the template command.
    static Command applyTemplateInstantCommand(const QString& commandId, qint64 templateId,
                                               std::optional<qint64> recordTimeMs);
    static Command createRemarkCommand(const QString& content, qint64 categoryId, qint64 usedTimes);
    static Command updateRemarkCommand(qint64 id, const QString& content, qint64 categoryId, qint64 usedTimes);
    static Command deleteRemarkCommand(qint64 id);
    static Command recordRemarkUsageCommand(const QString& content, qint64 categoryId);

    // buildTemplatePrefill's read on the caller's connection.
    static entry::TemplatePrefill buildTemplatePrefillIn(db::Connection& db, qint64 templateId);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::templates

// The batch screens. ImportBatchesNotifier (the page's third tab,
// `ImportBatchesBodyView`): the visible and the hidden batches as two list
// models (both followed whichever is shown), hiding or showing a batch
// ("已移入隐藏记录" / "已恢复到导入记录") and undoing one after the
// confirmation ("已撤销导入批次并回退账户余额"). One batch action runs at a
// time; the busy batch's card shows disabled. ImportBatchDetailNotifier
// ("/import/batches/:id", `ImportBatchDetailPage`): the batch's records as a
// list model with their titles, account summaries and signed amounts, and
// the undo of the whole batch, after which the page closes (`undone`).
// Every action uses a fresh command id; a failure is a brief message and
// changes nothing.
#pragma once

#include "data/import/import_batch_queries.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "features/import/import_rows_model.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::imports {

class ImportBatchesNotifier : public zm::fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY listsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listsChanged)
    Q_PROPERTY(QString error READ error NOTIFY listsChanged)
    // Roles: batchId, label, timeText, summary, hidden, liveBillCount.
    Q_PROPERTY(zm::imports::ImportRowsModel* visibleBatches READ visibleBatches CONSTANT)
    Q_PROPERTY(zm::imports::ImportRowsModel* hiddenBatches READ hiddenBatches CONSTANT)
    // The batch whose action runs; 0 when none.
    Q_PROPERTY(int busyBatchId READ busyBatchId NOTIFY busyChanged)

public:
    explicit ImportBatchesNotifier(QObject* parent = nullptr);
    ~ImportBatchesNotifier() override;

    bool showHidden() const { return m_showHidden; }
    void setShowHidden(bool on);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    ImportRowsModel* visibleBatches() const { return m_visible; }
    ImportRowsModel* hiddenBatches() const { return m_hidden; }
    int busyBatchId() const { return int(m_busyBatch); }

    // The undo confirmation's text for a listed batch.
    Q_INVOKABLE QString undoPrompt(int batchId) const;
    Q_INVOKABLE void toggleHidden(int batchId);
    // Undoes a listed batch (after the page's confirmation).
    Q_INVOKABLE void undo(int batchId);

signals:
    void listsChanged();
    void busyChanged();
    void message(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    std::optional<ImportBatchSummary> summaryOf(qint64 batchId) const;
    QCoro::Task<> runOnBatch(qint64 batchId, std::function<QCoro::Task<QString>()> body);

    bool m_showHidden = false;
    bool m_loading = true;
    QString m_error;
    ImportBatchQueries::Summaries m_visibleRows;
    ImportBatchQueries::Summaries m_hiddenRows;
    ImportRowsModel* m_visible;
    ImportRowsModel* m_hidden;
    qint64 m_busyBatch = 0;
    fw::AsyncAction m_action;
};

class ImportBatchDetailNotifier : public zm::fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int batchId READ batchId WRITE setBatchId NOTIFY batchChanged)
    // The batch's label + " 明细", else "批次账单明细".
    Q_PROPERTY(QString title READ title NOTIFY batchChanged)
    Q_PROPERTY(bool batchExists READ batchExists NOTIFY batchChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY batchChanged)
    Q_PROPERTY(QString error READ error NOTIFY batchChanged)
    // Roles: recordId, title, subtitle, amountText.
    Q_PROPERTY(zm::imports::ImportRowsModel* records READ records CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit ImportBatchDetailNotifier(QObject* parent = nullptr);
    ~ImportBatchDetailNotifier() override;

    int batchId() const { return int(m_batchId); }
    void setBatchId(int id);
    QString title() const;
    bool batchExists() const { return m_batch.has_value(); }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    ImportRowsModel* records() const { return m_records; }
    bool busy() const { return m_action.busy(); }
    // The listed records that are not fee records.
    int liveBillCount() const { return m_liveBills; }

    Q_INVOKABLE QString undoPrompt() const;
    Q_INVOKABLE void undo();

signals:
    void batchChanged();
    void busyChanged();
    void message(const QString& text);
    // The batch is undone: the page closes.
    void undone();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void followBatch();

    qint64 m_batchId = 0;
    std::optional<db::ImportPlatform> m_batch;
    bool m_loading = true;
    QString m_error;
    int m_liveBills = 0;
    ImportRowsModel* m_records;
    fw::AsyncAction m_action;
};

} // namespace zm::imports

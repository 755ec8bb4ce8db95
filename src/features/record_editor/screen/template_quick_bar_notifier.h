// The template quick bar of the record editor (QML `TemplateQuickBarNotifier`
// under `TemplateQuickBar`): one chip per template of the editor's book and
// record type (the shared template list of that pair, in sort order) while
// the entry-toolbar action `templates` is on. A tap on an instant template
// posts a record at the editor's time (a fresh command id per tap) and asks
// the editor to close with its id; when that fails, or for any other
// template or a long press, the editor is filled from the template
// (`prefillRequested`), with the failure's message or the prefill's first
// warning. One tap at a time; nothing while the editor saves.
#pragma once

#include "data/template/template_remark_service.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"

#include <QDateTime>
#include <QtQml/qqmlregistration.h>

namespace zm::editor {

class TemplateQuickChip {
    Q_GADGET
    QML_VALUE_TYPE(templateQuickChip)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(bool autoSave MEMBER autoSave CONSTANT)

public:
    qint64 id = 0;
    QString label;
    bool autoSave = false;

    friend bool operator==(const TemplateQuickChip&, const TemplateQuickChip&) = default;
};

struct TemplateQuickChipList {
    Q_GADGET
    QML_FOREIGN(QList<zm::editor::TemplateQuickChip>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::editor::TemplateQuickChip)
};

// A chip's text: the template's name, else its trimmed remark, else its
// type's label; followed by " ¥" and the amount when it is above zero (the
// symbol whatever the template's currency). A side column that is not a
// JSON object reads as one without a name.
QString templateChipLabel(const db::RecordTemplate& t);

class TemplateQuickBarNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 bookId READ bookId WRITE setBookId NOTIFY inputsMoved)
    Q_PROPERTY(int recordType READ recordType WRITE setRecordType NOTIFY inputsMoved)
    Q_PROPERTY(QDateTime recordTime READ recordTime WRITE setRecordTime NOTIFY inputsMoved)
    // False while the editor saves.
    Q_PROPERTY(bool editorIdle READ editorIdle WRITE setEditorIdle NOTIFY inputsMoved)
    Q_PROPERTY(QList<zm::editor::TemplateQuickChip> chips READ chips NOTIFY chipsChanged)
    // The entry-toolbar action `templates` is on.
    Q_PROPERTY(bool actionEnabled READ actionEnabled NOTIFY chipsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit TemplateQuickBarNotifier(QObject* parent = nullptr);
    ~TemplateQuickBarNotifier() override;

    qint64 bookId() const { return m_bookId; }
    void setBookId(qint64 id);
    int recordType() const { return m_type; }
    void setRecordType(int type);
    QDateTime recordTime() const { return m_recordTime; }
    void setRecordTime(const QDateTime& t);
    bool editorIdle() const { return m_editorIdle; }
    void setEditorIdle(bool idle);
    QList<TemplateQuickChip> chips() const { return m_chips; }
    bool actionEnabled() const { return m_actionEnabled; }
    bool busy() const { return m_action.busy(); }

    // A tap (`forcePrefill` for a long press).
    Q_INVOKABLE void tap(qint64 templateId, bool forcePrefill);
    QCoro::Task<> tapAsync(qint64 templateId, bool forcePrefill);

signals:
    void inputsMoved();
    void chipsChanged();
    void busyChanged();
    // Fill the editor from this template (RecordEditorNotifier::applyTemplate).
    void prefillRequested(qint64 templateId);
    // An instant post made record `recordId`: the editor closes with it.
    void applied(const QString& recordId);
    void message(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void followKeyedInputs();

    qint64 m_bookId = -1;
    int m_type = 0;
    QDateTime m_recordTime;
    bool m_editorIdle = true;
    bool m_actionEnabled = true;
    std::vector<db::RecordTemplate> m_templates;
    QList<TemplateQuickChip> m_chips;
    fw::AsyncAction m_action;
};

} // namespace zm::editor

// The export tab (QML `CsvExportNotifier`, in `CsvExportBodyView`): the
// book (every book, or one; a chosen book that is gone shows as every
// book), the date range (a start after the end moves the end, an end before
// the start moves the start), the currency column and the encoding, then
// the export saved through the save panel: "已导出 N 条账单". Before that
// the card says how many records of the chosen range the CSV leaves out,
// and of which types (live: a write moves the counts). The choices
// are a pure form (ExportRangeForm, draftOf); a refusal is a brief message,
// a cancelled panel shows nothing, and one export runs at a time.
#pragma once

#include "data/files/file_access.h"
#include "domain/import/import_screen_rules.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "platform/dialog_file_chooser.h"
#include "ui/kit/option_value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zm::imports {

class ExportFormState {
    Q_GADGET
    QML_VALUE_TYPE(exportFormState)
    // -1: every book.
    Q_PROPERTY(int bookId MEMBER bookId CONSTANT)
    Q_PROPERTY(bool dateFilter MEMBER dateFilter CONSTANT)
    Q_PROPERTY(QDate start MEMBER start CONSTANT)
    Q_PROPERTY(QDate end MEMBER end CONSTANT)
    // "起：yyyy-MM-dd", "止：yyyy-MM-dd", and the switch's subtitle.
    Q_PROPERTY(QString startLabel MEMBER startLabel CONSTANT)
    Q_PROPERTY(QString endLabel MEMBER endLabel CONSTANT)
    Q_PROPERTY(QString rangeSubtitle MEMBER rangeSubtitle CONSTANT)
    Q_PROPERTY(bool includeCurrency MEMBER includeCurrency CONSTANT)
    Q_PROPERTY(bool utf8 MEMBER utf8 CONSTANT)
    // What the CSV of the chosen range leaves out; empty when nothing.
    Q_PROPERTY(QString unexportedText MEMBER unexportedText CONSTANT)

public:
    int bookId = -1;
    bool dateFilter = false;
    QDate start;
    QDate end;
    QString startLabel;
    QString endLabel;
    QString rangeSubtitle;
    bool includeCurrency = true;
    bool utf8 = true;
    QString unexportedText;
    friend bool operator==(const ExportFormState&, const ExportFormState&) = default;
};

class CsvExportNotifier : public zm::fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // "全部账本" (-1) and every book.
    Q_PROPERTY(QList<zm::ui::OptionValue> books READ books NOTIFY formChanged)
    Q_PROPERTY(zm::imports::ExportFormState form READ form NOTIFY formChanged)
    Q_PROPERTY(zm::DialogFileChooser* fileDialogs READ fileDialogs CONSTANT)

public:
    explicit CsvExportNotifier(QObject* parent = nullptr);
    ~CsvExportNotifier() override;

    bool busy() const { return m_action.busy(); }
    QList<ui::OptionValue> books() const { return m_bookOptions; }
    ExportFormState form() const { return m_state; }
    DialogFileChooser* fileDialogs() const { return m_dialogs.get(); }
    // Replaces the file access over the view's dialogs (tests).
    void setFileAccess(std::shared_ptr<files::FileAccess> files);
    // What the export would be asked for now (tests).
    ExportDraft draft() const { return draftOf(shownForm()); }

    Q_INVOKABLE void setBook(int bookId);
    Q_INVOKABLE void setDateFilter(bool on);
    Q_INVOKABLE void setStart(const QDate& day);
    Q_INVOKABLE void setEnd(const QDate& day);
    Q_INVOKABLE void setIncludeCurrency(bool on);
    Q_INVOKABLE void setUtf8(bool on);
    // Exports and saves; ignored while an export runs.
    Q_INVOKABLE void exportNow();

signals:
    void busyChanged();
    void formChanged();
    void message(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    // The form with a book that is gone shown as every book.
    ExportRangeForm shownForm() const;
    void rebuild();

    std::vector<db::AccountBook> m_books;
    QList<ui::OptionValue> m_bookOptions;
    ExportRangeForm m_form;
    bool m_formStarted = false;
    ExportFormState m_state;
    std::shared_ptr<DialogFileChooser> m_dialogs;
    std::shared_ptr<files::FileAccess> m_files;
    fw::AsyncAction m_action;
};

} // namespace zm::imports

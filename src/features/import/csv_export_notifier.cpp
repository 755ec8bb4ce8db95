/*
 * Keeps the export form and runs the export. The setters change the raw form, and rebuild derives
 * from it the state the view reads, following the unexported counts of the same range. An export
 * takes its options from that same shown form, then makes the CSV and saves it as one action.
 * While it runs, the setters and a second export are ignored.
 */
#include "features/import/csv_export_notifier.h"

#include "core/carried_error.h"
#include "core/failure.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"
#include "features/import/import_providers.h"
#include "ui/kit/display_format.h"

#include <algorithm>

namespace zm::imports {

// The file access is built over m_dialogs, which must therefore stay declared before m_files.
CsvExportNotifier::CsvExportNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_dialogs(std::make_shared<DialogFileChooser>()),
      m_files(std::make_shared<files::FileAccess>(m_dialogs)), m_action([this] { emit busyChanged(); })
{
    coalesceInputChanges();
}

// The action is told first, since dismissing the dialogs can resume a step that waits for one and
// would otherwise go on in a dying object.
CsvExportNotifier::~CsvExportNotifier()
{
    m_action.ownerGone();
    m_dialogs->dismissAll();
}

void CsvExportNotifier::setFileAccess(std::shared_ptr<files::FileAccess> files) { m_files = std::move(files); }

namespace {

const QString kUnexportedFamily = QStringLiteral("unexported");

// The scope has no optional book, so -1 stands for every book.
ExportScope scopeOf(const ExportDraft& d) { return ExportScope{d.bookId.value_or(-1), d.startMs, d.endMs}; }

} // namespace

void CsvExportNotifier::followInputs()
{
    inputs().follow(booksProvider);
    inputs().followMember(kUnexportedFamily, unexportedRecordsProvider(scopeOf(draftOf(shownForm()))));
}

void CsvExportNotifier::inputsChanged()
{
    // The form gets its initial dates once. Later changes of the books must not wipe what the user
    // has chosen.
    if (!m_formStarted) {
        m_form = initialExportForm(inputs().localDate());
        m_formStarted = true;
    }
    m_books = inputs().valueOf(booksProvider).value_or(std::vector<db::AccountBook>{});
    QList<ui::OptionValue> options{ui::OptionValue{QVariant::fromValue(-1), QStringLiteral("全部账本"), QString(),
                                                   QStringLiteral("export_book_option_all")}};
    for (const db::AccountBook& b : m_books)
        options.append(ui::OptionValue{QVariant::fromValue(int(b.id)), b.name, QString(),
                                       QStringLiteral("export_book_option_%1").arg(b.id)});
    m_bookOptions = std::move(options);
    rebuild();
}

// Corrects a copy and leaves m_form alone, so a chosen book that is missing only while the list
// loads is shown again once it arrives.
ExportRangeForm CsvExportNotifier::shownForm() const
{
    ExportRangeForm f = m_form;
    const bool known =
        std::any_of(m_books.begin(), m_books.end(), [&f](const db::AccountBook& b) { return b.id == f.bookId; });
    if (!known)
        f.bookId = -1;
    return f;
}

void CsvExportNotifier::rebuild()
{
    const ExportRangeForm f = shownForm();
    ExportFormState s;
    s.bookId = int(f.bookId);
    s.dateFilter = f.dateFilter;
    s.start = f.start;
    s.end = f.end;
    s.startLabel = QStringLiteral("起：") + ui::formatDate(f.start);
    s.endLabel = QStringLiteral("止：") + ui::formatDate(f.end);
    s.rangeSubtitle = f.dateFilter ? ui::formatDate(f.start) + QStringLiteral(" 至 ") + ui::formatDate(f.end)
                                   : QStringLiteral("导出所选账本的全部历史账单");
    s.includeCurrency = f.includeCurrency;
    s.utf8 = f.utf8;
    // The counts need a container, but the rest of the state is built without one. The member is
    // followed here because any form change can alter its range.
    if (container()) {
        const auto unexported = unexportedRecordsProvider(scopeOf(draftOf(f)));
        inputs().followMember(kUnexportedFamily, unexported);
        // Counts not read yet are treated as an empty list.
        s.unexportedText = unexportedRecordsText(inputs().valueOf(unexported).value_or(QList<UnexportedKind>{}));
    }
    m_state = s;
    emit formChanged();
}

// Like the other setters, does nothing during an export, so the form on screen stays the one being
// exported.
void CsvExportNotifier::setBook(int bookId)
{
    if (m_action.busy())
        return;
    m_form.bookId = bookId;
    rebuild();
}

void CsvExportNotifier::setDateFilter(bool on)
{
    if (m_action.busy())
        return;
    m_form.dateFilter = on;
    rebuild();
}

void CsvExportNotifier::setStart(const QDate& day)
{
    // An invalid date is dropped here, before it can reach the range rules.
    if (m_action.busy() || !day.isValid())
        return;
    m_form = withExportStart(m_form, day);
    rebuild();
}

void CsvExportNotifier::setEnd(const QDate& day)
{
    if (m_action.busy() || !day.isValid())
        return;
    m_form = withExportEnd(m_form, day);
    rebuild();
}

void CsvExportNotifier::setIncludeCurrency(bool on)
{
    if (m_action.busy())
        return;
    m_form.includeCurrency = on;
    rebuild();
}

void CsvExportNotifier::setUtf8(bool on)
{
    if (m_action.busy())
        return;
    m_form.utf8 = on;
    rebuild();
}

void CsvExportNotifier::exportNow()
{
    fw::ProviderContainer* c = container();
    if (m_action.busy() || !c)
        return;
    // Uses the corrected form, so the file covers the book the screen names. The options are
    // copied into the action.
    const ExportDraft d = draftOf(shownForm());
    CsvExportOptions options;
    options.bookId = d.bookId;
    options.startMs = d.startMs;
    options.endMs = d.endMs;
    options.includeCurrency = d.includeCurrency;
    options.utf8WithBom = d.utf8WithBom;
    // The action holds its own reference, so replacing m_files does not affect a running export.
    std::shared_ptr<files::FileAccess> files = m_files;
    std::function<QCoro::Task<>()> body = [this, c, options, files]() -> QCoro::Task<> {
        std::shared_ptr<CsvExcelService> service = co_await m_action.step(c->read(csvExcelServiceProvider));
        QCoro::Task<CsvExportResult> exporting = service->exportCsv(options);
        const CsvExportResult r = co_await m_action.step(std::move(exporting));
        // The result stays in the coroutine's frame while the save panel is open, which keeps its
        // bytes alive.
        QCoro::Task<> save = files->saveBytes(r.fileName, r.bytes);
        co_await m_action.step(std::move(save));
        emit message(QStringLiteral("已导出 %1 条账单").arg(r.rowCount));
    };
    // Closing the panel arrives as a failure with the code cancelled and is passed over in
    // silence.
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        if (const std::optional<Failure> f = errorAs<Failure>(e); f && f->code() == FailureCode::cancelled)
            return;
        emit message(failureMessageOf(e));
    };
    m_action.run(std::move(body), std::move(failed));
}

} // namespace zm::imports

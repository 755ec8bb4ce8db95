// Saving the receipt's bytes where the user chooses. The dialog asks a
// ReceiptFileAccess; the application's one shows the system save panel (the
// QML page answers the request) and writes the file atomically, tests put a
// fake in its place.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

namespace zm {

class ReceiptFileAccess {
public:
    virtual ~ReceiptFileAccess() = default;
    // Stores `bytes` under a name the user confirms, proposing `fileName`.
    // Fails with cancelled "已取消保存" when the user closes the panel, and
    // with storageUnavailable "文件未完成保存" when the panel cannot be shown
    // or the file cannot be written.
    virtual QCoro::Task<> saveBytes(QString fileName, QByteArray bytes, QString mimeType) = 0;
};

// The failures of a save through the panel.
inline const QString kSaveCancelledMessage = QStringLiteral("已取消保存");
inline const QString kSaveFailedMessage = QStringLiteral("文件未完成保存");

// Writes `bytes` to the local file of `target` through a temporary file that
// replaces it at the end; fails with storageUnavailable "文件未完成保存" when
// the target is not a local file or cannot be written.
void writeFileAtomically(const QUrl& target, const QByteArray& bytes);

} // namespace zm

// What the refund, reimbursement and settlement dialogs of the record detail
// submit, as a plain value QML fills in: the view model
// (record_detail_notifier.h) hands out a blank one (`newChildForm()`), the
// page copies the dialog's answer into it and passes it back.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zm::record_detail {

struct RecordChildForm {
    Q_GADGET
    QML_VALUE_TYPE(recordChildForm)
    Q_PROPERTY(QString amount MEMBER amount) // as typed
    Q_PROPERTY(int assetId MEMBER assetId) // -1: none
    Q_PROPERTY(double recordTime MEMBER recordTime) // epoch ms
    Q_PROPERTY(QString remark MEMBER remark) // trimmed by the view model
    // Settlement only: the advance is finished with this record.
    Q_PROPERTY(bool finish MEMBER finish)

public:
    QString amount;
    int assetId = -1;
    double recordTime = 0;
    QString remark;
    bool finish = true;
};

} // namespace zm::record_detail

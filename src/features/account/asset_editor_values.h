// What the account editor hands to QML and takes back, as plain values: the
// texts of the form's fields (what the page submits, and what a stored
// account fills in) and the look shown for the name as typed.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::account {

// The form's text fields as typed. A stored account fills in name, remark
// and, for a credit account, the limit (`hasLimit`); the page submits all
// four (the balance only counts when creating).
class AssetEditorFormValue {
    Q_GADGET
    QML_VALUE_TYPE(assetEditorFormValue)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString balance MEMBER balance)
    Q_PROPERTY(QString limit MEMBER limit)
    Q_PROPERTY(QString remark MEMBER remark)
    Q_PROPERTY(bool hasLimit MEMBER hasLimit)

public:
    QString name;
    QString balance;
    QString limit;
    QString remark;
    bool hasLimit = false;

    friend bool operator==(const AssetEditorFormValue&, const AssetEditorFormValue&) = default;
};

// The look shown and saved for the name as typed; `subtitle` is the look
// tile's subtitle ("" for a plain bank or credit card look).
class AssetVisualValue {
    Q_GADGET
    QML_VALUE_TYPE(assetVisualValue)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString colorHex MEMBER colorHex CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)

public:
    QString key;
    QString colorHex;
    QString label;
    QString subtitle;

    friend bool operator==(const AssetVisualValue&, const AssetVisualValue&) = default;
};

} // namespace zm::account

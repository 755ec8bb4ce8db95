// The texts a screen shows for a refused or failed operation.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zm::fw {

// QML singleton `FailureText`: `general` is the message for an error that is
// not a Failure ("操作未完成，请重试。").
class FailureText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString general READ general CONSTANT)

public:
    explicit FailureText(QObject* parent = nullptr);

    QString general() const;
};

} // namespace zm::fw

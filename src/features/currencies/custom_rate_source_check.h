// The check of the custom rate source dialog (QML `CustomRateSourceCheck`):
// the address as it would be stored, or the refusal's message.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zm::currencies {

// The outcome of one check.
struct CustomRateSourceVerdict {
    Q_GADGET
    QML_VALUE_TYPE(customRateSourceVerdict)
    Q_PROPERTY(bool accepted MEMBER accepted CONSTANT)
    // The trimmed address to store; "" for the default public sources.
    Q_PROPERTY(QString url MEMBER url CONSTANT)
    Q_PROPERTY(QString errorMessage MEMBER errorMessage CONSTANT)

public:
    bool accepted = false;
    QString url;
    QString errorMessage;
};

class CustomRateSourceCheck : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit CustomRateSourceCheck(QObject* parent = nullptr) : QObject(parent) {}

    // validateCustomRateEndpointUrl of `text`: accepted with the trimmed
    // address, or refused with the Failure's message ("操作未完成，请重试。"
    // for any other error).
    Q_INVOKABLE zm::currencies::CustomRateSourceVerdict validate(const QString& text) const;
};

} // namespace zm::currencies

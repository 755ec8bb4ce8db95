// One choice of a kit select field (ZorvelSelectField, ZorvelMultiSelectField
// and their sheets): the value it stands for, its label, an optional
// subtitle and the object name of its tile. View models hand QML a
// `QList<ui::OptionValue>`, which QML reads as an array of these.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::ui {

class OptionValue {
    Q_GADGET
    QML_VALUE_TYPE(optionValue)
    // The value the field reports when the option is chosen; none for "all".
    Q_PROPERTY(QVariant value MEMBER value CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString tileKey MEMBER tileKey CONSTANT)

public:
    QVariant value;
    QString label;
    QString subtitle;
    QString tileKey;

    friend bool operator==(const OptionValue&, const OptionValue&) = default;
};

// QList<OptionValue> as a QML sequence.
struct OptionValueList {
    Q_GADGET
    QML_FOREIGN(QList<zm::ui::OptionValue>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::ui::OptionValue)
};

} // namespace zm::ui

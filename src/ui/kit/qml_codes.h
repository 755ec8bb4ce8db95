// The one way an enum's codes reach QML: a singleton that mirrors the enum,
// one constant property per enumerator, named as the enumerator and holding
// its code, so QML compares `vm.dimension === StatDimensions.income` instead
// of a bare number. (QML reads enum values only under capitalised names; the
// enumerators keep their C++ names, so they are mirrored.)
//
// A view-model property that carries a code is typed with the enum itself,
// spelled with its own namespace (`zm::stats::statcodes::StatDimension`),
// and the area names that namespace for QML once, so that qmllint and the
// engine know the type:
//
//     namespace statcodes_qml {
//     Q_NAMESPACE
//     QML_FOREIGN_NAMESPACE(zm::stats::statcodes)
//     QML_NAMED_ELEMENT(StatCodes)
//     }
//
//     class BankCardTypes : public QObject {
//         Q_OBJECT
//         ZM_QML_CODES(BankCardTypes)
//         ZM_QML_CODE(debit, bank_card::BankCardType::debit)
//         ZM_QML_CODE(credit, bank_card::BankCardType::credit)
//     };
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Makes `Name` (a QObject subclass, its Q_OBJECT written out so that the
// build runs moc on it) a QML singleton.
#define ZM_QML_CODES(Name)                                        \
    QML_NAMED_ELEMENT(Name)                                       \
    QML_SINGLETON                                                 \
public:                                                           \
    explicit Name(QObject* parent = nullptr) : QObject(parent) {} \
                                                                  \
private:

// The constant property `name` holding the code of `value`.
#define ZM_QML_CODE(name, value)             \
    Q_PROPERTY(int name READ name CONSTANT)  \
public:                                      \
    static int name() { return int(value); } \
                                             \
private:

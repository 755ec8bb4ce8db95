// The tag form and its colour picker as rules and a small QML state
// (QML `TagFormState`): the title of each use, the ten palette colours with
// the one the current colour selects, and the values the form hands back.
// The form validates nothing: an empty name goes back as it is and the
// catalog service refuses it afterwards.
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::tags {

// The palette in its order, as a chosen colour is returned ("#" and six
// upper-case hexadecimal digits).
const QStringList& tagPalette();

// The configured title when given; else "新建二级标签" for a sub-tag (a
// parent is given), else "新建标签组" or "新建标签" as `asGroup` says.
QString tagFormTitle(const QString& configuredTitle, const QString& parentTagId, bool asGroup);

// Whether `swatch` is the one `current` selects: trimmed and upper-cased
// they are equal.
bool swatchSelected(const std::optional<QString>& current, const QString& swatch);
// Whether "默认" is selected: no colour, or a blank one.
bool defaultColorSelected(const std::optional<QString>& current);
// Whether a swatch's check mark is dark: its estimated brightness is above
// the middle.
bool darkCheckOn(const QString& swatch);

// One palette swatch as drawn.
struct TagSwatch {
    Q_GADGET
    QML_VALUE_TYPE(tagSwatch)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)
    Q_PROPERTY(bool darkCheck MEMBER darkCheck CONSTANT)

public:
    QString color;
    bool selected = false;
    bool darkCheck = false;

    bool operator==(const TagSwatch&) const = default;
};

struct TagSwatchList {
    Q_GADGET
    QML_FOREIGN(QList<zm::tags::TagSwatch>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::tags::TagSwatch)
};

// What a submitted form hands back.
struct TagFormResult {
    Q_GADGET
    QML_VALUE_TYPE(tagFormResult)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool isGroup MEMBER isGroup CONSTANT)
    // Whether a colour was chosen; `color` is meaningful only then.
    Q_PROPERTY(bool hasColor MEMBER hasColor CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)

public:
    QString name;
    bool isGroup = false;
    bool hasColor = false;
    QString color;

    bool operator==(const TagFormResult&) const = default;
};

// The state of one open form: configured once by the page (title, parent,
// group option, initial colour), then changed by the check box and the
// picker.
class TagFormState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString configuredTitle READ configuredTitle WRITE setConfiguredTitle NOTIFY changed)
    Q_PROPERTY(QString parentTagId READ parentTagId WRITE setParentTagId NOTIFY changed)
    Q_PROPERTY(bool groupOption READ groupOption WRITE setGroupOption NOTIFY changed)
    // The initial colour; "" for none. Setting it replaces the current colour.
    Q_PROPERTY(QString initialColor READ initialColor WRITE setInitialColor NOTIFY changed)
    Q_PROPERTY(bool asGroup READ asGroup WRITE setAsGroup NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool defaultSelected READ defaultSelected NOTIFY changed)
    Q_PROPERTY(QList<zm::tags::TagSwatch> swatches READ swatches NOTIFY changed)

public:
    explicit TagFormState(QObject* parent = nullptr) : QObject(parent) {}

    QString configuredTitle() const { return m_configuredTitle; }
    void setConfiguredTitle(const QString& v);
    QString parentTagId() const { return m_parentTagId; }
    void setParentTagId(const QString& v);
    bool groupOption() const { return m_groupOption; }
    void setGroupOption(bool v);
    QString initialColor() const { return m_initialColor; }
    void setInitialColor(const QString& v);
    bool asGroup() const { return m_groupOption && m_asGroup; }
    void setAsGroup(bool v);
    QString title() const { return tagFormTitle(m_configuredTitle, m_parentTagId, asGroup()); }
    bool defaultSelected() const { return defaultColorSelected(m_color); }
    QList<TagSwatch> swatches() const;

    // The picker's callback: a palette colour, or none ("默认").
    Q_INVOKABLE void pickColor(const QString& swatch);
    Q_INVOKABLE void clearColor();
    // The values of a submit: the trimmed name, the group flag, the colour.
    Q_INVOKABLE zm::tags::TagFormResult resultFor(const QString& name) const;

signals:
    void changed();

private:
    QString m_configuredTitle;
    QString m_parentTagId;
    bool m_groupOption = false;
    QString m_initialColor;
    bool m_asGroup = false;
    std::optional<QString> m_color;
};

} // namespace zm::tags
